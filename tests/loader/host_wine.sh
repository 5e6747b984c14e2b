#!/usr/bin/env bash
# The Windows loader as the installer's host, under wine:
#
#   host_wine.sh SETUP QARV INSTALLER WORKDIR EMULATOR...
#
# A medium made with `qarv create --wait` whose installer ends with 3010
# ("restart required"): `start /wait setup.exe` in a batch file sees 3010
# (wine's own exit status keeps only the low 8 bits, %ERRORLEVEL% all of
# them) and the loader's temporary folder is gone. A classic medium with the
# same installer still ends with 0 and keeps its folder. Arguments given to
# setup.exe reach the installer after the medium's folder, as given.
# Exits 77 (skipped) when wine or Xvfb is missing.
set -euo pipefail
setup=$(realpath "$1") qarv=$(realpath "$2") installer=$(realpath "$3") work=$4
shift 4
emulator=("$@")

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
[ ${#emulator[@]} -gt 0 ] || skip "no emulator for Windows programs"
command -v xvfb-run >/dev/null || skip "xvfb-run is not installed"
if [ -z "${QARV_HOST_IN_XVFB:-}" ]; then
  QARV_HOST_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 800x600x24 -noreset" bash "$0" "$setup" "$qarv" "$installer" "$work" "${emulator[@]}"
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

run_medium() {  # name, create options...
  local name=$1; shift
  mkdir -p "$work/$name/medium" "$work/$name/tmp"
  cp "$installer" "$work/$name/install.exe"
  (cd "$work/$name" && "${emulator[@]}" "$qarv" create -q -o medium/setup.1 "$@" --installer install.exe) ||
    fail "$name: qarv create"
  cp "$setup" "$work/$name/medium/setup.exe"
  # The temporary folder of the loader is a folder of this test.
  printf '@echo off\r\nset TMP=%s\r\nset TEMP=%s\r\ncd /d %s\r\nstart /wait setup.exe /S "/D=C:\\Program Files\\Ledger"\r\necho exit code %%ERRORLEVEL%%\r\n' \
    "$(winpath "$work/$name/tmp")" "$(winpath "$work/$name/tmp")" "$(winpath "$work/$name/medium")" > "$work/$name/run.bat"
  "${emulator[@]}" cmd /c "$(winpath "$work/$name/run.bat")" > "$work/$name/out.txt" 2>&1 || true
  cat "$work/$name/out.txt"
  # The classic loader does not wait: its installer may still be writing.
  for _ in $(seq 1 100); do [ -s "$work/$name/medium/host-installer.log" ] && break; sleep 0.1; done
  sleep 0.5
  cat "$work/$name/medium/host-installer.log" 2>/dev/null || fail "$name: the installer did not run"
}

expected_args() {  # medium folder
  printf 'count 3\r\n[%s]\r\n[/S]\r\n[/D=C:\\Program Files\\Ledger]\r\n' "$(winpath "$1")"
}

run_medium wait --wait
grep -q "exit code 3010" "$work/wait/out.txt" || fail "--wait: the installer's 3010 did not come through"
expected_args "$work/wait/medium" | cmp -s - "$work/wait/medium/host-installer.log" || fail "--wait: the installer's arguments"
[ -z "$(ls -A "$work/wait/tmp")" ] || { ls -laR "$work/wait/tmp"; fail "--wait: the temporary folder is still there"; }

run_medium classic
grep -q "exit code 0" "$work/classic/out.txt" || fail "classic: the loader must end with 0"
expected_args "$work/classic/medium" | cmp -s - "$work/classic/medium/host-installer.log" || fail "classic: the installer's arguments"
[ -n "$(ls -A "$work/classic/tmp")" ] || fail "classic: the temporary folder must stay"
echo "passed"
