// The copy buffer (see copy_buffer.h).
#include "copy/copy_buffer.h"

#include "inf/fatal.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"

// Overwrites the record without freeing it, so a buffer still held must be released first.
void AllocateCopyBuffer(CopyBuffer* buffer) {
    *buffer = kNoCopyBuffer;
    // Halving 61,440 gives 30 as the last size tried; the next, 15, is below the minimum.
    for (uint16_t size = kCopyBufferSize; size >= kCopyBufferMinimum;
         size = static_cast<uint16_t>(size / 2)) {
        void* block = dos::FarAlloc(size);
        if (block != nullptr) {
            buffer->data = static_cast<uint8_t*>(block);
            buffer->size = size;
            return;
        }
    }
    FatalNoMemory();
}

// Clearing the record makes a second release harmless.
void ReleaseCopyBuffer(CopyBuffer* buffer) {
    if (buffer->data != nullptr)
        dos::FarFree(buffer->data);
    *buffer = kNoCopyBuffer;
}

bool AtEndOfFile(int handle) {
    long position = dos::DosTell(handle);
    long length = dos::DosFileLength(handle);
    // An empty file gives 0 >= 0, so it counts as ended before any read.
    return position < 0 || length < 0 || position >= length;
}
