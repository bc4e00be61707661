#!/bin/sh
# A JNI DLL exports exactly the named native methods, each undecorated (no
# '_' or '@n' of stdcall, which 32-bit JNI methods are), and nothing else.
#   check_jni_exports_windows.sh <objdump> <dll> <name>...
set -e
objdump=$1 dll=$2
shift 2
expected=$(printf '%s\n' "$@" | sort)
# The export table's name pointer table: one "[ n] name" line per name.
actual=$("$objdump" -p "$dll" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
if [ "$actual" != "$expected" ]; then
  echo "$dll exports other names than its native methods:"
  for name in $expected; do
    printf '%s\n' "$actual" | grep -qx "$name" || echo "  not exported: $name"
  done
  for name in $actual; do
    printf '%s\n' "$expected" | grep -qx "$name" || echo "  exported beyond the list: $name"
  done
  exit 1
fi
echo "$(printf '%s\n' "$actual" | wc -l) names exported, the native methods undecorated"
