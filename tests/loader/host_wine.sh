#!/usr/bin/env bash
# The Windows loader as the installer's host, under wine:
#
#   host_wine.sh SETUP QARV INSTALLER DRIVER WORKDIR EMULATOR...
#
# The installer (host_installer.cpp) logs its arguments, hands work on to a
# copy of itself that lingers, and ends with 3010 ("restart required").
# - A medium made with `qarv create --wait`: `start /wait setup.exe` in a
#   batch file sees 3010 (wine's own exit status keeps only the low 8 bits,
#   %ERRORLEVEL% all of them); a folder without a blank reaches the
#   installer in its classic, unquoted form.
# - A classic medium in a folder with a blank: the loader still ends with 0,
#   the folder reaches the installer quoted, as one argument for the C
#   run-time and CommandLineToArgvW alike, and once the loader has ended its
#   installer and the lingering copy have ended and its TEMP is empty.
# - A single-file setup named with a blank and a letter outside ASCII, in a
#   folder with a blank. Arguments given to the loader reach the installer
#   after the folder, as given.
# - A window closed while it unpacks a large medium (DRIVER sends WM_CLOSE):
#   1602, no installer started, TEMP empty; Enter meanwhile (which the dialog
#   manager turns into a press of the hidden shutdown button) changes
#   nothing. Screenshots of the window during the unpacking are kept in WORKDIR.
# - A damaged single-file setup and a loader without a medium, each on a
#   window station that is not visible (DRIVER makes one): status 1 at once,
#   the message on standard error and in the event log (wine has no log to
#   read back; it traces each event it is given, with its source, on its
#   debug channels) under the product's name, or "Setup".
# Exits 77 (skipped) when wine, Xvfb or ImageMagick is missing.
set -euo pipefail
# Wine takes the Unix names as UTF-8.
export LC_ALL=C.UTF-8
setup=$(realpath "$1") qarv=$(realpath "$2") installer=$(realpath "$3") driver=$(realpath "$4") work=$5
shift 5
emulator=("$@")

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
[ ${#emulator[@]} -gt 0 ] || skip "no emulator for Windows programs"
for tool in xvfb-run import; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
if [ -z "${QARV_HOST_IN_XVFB:-}" ]; then
  QARV_HOST_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 800x600x24 -noreset" bash "$0" "$setup" "$qarv" "$installer" "$driver" "$work" "${emulator[@]}"
fi

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
# A wine of its own: a desktop that other tests' wine processes started
# without this display would refuse the loader its window.
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1 || true
trap 'wineserver -k 2>/dev/null || true' EXIT
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
switches='/S "/D=C:\Program Files\Ledger"'

make_medium() {  # name, folder of the medium (may hold a blank), create options...
  local name=$1 folder=$2; shift 2
  mkdir -p "$work/$name/$folder" "$work/$name/tmp"
  cp "$installer" "$work/$name/install.exe"
  (cd "$work/$name" && "${emulator[@]}" "$qarv" create -q -o "$folder/setup.1" "$@" --installer install.exe) ||
    fail "$name: qarv create"
  cp "$setup" "$work/$name/$folder/setup.exe"
}

# `start /wait setup.exe` with the switches, in the medium's folder, with a
# TEMP of this test; %ERRORLEVEL% goes to out.txt.
start_wait() {  # name, folder of the medium
  local name=$1 folder=$2
  printf '@echo off\r\nset TMP=%s\r\nset TEMP=%s\r\ncd /d "%s"\r\nstart /wait setup.exe %s\r\necho exit code %%ERRORLEVEL%%\r\n' \
    "$(winpath "$work/$name/tmp")" "$(winpath "$work/$name/tmp")" "$(winpath "$work/$name/$folder")" "$switches" \
    > "$work/$name/run.bat"
  "${emulator[@]}" cmd /c "$(winpath "$work/$name/run.bat")" > "$work/$name/out.txt" 2>&1 || true
  cat "$work/$name/out.txt"
}

# The installer's log, line ends as Unix writes them.
installer_log() {  # folder
  [ -f "$1/host-installer.log" ] || fail "the installer did not run in $1"
  tr -d '\r' < "$1/host-installer.log"
}

expected_log() {  # the folder as one argument, the folder as the command line carries it
  printf 'count 3\n[%s]\n[/S]\n[/D=C:\\Program Files\\Ledger]\nCommandLineToArgvW agrees\nline %s %s\nlingered\n' \
    "$1" "$2" "$switches"
}

check_log() {  # name, folder of the medium, whether the command line quotes it
  local folder=$work/$1/$2 seen
  seen=$(winpath "$folder")
  installer_log "$folder" | tee "$work/$1/log.txt"
  local carried=$seen
  [ "$3" = quoted ] && carried="\"$seen\""
  expected_log "$seen" "$carried" | cmp -s - "$work/$1/log.txt" || fail "$1: the installer's arguments"
}

temp_empty() {  # name
  [ -z "$(ls -A "$work/$1/tmp")" ] || { ls -laR "$work/$1/tmp"; fail "$1: the temporary folder is still there"; }
}

# --- --wait, a folder without a blank: the classic unquoted form ---
make_medium wait medium --wait
start_wait wait medium
grep -q "exit code 3010" "$work/wait/out.txt" || fail "--wait: the installer's 3010 did not come through"
check_log wait medium bare
temp_empty wait

# --- a classic medium in a folder with a blank ---
make_medium classic "New folder"
start_wait classic "New folder"
grep -q "exit code 0" "$work/classic/out.txt" || fail "classic: the loader must end with 0"
# The lingering copy has written its line before the loader ended.
check_log classic "New folder" quoted
temp_empty classic

# --- a single-file setup with a blank and an ü in its name, in a folder with a blank ---
single="$work/single/My Downloads"
mkdir -p "$single"
cp "$installer" "$work/single/install.exe"
identity=()
if [ -f "${QARV_E2E_VERSION_SOURCE:-}" ]; then
  cp "$QARV_E2E_VERSION_SOURCE" "$work/single/version-source.exe"
  identity=(--version-info version-source.exe)
fi
# Named afterwards: qarv.exe cannot yet write a setup under a name outside ASCII.
(cd "$work/single" && "${emulator[@]}" "$qarv" create -q --sfx "$setup" -o "My Downloads/product setup.exe" \
  "${identity[@]}" --installer install.exe) || fail "single: qarv create --sfx"
mv "$single/product setup.exe" "$single/prodüct setup.exe"
status=0
(cd "$single" && "${emulator[@]}" "./prodüct setup.exe" /S '/D=C:\Program Files\Ledger') || status=$?
[ $status = 0 ] || fail "single: exit code $status"
check_log single "My Downloads" quoted

# --- closing the window while it unpacks a large medium; Enter does not ---
mkdir -p "$work/large/payload"
head -c $((384 * 1024 * 1024)) /dev/zero > "$work/large/payload/big.bin"
make_medium large medium payload/big.bin
rm -rf "$work/large/payload"
while_unpacking() {  # close|enter; the screenshot is taken just before
  local mark=$work/large/screenshot-now shot=$work/unpacking-window-$1.png
  rm -f "$work/large/medium/host-installer.log"
  "${emulator[@]}" "$driver" while-unpacking "$1" "$(winpath "$mark")" > "$work/large/$1.txt" 2>&1 &
  local driving=$!
  (
    for _ in $(seq 1 600); do
      if [ -e "$mark" ]; then import -window root "$shot" || true; rm -f "$mark"; exit 0; fi
      sleep 0.1
    done
  ) &
  local shooting=$!
  start_wait large medium
  wait $driving || { cat "$work/large/$1.txt"; fail "$1: the window never showed its unpacking"; }
  wait $shooting || true
  cat "$work/large/$1.txt"
  [ -f "$shot" ] && echo "screenshot: $shot"
}
while_unpacking close
grep -q "exit code 1602" "$work/large/out.txt" || fail "close: 1602 expected"
[ ! -e "$work/large/medium/host-installer.log" ] || fail "close: the installer was started"
temp_empty large
# The dialog manager's Enter for the hidden shutdown button.
while_unpacking enter
grep -q "exit code 0" "$work/large/out.txt" || fail "enter: the run must go on and end with 0"
[ -e "$work/large/medium/host-installer.log" ] || fail "enter: the installer was not started"
temp_empty large

# --- failures on a window station that no one sees ---
unseen_case() {  # name, folder, program, expected event source, expected message
  local out=$work/$1.out err=$work/$1.err status=0 started=$SECONDS
  (cd "$2" && WINEDEBUG=-all,fixme+advapi,err+eventlog timeout 120 \
    "${emulator[@]}" "$driver" unseen "\"$(winpath "$2/$3")\"" > "$out" 2> "$err") || status=$?
  cat "$out" "$err"
  echo "$1: ended with $status after $((SECONDS - started)) s"
  [ $status = 1 ] || fail "$1: exit code $status on a window station no one sees (1 expected)"
  grep -qxF "$5" <(tr -d '\r' < "$out"; tr -d '\r' < "$err") || fail "$1: the message is not on standard error"
  grep -qF "RegisterEventSourceW ((null),L\"$4\")" "$err" || fail "$1: no event source named $4"
  grep -qF "err:eventlog:ReportEventW L\"$5\"" "$err" || fail "$1: the message is not in the event log"
}
mkdir -p "$work/damaged" "$work/nomedium"
cp "$single/prodüct setup.exe" "$work/damaged/product.exe"
byte=$(( $(stat -c %s "$work/damaged/product.exe") - 100 ))
printf '\x55' | dd of="$work/damaged/product.exe" bs=1 seek="$byte" conv=notrunc status=none
product=Setup
[ ${#identity[@]} -gt 0 ] && product="Example Suite"
unseen_case damaged "$work/damaged" product.exe "$product" \
  "LOADER: This setup program is damaged or incomplete; download or copy it again."
cp "$setup" "$work/nomedium/setup.exe"
unseen_case nomedium "$work/nomedium" setup.exe Setup \
  "LOADER: Setup.1 must be in the same directory as the the loader program."
echo "passed"
