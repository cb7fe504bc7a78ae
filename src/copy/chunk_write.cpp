// Writing one chunk of a copy (see chunk_write.h).
#include "copy/chunk_write.h"

#include "copy/copy_error.h"
#include "machine/dos_files.h"

bool CutBackTo(int output, long at) {
    return dos::DosChangeSize(output, at) == 0 && dos::DosSeek(output, at, dos::kSeekSet) == at;
}

bool WriteChunk(int output, const uint8_t* data, unsigned count, long at, RetryQuestion ask,
                void* context) {
    bool positioned = true;
    for (;;) {
        if (positioned && dos::DosWrite(output, data, count) == static_cast<int>(count))
            return true;
        if (!ask(context, kCopyErrorWrite))
            return false;
        // What part of the chunk reached the disk is taken back, so that the
        // chunk is written once, right after the bytes before it.
        positioned = CutBackTo(output, at);
    }
}
