// The integrity self-check: the CRC-32 of the program's own image, read
// through the platform, compared with the trailer the build appended.
#include "driver/integrity_check.h"

#include <cstring>

#include "machine/dos_process.h"

namespace {

// ProgramImageIntact reads the last eight bytes first, then feeds everything before them in chunks
// through Crc32, whose table is built at compile time. MakeImageTrailer writes the layout that the
// check reads back, so the two must change together. A short image, a wrong magic and a failed
// read all give 0, the same answer as a mismatch.
constexpr uint32_t kCrcPolynomial = 0xEDB88320u;
constexpr unsigned kImageChunk = 4096;

struct CrcTable {
    uint32_t entries[256];
};

// Entry n is what eight single-bit steps make of the byte n: for 128, seven plain shifts leave 1
// and the eighth gives 0xEDB88320.
constexpr CrcTable MakeCrcTable() {
    CrcTable table{};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; bit++) c = (c & 1u) != 0 ? kCrcPolynomial ^ (c >> 1) : c >> 1;
        table.entries[n] = c;
    }
    return table;
}

constexpr CrcTable kCrcTable = MakeCrcTable();

uint32_t ReadLittle32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t length) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The inversion here undoes the one on return, so chained calls give the same result as one
    // call over all the bytes.
    crc = ~crc;
    for (size_t i = 0; i < length; i++)
        crc = kCrcTable.entries[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

void MakeImageTrailer(uint32_t crc, uint8_t trailer[kImageTrailerSize]) {
    std::memcpy(trailer, kImageTrailerMagic, 4);
    for (int i = 0; i < 4; i++) trailer[4 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

int ProgramImageIntact() {
    long length = dos::DosProgramImageLength();
    if (length < kImageTrailerSize)
        return 0;
    const long body = length - kImageTrailerSize;
    uint8_t trailer[kImageTrailerSize];
    if (dos::DosReadProgramImage(body, trailer, kImageTrailerSize) != kImageTrailerSize ||
        std::memcmp(trailer, kImageTrailerMagic, 4) != 0)
        return 0;
    uint8_t chunk[kImageChunk];
    uint32_t crc = 0;
    for (long offset = 0; offset < body;) {
        long left = body - offset;
        unsigned want =
            left < static_cast<long>(kImageChunk) ? static_cast<unsigned>(left) : kImageChunk;
        int got = dos::DosReadProgramImage(offset, chunk, want);
        if (got <= 0)
            return 0;
        // A read may give fewer bytes than asked, so both the CRC and the offset go by got.
        crc = Crc32(crc, chunk, static_cast<size_t>(got));
        offset += got;
    }
    return crc == ReadLittle32(trailer + 4) ? 1 : 0;
}
