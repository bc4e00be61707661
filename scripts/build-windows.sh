#!/bin/sh
# Cross-builds tarvo for 64-bit and 32-bit Windows with MinGW-w64 and checks
# the exports of tarvo.dll, tarvo_jni.dll and glimra.dll: build-win64
# (x86_64) and build-win32 (i686) beside the sources. As root it first installs what is missing (scripts/setup-windows.sh).
# JOBS sets the parallel jobs (2); TARVO_WINDOWS_ARCHS limits the targets.
set -e
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then
  sh scripts/setup-windows.sh
fi
jobs=${JOBS:-2}
for arch in ${TARVO_WINDOWS_ARCHS:-x86_64 i686}; do
  case $arch in
    x86_64) dir=build-win64 ;;
    i686) dir=build-win32 ;;
    *) echo "build-windows.sh: no target $arch (x86_64 or i686)"; exit 2 ;;
  esac
  if ! command -v "$arch-w64-mingw32-g++-posix" >/dev/null; then
    echo "build-windows.sh: no $arch-w64-mingw32-g++-posix; run scripts/setup-windows.sh as root"
    exit 1
  fi
  start=$(date +%s)
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$arch-w64-mingw32.cmake"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" -R '^check_(tarvo_jni_|glimra_)?exports_windows$' --output-on-failure
  echo "build-windows.sh: $arch built and checked in $dir in $(($(date +%s) - start)) s"
done
