#!/usr/bin/env bash
# The Linux loader where its users run it, end to end on a single-file
# setup made by `qarv create --sfx linux`:
#
#   roots_e2e.sh SETUP QARV WORKDIR
#
# - the loader is one static program: no program interpreter, no shared
#   library named, and ldd says so;
# - the setup runs its installer (a shell script that exits 7) in a Debian 11
#   root (made once by debootstrap and kept in QARV_TEST_ROOTS, by default
#   /var/cache/qarv-test-roots) and in a root that holds nothing but a static
#   busybox, each in a private mount namespace with its own /proc: the
#   installer gets the medium's folder and the arguments, the loader ends
#   with 7 and leaves its temporary folder empty; in the busybox root also
#   without any /proc, and with a display named (the window program cannot
#   start there: the terminal, silently), and a damaged copy is refused
#   there with status 1;
# - started through a dynamic loader, as `ld.so ./product.run`, it runs the
#   same: this machine's (which hands a static program to the kernel) and
#   Debian 11's (which relocates it as its own main program; x86_64 only).
# Needs root (chroot, mount namespaces). Exits 77 (skipped) without it, and,
# after the other cases, when the Debian root cannot be made because
# Debian's mirror cannot be reached.
set -euo pipefail
tests=$(cd "$(dirname "$0")" && pwd)
setup=$(realpath "$1") qarv=$(realpath "$2") work=$3

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
[ "$(id -u)" = 0 ] || skip "chroot and mount namespaces need root"
for tool in unshare chroot debootstrap readelf; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
unshare --mount true 2>/dev/null || skip "mount namespaces are not permitted here"

rm -rf "$work"
mkdir -p "$work/payload"
work=$(cd "$work" && pwd)

# --- one static program ---
program_headers=$(readelf -lW "$setup")
! grep -q INTERP <<<"$program_headers" || fail "the loader names a program interpreter"
! readelf -dW "$setup" | grep -q NEEDED || fail "the loader names shared libraries"
ldd_says=$(ldd "$setup" 2>&1 || true)
grep -qE "not a dynamic executable|statically linked" <<<"$ldd_says" || { echo "$ldd_says"; fail "ldd finds libraries"; }

# --- the setup: a shell installer, a file beside it ---
cp "$tests/log_installer.sh" "$work/payload/install.sh"
echo "unpacked beside the installer" > "$work/payload/data.txt"
(cd "$work" && "$qarv" create -q --sfx linux -o product.run --installer payload/install.sh payload/data.txt) ||
  fail "qarv create --sfx linux"
cp "$work/product.run" "$work/damaged.run"
byte=$(( $(stat -c %s "$work/product.run") - 20 ))
printf '\x55' | dd of="$work/damaged.run" bs=1 seek="$byte" conv=notrunc status=none
printf '%s\n' "folder: /work" "argument: /S" "argument: two words" "unpacked beside the installer" > "$work/expected.log"

# Runs a setup in ROOT as a user there would, its temporary folder and log
# under /work; `proc` mounts the root's own /proc in a private mount
# namespace, `noproc` runs it without any. Sets status.
run_in_root() {  # root proc|noproc program [launcher]
  local root=$1 proc=$2 program=$3 launcher=${4:-}
  rm -rf "$root/work"
  mkdir -p "$root/work/tmp" "$root/proc"
  cp "$work/$program" "$root/work/"
  local inside="PATH=/usr/sbin:/usr/bin:/sbin:/bin; cd /work && INSTALL_LOG=/work/installer.log TMPDIR=/work/tmp $launcher ./$program /S 'two words'"
  status=0
  if [ "$proc" = proc ]; then
    unshare --mount --fork sh -c 'mount -t proc proc "$1/proc" && exec chroot "$1" /bin/sh -c "$2"' \
      sh "$root" "$inside" > "$work/run.log" 2>&1 || status=$?
  else
    chroot "$root" /bin/sh -c "$inside" > "$work/run.log" 2>&1 || status=$?
  fi
  cat "$work/run.log"
}

