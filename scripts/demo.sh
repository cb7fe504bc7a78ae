#!/usr/bin/env bash
# Builds the installer and runs it on the demo machine in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target cvsetup demo_disks
exec build/cvsetup --demo "$@"
