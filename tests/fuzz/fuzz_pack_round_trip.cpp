// Fuzz target: any bytes packed by cvpack's encoder, in either container,
// expand to the same bytes through the tests' own expander, whose unwritten
// window positions start as spaces in one run and as 0xA5 in another. A
// stream that read those positions before writing them would differ.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../../tools/cvpack/container_writer.h"
#include "../expand/reference_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 70000) {
        return 0;
    }
    const std::vector<uint8_t> original(data, data + size);
    cvpack::KwajOptions kwaj;
    kwaj.length = true;
    kwaj.extension = "BIN";
    // One coding in both containers: the two pack the same coded data, so
    // encoding it twice would only double the time per input.
    const std::vector<uint8_t> coded = cvpack::LzssEncode(data, size);
    const uint32_t length = static_cast<uint32_t>(size);
    std::vector<uint8_t> containers[2] = {cvpack::SzContainer(coded, length), {}};
    if (!cvpack::KwajContainer(coded, length, kwaj, &containers[1])) {
        std::abort();
    }
    for (const std::vector<uint8_t>& packed : containers) {
        for (uint8_t fill : {uint8_t{0x20}, uint8_t{0xA5}}) {
            std::vector<uint8_t> back;
            if (!reference_lzss::DecodeContainer(packed, fill, &back) || back != original) {
                std::abort();
            }
        }
    }
    return 0;
}
