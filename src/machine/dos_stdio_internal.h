// The run-time files at the end of a process and at boot.
#pragma once

namespace machine::internal {

// Flushes and closes every open run-time file, as exit() does.
void CloseAllFiles();
// Forgets every run-time file without writing anything (a new machine).
void ResetFiles();

}  // namespace machine::internal
