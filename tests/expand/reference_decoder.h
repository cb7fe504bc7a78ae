// A second expander of the installer's LZSS coding, written for the tests
// from the format alone: a 4,096-byte ring whose positions 0 to 0xFED start
// as spaces, the first byte written at 0xFEE, flag bytes used lowest bit
// first (1 a literal, 0 a two-byte reference of a 12-bit position and a
// length of 3 to 18). Positions 0xFEE to 0xFFF start with a value the caller
// chooses: a stream that reads them before writing them expands differently
// here than in the installer. Header-only, shared by the tests and the
// fuzz targets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace reference_lzss {

inline std::vector<uint8_t> Decode(const uint8_t* in, size_t size, uint8_t tailFill) {
    uint8_t ring[4096];
    for (unsigned i = 0; i < 4096; ++i) {
        ring[i] = i < 0xFEE ? 0x20 : tailFill;
    }
    std::vector<uint8_t> out;
    unsigned r = 0xFEE;
    size_t p = 0;
    while (p < size) {
        uint8_t flags = in[p++];
        for (int bit = 0; bit < 8 && p < size; ++bit) {
            if (flags & (1u << bit)) {
                out.push_back(in[p]);
                ring[r] = in[p++];
                r = (r + 1) & 0xFFF;
                continue;
            }
            if (p + 1 >= size) {
                return out;  // a reference cut off: the stream ends here
            }
            unsigned position = in[p] | ((in[p + 1] & 0xF0u) << 4);
            unsigned length = (in[p + 1] & 0x0Fu) + 3;
            p += 2;
            for (unsigned k = 0; k < length; ++k) {
                uint8_t v = ring[(position + k) & 0xFFF];
                out.push_back(v);
                ring[r] = v;
                r = (r + 1) & 0xFFF;
            }
        }
    }
    return out;
}

// The coded data of a container: "SZ " data follows its 12-byte header, KWAJ
// data starts at the offset its header gives. False when neither magic.
inline bool CodedData(const std::vector<uint8_t>& file, size_t* start) {
    static const uint8_t kSz[8] = {0x53, 0x5A, 0x20, 0x88, 0xF0, 0x27, 0x33, 0xD1};
    static const uint8_t kKwaj[8] = {0x4B, 0x57, 0x41, 0x4A, 0x88, 0xF0, 0x27, 0xD1};
    if (file.size() >= 12 && std::equal(kSz, kSz + 8, file.begin())) {
        *start = 12;
        return true;
    }
    if (file.size() >= 14 && std::equal(kKwaj, kKwaj + 8, file.begin())) {
        *start = static_cast<size_t>(file[10] | (file[11] << 8));
        return *start <= file.size();
    }
    return false;
}

// Expands a whole container; false when it is none.
inline bool DecodeContainer(const std::vector<uint8_t>& file, uint8_t tailFill,
                            std::vector<uint8_t>* out) {
    size_t start = 0;
    if (!CodedData(file, &start)) {
        return false;
    }
    *out = Decode(file.data() + start, file.size() - start, tailFill);
    return true;
}

}  // namespace reference_lzss
