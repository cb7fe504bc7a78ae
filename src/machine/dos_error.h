// The DOS error of the last failing call, shared by every DOS service of the
// machine (DosLastError in dos_files.h reads it).
#pragma once

namespace machine::internal {

// Records error as the last DOS error and returns -1, so a service can end
// with "return Fail(kErrFileNotFound);".
int Fail(int error);
void SetLastError(int error);

}  // namespace machine::internal
