#!/bin/sh
# Builds the fuzz programs with clang into build-fuzz and runs each on a copy
# of its seed corpus (fuzz/corpus/<target>/) with its dictionary
# (fuzz/<target>.dict). Fails on the first report: crash, leak, undefined
# behaviour, time-out or memory excess; the input that caused it is saved
# under build-fuzz/fuzz-artifacts/<target>/.
#   FUZZ_SECONDS  time per target (default 60)
#   FUZZ_TARGETS  targets to run (default: pnm bmp ras srs txt avi wmv mp4)
#   BUILD_DIR     build directory (default: build-fuzz)
#   FUZZ_ARGS     further libFuzzer options, e.g. -fork=2 (two processes)
set -e
cd "$(dirname "$0")/.."
sh scripts/setup-debian.sh
seconds=${FUZZ_SECONDS:-60}
targets=${FUZZ_TARGETS:-"pnm bmp ras srs txt avi wmv mp4"}
build=${BUILD_DIR:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build" -DTARVO_FUZZ=ON -DTARVO_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
programs=""
for t in $targets; do programs="$programs fuzz_$t"; done
cmake --build "$build" -j "$(nproc)" --target $programs

root=$(pwd)
runs="$root/$build/fuzz-runs"
artifacts="$root/$build/fuzz-artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
passed=0
for t in $targets; do
  rm -rf "$runs/$t"
  mkdir -p "$runs/$t/corpus" "$runs/$t/tmp" "$artifacts/$t"
  cp "fuzz/corpus/$t/"* "$runs/$t/corpus/"
  echo "fuzz_$t: $seconds s"
  # The library's scratch files go to a directory of the run's own.
  if ! TMPDIR="$runs/$t/tmp" "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -dict="fuzz/$t.dict" -artifact_prefix="$artifacts/$t/" -print_final_stats=1 $FUZZ_ARGS \
      "$runs/$t/corpus" >"$runs/$t/log" 2>&1; then
    tail -n 80 "$runs/$t/log"
    echo "fuzz_$t: FAILED; the input is in $artifacts/$t/ (full log: $runs/$t/log)"
    echo "fuzz: $passed passed, 1 failed"
    exit 1
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$runs/$t/log" || true
  passed=$((passed + 1))
done
echo "fuzz: $passed passed, 0 failed"
