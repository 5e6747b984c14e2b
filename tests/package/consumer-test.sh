#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, then configures, builds and
# runs a consumer project against it (CMake package), and checks pkg-config.
# The consumer makes a single-file setup with qarv_add_setup(): the test runs
# it, and checks that a build with nothing changed leaves it alone while a
# changed or added input remakes it.
set -euo pipefail
build=$1; source=$2; work=$3
rm -rf "$work"; mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
# A copy of the consumer's sources: the test changes its inputs.
cp -r "$source/tests/package/consumer" "$work/src"
cmake -S "$work/src" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags --libs qarv | grep -q -- "-lqarv"

setup=$work/consumer/consumer-setup.run
fail() { echo "consumer-test: $*" >&2; exit 1; }

# The manual's SEE ALSO names only files the installation holds.
see_also=$(zcat "$work/prefix/share/man/man1/qarv.1.gz" | sed -n '/^\.SH SEE ALSO/,$p' | sed -n 's/^\.I //p' | sed 's/\\-/-/g')
[ -n "$see_also" ] || fail "the manual's SEE ALSO names no file"
for file in $see_also; do
  [ -f "$file" ] || fail "the manual's SEE ALSO names $file, which is not installed"
done
# The setup on the terminal, whatever display the test runs under.
run_setup() { (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$setup" 2>&1); }
expect_output() {
  local out
  out=$(run_setup) || fail "the setup failed: $out"
  grep -qF "$1" <<<"$out" || fail "the setup did not show '$1': $out"
}
made_at() { stat -c %.9Y "$setup"; }

expect_output "notes.txt: notes of the consumer"
expect_output "data.txt: first data"
before=$(made_at)
cmake --build "$work/consumer" >/dev/null
[ "$(made_at)" = "$before" ] || fail "a build with nothing changed made the setup again"

echo "second data" > "$work/src/payload/data.txt"
cmake --build "$work/consumer" >/dev/null
[ "$(made_at)" != "$before" ] || fail "a changed file of DIRECTORIES did not remake the setup"
expect_output "data.txt: second data"

before=$(made_at)
echo "added" > "$work/src/payload/added.txt"
cmake --build "$work/consumer" >/dev/null
[ "$(made_at)" != "$before" ] || fail "a file added to DIRECTORIES did not remake the setup"

# A setup that qarv refuses fails the build, with qarv's message.
cmake "$work/consumer" -DCONSUMER_FAILING_SETUP=ON >/dev/null
if out=$(cmake --build "$work/consumer" 2>&1); then fail "a setup qarv refuses did not fail the build"; fi
grep -q "qarv: --sfx: .* is no Windows loader" <<<"$out" || fail "the failed build does not show qarv's message: $out"
echo "consumer-test: package ok"
