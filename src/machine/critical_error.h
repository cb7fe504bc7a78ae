// The critical-error vector (INT 24h) of the machine: which handler the
// program installed, and raising a critical error for a failing disk call.
#pragma once

#include <cstdint>

namespace machine::internal {

// INT 24h error codes (DI) that the machine raises.
enum : uint16_t { kCriticalWriteProtect = 0, kCriticalNotReady = 2 };

// Calls the installed handler (the default vector calls none) for a disk
// error on drive index (0 = A). Returns true when the handler asked to
// retry; the caller then checks its condition again. Never prints.
bool RaiseCriticalError(int drive, bool writing, uint16_t errorCode);

void ResetCriticalErrors();

}  // namespace machine::internal
