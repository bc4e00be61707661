#!/bin/sh
# Writes the seed corpora (fuzz/corpus/<target>/) and the text-list members
# (fuzz/members/) with Debian's ImageMagick, netpbm and ffmpeg at their default
# options. The files are committed; run this only to make them anew.
set -e
cd "$(dirname "$0")"
convert=/usr/bin/convert   # the real ImageMagick, whatever stands first in PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -rf corpus members
mkdir -p corpus/pnm corpus/bmp corpus/ras corpus/srs corpus/txt corpus/avi corpus/wmv corpus/mp4 members/frames

# Pictures the other formats start from: 8x6 grey and colour.
pgmramp -diag 8 6 > "$work/grey.pgm"
$convert rose: -resize '8x6!' "$work/rose.ppm"
$convert -size 8x6 gradient:red-blue "$work/gradient.ppm"   # 16-bit samples

# PNM
cp "$work/grey.pgm" corpus/pnm/netpbm-ramp.pgm
cp "$work/rose.ppm" corpus/pnm/magick-rose.ppm
cp "$work/gradient.ppm" corpus/pnm/magick-gradient16.ppm
pnmdepth 15 "$work/grey.pgm" > corpus/pnm/netpbm-maxval15.pgm
$convert "$work/rose.ppm" -colorspace gray corpus/pnm/magick-grey.pgm

# BMP
$convert "$work/rose.ppm" corpus/bmp/magick-v5.bmp
$convert "$work/rose.ppm" BMP3:corpus/bmp/magick-v3.bmp
$convert "$work/rose.ppm" -colors 8 BMP3:corpus/bmp/magick-rle8.bmp
ppmtobmp -bpp 24 "$work/rose.ppm" > corpus/bmp/netpbm-24.bmp 2>/dev/null
ppmtobmp "$work/rose.ppm" > corpus/bmp/netpbm-8.bmp 2>/dev/null
ffmpeg -v error -i "$work/rose.ppm" -pix_fmt rgb565le corpus/bmp/ffmpeg-565.bmp
ffmpeg -v error -i "$work/rose.ppm" -pix_fmt bgra corpus/bmp/ffmpeg-32.bmp

# Sun raster
pnmtorast "$work/rose.ppm" > corpus/ras/netpbm-rle.ras 2>/dev/null
pnmtorast -standard "$work/rose.ppm" > corpus/ras/netpbm-standard.ras 2>/dev/null
pnmtorast "$work/grey.pgm" > corpus/ras/netpbm-grey.ras 2>/dev/null
$convert "$work/rose.ppm" corpus/ras/magick-rgb.ras
$convert "$work/rose.ppm" -colors 8 corpus/ras/magick-map.ras
ffmpeg -v error -i "$work/rose.ppm" corpus/ras/ffmpeg.ras

# Raster sequences: rasters of one layout back to back.
pnmtorast -standard "$work/grey.pgm" > "$work/g0.ras" 2>/dev/null
pnminvert "$work/grey.pgm" | pnmtorast -standard > "$work/g1.ras" 2>/dev/null
cat "$work/g0.ras" "$work/g1.ras" "$work/g0.ras" > corpus/srs/netpbm-grey3.srs
$convert "$work/rose.ppm" "$work/c0.ras"
$convert "$work/rose.ppm" -flip "$work/c1.ras"
cat "$work/c0.ras" "$work/c1.ras" "$work/c0.ras" "$work/c1.ras" > corpus/srs/magick-rgb4.srs
ffmpeg -v error -f lavfi -i testsrc=size=8x6:rate=8 -frames:v 3 -c:v sunrast -f image2pipe - \
  > corpus/srs/ffmpeg-rle3.srs

# AVI: ffmpeg's test picture, 4 frames, tiny, several codecs.
avi() {
  name=$1; shift
  ffmpeg -v error -f lavfi -i testsrc=size=16x12:rate=5 -frames:v 4 "$@" "corpus/avi/$name.avi"
}
avi raw-bgr24 -c:v rawvideo -pix_fmt bgr24
avi raw-gray -c:v rawvideo -pix_fmt gray
avi raw-pal8 -c:v rawvideo -pix_fmt pal8
avi raw-rgb555 -c:v rawvideo -pix_fmt rgb555le
avi mjpeg -c:v mjpeg
avi mpeg4 -c:v mpeg4
avi mpeg4-bframes -c:v mpeg4 -bf 1 -vtag XVID
avi msmpeg4 -c:v msmpeg4
# OpenDML indexes appear only past 1 GB: the test suite's AVI writer puts them
# around ffmpeg's raw frames.
ffmpeg -v error -f lavfi -i testsrc=size=8x6:rate=5 -frames:v 4 -pix_fmt bgr24 -f rawvideo "$work/frames.bgr"
g++ -std=c++17 -I../tests -o "$work/make_opendml_seed" make_opendml_seed.cpp
"$work/make_opendml_seed" "$work/frames.bgr" 8 6 corpus/avi/fixture-opendml-raw.avi

