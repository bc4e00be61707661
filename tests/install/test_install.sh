#!/bin/sh
# Installs the build tree into a scratch prefix and builds a small consumer
# against it twice: with find_package(tarvo) and with pkg-config.
#   test_install.sh BUILD_DIR SCRATCH SAMPLE [CFLAGS]
set -eu
build=$1 scratch=$2 sample=$3 cflags=${4:-}
rm -rf "$scratch" && mkdir -p "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" > "$scratch/install.log"
here=$(cd "$(dirname "$0")" && pwd)
expected="10 frames of 64 x 48 x 3"

cmake -S "$here/consumer" -B "$scratch/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="$cflags" \
  -DCMAKE_BUILD_RPATH="$prefix/lib" > "$scratch/cmake.log"
cmake --build "$scratch/cmake" > "$scratch/cmake-build.log"
got=$("$scratch/cmake/consumer" "$sample" 2>/dev/null)
[ "$got" = "$expected" ] || { echo "find_package consumer printed: $got"; exit 1; }

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
[ "$(pkg-config --modversion tarvo)" = "1.0.0" ] || { echo "pkg-config version: $(pkg-config --modversion tarvo)"; exit 1; }
# shellcheck disable=SC2046
cc $cflags "$here/consumer/consumer.c" -o "$scratch/pc-consumer" $(pkg-config --cflags --libs tarvo) \
  -Wl,-rpath,"$(pkg-config --variable=libdir tarvo)"
got=$("$scratch/pc-consumer" "$sample" 2>/dev/null)
[ "$got" = "$expected" ] || { echo "pkg-config consumer printed: $got"; exit 1; }

# The README's C example, as written, built the README's way and run where clip.avi is.
readme=$here/../../README.md
awk '/^```c$/ {inside = 1; next} /^```$/ {if (inside) exit} inside' "$readme" > "$scratch/readme.c"
[ -s "$scratch/readme.c" ] || { echo "no C example in $readme"; exit 1; }
# shellcheck disable=SC2046
cc $cflags "$scratch/readme.c" -o "$scratch/readme-example" $(pkg-config --cflags --libs tarvo) \
  -Wl,-rpath,"$(pkg-config --variable=libdir tarvo)"
(cd "$(dirname "$sample")" && "$scratch/readme-example" 2> "$scratch/readme-example.err") ||
  { echo "the README example failed:"; cat "$scratch/readme-example.err"; exit 1; }
echo "find_package and pkg-config consumers: $got; the README example runs"
