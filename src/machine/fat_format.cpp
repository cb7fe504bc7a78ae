// A new, empty FAT volume (see fat_format.h).
#include "machine/fat_format.h"

#include <cstring>
#include <vector>

namespace machine::fat {

namespace {

// Lays out an empty FAT volume: a boot sector is built in memory from the geometry and written,
// the sectors up to the data area are zeroed, and then the FAT openings and the label entry go in.
// That order matters, because the zeroing covers both the FATs and the root directory. Multi-byte
// fields are stored low byte first by the two Put helpers.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// Put16 keeps only the low 16 bits, so v can be passed whole: 0x12345678 is stored as 78 56 34 12.
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

}  // namespace

uint32_t DeterministicSerial(const std::string& seed) {
    uint32_t h = 2166136261u;  // FNV-1a
    // Taking each byte as unsigned keeps values above 0x7F from being sign-extended into the hash.
    // An empty seed returns the starting value.
    for (unsigned char c : seed) {
        h = (h ^ c) * 16777619u;
    }
    return h;
}

bool FormatImage(ImageFile& image, const Geometry& g, const FormatOptions& options) {
    uint32_t bps = g.bytesPerSector;
    uint64_t volumeBytes = uint64_t{g.totalSectors} * bps;
    if (volumeBytes > static_cast<uint64_t>(image.Size())) {
        return false;
    }
    std::vector<uint8_t> boot(bps, 0);
    uint8_t* b = boot.data();
    // The jump lands at 2 + 0x3C = 62, where the boot code is placed below; the two must move
    // together.
    b[0] = 0xEB;  // a short jump over the parameter block, then a no-op
    b[1] = 0x3C;
    b[2] = 0x90;
    std::memcpy(b + 3, "CVSETUP ", 8);
    Put16(b + 11, bps);
    b[13] = static_cast<uint8_t>(g.sectorsPerCluster);
    Put16(b + 14, g.reservedSectors);
    b[16] = static_cast<uint8_t>(g.fatCount);
    Put16(b + 17, g.rootEntries);
    // The sector count goes into one of two fields and the other is 0: 2880 fits here, while 70000
    // goes to the 32-bit field at 32.
    Put16(b + 19, g.totalSectors < 0x10000 ? g.totalSectors : 0);
    b[21] = g.media;
    Put16(b + 22, g.sectorsPerFat);
    bool floppy = g.media != 0xF8;
    uint32_t sectorsPerTrack = 18;
    uint32_t heads = 2;
    switch (g.totalSectors) {
        case 320:
            sectorsPerTrack = 8;
            heads = 1;
            break;
        case 360:
            sectorsPerTrack = 9;
            heads = 1;
            break;
        case 640:
            sectorsPerTrack = 8;
            break;
        case 720:
        case 1440:
            sectorsPerTrack = 9;
            break;
        case 2400:
            sectorsPerTrack = 15;
            break;
        case 5760:
            sectorsPerTrack = 36;
            break;
        default:
            if (!floppy) {
                sectorsPerTrack = 63;
                heads = 16;
            }
            break;
    }
    Put16(b + 24, sectorsPerTrack);
    Put16(b + 26, heads);
    Put32(b + 28, g.hiddenSectors);
    Put32(b + 32, g.totalSectors < 0x10000 ? 0 : g.totalSectors);
    b[36] = floppy ? 0x00 : 0x80;
    b[38] = 0x29;  // the extended boot record: serial, label, file system
    Put32(b + 39, options.serial);
    // The label has no default, so the caller must fill all 11 bytes.
    bool hasLabel = std::memcmp(options.label, "           ", 11) != 0;
    std::memcpy(b + 43, hasLabel ? options.label : "NO NAME    ", 11);
    std::memcpy(b + 54, g.fatBits == 12 ? "FAT12   " : "FAT16   ", 8);
    // Started from, the disk says it cannot start a system: INT 18h.
    b[62] = 0xCD;
    b[63] = 0x18;
    b[510] = 0x55;
    b[511] = 0xAA;
    if (!image.Write(g.offset, b, bps)) {
        return false;
    }
    // Everything after the boot sector up to the data area starts as zeros.
    std::vector<uint8_t> zeros(bps, 0);
    for (uint32_t s = 1; s < g.firstDataSector; ++s) {
        if (!image.Write(g.offset + uint64_t{s} * bps, zeros.data(), bps)) {
            return false;
        }
    }
    std::vector<uint8_t> fatStart(bps, 0);
    // These bytes fill the two reserved entries, 12 bits each in three bytes or 16 bits each in
    // four, so data clusters start at 2.
    fatStart[0] = g.media;
    fatStart[1] = 0xFF;
    fatStart[2] = 0xFF;
    if (g.fatBits == 16) {
        fatStart[3] = 0xFF;
    }
    for (uint32_t copy = 0; copy < g.fatCount; ++copy) {
        uint64_t at =
            g.offset + (uint64_t{g.reservedSectors} + uint64_t{copy} * g.sectorsPerFat) * bps;
        if (!image.Write(at, fatStart.data(), bps)) {
            return false;
        }
    }
    if (hasLabel) {
        uint8_t label[kEntrySize] = {};
        std::memcpy(label, options.label, 11);
        label[11] = 0x08;
        Put16(label + 22, options.time);
        Put16(label + 24, options.date);
        uint64_t root =
            g.offset + (uint64_t{g.reservedSectors} + uint64_t{g.fatCount} * g.sectorsPerFat) * bps;
        if (!image.Write(root, label, sizeof label)) {
            return false;
        }
    }
    // A failed write above returns before this point, without a commit.
    return image.Commit();
}

}  // namespace machine::fat
