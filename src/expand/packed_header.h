// The two compressed containers the installer reads, the "KWAJ" container
// and the "SZ " container: recognising one at an open handle, keeping the
// header of the container last opened, and expanding its data into a file
// or a memory area through the LZSS decoder. Owns the header record and
// the two optional buffers a KWAJ header may carry.
//
// Result codes (OpenPacked 16-bit, the expand operations 32-bit):
//    2   a container with method 2 (OpenPacked)
//    0+  bytes delivered (ExpandToFile, ExpandToMemory)
//   -1   not a container: neither magic, or a whole file of fewer than 8
//        bytes
//   -2   a KWAJ method other than 2, or no method-2 header to expand
//   -3   an optional field's length is 0, or the file ends inside the header
//        after a whole magic (a broken container, never a plain file; an
//        "SZ " length cut off included)
//   -4   a stored name longer than 8 or extension longer than 3 characters
//   -5   an invalid input handle, or a read of the header failed (the DOS
//        call failed, or came back short before the end of the file): the
//        magic's read included, so a failed read is never "not a container"
//   -6   the input position cannot be read or set, the data offset cannot
//        be reached, or the handle cannot be put back at its start
//   -7   an invalid output handle or buffer, the output handle equal to the
//        input handle, or a write failed while expanding
//   -8   the output position cannot be read, or after a failed expansion
//        the output cannot be cut back and positioned as it was
//   -12  the bytes written differ from the expanded length in the header
//   -15  a size limit asked of ExpandToFile, a size of 0 or less given to
//        ExpandToMemory, or decoding stopped on a read error
//   -17  not enough memory
//   -18  the first 7 bytes are those of the "SZ " magic, the eighth is not D1
#pragma once

#include <cstdint>

constexpr int16_t kPackedOk = 2;
constexpr int16_t kPackedNotContainer = -1;
constexpr int16_t kPackedBadMethod = -2;
constexpr int16_t kPackedBadField = -3;
constexpr int16_t kPackedNameTooLong = -4;
constexpr int16_t kPackedReadFailed = -5;
constexpr int16_t kPackedSeekFailed = -6;
constexpr int16_t kPackedBadOutput = -7;
constexpr int16_t kPackedOutputPosition = -8;
constexpr int16_t kPackedLengthMismatch = -12;
constexpr int16_t kPackedBadSize = -15;
constexpr int16_t kPackedNoMemory = -17;
constexpr int16_t kPackedBadSzMagic = -18;

constexpr int16_t kPackedMethodLzss = 2;
constexpr int16_t kPackedNoMethod = -1;
constexpr uint32_t kPackedNoLength = 0xFFFFFFFF;
constexpr int32_t kExpandNoLimit = -1;

constexpr unsigned kPackedMagicSize = 8;
constexpr unsigned kSzHeaderSize = 12;
constexpr unsigned kKwajFixedHeaderSize = 14;
constexpr unsigned kPackedNameChars = 8;
constexpr unsigned kPackedNameSize = kPackedNameChars + 1;
constexpr unsigned kPackedExtensionChars = 3;
constexpr unsigned kPackedExtensionSize = kPackedExtensionChars + 1;

extern const uint8_t kKwajMagic[kPackedMagicSize];
extern const uint8_t kSzMagic[kPackedMagicSize];

// KWAJ header flag bits: the optional fields, present in this order.
enum KwajFlag : uint16_t {
    kKwajHasLength = 0x0001,     // 4 bytes: the expanded length
    kKwajHasValue = 0x0002,      // 2 bytes: a value, kept but not used
    kKwajHasData = 0x0004,       // 2 bytes length L, then L bytes
    kKwajHasName = 0x0008,       // up to 8 characters and a zero
    kKwajHasExtension = 0x0010,  // up to 3 characters and a zero
    kKwajHasText = 0x0020,       // 2 bytes length L, then L bytes of text
};

enum PackedKind : int { kPackedKindNone = 0, kPackedKindKwaj = 1, kPackedKindSz = 2 };

struct PackedHeader {
    int16_t method;           // kPackedNoMethod, or 2 after a successful open
    uint32_t expandedLength;  // kPackedNoLength when the header gives none
    uint16_t value;           // KWAJ 0x0002
    int valuePresent;
    uint16_t dataLength;  // KWAJ 0x0004, with its buffer
    uint8_t* data;
    char name[kPackedNameSize];  // "" when absent
    char extension[kPackedExtensionSize];
    uint16_t textLength;  // KWAJ 0x0020, with its buffer
    uint8_t* text;
    // What the last successful open found, for the authoring tool's report.
    int kind;  // PackedKind
    uint16_t flags;
    uint16_t dataOffset;
};

// Forgets the last header and releases its buffers.
void ReleasePacked();
// Forgets the last header without releasing anything: its buffers belonged
// to the previous machine, whose heap is gone. The state at program load.
void ResetPacked();
// Recognises a container at the handle's position. 2 with the handle at the
// first byte of the compressed data, or a negative code with the handle
// back where it was.
[[nodiscard]] int16_t OpenPacked(int input);
// Expands into the output handle at its position; limit must be -1. With
// headerRead set, OpenPacked has been called and the input is at the data.
// On failure the output's length and position are those at the call:
// whatever was written past its old end is cut off again (bytes written
// over inside an output positioned before its end stay overwritten). When
// the header states a length, the expansion stops as soon as the output
// passes it (-12) rather than decoding the rest of the stream.
[[nodiscard]] int32_t ExpandToFile(int input, int output, int32_t limit, uint32_t skip,
                                   int headerRead);
// Expands output bytes skip to skip + size - 1 into buffer. size -1: 0.
[[nodiscard]] int32_t ExpandToMemory(int input, uint8_t* buffer, int32_t size, uint32_t skip,
                                     int headerRead);

// The header of the container last opened.
const PackedHeader* CurrentPackedHeader();
// The extension stored before compression ("" when none), and the name.
const char* PackedStoredExtension();
const char* PackedStoredName();
