#!/bin/sh
# Installs what the benchmarks need beyond scripts/setup-debian.sh (run as
# root): OpenCV, whose readers the benchmarks print beside the library's.
# Only the benchmarks use it; the library never links it.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup-debian.sh
sh scripts/install-missing.sh libopencv-dev
