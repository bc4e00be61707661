#!/bin/sh
# Cross-builds tarvo and its Windows tests for 64-bit Windows with MinGW-w64
# (BUILD_DIR, build-win64-tests) and runs them under Wine in a prefix of
# their own, made after every install and removed at the end. The exports'
# transcripts are compared with the Linux build's (LINUX_BUILD_DIR, build,
# configured here if it is not yet; only export_transcript is built in it).
# Each stage's time goes to standard output. WINEDEBUG=-all keeps Wine's
# own messages out of the standard error the tests compare; set WINE_DEBUG
# to run with other channels (the comparisons of standard error then fail).
set -e
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-win64-tests}
LINUX_BUILD_DIR=${LINUX_BUILD_DIR:-build}
root=$(pwd)

stage_start=$(date +%s)
stage() {
  now=$(date +%s)
  echo "run-wine-tests: $1 took $((now - stage_start)) s"
  stage_start=$now
}

sh scripts/setup-windows.sh
sh scripts/setup-wine.sh
stage "installing"

if [ ! -f "$LINUX_BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$LINUX_BUILD_DIR" $LINUX_CMAKE_ARGS
fi
cmake --build "$LINUX_BUILD_DIR" -j2 --target export_transcript
stage "the Linux transcript program"

cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake" \
  -DTARVO_TESTS=ON -DTARVO_JAVA=ON -DTARVO_LINUX_TRANSCRIPT="$root/$LINUX_BUILD_DIR/tests/export_transcript"
cmake --build "$BUILD_DIR" -j2
stage "the Windows build"

# A fresh prefix; its server is started apart, with its output in a file,
# so that no test's pipe is held open by it, and kept running between the
# tests, so that each does not start Wine's services anew.
WINEPREFIX=$(mktemp -d /tmp/tarvo-wine-XXXXXX)
WINEDLLOVERRIDES="mscoree,mshtml="
WINEDEBUG=${WINE_DEBUG:--all}
export WINEPREFIX WINEDLLOVERRIDES WINEDEBUG
log="$root/$BUILD_DIR/wine"
mkdir -p "$log"
finish() {
  wineserver -k >>"$log/server.log" 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap finish EXIT
wineboot -i >"$log/boot.log" 2>&1 </dev/null
wineserver -w
wineserver -p >"$log/server.log" 2>&1 </dev/null
stage "a fresh Wine prefix"

# A test that hangs in Wine (its Windows Media reader can) fails after ten
# minutes rather than holding up the run.
status=0
ctest --test-dir "$BUILD_DIR" -j2 --timeout 600 --output-on-failure || status=$?
stage "the tests under Wine"
exit $status
