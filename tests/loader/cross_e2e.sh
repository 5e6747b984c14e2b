#!/usr/bin/env bash
# The Linux loader of another processor under qemu's user-mode emulator, on
# the cases that need no window:
#
#   cross_e2e.sh LOADER QARV EMULATOR WORKDIR
#
# LOADER is the name `qarv create` knows it by (linux-aarch64, ...), QARV the
# build machine's tool. A single-file setup unpacks its members, starts its
# installer (a shell script that exits 7) with the medium's folder and the
# loader's arguments, ends with 7 and leaves its temporary folder empty; a
# damaged copy is refused with status 1. A medium bound to its loader
# (create --loader) runs, and with another medium's setup.1 swapped in it is
# refused: status 1, no installer, nothing left.
set -euo pipefail
tests=$(cd "$(dirname "$0")" && pwd)
loader=$1 qarv=$(realpath "$2") emulator=$3 work=$4

fail() { echo "FAILED ($loader): $*" >&2; exit 1; }
command -v "$emulator" >/dev/null || { echo "skipped: $emulator is not installed"; exit 77; }
rm -rf "$work"
mkdir -p "$work/payload" "$work/alone" "$work/damaged" "$work/bound" "$work/other" "$work/tmp"
work=$(cd "$work" && pwd)
export TMPDIR=$work/tmp INSTALL_LOG=$work/installer.log
unset DISPLAY

cp "$tests/log_installer.sh" "$work/payload/install.sh"
head -c 300000 /dev/urandom > "$work/payload/bulk.bin"
echo "unpacked beside the installer" > "$work/payload/data.txt"
members=(--installer payload/install.sh payload/data.txt payload/bulk.bin)
(
  cd "$work"
  "$qarv" create -q --sfx "$loader" -o alone/product.run "${members[@]}"
  "$qarv" create -q --loader "$loader" -o bound/setup.1 --volume-size 200000 "${members[@]}"
  "$qarv" create -q -o other/setup.1 --installer payload/data.txt
) || fail "qarv create with the $loader loader"
cp "$work/alone/product.run" "$work/damaged/"
byte=$(( $(stat -c %s "$work/damaged/product.run") - 20 ))
printf '\x55' | dd of="$work/damaged/product.run" bs=1 seek="$byte" conv=notrunc status=none
bound_loader=$(cd "$work/bound" && ls | grep -v '^setup\.[0-9]*$')

run() {  # folder, program: sets status
  rm -f "$INSTALL_LOG"
  status=0
  (cd "$1" && "$emulator" "./$2" /S 'two words' > "$work/run.log" 2>&1) || status=$?
  cat "$work/run.log"
}
expect_installer_ran() {  # folder, what
  [ $status = 7 ] || fail "$2: the loader ended with $status, not the installer's 7"
  printf '%s\n' "folder: $1" "argument: /S" "argument: two words" "unpacked beside the installer" |
    cmp -s - "$INSTALL_LOG" || { cat "$INSTALL_LOG"; fail "$2: the installer's log"; }
  [ -z "$(ls -A "$TMPDIR")" ] || { ls -laR "$TMPDIR"; fail "$2: the loader left files behind"; }
}
expect_refused() {  # what
  [ $status = 1 ] || fail "$1: status $status, not 1"
  grep -q "^LOADER: " "$work/run.log" || fail "$1: no message"
  [ ! -e "$INSTALL_LOG" ] || fail "$1: the installer ran"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "$1: the loader left files behind"
}

run "$work/alone" product.run
expect_installer_ran "$work/alone" "single-file setup"
run "$work/damaged" product.run
expect_refused "a damaged single-file setup"
[ -f "$work/bound/setup.2" ] || fail "the bound medium is not two volumes"
run "$work/bound" "$bound_loader"
expect_installer_ran "$work/bound" "bound medium"
cp "$work/other/setup.1" "$work/bound/setup.1"
run "$work/bound" "$bound_loader"
expect_refused "a bound medium with another setup.1"
echo "passed: $loader under $emulator"
