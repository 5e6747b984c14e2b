#!/usr/bin/env bash
# The Linux loader as the installer's host, end to end on single-file setups
# made by `qarv create --sfx`:
#
#   host_e2e.sh SETUP QARV WORKDIR
#
# - an installer that asks a question, leaves background work that reads a
#   file beside it two seconds later, and exits 7: the answer arrives, the
#   background work finds its file, the loader ends with 7, its private
#   folder is gone; once on a terminal (script(1)), once started by a
#   launcher that ignores SIGCHLD and SIGPIPE, where the installer still
#   starts with their default actions and no signal blocked;
# - arguments given to the loader follow the medium's folder unchanged, and
#   it writes the same (UTF-8) names as `qarv extract`;
# - an interrupt while unpacking and while the installer runs leaves nothing;
# - SIGTERM while the installer and its background work run: both are told,
#   the folder stays until they have ended, then goes; work that ignores
#   SIGTERM is ended with SIGKILL after the 10-second grace period;
# - a temporary folder too small for the medium (a 2 MB tmpfs in a private
#   mount namespace): the message, status 1, nothing written;
# - without the GUI libraries (hidden in a private mount namespace) the
#   loader still starts on the console.
# Cases that need a mount namespace are skipped, with the reason, where the
# system does not permit one.
set -euo pipefail
setup=$(realpath "$1") qarv=$(realpath "$2") work=$3

