// The program's integrity self-check, a guard against an infected
// executable: the build appends to the program's image a trailer holding a
// CRC-32 of everything before it, and the check recomputes it.
#pragma once

#include <cstddef>
#include <cstdint>

// The trailer: the four bytes "CVCK", then the CRC-32 (little-endian) of
// every byte of the image before the trailer.
constexpr int kImageTrailerSize = 8;
constexpr char kImageTrailerMagic[5] = "CVCK";

// CRC-32 (the reflected 0xEDB88320 polynomial) of length bytes, continuing
// from crc: start with 0, feed the result of one call into the next.
uint32_t Crc32(uint32_t crc, const void* data, size_t length);

// The trailer for an image whose bytes before the trailer have the given
// CRC-32.
void MakeImageTrailer(uint32_t crc, uint8_t trailer[kImageTrailerSize]);

// 1 when the program's own image ends in a trailer that holds the CRC-32 of
// the rest of it; 0 when the trailer is missing or wrong, or the image
// cannot be read.
int ProgramImageIntact();
