// Writing the two containers the installer reads: the "SZ " container
// (magic and expanded length) and the "KWAJ" container (magic, method 2,
// data offset, flags and the optional fields the author asks for: the
// expanded length, the name and the extension before compression).
// Header-only, shared by the tool, the tests and the benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lzss_encoder.h"

namespace cvpack {

inline constexpr uint8_t kSzMagicBytes[8] = {0x53, 0x5A, 0x20, 0x88, 0xF0, 0x27, 0x33, 0xD1};
inline constexpr uint8_t kKwajMagicBytes[8] = {0x4B, 0x57, 0x41, 0x4A, 0x88, 0xF0, 0x27, 0xD1};

struct KwajOptions {
    bool length = false;    // flag 0x0001
    std::string name;       // flag 0x0008 when not empty: up to 8 characters
    std::string extension;  // flag 0x0010 when not empty: up to 3 characters
};

inline void PutLittle16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v & 0xFF));
    out->push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

inline void PutLittle32(std::vector<uint8_t>* out, uint32_t v) {
    PutLittle16(out, v & 0xFFFF);
    PutLittle16(out, v >> 16);
}

// The "SZ " container around already coded data.
inline std::vector<uint8_t> SzContainer(const std::vector<uint8_t>& coded,
                                        uint32_t expandedLength) {
    std::vector<uint8_t> out(kSzMagicBytes, kSzMagicBytes + 8);
    PutLittle32(&out, expandedLength);
    out.insert(out.end(), coded.begin(), coded.end());
    return out;
}

// The KWAJ container around already coded data; false when a name or an
// extension is too long for its field.
inline bool KwajContainer(const std::vector<uint8_t>& coded, uint32_t expandedLength,
                          const KwajOptions& options, std::vector<uint8_t>* out) {
    if (options.name.size() > 8 || options.extension.size() > 3) {
        return false;
    }
    uint16_t flags = 0;
    size_t headerSize = 14;
    if (options.length) {
        flags |= 0x0001;
        headerSize += 4;
    }
    if (!options.name.empty()) {
        flags |= 0x0008;
        headerSize += options.name.size() + 1;
    }
    if (!options.extension.empty()) {
        flags |= 0x0010;
        headerSize += options.extension.size() + 1;
    }
    out->assign(kKwajMagicBytes, kKwajMagicBytes + 8);
    PutLittle16(out, 2);  // method 2: LZSS
    PutLittle16(out, static_cast<uint32_t>(headerSize));
    PutLittle16(out, flags);
    if (options.length) {
        PutLittle32(out, expandedLength);
    }
    if (!options.name.empty()) {
        out->insert(out->end(), options.name.begin(), options.name.end());
        out->push_back(0);
    }
    if (!options.extension.empty()) {
        out->insert(out->end(), options.extension.begin(), options.extension.end());
        out->push_back(0);
    }
    out->insert(out->end(), coded.begin(), coded.end());
    return true;
}

inline std::vector<uint8_t> PackSz(const uint8_t* data, size_t size) {
    return SzContainer(LzssEncode(data, size), static_cast<uint32_t>(size));
}

inline std::vector<uint8_t> PackKwaj(const uint8_t* data, size_t size, const KwajOptions& options) {
    std::vector<uint8_t> out;
    KwajContainer(LzssEncode(data, size), static_cast<uint32_t>(size), options, &out);
    return out;
}

}  // namespace cvpack