fail() { echo "FAILED: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/tmp" "$work/out"
work=$(cd "$work" && pwd)
export TMPDIR=$work/tmp
unset DISPLAY WAYLAND_DISPLAY

tmp_is_empty() { [ -z "$(ls -A "$1")" ]; }
expect_empty_tmp() { tmp_is_empty "$TMPDIR" || { ls -laR "$TMPDIR"; fail "$1: the loader left files behind"; }; }

make_run() {  # name, installer script, further files...
  local name=$1 installer=$2; shift 2
  "$qarv" create -q --sfx "$setup" -o "$work/$name.run" --installer "$installer" "$@"
}

# --- prompt, background work, exit status, arguments ---
mkdir -p "$work/prompt"
cat > "$work/prompt/install.sh" <<'SCRIPT'
#!/bin/sh
here=$(dirname "$0")
out=$OUT
printf '%s\n' "$@" > "$out/args"
ls "$here" > "$out/listing"
# What it was started with, as its commands inherit it.
grep -E '^Sig(Blk|Ign):' /proc/self/status > "$out/signals"
printf 'Install to where? '
read -r answer
echo "$answer" > "$out/answer"
# Background work that outlives the installer and needs its unpacked files.
( sleep 2; cat "$here/payload.txt" > "$out/background" 2>&1 ) > /dev/null 2>&1 &
exit 7
SCRIPT
echo "payload beside the installer" > "$work/prompt/payload.txt"
mkdir -p "$work/prompt/docs"
echo "umlauts" > "$work/prompt/docs/Einführung.txt"
make_run prompt "$work/prompt/install.sh" "$work/prompt/payload.txt" "$work/prompt/docs"

printf '%s\n' "$PWD" /S "/D=/opt/my ledger" "" > "$work/expected-args"
for launcher in terminal nochld; do
  rm -f "$work/out"/*
  status=0
  case $launcher in
    terminal)
      echo "/opt/ledger" | OUT=$work/out script -qec "\"$work/prompt.run\" /S \"/D=/opt/my ledger\" ''" /dev/null \
        > "$work/prompt.log" || status=$? ;;
    nochld)  # as some daemons and interpreters start programs: SIGCHLD and SIGPIPE ignored
      echo "/opt/ledger" | OUT=$work/out bash -c 'trap "" CHLD PIPE; exec "$@"' launcher \
        "$work/prompt.run" /S "/D=/opt/my ledger" '' > "$work/prompt.log" 2>&1 || status=$? ;;
  esac
  cat "$work/prompt.log"
  [ $status = 7 ] || fail "$launcher: the loader ended with $status, not the installer's 7"
  [ "$(cat "$work/out/answer")" = /opt/ledger ] || fail "$launcher: the installer's question was not answered"
  grep -q "Install to where?" "$work/prompt.log" || fail "$launcher: the question did not reach the terminal"
  [ "$(cat "$work/out/background" 2>/dev/null)" = "payload beside the installer" ] ||
    fail "$launcher: the background work did not find its file (the loader did not wait for it)"
  cmp -s "$work/out/args" "$work/expected-args" || { cat "$work/out/args"; fail "$launcher: the installer's arguments"; }
  # No signal blocked; SIGPIPE (bit 13) and SIGCHLD (bit 17) not ignored.
  blocked=$(awk '$1 == "SigBlk:" { print $2 }' "$work/out/signals")
  ignored=$(awk '$1 == "SigIgn:" { print $2 }' "$work/out/signals")
  [ $((16#$blocked)) = 0 ] || fail "$launcher: the installer started with signals blocked: $blocked"
  [ $((16#$ignored & 0x11000)) = 0 ] || fail "$launcher: the installer started with SIGCHLD or SIGPIPE ignored: $ignored"
  expect_empty_tmp "prompt, $launcher"
done
# A terminal narrower than the progress line: each redraw fits in one row,
# where a wrapped one would leave a row behind at every step.
status=0
echo "/opt/ledger" | OUT=$work/out script -qec "stty cols 50; \"$work/prompt.run\"" /dev/null \
  > "$work/narrow.log" || status=$?
[ $status = 7 ] || { cat "$work/narrow.log"; fail "narrow terminal: the loader ended with $status, not 7"; }
grep -aq '100%' "$work/narrow.log" || { cat "$work/narrow.log"; fail "narrow terminal: no progress drawn"; }
tr '\r' '\n' < "$work/narrow.log" | grep -a '%' | awk 'length($0) > 49 { print; wide = 1 } END { exit wide }' ||
  fail "narrow terminal: the progress line is wider than the terminal's 50 columns"
expect_empty_tmp "narrow terminal"

# The loader names files as `qarv extract` does (UTF-8 here).
"$qarv" extract -q "$work/prompt.run" -d "$work/extracted"
ls "$work/extracted" | cmp -s - "$work/out/listing" ||
  { cat "$work/out/listing"; fail "the loader and qarv extract wrote different names"; }
grep -qx "Einführung.txt" "$work/out/listing" || fail "the loader did not write the UTF-8 name"

# --- interrupts: while unpacking and while the installer runs ---
# Job control, so that a job started here does not ignore SIGINT.
set -m
mkdir -p "$work/big"
head -c $((40 * 1024 * 1024)) /dev/urandom > "$work/big/big.bin"
printf '#!/bin/sh\necho started > "$OUT/started"\nexec sleep 60\n' > "$work/big/install.sh"
make_run big "$work/big/install.sh" "$work/big/big.bin"
for signal in INT TERM; do
  for moment in unpack install; do
    rm -f "$work/out/started"
    OUT=$work/out "$work/big.run" > /dev/null 2>&1 &
    pid=$!
    if [ $moment = unpack ]; then
      # A member being written: a file in the private folder.
      for _ in $(seq 1 600); do [ -n "$(find "$TMPDIR" -type f 2>/dev/null | head -1)" ] && break; sleep 0.01; done
      [ -z "$(ls -A "$work/out")" ] || true
    else
      for _ in $(seq 1 600); do [ -e "$work/out/started" ] && break; sleep 0.05; done
      [ -e "$work/out/started" ] || fail "the installer did not start"
    fi
    kill -$signal $pid
    status=0
    wait $pid || status=$?
    expected=$((128 + $(kill -l $signal)))
    [ $status = $expected ] || fail "SIG$signal during $moment: status $status, not $expected"
    [ $moment = install ] || [ ! -e "$work/out/started" ] || fail "SIG$signal during $moment: the installer started"
    expect_empty_tmp "SIG$signal during $moment"
    echo "SIG$signal during $moment: status $status, nothing left"
  done
done

# SIGTERM while the installer and its background work run. The work either
# ends a second after SIGTERM, looking at its folder first, or ignores it.
mkdir -p "$work/busy"
cat > "$work/busy/install.sh" <<'SCRIPT'
#!/bin/sh
here=$(dirname "$0")
trap 'echo TERM > "$OUT/installer-got"; exit 3' TERM
if [ "$WORK" = ends ]; then
  ( trap 'sleep 1; if [ -e "$here/payload.txt" ]; then echo present; else echo gone; fi > "$OUT/work-saw"; exit 0' TERM
    while :; do sleep 0.1; done ) &
else
  ( trap '' TERM; while :; do sleep 0.1; done ) &
fi
echo $! > "$OUT/work-pid"
echo started > "$OUT/started"
while :; do sleep 0.1; done
SCRIPT
make_run busy "$work/busy/install.sh" "$work/prompt/payload.txt"
for mode in ends ignores; do
  rm -f "$work/out"/*
  OUT=$work/out WORK=$mode "$work/busy.run" > /dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do [ -e "$work/out/started" ] && break; sleep 0.05; done
  [ -e "$work/out/started" ] || fail "busy, work that $mode: the installer did not start"
  sent=$(date +%s%N)
  kill -TERM $pid
  status=0
  wait $pid || status=$?
  took=$((($(date +%s%N) - sent) / 1000000))
  [ $status = 143 ] || fail "busy, work that $mode: status $status, not 143"
  [ "$(cat "$work/out/installer-got" 2>/dev/null)" = TERM ] || fail "busy, work that $mode: the installer was not told"
  ! kill -0 "$(cat "$work/out/work-pid")" 2>/dev/null || fail "busy, work that $mode: the background work still runs"
  if [ $mode = ends ]; then
    [ "$(cat "$work/out/work-saw" 2>/dev/null)" = present ] ||
      fail "busy, work that ends: the folder was gone before the background work ended ($(cat "$work/out/work-saw" 2>/dev/null))"
  else
    [ $took -ge 10000 ] || fail "busy, work that ignores SIGTERM: ended after $took ms, within the grace period"
  fi
  expect_empty_tmp "busy, work that $mode"
  echo "SIGTERM, work that $mode: status $status after $took ms, nothing left"
done
set +m

# --- progress stays off pipes and files; the installer's output is its own ---
# In a pipe that the reader closes after one line, the installer still runs
# and the loader ends with its status; into files, nothing but what the
# installer writes arrives.
mkdir -p "$work/pipe"
cat > "$work/pipe/install.sh" <<'SCRIPT'
#!/bin/sh
touch "$OUT/pipe-ran"
echo "the installer's first line"
exit 5
SCRIPT
make_run pipe "$work/pipe/install.sh"
first=$(OUT=$work/out "$work/pipe.run" | head -1; echo "status ${PIPESTATUS[0]}")
[ "$first" = "the installer's first line
status 5" ] || fail "in a pipe: $first"
[ -e "$work/out/pipe-ran" ] || fail "in a pipe: the installer did not run"
status=0
OUT=$work/out "$work/pipe.run" > "$work/out/stdout.txt" 2> "$work/out/stderr.txt" || status=$?
[ $status = 5 ] || fail "into files: status $status, not the installer's 5"
[ "$(cat "$work/out/stdout.txt")" = "the installer's first line" ] || fail "into files: $(cat "$work/out/stdout.txt")"
[ ! -s "$work/out/stderr.txt" ] || fail "into files: $(cat "$work/out/stderr.txt")"
expect_empty_tmp "pipes and files"

# --- a medium that keeps its folders: two foo.dll arrive whole ---
mkdir -p "$work/tree/x86" "$work/tree/x64"
echo "32-bit" > "$work/tree/x86/foo.dll"
echo "64-bit" > "$work/tree/x64/foo.dll"
cat > "$work/tree/install.sh" <<'SCRIPT'
#!/bin/sh
cd "$(dirname "$0")" && cat x86/foo.dll x64/foo.dll > "$OUT/tree" && printf '%s\n' "$@" > "$OUT/tree-args"
SCRIPT
(cd "$work/tree" && "$qarv" create -q --sfx "$setup" -o "$work/tree.run" --installer install.sh .) 2> "$work/out/tree.err" &&
  fail "create stored two foo.dll flat"
grep -qF 'x64\foo.dll and x86\foo.dll would both be extracted as foo.dll' "$work/out/tree.err" ||
  fail "create: $(cat "$work/out/tree.err")"
[ ! -e "$work/tree.run" ] || fail "create wrote a medium it refused"
(cd "$work/tree" && "$qarv" create -q --sfx "$setup" --keep-folders -o "$work/tree.run" --installer install.sh .)
(cd "$work" && OUT=$work/out "$work/tree.run" /S) || fail "keep folders: status $?"
[ "$(cat "$work/out/tree")" = "32-bit
64-bit" ] || fail "keep folders: $(cat "$work/out/tree")"
[ "$(cat "$work/out/tree-args")" = "$work
/S" ] || fail "keep folders: the installer's arguments: $(cat "$work/out/tree-args")"
expect_empty_tmp "keep folders"

# --- cases in a private mount namespace ---
if ! unshare -m true 2>/dev/null; then
  echo "skipped: the room and the missing GUI libraries (mount namespaces are not permitted here)"
  echo "passed"
  exit 0
fi

# Room: 6 MB of members, a 2 MB temporary folder.
mkdir -p "$work/room" "$work/small"
printf '#!/bin/sh\nexit 0\n' > "$work/room/install.sh"
head -c $((6 * 1024 * 1024 - $(stat -c %s "$work/room/install.sh"))) /dev/urandom > "$work/room/data.bin"
make_run room "$work/room/install.sh" "$work/room/data.bin"
status=0
unshare -m sh -c 'mount -t tmpfs -o size=2M tmpfs "$1" && TMPDIR=$1 "$2" > /dev/null 2> "$3"; s=$?; ls -A "$1" > "$4"; exit $s' \
  sh "$work/small" "$work/room.run" "$work/room.err" "$work/room.left" || status=$?
cat "$work/room.err"
[ $status = 1 ] || fail "room: status $status, not 1"
grep -qxF "LOADER: Not enough room in $work/small (TMPDIR): 6.0 MB needed, 2.0 MB free." "$work/room.err" ||
  fail "room: not the expected message"
[ ! -s "$work/room.left" ] || fail "room: something was written: $(cat "$work/room.left")"

# No GUI libraries: the loader does not name any, and starts on the console
# with each one hidden behind /dev/null, even when a display is named.
if ldd "$setup" | grep -E "libfltk|libX11"; then fail "the loader needs GUI libraries to start"; fi
libs=$(ls /usr/lib/*/libfltk*.so* /usr/lib/*/libX11.so* /lib/*/libfltk*.so* /lib/*/libX11.so* 2>/dev/null || true)
status=0
OUT=$work/out unshare -m sh -c 'for lib in $1; do mount --bind /dev/null "$lib"; done
  DISPLAY=:99 "$2" > "$3" 2>&1' sh "$libs" "$work/prompt.run" "$work/nogui.log" < /dev/null || status=$?
cat "$work/nogui.log"
! grep -q "error while loading shared libraries" "$work/nogui.log" || fail "the loader needs GUI libraries to start"
[ $status = 7 ] || fail "without GUI libraries: status $status, not the installer's 7"
! grep -q "%" "$work/nogui.log" || fail "without GUI libraries: progress written into a file"
expect_empty_tmp "without GUI libraries"
echo "passed"
