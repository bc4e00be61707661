#!/bin/sh
# Installs what is missing, builds the benchmarks in Release and runs them,
# each with OpenCV's figures beside the library's.
#   BUILD_DIR   build directory (default: build-bench)
#   BENCHES     which benchmarks (default: bench_still bench_sequence bench_avi bench_wmv bench_mp4)
set -e
cd "$(dirname "$0")/.."
sh scripts/setup-bench.sh
build=${BUILD_DIR:-build-bench}
benches=${BENCHES:-bench_still bench_sequence bench_avi bench_wmv bench_mp4}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target $benches
for b in $benches; do
  echo "== $b"
  "$build/bench/$b" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
done
if [ -z "${BENCHES:-}" ]; then
  echo "== bench_python_batch"
  sh scripts/install-missing.sh python3 python3-numpy python3-opencv
  TARVO_LIBRARY="$build/tarvo/libtarvo.so" PYTHONPATH=python /usr/bin/python3 bench/bench_python_batch.py 2>/dev/null
  echo "== bench_python_threads"
  TARVO_LIBRARY="$build/tarvo/libtarvo.so" PYTHONPATH=python /usr/bin/python3 bench/bench_python_threads.py 2>/dev/null
  echo "== bench_python_dask"
  sh scripts/install-missing.sh python3-dask python3-distributed
  TARVO_LIBRARY="$build/tarvo/libtarvo.so" PYTHONPATH=python /usr/bin/python3 bench/bench_python_dask.py 2>/dev/null
fi
