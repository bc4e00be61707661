#!/bin/sh
# tarvo.dll exports the names libtarvo.so's version script exports, each
# undecorated, and nothing else.
#   check_exports_windows.sh <objdump> <tarvo.dll> <tarvo.map>
set -e
objdump=$1 dll=$2 map=$3
expected=$(sed -n '/global:/,/local:/s/^ *\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$map")
if [ -z "$expected" ]; then
  echo "no exported names in $map"
  exit 1
fi
exec sh "$(dirname "$0")/check_dll_exports.sh" "$objdump" "$dll" $expected
