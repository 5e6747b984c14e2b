#!/usr/bin/env bash
# The manual and the bash completion name exactly what `qarv COMMAND --help`
# names: every option of every command, and nothing else; the completion
# offers the loaders, the {a,b,c} values and files where a value is asked.
# Usage: docs_follow_help.sh QARV COMPLETION MANUAL.gz
set -euo pipefail
qarv=$1 completion=$2 manual=$3
failed=0
fail() { echo "docs_follow_help: $*" >&2; failed=1; }

# The help's own words, read apart from the generator's parser: the first
# column of the Options section, its names split at the commas.
commands=$("$qarv" --help | awk '/^Subcommands:/{s=1;next} /^$/{s=0} s{print $1}')
options_of() { "$qarv" "$1" --help | awk '/^Options:/{o=1;next} /^$/{o=0} o && /^  -/{print $1}' | tr ',' '\n' | sort -u; }
[ -n "$commands" ] || fail "qarv --help names no commands"

# shellcheck disable=SC1090
source "$completion"
complete_words() {  # the words offered for the command line "$@" (the last word the one being typed)
  COMP_WORDS=(qarv "$@"); COMP_CWORD=$#; COMPREPLY=()
  _qarv
  printf '%s\n' "${COMPREPLY[@]}" | sort -u
}

page=$(zcat "$manual")
for section in NAME SYNOPSIS DESCRIPTION COMMANDS EXAMPLES "EXIT STATUS" ENVIRONMENT FILES "SEE ALSO"; do
  grep -qx "\.SH \"\?$section\"\?" <<<"$page" || fail "the manual has no $section"
done
for variable in QARV_LOADER_DIR SOURCE_DATE_EPOCH; do
  grep -q "^\.B $variable" <<<"$page" || fail "the manual's ENVIRONMENT does not name $variable"
done

for command in $commands; do
  expected=$(options_of "$command")
  offered=$(complete_words "$command" -)
  [ "$offered" = "$expected" ] || fail "completion of 'qarv $command -' offers:
$offered
but --help names:
$expected"
  # The command's part of the manual, from its .SS to the next heading.
  part=$(awk -v c=".SS \"$command\"" '$0==c{p=1;next} p && /^\.S[HS]/{p=0} p' <<<"$page")
  [ -n "$part" ] || fail "the manual has no part for $command"
  described=$(grep -o '\\fB\\-[^\\]*\(\\-[^\\]*\)*\\fR' <<<"$part" | sed 's/\\fB//; s/\\fR//; s/\\-/-/g' | sort -u || true)
  without_help=$(grep -vx -- '-h\|--help' <<<"$expected" || true)
  [ "$described" = "$without_help" ] || fail "the manual describes for $command:
$described
but --help names:
$without_help"
done

# Values: the loaders by name, an option's {a,b,c}, files and folders.
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"; : > "$work/file.1"
cd "$work"
loaders=$(complete_words create --sfx "")
for loader in windows windows-i686 linux; do
  grep -qx "$loader" <<<"$loaders" || fail "completion of --sfx does not offer $loader"
done
grep -qx "file.1" <<<"$loaders" || fail "completion of --sfx does not offer a loader's path"
[ "$(complete_words create --loader "")" = "$loaders" ] || fail "--loader and --sfx offer different loaders"
grep -qx "versiondate" <<<"$(complete_words extract --overwrite "")" || fail "completion of --overwrite offers no policies"
grep -qx "file.1" <<<"$(complete_words test "")" || fail "completion of an ARCHIVE offers no files"
grep -qx "folder" <<<"$(complete_words extract -d "")" || fail "completion of -d offers no folders"
[ -z "$(complete_words create --volume-size "")" ] || fail "completion of --volume-size offers words"
exit $failed
