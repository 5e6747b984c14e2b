#!/usr/bin/env bash
# End-to-end runs of the loader on a demo medium, as a user would start it.
#
#   loader_e2e.sh MODE SETUP QARV DEMO_INSTALL WORKDIR [EMULATOR...]
#
# MODE: console (Linux loader without a display), window (Linux loader under
# Xvfb), wine (setup.exe under wine and Xvfb). Each mode runs the loader on a
# two-volume medium made by `qarv create` and checks that the demo installer
# ran with the medium's folder as argument, then runs it in a folder without
# setup.1 and checks the error it shows. Screenshots are kept in WORKDIR.
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail
mode=$1 setup=$(realpath "$2") qarv=$(realpath "$3") demo=$(realpath "$4") work=$5
shift 5
emulator=("$@")

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
need() { for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done; }

case $mode in
  console) ;;
  window) need xvfb-run xdotool import ;;
  wine) need xvfb-run xdotool import; [ ${#emulator[@]} -gt 0 ] || skip "no emulator for Windows programs" ;;
  *) fail "unknown mode $mode" ;;
esac
# The window modes run on a display of their own.
if [ "$mode" != console ] && [ -z "${QARV_E2E_IN_XVFB:-}" ]; then
  QARV_E2E_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 800x600x24" bash "$0" "$mode" "$setup" "$qarv" "$demo" "$work" "${emulator[@]}"
fi

rm -rf "$work"
mkdir -p "$work/payload" "$work/medium" "$work/empty" "$work/tmp"
work=$(cd "$work" && pwd)
medium=$work/medium
export TMPDIR=$work/tmp

# --- the medium: the demo installer first, a payload big enough to split ---
installer_name=$(basename "$demo")
cp "$demo" "$work/payload/$installer_name"
head -c 60000 /dev/urandom > "$work/payload/DATA.BIN"
echo "readme of the test medium" > "$work/payload/README.TXT"
(
  cd "$work"
  "${emulator[@]}" "$qarv" create -o medium/setup.1 --installer "payload/$installer_name" payload/DATA.BIN payload/README.TXT >/dev/null
  size=$(stat -c %s medium/setup.1)
  rm medium/setup.1
  "${emulator[@]}" "$qarv" create -o medium/setup.1 --volume-size $((size / 2 + 1)) \
    --installer "payload/$installer_name" payload/DATA.BIN payload/README.TXT >/dev/null
)
[ -f "$medium/setup.1" ] && [ -f "$medium/setup.2" ] && [ ! -f "$medium/setup.3" ] || fail "the medium is not two volumes"
cp "$setup" "$medium/"
cp "$setup" "$work/empty/"
loader=$(basename "$setup")

wait_for() {  # file, seconds
  for _ in $(seq 1 $(($2 * 10))); do [ -s "$1" ] && { sleep 0.3; return 0; }; sleep 0.1; done
  return 1
}

check_installer_log() {  # expected source directory as the installer sees it
  wait_for "$medium/demo-install.log" 60 || fail "the demo installer did not run"
  cat "$medium/demo-install.log"
  grep -qxF "source directory: $1" "$medium/demo-install.log" || fail "the installer got the wrong argument"
  grep -q "^  DATA.BIN (60000 bytes)" "$medium/demo-install.log" || fail "DATA.BIN was not unpacked beside the installer"
  grep -q "^  README.TXT " "$medium/demo-install.log" || fail "README.TXT was not unpacked beside the installer"
}

setup_windows_below() {  # count: waits up to 3 s for fewer windows named "Setup"
  for _ in $(seq 1 30); do
    [ "$(xdotool search --name '^Setup$' 2>/dev/null | wc -l)" -lt "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Runs inside Xvfb: waits for N windows named exactly "Setup", keeps a screenshot.
gui_error_case() {  # command...
  local shot=$work/error-box.png
  (cd "$work/empty" && exec "$@") & local pid=$!
  local found=0
  for _ in $(seq 1 600); do
    [ "$(xdotool search --name '^Setup$' 2>/dev/null | wc -l)" -ge 2 ] && { found=1; break; }
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  sleep 1
  import -window root "$shot" || true
  [ $found = 1 ] || { kill $pid 2>/dev/null; fail "no window and message box named Setup"; }
  echo "screenshot: $shot"
  # Dismiss the box (Return), then press the shutdown button (Alt+S). Input
  # to a window without a window manager needs the focus set first; a key is
  # sent again only when the previous one has had time to act.
  local attempt
  for attempt in 1 2 3 4 5; do
    xdotool windowfocus "$(xdotool search --name '^Setup$' | tail -1)" 2>/dev/null || true
    sleep 0.3; xdotool key --delay 100 Return
    setup_windows_below 2 && break
  done
  setup_windows_below 2 || { kill $pid; fail "the message box did not go away"; }
  sleep 1
  kill -0 $pid 2>/dev/null || fail "the loader ended with the message box; its window should stay"
  import -window root "$work/failed-window.png" || true
  for attempt in 1 2 3 4 5; do
    xdotool windowfocus "$(xdotool search --name '^Setup$' | head -1)" 2>/dev/null || true
    sleep 0.3; xdotool key --delay 100 alt+s
    for _ in $(seq 1 30); do kill -0 $pid 2>/dev/null || break 2; sleep 0.1; done
  done
  if kill -0 $pid 2>/dev/null; then kill $pid; fail "the shutdown button did not end the loader"; fi
  local status=0
  wait $pid || status=$?
  [ $status = 0 ] || fail "exit code $status after a failure"
}

case $mode in
  console)
    status=0
    (cd "$medium" && env -u DISPLAY "./$loader" > "$work/out.txt") || status=$?
    cat "$work/out.txt"
    [ $status = 0 ] || fail "exit code $status"
    grep -q "100%" "$work/out.txt" || fail "no progress line reached 100%"
    check_installer_log "$medium"

    status=0
    (cd "$work/empty" && env -u DISPLAY "./$loader" > /dev/null 2> "$work/err.txt") || status=$?
    cat "$work/err.txt"
    [ $status = 0 ] || fail "exit code $status after a failure"
    grep -qxF "Setup: LOADER: Setup.1 must be in the same directory as the the loader program." "$work/err.txt" \
      || fail "wrong message on standard error"
    ;;
  window|wine)
    if [ "$mode" = window ]; then
      run=("./$loader"); expected=$medium
    else
      run=("${emulator[@]}" "$loader"); expected="Z:${medium//\//\\}"
    fi
    status=0
    (cd "$medium" && "${run[@]}") || status=$?
    [ $status = 0 ] || fail "exit code $status"
    check_installer_log "$expected"
    gui_error_case "${run[@]}"
    ;;
esac
echo "passed: $mode"
