// Fuzz target: OpenPacked on any bytes. The input becomes C:\IN.PAK on a
// machine booted once; the header is read from the start and from an
// offset, and the handle must be back where it was whenever it fails.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "expand/packed_header.h"
#include "fuzz_machine.h"
#include "machine/dos_files.h"
#include "machine/machine.h"

namespace {

// The machine is booted afresh for each input, which is cheap and forgets
// the previous input's journal, so that every run gives back what it took.
bool Boot() {
    std::string error;
    return machine::Boot(
        fuzz_machine::DriveC(fuzz_machine::ScratchDir("fuzz-open-packed-XXXXXX"), 1 << 20), &error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Boot() || size > 70000) {
        return 0;
    }
    int handle = dos::DosCreate("C:\\IN.PAK", 0);
    if (handle < 0) {
        std::abort();
    }
    if (size > 0 &&
        dos::DosWrite(handle, data, static_cast<unsigned>(size)) != static_cast<int>(size)) {
        std::abort();
    }
    for (long start : {0L, 3L}) {
        if (dos::DosSeek(handle, start, dos::kSeekSet) != start) {
            std::abort();
        }
        int16_t result = OpenPacked(handle);
        if (result != 2) {
            if (result >= 0 || dos::DosTell(handle) != start ||
                CurrentPackedHeader()->method != kPackedNoMethod) {
                std::abort();
            }
        }
        ReleasePacked();
    }
    if (dos::DosClose(handle) != 0) {
        std::abort();
    }
    return 0;
}
