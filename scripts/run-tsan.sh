#!/bin/sh
# Builds the library and test_threads alone with clang under ThreadSanitizer
# (build-tsan) and runs the test; any report fails the run.
#   BUILD_DIR     build directory (default: build-tsan)
#   TSAN_OPTIONS  further ThreadSanitizer options, after these
set -e
cd "$(dirname "$0")/.."
sh scripts/setup-debian.sh
build=${BUILD_DIR:-build-tsan}
CC=clang CXX=clang++ cmake -S . -B "$build" -DTARVO_TSAN=ON -DTARVO_BENCH=OFF -DTARVO_JAVA=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target test_threads
# Reports go to standard output: the test points standard error at files of
# its own while it checks the library's lines.
# libav's own threads synchronise where the sanitizer cannot see it (tests/tsan.supp).
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:log_path=stdout:suppressions=$(pwd)/tests/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
ctest --test-dir "$build" -R '^test_threads$' --output-on-failure
