#!/bin/sh
# The command-line tool as a new user meets it: help and version, info as text
# and JSON, dump with ranges into fresh or used folders, the reasons it adds to
# the library's reports, and the bundled samples.
#   test_tool.sh TOOL SCRATCH SAMPLES
set -u
tool=$1
dir=$2
samples=$3
rm -rf "$dir"
mkdir -p "$dir"
status=0
fail() { echo "$*"; status=1; }
# `tarvo ARGS...` with its output in $dir/out, $dir/err and its status in $rc.
run() { "$tool" "$@" > "$dir/out" 2> "$dir/err"; rc=$?; }

# Help on stdout with status 0, from every form and subcommand; usage errors on stderr with 2.
for form in "--help" "-h" "help" "info --help" "dump -h" "live --help" "samples --help"; do
    run $form
    [ $rc -eq 0 ] && grep -q "^usage: tarvo info" "$dir/out" && [ ! -s "$dir/err" ] || fail "tarvo $form: status $rc"
done
run --version
[ $rc -eq 0 ] && grep -qx "tarvo [0-9]*\.[0-9]*\.[0-9]*" "$dir/out" || fail "--version printed: $(cat "$dir/out")"
for form in "" "info" "dump x" "dump x y --step 0" "dump x y --from" "frobnicate"; do
    run $form
    [ $rc -eq 2 ] && grep -q "^usage: tarvo info" "$dir/err" && [ ! -s "$dir/out" ] || fail "tarvo $form: status $rc"
done

# The reason on its own last line after the library's report: what the tool finds out about the file
# itself, or what the AVI or Windows Media layer told the library. The damaged files are ffmpeg's.
expect_reason() {  # info|dump NAME TEXT; run as the user $as when set
    case $1 in info) args="info $2" ;; dump) args="dump $2 $dir/dumped" ;; esac
    ${as:-} "$tool" $args > "$dir/out" 2> "$dir/err"; rc=$?
    [ $rc -eq 1 ] || fail "tarvo $args: status $rc"
    tail -n 1 "$dir/err" | grep -qxF -- "tarvo: $2: $3" || { fail "tarvo $args: last line is not \"tarvo: $2: $3\" in:"; cat "$dir/err"; }
}
printf 'RIFF\004\000\000\000AVI ' > "$dir/no-headers.avi"
printf 'RIFF\004\000\000\000WAVE' > "$dir/wave.avi"
# Frame 2's chunk of an MPEG-4 AVI overwritten: the file opens, that frame fails.
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 5 -c:v mpeg4 -y "$dir/mpeg4.avi"
python3 - "$dir/mpeg4.avi" "$dir/bad-frame.avi" <<'PY'
import struct, sys
d = bytearray(open(sys.argv[1], "rb").read())
at, frame = d.index(b"movi") + 4, 0
while True:
    chunk, size = d[at:at + 4], struct.unpack("<I", d[at + 4:at + 8])[0]
    if chunk == b"00dc":
        if frame == 2:
            d[at + 8:at + 8 + size] = b"\xff" * size
            break
        frame += 1
    at += 8 + size + (size & 1)
open(sys.argv[2], "wb").write(d)
PY
# A WMV whose header object has lost its first byte, and one cut inside its header.
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 5 -c:v wmv2 -y "$dir/whole.wmv"
{ printf 'X'; tail -c +2 "$dir/whole.wmv"; } > "$dir/no-guid.wmv"
head -c 100 "$dir/whole.wmv" > "$dir/cut.wmv"
declared=$(od -A n -t u4 -j 16 -N 4 "$dir/whole.wmv" | tr -d ' ')  # the header object's size field
while IFS='|' read -r command name reason; do
    expect_reason "$command" "$dir/$name" "$reason"
done <<TABLE
info|no-headers.avi|the AVI layer says: no header list (hdrl)
info|wave.avi|the AVI layer says: RIFF form WAVE has no handler
dump|bad-frame.avi|the AVI layer says: picture of sample 2: the decoder fails on chunk 2: Invalid data found when processing input
info|no-guid.wmv|the Windows Media layer says: asf_header - no ASF header object at the start
info|cut.wmv|the Windows Media layer says: asf_header - the header object claims $declared bytes, the file holds 100
info|missing.avi|No such file or directory
info|missing.ppm|No such file or directory
TABLE
# A file its reader may not read. Root reads every file, so as root the tool runs as nobody.
printf 'P5 1 1 255 x' > "$dir/locked.pgm" && chmod 000 "$dir/locked.pgm"
user= skipped=
[ "$(id -u)" = 0 ] && user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
if $user test -e "$dir/locked.pgm" && ! $user test -r "$dir/locked.pgm" && $user "$tool" --version > /dev/null 2>&1; then
    as=$user
    expect_reason info "$dir/locked.pgm" "Permission denied"
    as=
else
    skipped="no user who sees $dir/locked.pgm but may not read it and may run $tool"
fi
printf 'P5 1 1 255 ' > "$dir/short.pgm"
run info "$dir/short.pgm"
grep -q "tarvo: $dir/short.pgm" "$dir/err" && fail "a reason for a readable file: $(cat "$dir/err")"

# info: every format of a list whose members differ, and JSON for scripts.
convert -size 3x2 xc:red -depth 8 "$dir/small.ppm" && convert -size 5x4 xc:gray -depth 8 "$dir/big.pgm"
printf 'small.ppm\nsmall.ppm\nbig.pgm\n' > "$dir/mixed.txt"
run info "$dir/mixed.txt"
grep -qF "format      3 x 2, 3 bytes/pixel, 9 bytes/line (frames 0-1)" "$dir/out" &&
    grep -qF "format      5 x 4, 1 bytes/pixel, 5 bytes/line (frames 2-2)" "$dir/out" || fail "info of a mixed list: $(cat "$dir/out")"
