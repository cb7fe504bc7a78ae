// The copy buffer of one file operation: up to 61,440 bytes of far memory,
// halved while the allocation fails. Taken per file, given back at its end.
#pragma once

#include <cstdint>

constexpr uint16_t kCopyBufferSize = 0xF000;  // 61,440 bytes
constexpr uint16_t kCopyBufferMinimum = 16;

struct CopyBuffer {
    uint8_t* data;  // null when none is held
    uint16_t size;
};

constexpr CopyBuffer kNoCopyBuffer = {nullptr, 0};

// Takes the largest buffer of 61,440 bytes halved zero or more times that
// the far heap grants, down to 16 bytes; below that the program ends with
// the out-of-memory error.
void AllocateCopyBuffer(CopyBuffer* buffer);
// Gives the buffer back (nothing when none is held).
void ReleaseCopyBuffer(CopyBuffer* buffer);

// True when the handle's position is at (or past) the end of its file, or
// the file cannot be measured.
bool AtEndOfFile(int handle);
