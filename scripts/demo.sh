#!/usr/bin/env bash
# Builds the installer and the authoring tools, and runs the installer on the
# demo machine in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target cvsetup cvinf cvpack demo_disks
exec build/cvsetup --demo "$@"
