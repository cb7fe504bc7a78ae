// Fuzz target: any bytes, read as the coded data of an "SZ " container that
// states no length, expand through ExpandToFile and ExpandToMemory exactly
// as the tests' own expander expands them (its unwritten window positions
// starting as zeros, as the installer's do). The first two bytes choose the
// memory run's size and skip; any difference is a crash.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../expand/reference_decoder.h"
#include "expand/packed_header.h"
#include "fuzz_machine.h"
#include "machine/dos_files.h"
#include "machine/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 70000) {
        return 0;
    }
    std::string error;
    if (!machine::Boot(
            fuzz_machine::DriveC(fuzz_machine::ScratchDir("fuzz-agrees-XXXXXX"), 1 << 20),
            &error)) {
        return 0;
    }
    int32_t memorySize = static_cast<int32_t>(data[0]) * 97 + 1;
    uint32_t skip = static_cast<uint32_t>(data[1]) * 53;
    data += 2;
    size -= 2;
    const std::vector<uint8_t> expected = reference_lzss::Decode(data, size, 0x00);

    static const uint8_t kHeader[12] = {0x53, 0x5A, 0x20, 0x88, 0xF0, 0x27,
                                        0x33, 0xD1, 0xFF, 0xFF, 0xFF, 0xFF};
    int input = dos::DosCreate("C:\\IN.PAK", 0);
    int output = dos::DosCreate("C:\\OUT.BIN", 0);
    if (input < 0 || output < 0) {
        std::abort();
    }
    if (dos::DosWrite(input, kHeader, sizeof kHeader) != static_cast<int>(sizeof kHeader) ||
        (size > 0 && dos::DosWrite(input, data, static_cast<unsigned>(size)) !=
                         static_cast<int>(size)) ||
        dos::DosSeek(input, 0, dos::kSeekSet) != 0) {
        std::abort();
    }
    int32_t written = ExpandToFile(input, output, -1, 0, 0);
    std::vector<uint8_t> back(expected.size() + 1);
    if (dos::DosSeek(output, 0, dos::kSeekSet) != 0) {
        std::abort();
    }
    int got = dos::DosRead(output, back.data(), static_cast<unsigned>(back.size()));
    if (size > 0 && (written != static_cast<int32_t>(expected.size()) || got != written ||
                     !std::equal(expected.begin(), expected.end(), back.begin()))) {
        std::abort();
    }

    if (dos::DosSeek(input, 0, dos::kSeekSet) != 0) {
        std::abort();
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(memorySize));
    int32_t stored = ExpandToMemory(input, buffer.data(), memorySize, skip, 0);
    size_t want = expected.size() > skip
                      ? std::min(expected.size() - skip, static_cast<size_t>(memorySize))
                      : 0;
    if (stored != static_cast<int32_t>(want) ||
        (want > 0 && !std::equal(buffer.begin(), buffer.begin() + stored,
                                 expected.begin() + static_cast<long>(skip)))) {
        std::abort();
    }

    ReleasePacked();
    if (dos::DosClose(input) != 0 || dos::DosClose(output) != 0) {
        std::abort();
    }
    return 0;
}
