#!/bin/sh
# Installs what running tarvo's Windows tests needs on Debian 12 (run as root):
# 64-bit Wine, whose AVIFile, Windows Media sync reader and capture window the
# tests reach through tarvo.dll; GStreamer's plugins, which Wine's Windows
# Media reader decodes with; GoogleTest's sources, which the Windows test
# build compiles with the cross compiler (Debian ships no MinGW build of it).
set -e
cd "$(dirname "$0")/.."
sh scripts/install-missing.sh wine wine64 \
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad \
  gstreamer1.0-plugins-ugly gstreamer1.0-libav \
  googletest
