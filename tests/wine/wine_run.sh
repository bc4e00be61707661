#!/bin/sh
# Runs a Windows program under Wine for CTest (the cross build's emulator)
# and for the comparison scripts. Its output goes through files, not the
# caller's pipes: a wineserver started by this run would inherit them and
# hold them open after the program has ended, and the caller would wait on
# it. The prefix is the caller's (scripts/run-wine-tests.sh makes a fresh
# one); without one, nothing runs rather than the user's own.
if [ -z "$WINEPREFIX" ]; then
  echo "wine_run.sh: WINEPREFIX is not set (scripts/run-wine-tests.sh sets it)" >&2
  exit 2
fi
out=$(mktemp) || exit 2
err=$(mktemp) || exit 2
wine "$@" >"$out" 2>"$err" </dev/null
status=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $status