run info --json "$dir/mixed.txt" "$samples/clip.avi"
python3 - "$dir/out" "$dir/mixed.txt" "$samples/clip.avi" <<'PY' || fail "info --json: $(cat "$dir/out")"
import json, sys
got = json.load(open(sys.argv[1]))
assert [s["name"] for s in got] == sys.argv[2:4], got
assert got[0]["type"] == "txt" and got[0]["frames"] == 3
assert [(f["first"], f["last"], f["width"], f["height"], f["szPixel"]) for f in got[0]["formats"]] == [(0, 1, 3, 2, 3), (2, 2, 5, 4, 1)]
assert got[1]["type"] == "avi" and got[1]["frames"] == 10 and abs(got[1]["fps"] - 30000 / 1001) < 1e-6
PY

# dump: a range with a step into missing parents; a second dump leaves no stale frames; no ^M in a log.
run dump "$samples/clip.avi" "$dir/deep/er/clip" --from 2 --to 8 --step 3
[ $rc -eq 0 ] || fail "dump with a range: $(cat "$dir/err")"
[ "$(cd "$dir/deep/er/clip" && ls | tr '\n' ' ')" = "frame000002.ppm frame000005.ppm frame000008.ppm timestamps.txt " ] ||
    fail "dump with a range wrote: $(ls "$dir/deep/er/clip")"
echo keep > "$dir/deep/er/clip/notes.txt"
run dump "$samples/clip.avi" "$dir/deep/er/clip" --from 9
[ "$(cd "$dir/deep/er/clip" && ls | tr '\n' ' ')" = "frame000009.ppm notes.txt timestamps.txt " ] ||
    fail "a second dump left: $(ls "$dir/deep/er/clip")"
[ "$(cat "$dir/deep/er/clip/timestamps.txt")" = "frame000009.ppm 300" ] || fail "stamps: $(cat "$dir/deep/er/clip/timestamps.txt")"
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 30 -c:v rawvideo -pix_fmt bgr24 -y "$dir/long.avi"
run dump "$dir/long.avi" "$dir/long"
[ $rc -eq 0 ] && ! grep -q "$(printf '\r')" "$dir/err" "$dir/out" && [ "$(cat "$dir/out")" = "$dir/long.avi: 30 frames written to $dir/long" ] ||
    fail "dump into a log: $(cat "$dir/out" "$dir/err" | od -c | head -3)"
run dump "$samples/clip.avi" "$dir/bad" --to 10
[ $rc -eq 1 ] && grep -qF "frames 0 to 10 asked of a source of 10 frames" "$dir/err" || fail "a range past the end: $(cat "$dir/err")"

# Dumps byte for byte against another decoder's picture files of the same frames: ffmpeg's PPM of
# colour frames (3-, 4- and 2-byte 5-5-5 AVI pixels, the Windows Media sample); for the 2-byte
# pixels of a 16-bit BMP, which the tool writes as 16-bit grey, ImageMagick's PGM of the pixel
# words ffmpeg reads from the file.
while IFS='|' read -r name made reference; do
    file=$dir/$name ref=$dir/$name-reference dump=$dir/$name-dump
    case $made in
        sample) file=$samples/$name ;;
        *) ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48:rate=25 $made -y "$file" ;;
    esac
    mkdir -p "$ref"
    case $reference in
        ffmpeg) ffmpeg -nostdin -v error -i "$file" -fps_mode passthrough -c:v ppm -pix_fmt rgb24 -start_number 0 \
                    "$ref/frame%06d.ppm" ;;
        magick) ffmpeg -nostdin -v error -i "$file" -f rawvideo -pix_fmt rgb555le - |
                    convert -size 64x48 -depth 16 -endian LSB gray:- "$ref/frame000000.pgm" ;;
    esac
    run dump "$file" "$dump"
    [ $rc -eq 0 ] || fail "dump of $name: $(cat "$dir/err")"
    [ "$(ls "$ref")" = "$(cd "$dump" && ls frame*)" ] || fail "dump of $name wrote $(ls "$dump"), $reference $(ls "$ref")"
    for frame in "$ref"/*; do
        cmp -s "$frame" "$dump/${frame##*/}" || fail "$name: ${frame##*/} differs from $reference's"
    done
done <<TABLE
bgr24.avi|-frames:v 3 -c:v rawvideo -pix_fmt bgr24|ffmpeg
bgra.avi|-frames:v 3 -c:v rawvideo -pix_fmt bgra|ffmpeg
rgb555.avi|-frames:v 3 -c:v rawvideo -pix_fmt rgb555le|ffmpeg
clip.wmv|sample|ffmpeg
rgb555.bmp|-frames:v 1 -pix_fmt rgb555le|magick
TABLE

# The bundled samples go into one folder.
(cd "$dir" && "$tool" samples into > samples.out 2> samples.err) || fail "samples: $(cat "$dir/samples.err")"
[ "$(cd "$dir" && ls -d into/*/ | wc -l)" -eq "$(ls "$samples" | grep -c '\.')" ] || fail "samples wrote: $(ls "$dir/into")"
# Whatever could not run makes the whole test a skip (77), unless something failed.
[ $status -eq 0 ] && [ -n "$skipped" ] && { echo "skipped: $skipped"; exit 77; }
exit $status
