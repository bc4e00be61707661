#!/bin/sh
# Installs what the benchmarks need beyond scripts/setup-debian.sh (run as
# root): OpenCV, whose readers the benchmarks print beside the library's.
# Only the benchmarks use it; the library never links it.
# Installs only what is missing, so a second run costs nothing.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup-debian.sh
packages="libopencv-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi
