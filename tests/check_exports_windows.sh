#!/bin/sh
# tarvo.dll exports the names libtarvo.so's version script exports, each
# undecorated (no '_' or '@n' of the calling convention), and nothing else.
#   check_exports_windows.sh <objdump> <tarvo.dll> <tarvo.map>
set -e
objdump=$1 dll=$2 map=$3
expected=$(sed -n '/global:/,/local:/s/^ *\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$map" | sort)
if [ -z "$expected" ]; then
  echo "no exported names in $map"
  exit 1
fi
# The export table's name pointer table: one "[ n] name" line per name.
actual=$("$objdump" -p "$dll" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
if [ "$actual" != "$expected" ]; then
  echo "$dll exports other names than $map:"
  for name in $expected; do
    printf '%s\n' "$actual" | grep -qx "$name" || echo "  not exported: $name"
  done
  for name in $actual; do
    printf '%s\n' "$expected" | grep -qx "$name" || echo "  exported beyond the list: $name"
  done
  exit 1
fi
echo "$(printf '%s\n' "$actual" | wc -l) names exported, as $map names them"
