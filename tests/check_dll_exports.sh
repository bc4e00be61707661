#!/bin/sh
# A DLL exports exactly the named functions, each undecorated (no '_' or '@n'
# of the calling convention, as 32-bit stdcall names would carry), and
# nothing else.
#   check_dll_exports.sh <objdump> <dll> <name>...
set -e
objdump=$1 dll=$2
shift 2
expected=$(printf '%s\n' "$@" | sort)
# The export table's name pointer table: one "[ n] name" line per name.
actual=$("$objdump" -p "$dll" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
if [ "$actual" != "$expected" ]; then
  echo "$dll exports other names than these:"
  for name in $expected; do
    printf '%s\n' "$actual" | grep -qx "$name" || echo "  not exported: $name"
  done
  for name in $actual; do
    printf '%s\n' "$expected" | grep -qx "$name" || echo "  exported beyond the list: $name"
  done
  exit 1
fi
echo "$(printf '%s\n' "$actual" | wc -l) names exported, undecorated"
