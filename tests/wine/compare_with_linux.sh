#!/bin/sh
# compare_with_linux.sh GROUP LINUX_PROGRAM WINDOWS_PROGRAM DIR NAME...
# Runs export_transcript as built for Linux and, under Wine, as built for
# Windows, on the same NAMEs from DIR, and compares what they print and what
# the libraries write on standard error, line for line (the Windows run time
# ends its lines with CR LF). Both outputs stay in DIR/GROUP.* to look at.
#
# Where Wine's implementation of the system differs from Windows, the
# difference is written down in known/GROUP.diff beside this script: its
# lines starting with '#' give the reason, the rest is the exact difference
# expected. Any other difference fails, and so does the known one going away
# (then the file has served its time and goes too).
set -u
group=$1 linux=$2 windows=$3 dir=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
cd "$dir" || exit 1

"$linux" "$@" >"$group.linux.out" 2>"$group.linux.err"
linux_status=$?
sh "$here/wine_run.sh" "$windows" "$@" >"$group.windows.out" 2>"$group.windows.err"
windows_status=$?
for f in "$group.windows.out" "$group.windows.err"; do
  tr -d '\r' <"$f" >"$f.lf" && mv "$f.lf" "$f"
done
if [ $linux_status -ne 0 ] || [ $windows_status -ne 0 ]; then
  echo "exit status: Linux $linux_status, Windows $windows_status"
  cat "$group.windows.err"
  exit 1
fi

{
  diff -U0 --label linux.out --label windows.out "$group.linux.out" "$group.windows.out"
  diff -U0 --label linux.err --label windows.err "$group.linux.err" "$group.windows.err"
} >"$group.diff"

known="$here/known/$group.diff"
if [ -f "$known" ]; then
  grep -v '^#' "$known" >"$group.known"
  if cmp -s "$group.known" "$group.diff"; then
    echo "known difference under Wine:"
    grep '^#' "$known"
    exit 0
  fi
  echo "the difference from Linux is not the known one ($known):"
  diff -u "$group.known" "$group.diff"
  exit 1
fi
if [ -s "$group.diff" ]; then
  echo "the Windows build differs from the Linux build:"
  cat "$group.diff"
  exit 1
fi
echo "$# names, same transcript and standard error on both builds"
