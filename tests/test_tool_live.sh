#!/bin/sh
# The command-line tool's live sources: the test pattern written as PGM/PPM
# with its time stamps, read back by ImageMagick; the capture form on a
# driver index with no device fails with the library's report (the source's
# connect message) and, on the tool's line, the capture layer's reason.
#   test_tool_live.sh TOOL SCRATCH
set -u
tool=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir"
status=0
fail() { echo "$*"; status=1; }

"$tool" live test 100x100x1 "$dir/grey" 3 > "$dir/out" 2> "$dir/err" || fail "live test failed: $(cat "$dir/err")"
[ "$(cat "$dir/out")" = "live test: 3 frames written to $dir/grey" ] || fail "live test said: $(cat "$dir/out")"
[ "$(wc -l < "$dir/grey/timestamps.txt")" -eq 3 ] || fail "not three time stamps"
cmp -s "$dir/grey/frame000000.pgm" "$dir/grey/frame000002.pgm" || fail "frames 0 and 2 differ"
# Top row first in the file: the picture's top row is the buffer's row 99.
convert "$dir/grey/frame000000.pgm" txt:- > "$dir/pixels" || fail "convert can't read the frame"
for expected in "0,0: (255,255,255)" "48,0: (255,255,255)" "49,0: (204,204,204)" "99,0: (255,255,255)" \
                "0,1: (204,204,204)" "0,50: (204,204,204)" "0,51: (255,255,255)"; do
    grep -qF "$expected" "$dir/pixels" || fail "no \"$expected\" in the pixels of frame 0"
done
# Stamps grow with the clock, from about 0.
awk 'NR > 1 && $2 < last { exit 1 } { last = $2 }' "$dir/grey/timestamps.txt" || fail "time stamps go back"

"$tool" live test 64x48x3 "$dir/colour" 1 > /dev/null 2>&1 || fail "live test in colour failed"
convert "$dir/colour/frame000000.ppm" txt:- | grep -qF "0,0: (255,255,255)" || fail "colour frame is no pattern"

if [ -e /dev/video99 ]; then
    echo "skipped: /dev/video99 exists"
else
    "$tool" live capture 99 64x48x3 "$dir/camera" 1 > "$dir/out" 2> "$dir/err" && fail "capture from /dev/video99 succeeded"
    grep -qxF "ext_tarvo_createVSLive: w32MCI" "$dir/err" &&
        grep -qxF "vs_grab_w32MCI::vs_grab_w32MCI - couldn't connect specified capture driver." "$dir/err" ||
        fail "capture said: $(cat "$dir/err")"
    grep -qxF "tarvo: driver 99: the capture layer says: can't open /dev/video99: No such file or directory" "$dir/err" ||
        fail "no reason from the capture layer in: $(cat "$dir/err")"
fi

"$tool" live test 64x48x5 "$dir/five" 1 > /dev/null 2> "$dir/err" && fail "5-byte pixels accepted"
grep -qxF "img_wrap:img_fmt: unsupported pixel size (5)" "$dir/err" || fail "5 bytes said: $(cat "$dir/err")"
"$tool" live test 64x48 "$dir/bad" > /dev/null 2> "$dir/err"
[ $? -eq 2 ] && grep -qF "tarvo live test WxHxB DIR [N]" "$dir/err" || fail "no usage for a format without depth"
exit $status
