#!/usr/bin/env bash
# Builds everything and runs every test: a format check of the files this
# work changes, the normal build, the sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer), every test binary shuffled and repeated under
# the sanitizers, and a short run of each fuzz target. Warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
# Chromium opens the HTML sheet of the demo script in one of the tool tests.
cvsetup_extra=(chromium)
source scripts/deps.sh
jobs=$(nproc)
started=$SECONDS
phase() { echo "== $1 ($((SECONDS - started)) s)"; }

# The files changed against main (committed on this branch since it left
# main, or not yet committed), C++ sources and headers. A fresh clone of
# main changes none; a branch checks what it is about to land. Each such
# file must be formatted whole.
phase "format of the changed files"
base=""
for ref in main origin/main; do
  if base=$(git merge-base HEAD "$ref" 2>/dev/null); then break; fi
done
changed=()
if [ -n "$base" ]; then
  while IFS= read -r file; do
    [ -f "$file" ] && changed+=("$file")
  done < <( { git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h'
              git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } | sort -u)
fi
if [ ${#changed[@]} -gt 0 ]; then
  clang-format --dry-run -Werror "${changed[@]}"
fi
echo "-- ${#changed[@]} changed files formatted"

phase "build"
werror=(-DCVSETUP_WERROR=OFF)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${werror[@]}" >/dev/null
cmake --build build -j "$jobs"
phase "tests"
(cd build && ctest --output-on-failure -j "$jobs") | tee build/ctest.log

# The two sanitizer builds side by side: their link steps leave cores idle.
# The fuzz configuration builds the fuzz targets and what they link only.
phase "sanitizer and fuzz builds"
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCVSETUP_SANITIZE=ON -DCVSETUP_BENCH=OFF \
  "${werror[@]}" >/dev/null
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCVSETUP_SANITIZE=ON \
  -DCVSETUP_FUZZ=ON -DCVSETUP_BENCH=OFF "${werror[@]}" >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_targets > build-fuzz.log 2>&1 &
fuzz_build=$!
cmake --build build-san -j "$jobs"
if ! wait "$fuzz_build"; then
  tail -n 30 build-fuzz.log
  echo "fuzz build failed (whole output in build-fuzz.log)"
  exit 1
fi
rm -f build-fuzz.log

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
phase "tests under sanitizers"
(cd build-san && ctest --output-on-failure -j "$jobs") | tee build-san/ctest.log

# Every fuzz target for 20 s, each on a core of its own, side by side with
# every test binary whole in one process, in a random order, three times
# (a test that depends on the order or on state another test left fails
# there); the binaries share the cores the fuzz targets leave.
phase "fuzz targets and test binaries shuffled and repeated under sanitizers"
shopt -s nullglob
fuzz_names=()
fuzz_pids=()
for src in tests/fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  corpus="build-fuzz/corpus-$name"
  mkdir -p "$corpus"
  seeds="tests/fuzz/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  "build-fuzz/$name" -max_total_time=20 -max_len=70000 -artifact_prefix="build-fuzz/$name-" \
    "$corpus" $seeds > "build-fuzz/$name.log" 2>&1 &
  fuzz_names+=("$name")
  fuzz_pids+=($!)
done
fuzzed=${#fuzz_names[@]}

binaries=()
for binary in build-san/test_*; do
  [ -f "$binary" ] && [ -x "$binary" ] && binaries+=("$binary")
done
shuffled=${#binaries[@]}
slots=$((jobs - fuzzed))
[ "$slots" -ge 2 ] || slots=2
# One line per binary: its name and seed, or FAILED; the longest first.
run_shuffled() {
  local binary=$1 name log
  name=$(basename "$binary")
  log="build-san/$name-shuffled.log"
  if "$binary" --gtest_shuffle --gtest_repeat=3 > "$log" 2>&1; then
    echo "-- $name: $(grep -m1 -o 'seed of [0-9]*' "$log")"
  else
    echo "FAILED $name (whole output in $log)"
  fi
}
export -f run_shuffled
shuffle_failed=0
shuffle_report=$(printf '%s\n' "${binaries[@]}" | xargs -P "$slots" -I{} bash -c 'run_shuffled {}')
echo "$shuffle_report"
if grep -q '^FAILED' <<< "$shuffle_report"; then
  for name in $(grep '^FAILED' <<< "$shuffle_report" | cut -d' ' -f2); do
    grep -E '^\[  FAILED  \]|ERROR: |runtime error|seed of' "build-san/$name-shuffled.log" | head -n 20
  done
  shuffle_failed=1
fi

fuzz_failed=0
for i in "${!fuzz_pids[@]}"; do
  name=${fuzz_names[$i]}
  if wait "${fuzz_pids[$i]}"; then
    echo "-- $name: $(grep -E '^(#[0-9]+|Done)' "build-fuzz/$name.log" | tail -n 1)"
  else
    tail -n 20 "build-fuzz/$name.log"
    echo "FAILED fuzz target $name (whole output in build-fuzz/$name.log)"
    fuzz_failed=1
  fi
done
if [ "$shuffle_failed" -ne 0 ] || [ "$fuzz_failed" -ne 0 ]; then
  exit 1
fi

count() { sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$1" | tail -n 1; }
total=$(( $(count build/ctest.log) + $(count build-san/ctest.log) + shuffled + fuzzed ))
phase "all tests passed (normal and sanitizer builds, $shuffled shuffled binaries, $fuzzed fuzz targets)"
echo "tests: $total passed, 0 failed"
