// Fuzz target: ExpandToFile and ExpandToMemory on any bytes. The input
// becomes C:\IN.PAK on a machine booted once; the first two bytes choose the
// memory run's size and skip, and the memory buffer is exactly that size so
// that a write past it is caught.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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
        fuzz_machine::DriveC(fuzz_machine::ScratchDir("fuzz-expand-XXXXXX"), 1 << 20), &error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Boot() || size < 2 || size > 70000) {
        return 0;
    }
    int32_t memorySize = static_cast<int32_t>(data[0]) * 37 - 1;  // -1, 36, 73 ...
    uint32_t skip = static_cast<uint32_t>(data[1]) * 101;
    data += 2;
    size -= 2;

    int input = dos::DosCreate("C:\\IN.PAK", 0);
    int output = dos::DosCreate("C:\\OUT.BIN", 0);
    if (input < 0 || output < 0) {
        std::abort();
    }
    if ((size > 0 &&
         dos::DosWrite(input, data, static_cast<unsigned>(size)) != static_cast<int>(size)) ||
        dos::DosWrite(output, "KEEP", 4) != 4 || dos::DosSeek(input, 0, dos::kSeekSet) != 0) {
        std::abort();
    }
    int32_t written = ExpandToFile(input, output, -1, 0, 0);
    long length = dos::DosFileLength(output);
    long position = dos::DosTell(output);
    if (written < 0 ? (length != 4 || position != 4) : (length != 4 + written)) {
        std::abort();
    }

    if (dos::DosSeek(input, 0, dos::kSeekSet) != 0) {
        std::abort();
    }
    std::vector<uint8_t> buffer(memorySize > 0 ? static_cast<size_t>(memorySize) : 1);
    int32_t stored = ExpandToMemory(input, buffer.data(), memorySize, skip, 0);
    if (stored > 0 && stored > memorySize) {
        std::abort();
    }

    ReleasePacked();
    if (dos::DosClose(input) != 0 || dos::DosClose(output) != 0) {
        std::abort();
    }
    return 0;
}
