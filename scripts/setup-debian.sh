#!/bin/sh
# Installs what building, testing and fuzzing tarvo needs on Debian 12 (run as
# root); clang and its run-time libraries build the fuzz programs; the JDK, Xlib
# and Xvfb build and test the Java libraries and classes (java/); linux-libc-dev
# brings the Video4Linux2 header of the capture layer. Python with
# NumPy, pytest and venv test the Python module (python/), PyTorch and Dask
# with its distributed scheduler its parts for them; dpkg-dev and file let
# cpack make the Debian packages.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-missing.sh cmake make g++ pkg-config libboost-dev libgtest-dev libbenchmark-dev \
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev linux-libc-dev ffmpeg imagemagick netpbm \
  clang libclang-rt-14-dev \
  default-jdk libx11-dev xvfb \
  python3 python3-numpy python3-pytest python3-venv python3-setuptools python3-pip \
  python3-torch python3-dask python3-distributed \
  dpkg-dev file
