#!/usr/bin/env bash
# The whole fault sweep over the demo installation: every file operation of
# each kind on A: and C: that a fault-free run makes, failed in turn (once
# with Retry, from then on with Exit, and with Ignore where offered), in a
# floppy install and one over an earlier installation. ctest runs a fixed
# subset of these call points; this runs them all and prints the table
# (call points, runs, outcomes, runs with damage) and the time it took.
#   scripts/fault_sweep.sh [BUILD_DIR]   (default build; built first)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target test_install demo_disks >/dev/null
log="$build/fault_sweep.log"
start=$(date +%s)
status=0
CVSETUP_FAULT_SWEEP=all "$build/test_install" --gtest_filter='Kinds/FaultSweep.*' >"$log" 2>&1 ||
  status=$?
end=$(date +%s)
# The table, then each run with damage (at most 60 lines of them).
sed -n '/^Fault sweep/,/^\[/p' "$log" | grep -v '^\[' | grep -v 'left behind:' | head -n 100
echo "stray files left (not damage): $(grep -c 'left behind:' "$log" || true) runs"
echo "the sweep took $((end - start)) s; whole output in $log"
exit "$status"
