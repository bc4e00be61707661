#!/bin/sh
# The command-line tool follows the library's fixed AVI message with the
# reason the AVI layer gives.
#   test_tool_avi_reason.sh TOOL SCRATCH
set -u
tool=$1
dir=$2
mkdir -p "$dir"
status=0
expect() {  # NAME TEXT: `tarvo info NAME` fails and its stderr holds TEXT
    if "$tool" info "$1" > "$dir/out" 2> "$dir/err"; then
        echo "tarvo info $1 succeeded"; status=1
    elif ! grep -qF -- "$2" "$dir/err"; then
        echo "tarvo info $1: no \"$2\" in:"; cat "$dir/err"; status=1
    fi
}
printf 'RIFF\004\000\000\000AVI ' > "$dir/no-headers.avi"
expect "$dir/no-headers.avi" "tarvo: $dir/no-headers.avi: the AVI layer says: AVIFileOpen: no header list (hdrl)"
printf 'RIFF\004\000\000\000WAVE' > "$dir/wave.avi"
expect "$dir/wave.avi" "tarvo: $dir/wave.avi: the AVI layer says: AVIFileOpen: RIFF form WAVE has no handler"
expect "$dir/missing.avi" "tarvo: $dir/missing.avi: the AVI layer says: AVIFileOpen: can't open $dir/missing.avi"
# Other sources have no AVI layer to ask.
expect "$dir/missing.ppm" "img_io_load_pxm - can't open $dir/missing.ppm"
if grep -q "AVI layer" "$dir/err"; then echo "an AVI reason for a PPM file"; status=1; fi
exit $status
