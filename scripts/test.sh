#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the sanitizer
# build (AddressSanitizer and UndefinedBehaviorSanitizer), and a short run of
# each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
# Chromium opens the HTML sheet of the demo script in one of the tool tests.
cvsetup_extra=(chromium)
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

# Every test binary whole in one process, in a random order, three times:
# a test that depends on the order or on state another test left fails here.
echo "== test binaries shuffled and repeated under sanitizers"
shuffled=0
for binary in build-san/test_*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  name=$(basename "$binary")
  log="build-san/$name-shuffled.log"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$binary" --gtest_shuffle --gtest_repeat=3 > "$log" 2>&1; then
    grep -E '^\[  FAILED  \]|ERROR: |runtime error|seed of' "$log" | head -n 20
    echo "$name failed shuffled (whole output in $log)"
    exit 1
  fi
  echo "-- $name: $(grep -m1 -o 'seed of [0-9]*' "$log")"
  shuffled=$((shuffled + 1))
done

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
total=$(( $(count build/ctest.log) + $(count build-san/ctest.log) + shuffled + fuzzed ))
echo "== all tests passed (normal and sanitizer builds, $shuffled shuffled binaries, $fuzzed fuzz targets)"
echo "tests: $total passed, 0 failed"
