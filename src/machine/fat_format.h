// Writing a new, empty FAT volume into an image: a DOS 4 boot sector
// (extended signature 0x29, serial number, volume label, file system name),
// the FAT copies opened by the media byte, and a root directory holding the
// label. FORMAT on an image drive and the distribution image writer use it.
#pragma once

#include <cstdint>
#include <string>

#include "machine/fat_image_file.h"
#include "machine/fat_volume.h"

namespace machine::fat {

struct FormatOptions {
    char label[11];  // blank-padded; all blanks: no label entry
    uint32_t serial = 0;
    uint16_t date = 0;  // the label entry's date and time
    uint16_t time = 0;
};

// Writes the empty volume of geometry g (offset 0) into the image, which
// must hold it, and commits. False on a host error.
bool FormatImage(ImageFile& image, const Geometry& g, const FormatOptions& options);

// A serial number that depends only on the bytes given (the same input
// always gives the same serial).
uint32_t DeterministicSerial(const std::string& seed);

}  // namespace machine::fat
