#!/bin/sh
# Builds the Debian packages with cpack, installs them with dpkg on this
# machine (as root), runs the installed tool and the Java classes' jar check,
# imports the installed Python module with Debian's Python, and removes them
# again.
#   test_debian_packages.sh BUILD_DIR SCRATCH SAMPLE
set -eu
build=$(cd "$1" && pwd) scratch=$2 sample=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
packages="python3-tarvo tarvo-tools libtarvo-java libtarvo-dev libtarvo"
# Not root: dpkg -i cannot run, and CTest shows the test as skipped.
if [ "$(id -u)" != 0 ]; then echo "skipped: dpkg -i needs root"; exit 77; fi
rm -rf "$scratch" && mkdir -p "$scratch"
remove() { dpkg -r $packages > "$scratch/remove.log" 2>&1 || true; }
trap remove EXIT
remove
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" > cpack.log) ||
  { cat "$scratch/cpack.log"; exit 1; }
ls "$scratch"/*.deb
for p in $packages; do
  ls "$scratch/${p}_1.0.0_"*.deb > /dev/null 2>&1 || { echo "no package $p"; exit 1; }
done
# The library's package names the Debian libraries it was linked with.
dpkg-deb -f "$scratch/libtarvo_1.0.0_amd64.deb" Depends | grep -q "libavcodec" ||
  { echo "libtarvo does not depend on libavcodec:"; dpkg-deb -f "$scratch/libtarvo_1.0.0_amd64.deb" Depends; exit 1; }
dpkg -i "$scratch"/*.deb > "$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; exit 1; }
out=$(/usr/bin/tarvo info "$sample" 2>/dev/null)
echo "$out" | grep -q "frames      10" || { echo "installed tarvo info printed:"; echo "$out"; exit 1; }
(cd "$scratch" && /usr/bin/tarvo samples installed-samples > samples.log 2>&1) ||
  { echo "installed tarvo samples failed:"; cat "$scratch/samples.log"; exit 1; }
[ -f /usr/include/tarvo.h ] && [ -f /usr/share/man/man1/tarvo.1.gz -o -f /usr/share/man/man1/tarvo.1 ] &&
  [ -f /usr/share/java/tarvo.jar ] || { echo "installed files missing"; exit 1; }
# The module finds the installed library by the system's library search.
out=$(cd "$scratch" && env -u PYTHONPATH -u TARVO_LIBRARY /usr/bin/python3 -c \
  'import sys, tarvo; print(tarvo.__file__, len(tarvo.open(sys.argv[1])))' "$sample" 2> "$scratch/python.log") &&
  [ "$out" = "/usr/lib/python3/dist-packages/tarvo/__init__.py 10" ] ||
  { echo "the installed module printed:"; echo "$out"; cat "$scratch/python.log"; exit 1; }
dpkg-deb -f "$scratch/python3-tarvo_1.0.0_all.deb" Depends | grep -q "python3-numpy" ||
  { echo "python3-tarvo does not depend on python3-numpy"; exit 1; }
remove
trap - EXIT
if [ -e /usr/bin/tarvo ] || [ -e /usr/lib/python3/dist-packages/tarvo ]; then echo "dpkg -r left files"; exit 1; fi
echo "packages built, installed, run and removed: $packages"
