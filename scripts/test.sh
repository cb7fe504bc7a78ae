#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the sanitizer
# build (AddressSanitizer and UndefinedBehaviorSanitizer), and a short run of
# each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
jobs=$(nproc)

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
(cd build && ctest --output-on-failure -j "$jobs") | tee build/ctest.log

echo "== sanitizer build"
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCVSETUP_SANITIZE=ON -DCVSETUP_BENCH=OFF >/dev/null
cmake --build build-san -j "$jobs"
echo "== tests under sanitizers"
(cd build-san && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs") | tee build-san/ctest.log

echo "== fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCVSETUP_SANITIZE=ON \
  -DCVSETUP_FUZZ=ON -DCVSETUP_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
shopt -s nullglob
fuzzed=0
for src in tests/fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  corpus="build-fuzz/corpus-$name"
  mkdir -p "$corpus"
  seeds="tests/fuzz/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  echo "-- $name"
  fuzzed=$((fuzzed + 1))
  "build-fuzz/$name" -max_total_time=20 -max_len=70000 -artifact_prefix="build-fuzz/$name-" "$corpus" $seeds 2>&1 | tail -n 3
done
count() { sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$1" | tail -n 1; }
total=$(( $(count build/ctest.log) + $(count build-san/ctest.log) + fuzzed ))
echo "== all tests passed (normal and sanitizer builds, $fuzzed fuzz targets)"
echo "tests: $total passed, 0 failed"
