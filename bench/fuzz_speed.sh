#!/usr/bin/env bash
# Inputs per second of every fuzz target, one process each, one after the
# other, each from its seeds in a fresh corpus for SECONDS (default 60).
# Build the targets first as scripts/test.sh does (build-fuzz, clang).
# Usage: bench/fuzz_speed.sh [BUILD_DIR] [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-60}
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in tests/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-24s %10s %12s\n' target runs inputs/s
for name in "${targets[@]}"; do
  mkdir -p "$work/$name"
  seeds="tests/fuzz/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  log="$work/$name.log"
  "$build/$name" -max_total_time="$seconds" -max_len=70000 -print_final_stats=1 \
    -artifact_prefix="$work/$name-" "$work/$name" $seeds >"$log" 2>&1 || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)/\1/p' "$log" | tail -n 1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  if [ -z "$runs" ] || [ -z "$took" ] || [ "$took" -eq 0 ]; then
    printf '%-24s %10s %12s\n' "$name" "${runs:-?}" "failed"
    tail -n 5 "$log" | cut -c1-200
    continue
  fi
  printf '%-24s %10d %12d\n' "$name" "$runs" $(( runs / took ))
done
