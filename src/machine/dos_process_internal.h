// What the machine sets up for the process: its environment and its own
// path at boot, and the per-run state (break signal) at each run.
#pragma once

#include "machine/machine.h"

namespace machine::internal {

void SetupProcess(const Config& config);
void ResetRunState();

}  // namespace machine::internal