# Windows Media: ffmpeg's test picture, tiny, each of its encoders; one file
# with an audio stream first, one with a key frame every 3 frames.
wmv() {
  name=$1; shift
  ffmpeg -v error -f lavfi -i testsrc=size=16x12:rate=5:duration=1.2 "$@" "corpus/wmv/$name.wmv"
}
wmv wmv2 -c:v wmv2
wmv wmv1 -c:v wmv1
wmv msmpeg4 -c:v msmpeg4
wmv wmv2-gop3 -c:v wmv2 -g 3
ffmpeg -v error -f lavfi -i sine=sample_rate=8000:duration=0.6 -f lavfi -i testsrc=size=16x12:rate=5:duration=0.6 \
  -map 0:a -map 1:v -c:a wmav2 -c:v wmv2 corpus/wmv/audio-first.wmv

# MP4, MOV, Matroska and WebM: ffmpeg's test picture, tiny, in each container;
# B-frames, an edit list that starts between key frames, fragments, a display
# rotation, a Matroska file written to a pipe (no cues), an audio stream first.
mp4() {
  name=$1; shift
  ffmpeg -v error -f lavfi -i testsrc=size=16x12:rate=5:duration=1.2 "$@" "corpus/mp4/$name"
}
mp4 h264-bframes.mp4 -c:v libx264
ffmpeg -v error -ss 0.5 -i corpus/mp4/h264-bframes.mp4 -c copy corpus/mp4/edit-list.mp4
mp4 fragmented.mp4 -c:v libx264 -g 3 -movflags frag_keyframe+empty_moov
mp4 mjpeg.mov -c:v mjpeg
ffmpeg -v error -i corpus/mp4/mjpeg.mov -c copy -metadata:s:v rotate=90 corpus/mp4/mjpeg-turned.mov
mp4 vp9.webm -c:v libvpx-vp9
ffmpeg -v error -f lavfi -i testsrc=size=16x12:rate=5:duration=1.2 -c:v libvpx -f webm - > corpus/mp4/vp8-without-cues.webm
mp4 av1.mkv -c:v libaom-av1 -cpu-used 8
ffmpeg -v error -f lavfi -i sine=sample_rate=8000:duration=0.6 -f lavfi -i testsrc=size=16x12:rate=5:duration=0.6 \
  -map 0:a -map 1:v -c:a aac -c:v libx264 corpus/mp4/audio-first.mp4

# Members a text list may name, of different sizes and kinds.
cp "$work/grey.pgm" members/a.pgm
$convert "$work/rose.ppm" -resize '6x4!' members/b.ppm
cp corpus/bmp/magick-v3.bmp members/c.bmp
cp corpus/ras/netpbm-standard.ras members/d.ras
cp corpus/srs/netpbm-grey3.srs members/e.srs
cp corpus/avi/raw-bgr24.avi members/f.avi
printf 'a.pgm\nb.ppm\n' > members/g.txt
pgmramp -lr 8 6 > members/frames/f0.pgm
pgmramp -tb 8 6 > members/frames/f1.pgm

# Text lists naming the members. No tool writes these; they are the format's
# own small examples: bases, comments, nesting, every member kind.
printf 'a.pgm\nb.ppm\na.pgm\n' > corpus/txt/sizes.txt
printf '# every kind\na.pgm\nb.ppm\nc.bmp\nd.ras\ne.srs\nf.avi\ng.txt\n' > corpus/txt/kinds.txt
printf '@frames   # base\nf0.pgm\nf1.pgm\n@\nf0.pgm\n' > corpus/txt/base.txt
printf '@frames/\nf1.pgm\t\r\n  f0.pgm  # two\n' > corpus/txt/blanks.txt
printf 'g.txt\ng.txt\ne.srs\n' > corpus/txt/nested.txt
printf 'frames\\f0.pgm\nframes/f1.pgm\nmissing.pgm\n' > corpus/txt/separators.txt
