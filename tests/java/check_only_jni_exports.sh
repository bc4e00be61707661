#!/bin/sh
# A JNI library exports exactly the named native methods and nothing else.
#   check_only_jni_exports.sh LIBRARY SYMBOL...
set -e
library=$1
shift
expected=$(printf '%s\n' "$@" | sort)
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
if [ "$actual" != "$expected" ]; then
  echo "$library exports other symbols than its native methods:"
  echo "$actual"
  exit 1
fi
echo "1 passed, 0 failed"
