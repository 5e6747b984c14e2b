#!/bin/sh
# The installer of the end-to-end setups that run where only a shell can be
# counted on (other roots, other processors): it writes to $INSTALL_LOG the
# medium's folder, the further arguments and the file unpacked beside it,
# then exits 7 for the loader to hand on.
here=$(dirname "$0")
{
  echo "folder: $1"
  shift
  for argument in "$@"; do echo "argument: $argument"; done
  cat "$here/data.txt"
} > "$INSTALL_LOG"
exit 7