expect_installer_ran() {  # root, what
  [ $status = 7 ] || fail "$2: the loader ended with $status, not the installer's 7"
  cmp -s "$1/work/installer.log" "$work/expected.log" || { cat "$1/work/installer.log"; fail "$2: the installer's log"; }
  [ -z "$(ls -A "$1/work/tmp")" ] || { ls -laR "$1/work/tmp"; fail "$2: the loader left files behind"; }
}

# --- nothing but busybox ---
busybox=$(command -v busybox || true)
[ -n "$busybox" ] || fail "busybox is not installed (the busybox-static package)"
! readelf -lW "$busybox" | grep -q INTERP || fail "$busybox is not the static busybox (the busybox-static package)"
bare=$work/busybox-root
mkdir -p "$bare/bin"
cp "$busybox" "$bare/bin/busybox"
# Its commands as links: the shell finds them by name without /proc too.
for command in $("$busybox" --list); do [ "$command" = busybox ] || ln -sf busybox "$bare/bin/$command"; done
run_in_root "$bare" proc product.run
expect_installer_ran "$bare" "busybox"
run_in_root "$bare" noproc product.run
expect_installer_ran "$bare" "busybox without /proc"
# A display named where the window program has no libraries at all: the
# console, without a word about the window (its output here is a file, where
# no progress line is drawn, so nothing at all).
run_in_root "$bare" proc product.run "env DISPLAY=:99"
expect_installer_ran "$bare" "busybox with a display named"
[ ! -s "$work/run.log" ] || fail "busybox with a display named: the loader wrote of its window"
! grep -qi "error\|shared librar" "$work/run.log" || fail "busybox with a display named: the window's failure was shown"
run_in_root "$bare" proc damaged.run
[ $status = 1 ] || fail "a damaged setup: status $status, not 1"
grep -q "^LOADER: " "$work/run.log" || fail "a damaged setup: no message"
[ ! -e "$bare/work/installer.log" ] || fail "the installer ran from a damaged setup"
[ -z "$(ls -A "$bare/work/tmp")" ] || fail "a damaged setup left files behind"

# --- through this machine's dynamic loader ---
ld_so=$(readelf -lW "$qarv" | sed -n 's/.*Requesting program interpreter: \(.*\)]/\1/p')
[ -x "$ld_so" ] || fail "no dynamic loader found for this machine's programs"
mkdir -p "$work/ldso/tmp"
cp "$work/product.run" "$work/ldso/"
status=0
(cd "$work/ldso" && INSTALL_LOG=$work/ldso/installer.log TMPDIR=$work/ldso/tmp "$ld_so" ./product.run /S 'two words' \
  > "$work/run.log" 2>&1) || status=$?
cat "$work/run.log"
[ $status = 7 ] || fail "through $ld_so: status $status, not the installer's 7"
sed 's|^folder: /work$|folder: '"$work/ldso"'|' "$work/expected.log" | cmp -s - "$work/ldso/installer.log" ||
  { cat "$work/ldso/installer.log"; fail "through $ld_so: the installer's log"; }
# --- Debian 11: made once, kept between runs ---
cache=${QARV_TEST_ROOTS:-/var/cache/qarv-test-roots}
debian=$cache/bullseye
if [ ! -x "$debian/bin/sh" ]; then
  echo "making the Debian 11 root in $debian (once)"
  mkdir -p "$cache"
  rm -rf "$debian.partial"
  if ! debootstrap --variant=minbase bullseye "$debian.partial" > "$work/debootstrap.log" 2>&1; then
    tail -n 20 "$work/debootstrap.log"
    rm -rf "$debian.partial"
    if grep -qiE "Failed getting release file|Couldn't download|Could not resolve|Temporary failure|unable to connect" \
      "$work/debootstrap.log"; then
      skip "Debian's mirror cannot be reached, so no Debian 11 root can be made"
    fi
    fail "debootstrap could not make the Debian 11 root"
  fi
  mv "$debian.partial" "$debian"
fi
run_in_root "$debian" proc product.run
expect_installer_ran "$debian" "Debian 11"
# Its dynamic loader (glibc 2.31) relocates the program itself, as older ones do.
run_in_root "$debian" proc product.run /lib64/ld-linux-x86-64.so.2
expect_installer_ran "$debian" "Debian 11, through its dynamic loader"

echo "passed: busybox, through $ld_so, Debian 11 and through its dynamic loader"
