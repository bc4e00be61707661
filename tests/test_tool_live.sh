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

# The first capture index with no device behind it.
driver=0
while [ -e "/dev/video$driver" ] && [ $driver -lt 64 ]; do driver=$((driver + 1)); done
skipped=
if [ -e "/dev/video$driver" ]; then
    skipped="/dev/video0 to /dev/video$driver all exist"
else
    "$tool" live capture $driver 64x48x3 "$dir/camera" 1 > "$dir/out" 2> "$dir/err" && fail "capture from /dev/video$driver succeeded"
    grep -qxF "ext_tarvo_createVSLive: w32MCI" "$dir/err" &&
        grep -qxF "vs_grab_w32MCI::vs_grab_w32MCI - couldn't connect specified capture driver." "$dir/err" ||
        fail "capture said: $(cat "$dir/err")"
    grep -qxF "tarvo: driver $driver: the capture layer says: can't open /dev/video$driver: No such file or directory" "$dir/err" ||
        fail "no reason from the capture layer in: $(cat "$dir/err")"
fi

"$tool" live test 64x48x5 "$dir/five" 1 > /dev/null 2> "$dir/err" && fail "5-byte pixels accepted"
grep -qxF "img_wrap:img_fmt: unsupported pixel size (5)" "$dir/err" || fail "5 bytes said: $(cat "$dir/err")"
"$tool" live test 64x48 "$dir/bad" > /dev/null 2> "$dir/err"
[ $? -eq 2 ] && grep -qF "tarvo live test WxHxB DIR [N]" "$dir/err" || fail "no usage for a format without depth"
# Whatever could not run makes the whole test a skip (77), unless something failed.
[ $status -eq 0 ] && [ -n "$skipped" ] && { echo "skipped: $skipped"; exit 77; }
exit $status
