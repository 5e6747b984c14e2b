#!/usr/bin/env bash
# End-to-end runs of the loader on a demo medium, as a user would start it.
#
#   loader_e2e.sh MODE SETUP QARV DEMO_INSTALL WORKDIR [EMULATOR...]
#
# MODE: console (Linux loader without a display), window (Linux loader under
# Xvfb), wine (setup.exe under wine and Xvfb). Each mode runs the loader on a
# two-volume medium made by `qarv create` and checks that the demo installer
# ran with the medium's folder as argument, also when started from another
# folder; runs a single-file setup (`qarv create --sfx`, signed with
# osslsigncode under wine, where it carries a product's version information
# and icon) alone in an empty folder; and checks the errors it
# shows, with exit status 1, for a folder without setup.1, a damaged
# single-file setup and an installer that is not a program. Under wine also a
# medium folder, a TEMP and a single-file setup name outside the ANSI code
# page. Screenshots are kept in WORKDIR. Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail
# Wine takes the Unix names as UTF-8 and its ANSI code page from the locale: 1252.
export LC_ALL=C.UTF-8
mode=$1 setup=$(realpath "$2") qarv=$(realpath "$3") demo=$(realpath "$4") work=$5
shift 5
emulator=("$@")

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
need() { for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done; }

case $mode in
  console) ;;
  window) need xvfb-run xdotool import ;;
  wine) need xvfb-run xdotool import convert osslsigncode openssl
    [ ${#emulator[@]} -gt 0 ] || skip "no emulator for Windows programs" ;;
  *) fail "unknown mode $mode" ;;
esac
# The window modes run on a display of their own. Without -noreset, Xvfb
# resets whenever its last client leaves, and a loader started during the
# reset finds no display and falls back to the terminal.
if [ "$mode" != console ] && [ -z "${QARV_E2E_IN_XVFB:-}" ]; then
  QARV_E2E_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 800x600x24 -noreset" \
    bash "$0" "$mode" "$setup" "$qarv" "$demo" "$work" "${emulator[@]}"
fi
if [ "$mode" != console ]; then
  for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || fail "the virtual display does not answer"
fi

rm -rf "$work"
mkdir -p "$work/payload" "$work/medium" "$work/empty" "$work/elsewhere" "$work/alone" "$work/damaged" \
  "$work/notprogram" "$work/tmp"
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
ext=${loader#setup}

# --- a single-file setup, and a copy with one byte of its archive changed ---
# Under wine it carries a product's identity: another file's version
# information (QARV_E2E_VERSION_SOURCE, when the build made one) and an icon
# of three sizes, written into the loader before the archive follows.
identity=()
if [ "$mode" = wine ]; then
  convert xc:red -define icon:auto-resize=48,32,16 "$work/product.ico" || fail "ImageMagick made no icon"
  identity=(--icon product.ico)
  version_source=${QARV_E2E_VERSION_SOURCE:-}
  if [ -f "$version_source" ]; then
    cp "$version_source" "$work/version-source.exe"
    identity+=(--version-info version-source.exe)
  fi
fi
(
  cd "$work"
  "${emulator[@]}" "$qarv" create --sfx "$setup" -o "product$ext" -q "${identity[@]}" \
    --installer "payload/$installer_name" payload/DATA.BIN payload/README.TXT
  "${emulator[@]}" "$qarv" test "product$ext" >/dev/null || exit 1
) || fail "qarv create --sfx / qarv test of the single-file setup"
if [ -f "$work/version-source.exe" ]; then
  # What the system's version library reads from the program: the other file's strings.
  (cd "$work" && "${emulator[@]}" "$qarv" verinfo version-source.exe >expected-verinfo.txt &&
    "${emulator[@]}" "$qarv" verinfo "product$ext" >product-verinfo.txt) || fail "qarv verinfo of the single-file setup"
  diff "$work/expected-verinfo.txt" "$work/product-verinfo.txt" || fail "the single-file setup shows other version information"
fi
# A byte inside DATA.BIN's data: only README.TXT's few bytes follow it.
byte=$(( $(stat -c %s "$work/product$ext") - 3000 ))
if [ "$mode" = wine ]; then
  # Signing appends a certificate table and rewrites the PE checksum and the
  # security directory; the archive must still be found.
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=qarv test signer" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
  osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -n "qarv test" \
    -in "$work/product$ext" -out "$work/signed$ext" >/dev/null
  verify=$(osslsigncode verify -CAfile "$work/cert.pem" -in "$work/signed$ext" 2>&1) || true
  grep -q "Signature verification: ok" <<<"$verify" || { echo "$verify"; fail "the signed setup does not verify"; }
  (cd "$work" && "${emulator[@]}" "$qarv" test "signed$ext" >/dev/null) || fail "qarv test of the signed setup"
  mv "$work/signed$ext" "$work/product$ext"
fi
cp "$work/product$ext" "$work/alone/"
cp "$work/product$ext" "$work/damaged/"

# --- under wine: media that vouch for themselves ---
# A single-file setup made from a loader that was itself signed: the
# loader's signature is left out, and the product runs its own installer
# beside another medium's setup.1. A medium bound to its loader
# (create --loader), the loader signed afterwards.
if [ "$mode" = wine ]; then
  mkdir -p "$work/fromsigned" "$work/bound"
  osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -n "qarv loader" \
    -in "$setup" -out "$work/signed-loader$ext" >/dev/null
  (
    cd "$work"
    "${emulator[@]}" "$qarv" create -q --sfx "signed-loader$ext" -o "fromsigned/product$ext" \
      --installer "payload/$installer_name" payload/DATA.BIN payload/README.TXT
    "${emulator[@]}" "$qarv" list "fromsigned/product$ext" >/dev/null
  ) || fail "a single-file setup made from a signed loader is not read"
  (
    cd "$work"
    "${emulator[@]}" "$qarv" create -q --loader "$setup" -o bound/setup.1 --volume-size $(( $(stat -c %s "$medium/setup.1") )) \
      --installer "payload/$installer_name" payload/DATA.BIN payload/README.TXT
  ) || fail "qarv create --loader"
  [ -f "$work/bound/setup.2" ] && [ -f "$work/bound/$loader" ] || fail "the bound medium is not two volumes and its loader"
  osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -n "qarv test" \
    -in "$work/bound/$loader" -out "$work/bound-signed$ext" >/dev/null
  verify=$(osslsigncode verify -CAfile "$work/cert.pem" -in "$work/bound-signed$ext" 2>&1) || true
  grep -q "Signature verification: ok" <<<"$verify" || { echo "$verify"; fail "the bound loader's signature does not verify"; }
  mv "$work/bound-signed$ext" "$work/bound/$loader"
  (cd "$work" && "${emulator[@]}" "$qarv" test -q bound/setup.1) || fail "qarv test of the bound medium"
  cp "$work/bound/setup.1" "$work/bound-1.keep"
  cp "$work/bound/setup.2" "$work/bound-2.keep"
fi
old=$(od -An -tu1 -j "$byte" -N1 "$work/product$ext" | tr -d ' ')
printf "\\$(printf %03o $(( old ^ 1 )))" | dd of="$work/damaged/product$ext" bs=1 seek="$byte" conv=notrunc status=none

# --- a medium whose first member is not a program ---
(
  cd "$work"
  "${emulator[@]}" "$qarv" create -o notprogram/setup.1 -q --installer payload/README.TXT payload/DATA.BIN
)
cp "$setup" "$work/notprogram/"

# --- a medium that keeps its folders: x86\foo.dll and x64\foo.dll ---
mkdir -p "$work/kept" "$work/tree/x86" "$work/tree/x64"
head -c 32 /dev/urandom > "$work/tree/x86/foo.dll"
head -c 64 /dev/urandom > "$work/tree/x64/foo.dll"
cp "$demo" "$work/tree/$installer_name"
(cd "$work/tree" && "${emulator[@]}" "$qarv" create -q --keep-folders -o ../kept/setup.1 --installer "$installer_name" .) ||
  fail "qarv create --keep-folders"
cp "$setup" "$work/kept/"

wait_for() {  # file, seconds
  for _ in $(seq 1 $(($2 * 10))); do [ -s "$1" ] && { sleep 0.3; return 0; }; sleep 0.1; done
  return 1
}

check_installer_log() {  # folder the log is written to, expected source directory as the installer sees it
  local log=$1/demo-install.log
  wait_for "$log" 60 || fail "the demo installer did not run (no $log)"
  cat "$log"
  grep -qxF "source directory: $2" "$log" || fail "the installer got the wrong argument"
  grep -q "^  DATA.BIN (60000 bytes)" "$log" || fail "DATA.BIN was not unpacked beside the installer"
  grep -q "^  README.TXT " "$log" || fail "README.TXT was not unpacked beside the installer"
  rm "$log"
}

# The folder as the installer sees it: a Linux path, or wine's Z:\... form.
as_seen() {
  if [ "$mode" = wine ]; then local p=${1//\//\\}; echo "Z:$p"; else echo "$1"; fi
}

setup_windows_below() {  # count: waits up to 3 s for fewer windows named "Setup"
  for _ in $(seq 1 30); do
    [ "$(xdotool search --name '^Setup$' 2>/dev/null | wc -l)" -lt "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Runs inside Xvfb: waits for N windows named exactly "Setup", keeps a screenshot.
gui_error_case() {  # name, folder, command...
  local name=$1 folder=$2; shift 2
  local shot=$work/error-box-$name.png
  (cd "$folder" && exec "$@") & local pid=$!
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
  import -window root "$work/failed-window-$name.png" || true
  for attempt in 1 2 3 4 5; do
    xdotool windowfocus "$(xdotool search --name '^Setup$' | head -1)" 2>/dev/null || true
    sleep 0.3; xdotool key --delay 100 alt+s
    for _ in $(seq 1 30); do kill -0 $pid 2>/dev/null || break 2; sleep 0.1; done
  done
  if kill -0 $pid 2>/dev/null; then kill $pid; fail "the shutdown button did not end the loader"; fi
  local status=0
  wait $pid || status=$?
  [ $status = 1 ] || fail "exit code $status after a failure (1 expected)"
}

console_error_case() {  # folder, program, expected message
  local status=0
  (cd "$1" && env -u DISPLAY "$2" > /dev/null 2> "$work/err.txt") || status=$?
  cat "$work/err.txt"
  [ $status = 1 ] || fail "exit code $status after a failure (1 expected)"
  if [ -n "$3" ]; then
    grep -qxF "$3." "$work/err.txt" || fail "wrong message on standard error"
  else
    grep -q "^LOADER: ." "$work/err.txt" || fail "no message on standard error"
  fi
}

# Windows: names outside the ANSI code page (1252 under LANG=C.UTF-8): the
# medium's folder, the temporary folder and the single-file setup's own
# name. The demo installer reads its command line in UTF-16.
wine_outside_ansi_cases() {
  local status
  local folder="$work/Установка_製品"
  mkdir -p "$folder"
  cp "$medium/setup.1" "$medium/setup.2" "$medium/$loader" "$folder/"
  status=0
  (cd "$folder" && "${run[@]}" "./$loader") || status=$?
  [ $status = 0 ] || fail "exit code $status in a folder outside the ANSI code page"
  check_installer_log "$folder" "$(as_seen "$folder")"

  local temp="$work/Временные"
  mkdir -p "$temp"
  status=0
  # Both names: Windows takes TMP first, and wine's prefix sets it too.
  (cd "$medium" && "${run[@]}" cmd /c "set TMP=$(as_seen "$temp")&& set TEMP=$(as_seen "$temp")&& $loader") || status=$?
  [ $status = 0 ] || fail "exit code $status with TEMP outside the ANSI code page"
  grep -qF "program: $(as_seen "$temp")\\setup-" "$medium/demo-install.log" \
    || { cat "$medium/demo-install.log"; fail "the installer was not unpacked into TEMP"; }
  check_installer_log "$medium" "$(as_seen "$medium")"

  local single="$work/製品"
  mkdir -p "$single"
  cp "$work/product$ext" "$single/Продукт$ext"
  status=0
  (cd "$single" && "${run[@]}" "./Продукт$ext") || status=$?
  [ $status = 0 ] || fail "exit code $status of a single-file setup named outside the ANSI code page"
  check_installer_log "$single" "$(as_seen "$single")"
}

# Under wine: a single-file setup from a signed loader beside another
# medium's setup.1 runs its own installer; the signed bound medium runs as
# made, and with setup.1 swapped, a byte of setup.2 changed, setup.2 missing
# or a setup.3 beside them it is refused: status 1, no installer, its TEMP
# left empty. Wine logs the message box's text on the msgbox channel.
wine_bound_cases() {
  local status bound=$work/bound temp=$work/bound-temp
  cp "$work/notprogram/setup.1" "$work/fromsigned/"
  status=0
  (cd "$work/fromsigned" && "${run[@]}" "./product$ext") || status=$?
  [ $status = 0 ] || fail "exit code $status of a single-file setup made from a signed loader"
  check_installer_log "$work/fromsigned" "$(as_seen "$work/fromsigned")"

  status=0
  (cd "$bound" && "${run[@]}" "./$loader") || status=$?
  [ $status = 0 ] || fail "exit code $status of the signed bound medium"
  check_installer_log "$bound" "$(as_seen "$bound")"

  local name
  for name in swapped changed missing extra; do
    cp "$work/bound-1.keep" "$bound/setup.1"
    cp "$work/bound-2.keep" "$bound/setup.2"
    rm -f "$bound/setup.3"
    case $name in
      swapped) cp "$work/notprogram/setup.1" "$bound/setup.1" ;;
      changed) printf '\x55' | dd of="$bound/setup.2" bs=1 seek=10 conv=notrunc status=none ;;
      missing) rm "$bound/setup.2" ;;
      extra) cp "$work/bound-2.keep" "$bound/setup.3" ;;
    esac
    rm -rf "$temp"; mkdir -p "$temp"
    gui_error_case "bound-$name" "$bound" "${run[@]}" cmd /c "set TMP=$(as_seen "$temp")&& set TEMP=$(as_seen "$temp")&& $loader"
    [ ! -e "$bound/demo-install.log" ] || fail "the installer ran from a medium that does not belong ($name)"
    [ -z "$(ls -A "$temp")" ] || { ls -la "$temp"; fail "the refused medium left files in TEMP ($name)"; }
  done
}

# The medium that keeps its folders, run by the loader: its installer sees
# both folders beside it; qarv extract brings back both foo.dll whole.
kept_folders_case() {  # command to start the loader with...
  local status=0
  (cd "$work/kept" && "$@" "./$loader") || status=$?
  [ $status = 0 ] || fail "keep folders: exit code $status"
  local log=$work/kept/demo-install.log
  wait_for "$log" 60 || fail "keep folders: the demo installer did not run"
  grep -qxF "  x86 (0 bytes)" "$log" && grep -qxF "  x64 (0 bytes)" "$log" ||
    { cat "$log"; fail "keep folders: the folders were not made beside the installer"; }
  rm "$log"
  (cd "$work" && "${emulator[@]}" "$qarv" extract -q kept/setup.1 -d kept-out) || fail "keep folders: qarv extract"
  cmp "$work/tree/x86/foo.dll" "$work/kept-out/x86/foo.dll" && cmp "$work/tree/x64/foo.dll" "$work/kept-out/x64/foo.dll" ||
    fail "keep folders: qarv extract did not bring both foo.dll back"
}

# Closing the Linux loader's window while it unpacks a large medium (as a
# window manager's close box does, through QARV_E2E_CLOSE_WINDOW): no
# installer started, the private folder gone; status 130 (1602, as on Windows,
# does not fit in a Linux status).
window_close_case() {
  mkdir -p "$work/large/payload" "$work/large/medium"
  cp "$demo" "$work/large/payload/$installer_name"
  head -c $((512 * 1024 * 1024)) /dev/zero > "$work/large/payload/big.bin"
  (cd "$work/large" && "$qarv" create -q -o medium/setup.1 --installer "payload/$installer_name" payload/big.bin) ||
    fail "close: qarv create"
  rm -rf "$work/large/payload"
  cp "$setup" "$work/large/medium/"
  (cd "$work/large/medium" && exec "./$loader") & local pid=$!
  local window=""
  for _ in $(seq 1 600); do
    window=$(xdotool search --name '^Setup$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$window" ] || { kill $pid 2>/dev/null; fail "close: no window named Setup"; }
  import -window root "$work/unpacking-window.png" || true
  "$QARV_E2E_CLOSE_WINDOW" "$window" || fail "close: the close request was not sent"
  local status=0
  wait $pid || status=$?
  [ $status = 130 ] || fail "close: exit code $status (130 expected)"
  [ ! -e "$work/large/medium/demo-install.log" ] || fail "close: the installer was started"
  [ -z "$(ls -A "$TMPDIR")" ] || { ls -la "$TMPDIR"; fail "close: the private folder was left in TMPDIR"; }
  rm -rf "$work/large"
  echo "closing the window cancelled the run (130)"
}

no_archive="LOADER: Setup.1 must be in the same directory as the the loader program"
case $mode in
  console)
    status=0
    (cd "$medium" && env -u DISPLAY "./$loader" > "$work/out.txt") || status=$?
    cat "$work/out.txt"
    [ $status = 0 ] || fail "exit code $status"
    # Progress is drawn on a terminal only, never into a file.
    ! grep -q "%" "$work/out.txt" || fail "progress written into a file"
    check_installer_log "$medium" "$medium"

    # From another folder: the medium beside the program is used.
    (cd "$work/elsewhere" && env -u DISPLAY "$medium/$loader" > /dev/null) || fail "exit code $? from elsewhere"
    check_installer_log "$medium" "$medium"

    (cd "$work/alone" && env -u DISPLAY "./product$ext" > /dev/null) || fail "exit code $? of the single-file setup"
    check_installer_log "$work/alone" "$work/alone"

    console_error_case "$work/empty" "./$loader" "$no_archive"
    # The changed byte may be a literal (the integrity tag tells) or steer
    # the decoder (the size tells): either way the copy is refused.
    console_error_case "$work/damaged" "./product$ext" ""
    [ ! -e "$work/damaged/demo-install.log" ] || fail "the installer ran from a damaged setup"
    kept_folders_case env -u DISPLAY
    console_error_case "$work/notprogram" "./$loader" \
      "LOADER: Cannot start the installation program README.TXT: Exec format error"
    ;;
  window|wine)
    if [ "$mode" = window ]; then
      run=()
    else
      run=("${emulator[@]}")
    fi
    status=0
    (cd "$medium" && "${run[@]}" "./$loader") || status=$?
    [ $status = 0 ] || fail "exit code $status"
    check_installer_log "$medium" "$(as_seen "$medium")"

    status=0
    (cd "$work/elsewhere" && "${run[@]}" "$medium/$loader") || status=$?
    [ $status = 0 ] || fail "exit code $status from elsewhere"
    check_installer_log "$medium" "$(as_seen "$medium")"

    status=0
    (cd "$work/alone" && "${run[@]}" "./product$ext") || status=$?
    [ $status = 0 ] || fail "exit code $status of the single-file setup"
    check_installer_log "$work/alone" "$(as_seen "$work/alone")"

    kept_folders_case "${run[@]}"

    if [ "$mode" = window ] && [ -n "${QARV_E2E_CLOSE_WINDOW:-}" ]; then
      window_close_case
    fi
    if [ "$mode" = wine ]; then
      wine_outside_ansi_cases
      wine_bound_cases
    fi

    gui_error_case no-archive "$work/empty" "${run[@]}" "./$loader"
    gui_error_case damaged "$work/damaged" "${run[@]}" "./product$ext"
    [ ! -e "$work/damaged/demo-install.log" ] || fail "the installer ran from a damaged setup"
    gui_error_case not-a-program "$work/notprogram" "${run[@]}" "./$loader"
    ;;
esac
echo "passed: $mode"
