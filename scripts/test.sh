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
# Warnings are errors in every build this script makes.
werror=(-DCVSETUP_WERROR=ON)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${werror[@]}" >/dev/null
cmake --build build -j "$jobs"
# The normal build's tests beside the two sanitizer builds (their link steps
# leave cores idle). The fuzz configuration builds the fuzz targets and what
# they link only.
phase "tests, and the sanitizer and fuzz builds beside them"
(cd build && ctest --output-on-failure -j "$jobs") > build/ctest.log 2>&1 &
normal_tests=$!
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
normal_failed=0
wait "$normal_tests" || normal_failed=1
grep -E '^[0-9]+% tests passed|tests failed|\(Failed\)|Timeout|Not Run' build/ctest.log || true
if [ "$normal_failed" -ne 0 ]; then
  echo "tests failed (whole output in build/ctest.log)"
  exit 1
fi

# Under the sanitizers: every test in a process of its own (ctest) beside
# every fuzz target for 20 s; then every test binary shuffled and repeated
# three times in one process (a test that depends on the order or on state
# another test left fails there). A binary whose tests take long runs as
# shards, each shuffled and repeated, so that no one process holds the rest
# back; the longest shards start first.
# (A test keeps its scratch directory under its own name, so the same test
# never runs in two processes at once.)
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
phase "tests under sanitizers, and the fuzz targets beside them"
(cd build-san && ctest --output-on-failure -j "$jobs") > build-san/ctest.log 2>&1 &
sanitizer_tests=$!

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

failed=0
if ! wait "$sanitizer_tests"; then
  grep -E '\(Failed\)|Timeout|Not Run|tests failed' build-san/ctest.log | head -n 20
  echo "tests under sanitizers failed (whole output in build-san/ctest.log)"
  failed=1
fi
grep -E '^[0-9]+% tests passed' build-san/ctest.log || true
[ "$failed" -eq 0 ] || exit 1

phase "test binaries shuffled and repeated under sanitizers"
# The shards of a binary, one line each: the seconds its tests took in the
# normal build's run, the binary, the count of shards and the shard's index.
# GoogleTest gives the Nth test (in the order it lists them) to shard N mod
# count; the count is the least that keeps every shard under 4 s or under
# the longest test, whichever is more, and no more than twice the cores.
plan_shards() {
  "$1" --gtest_list_tests 2>/dev/null | awk -v binary="$1" -v most="$((2 * jobs))" '
    NR == FNR { if (match($0, /Test +#[0-9]+: [^ ]+/)) {
                  name = substr($0, RSTART, RLENGTH); sub(/Test +#[0-9]+: /, "", name)
                  n = split($0, f, " "); seconds[name] = f[n - 1] }
                next }
    /^[^ ]/ { suite = $1; next }
    /^  / { t[tests++] = seconds[suite $1] + 0; if (t[tests - 1] > longest) longest = t[tests - 1] }
    END {
      if (tests == 0) exit
      bound = longest > 4 ? longest : 4
      for (count = 1; count <= most; count++) {
        for (k = 0; k < count; k++) cost[k] = 0
        for (i = 0; i < tests; i++) cost[i % count] += t[i]
        worst = 0
        for (k = 0; k < count; k++) if (cost[k] > worst) worst = cost[k]
        if (worst <= bound || count == most) break
      }
      for (k = 0; k < count; k++) printf "%.2f %s %d %d\n", cost[k], binary, count, k
    }' build/ctest.log -
}
shards=()
shuffled=0
for binary in build-san/test_*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  shuffled=$((shuffled + 1))
  while IFS= read -r shard; do
    shards+=("$shard")
  done < <(plan_shards "$binary")
done
# One line per shard: its binary, shard and seed, or FAILED; the longest first.
run_shuffled() {
  local binary=$2 count=$3 index=$4 name log
  name=$(basename "$binary")
  log="build-san/$name-shuffled-$index.log"
  if GTEST_TOTAL_SHARDS=$count GTEST_SHARD_INDEX=$index \
      "$binary" --gtest_shuffle --gtest_repeat=3 > "$log" 2>&1; then
    echo "-- $name $((index + 1))/$count: $(grep -m1 -o 'seed of [0-9]*' "$log")"
  else
    echo "FAILED $name $((index + 1))/$count (whole output in $log)"
  fi
}
export -f run_shuffled
rm -f build-san/test_*-shuffled*.log
shuffle_report=$(printf '%s\n' "${shards[@]}" | sort -rn |
  xargs -P "$jobs" -L 1 bash -c 'run_shuffled "$@"' _)
echo "$shuffle_report"
if grep -q '^FAILED' <<< "$shuffle_report"; then
  grep '^FAILED' <<< "$shuffle_report" | sed 's/.*(whole output in \(.*\))/\1/' |
    while read -r log; do
      grep -E '^\[  FAILED  \]|ERROR: |runtime error|seed of' "$log" | head -n 20
    done
  failed=1
fi

for i in "${!fuzz_pids[@]}"; do
  name=${fuzz_names[$i]}
  if wait "${fuzz_pids[$i]}"; then
    echo "-- $name: $(grep -E '^(#[0-9]+|Done)' "build-fuzz/$name.log" | tail -n 1)"
  else
    tail -n 20 "build-fuzz/$name.log"
    echo "FAILED fuzz target $name (whole output in build-fuzz/$name.log)"
    failed=1
  fi
done

[ "$failed" -eq 0 ] || exit 1

count() { sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$1" | tail -n 1; }
total=$(( $(count build/ctest.log) + $(count build-san/ctest.log) + shuffled + fuzzed ))
phase "all tests passed (normal and sanitizer builds, $shuffled shuffled binaries, $fuzzed fuzz targets)"
echo "tests: $total passed, 0 failed"
