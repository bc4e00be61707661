#!/bin/sh
# Makes the files both builds read in the export comparisons, in DIR: the
# bundled samples (a still image, a text list of pictures, a raster sequence,
# an MJPEG AVI and a Windows Media file), the still image as BMP (24-bit by
# ImageMagick, 16- and 8-bit by ffmpeg) and as Sun raster (netpbm's,
# run-length encoded), a list of sources of several kinds, and files written
# by ffmpeg: a Windows Media file, and AVI files uncompressed with 8, 16, 24
# and 32 bits a pixel stored top row first (ffmpeg's way) and bottom row first
# (the way of the system's own writers), and compressed by the codecs the
# system brings.
# Uncompressed widths are odd, so that rows are padded in the files; the
# encoders want sizes in multiples of 4.
set -e
dir=$1
samples=$2
rm -rf "$dir"
mkdir -p "$dir"
cp -R "$samples/still.ppm" "$samples/sequence.txt" "$samples/frames" "$samples/sequence.srs" \
  "$samples/clip.avi" "$samples/clip.wmv" "$dir/"
cd "$dir"
convert still.ppm BMP3:still.bmp
ffmpeg -nostdin -v error -y -i still.ppm -pix_fmt rgb555le still16.bmp
ffmpeg -nostdin -v error -y -i still.ppm -pix_fmt pal8 still8.bmp
pnmtorast still.ppm >still.ras 2>/dev/null

avi() {
  name=$1
  size=$2
  shift 2
  ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=$size:rate=30000/1001 -frames:v 6 "$@" "$name.avi"
}
avi pal8 321x37 -c:v rawvideo -pix_fmt pal8
avi rgb555 321x37 -c:v rawvideo -pix_fmt rgb555le
avi bgr24 321x37 -c:v rawvideo -pix_fmt bgr24
avi bgra 321x37 -c:v rawvideo -pix_fmt bgra
avi pal8_bottom_up 321x37 -vf vflip -c:v rawvideo -pix_fmt pal8 -flipped_raw_rgb 1
avi rgb555_bottom_up 321x37 -vf vflip -c:v rawvideo -pix_fmt rgb555le -flipped_raw_rgb 1
avi bgr24_bottom_up 321x37 -vf vflip -c:v rawvideo -pix_fmt bgr24 -flipped_raw_rgb 1
avi bgra_bottom_up 321x37 -vf vflip -c:v rawvideo -pix_fmt bgra -flipped_raw_rgb 1
# Every sample a key frame, so that no seek depends on how the reader finds one.
avi cinepak 320x36 -c:v cinepak -g 1
avi msvideo1 320x36 -c:v msvideo1 -g 1

ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x240:rate=30000/1001 -frames:v 12 -c:v wmv2 wmv2.wmv
printf '%s\n' still.ppm bgr24.avi msvideo1.avi sequence.srs sequence.txt > kinds.txt

# Names that fail: no such file, a text file, an AVI without video.
printf 'no video in here\n' > text.avi
ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=0.2 -c:a pcm_s16le audio_only.avi
