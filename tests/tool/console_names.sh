#!/usr/bin/env bash
# qarv.exe under wine on a console (script(1) gives wine one) and to a pipe,
# on an archive whose stored names hold Ü, reached by a path outside the ANSI
# code page: list and extract succeed and show the names as written.
#
#   console_names.sh QARV WORKDIR EMULATOR...
set -euo pipefail
# Wine takes the Unix names as UTF-8 and its ANSI code page from the locale: 1252.
export LC_ALL=C.UTF-8
qarv=$(realpath "$1") work=$2
shift 2
emulator=("$@")
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v script >/dev/null || { echo "skipped: script is not installed"; exit 77; }
[ ${#emulator[@]} -gt 0 ] || { echo "skipped: no emulator for Windows programs"; exit 77; }

rm -rf "$work"
mkdir -p "$work/payload/Größen" "$work/Архив"
work=$(cd "$work" && pwd)
cd "$work"
echo "overview" > "payload/Übersicht.txt"
echo "sizes" > "payload/Größen/Maße.txt"
"${emulator[@]}" "$qarv" create -q -o Архив/x.1 payload/Übersicht.txt payload/Größen >/dev/null \
  || fail "create with a path outside the ANSI code page"

# On a console: what a user sees, without wine's terminal control sequences.
# script keeps the program's status (-e).
on_console() {
  script -qec "$(printf '%q ' "${emulator[@]}" "$qarv" "$@")" /dev/null | tr -d '\r' \
    | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g'
}

listing=$(on_console list Архив/x.1) || { echo "$listing"; fail "list on a console"; }
echo "$listing"
grep -q "^Übersicht.txt " <<<"$listing" || fail "list on a console does not show Übersicht.txt"
grep -q "^Maße.txt " <<<"$listing" || fail "list on a console does not show Maße.txt"

piped=$("${emulator[@]}" "$qarv" list Архив/x.1) || fail "list to a pipe"
grep -q "^Übersicht.txt " <<<"$piped" || fail "list to a pipe does not write UTF-8"

extracted=$(on_console extract Архив/x.1 -d Архив/out) || { echo "$extracted"; fail "extract on a console"; }
echo "$extracted"
grep -q "Übersicht.txt" <<<"$extracted" || fail "extract on a console does not show Übersicht.txt"
[ "$(cat "Архив/out/Übersicht.txt")" = overview ] || fail "Übersicht.txt was not extracted under its name"
[ "$(cat "Архив/out/Maße.txt")" = sizes ] || fail "Maße.txt was not extracted under its name"
echo "passed"
