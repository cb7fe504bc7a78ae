// The DOS file handles of the machine: the handle table (FILES=20, handles 0
// to 4 being the standard devices) and the handle services of dos_files.h
// (open, create, read, write, seek, size, dates, close).
#pragma once

namespace machine::internal {

constexpr int kHandleCount = 20;
constexpr int kFirstFileHandle = 5;

// Closes every open handle, as DOS does when a process ends.
void CloseAllHandles();

// Maps a host errno to the DOS error a failing call reports.
int DosErrorFromHost(int hostError, int otherwise);

}  // namespace machine::internal
