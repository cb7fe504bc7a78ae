// The "KWAJ" and "SZ " containers: header recognition, the header record of
// the container last opened, and the two expand operations over the LZSS
// decoder.
#include "expand/packed_header.h"

#include <cstring>

#include "expand/lzss_decoder.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"

const uint8_t kKwajMagic[kPackedMagicSize] = {0x4B, 0x57, 0x41, 0x4A, 0x88, 0xF0, 0x27, 0xD1};
const uint8_t kSzMagic[kPackedMagicSize] = {0x53, 0x5A, 0x20, 0x88, 0xF0, 0x27, 0x33, 0xD1};

namespace {

constexpr PackedHeader kPackedHeaderInitial = {
    kPackedNoMethod, kPackedNoLength, 0, 0, 0, nullptr, "", "", 0, nullptr, kPackedKindNone, 0, 0};
PackedHeader Header = kPackedHeaderInitial;

uint16_t Little16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t Little32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// 1 when the handle stands at (or past) the end of its file.
int AtEndOfFile(int handle) {
    long position = dos::DosTell(handle);
    long length = dos::DosFileLength(handle);
    return position >= 0 && length >= 0 && position >= length;
}

// Reads exactly count bytes of a header after its whole magic: 0; -3 when
// the file ended first (a container cut inside its header); -5 when the
// read failed (the DOS call, or a short count before the end of the file).
int ReadHeaderBytes(int handle, void* buffer, unsigned count) {
    int got = dos::DosRead(handle, buffer, count);
    if (got >= 0 && static_cast<unsigned>(got) == count) {
        return 0;
    }
    return got >= 0 && AtEndOfFile(handle) ? kPackedBadField : kPackedReadFailed;
}

// A length-prefixed field (0x0004, 0x0020): 0 with the bytes in a new
// buffer, or a negative code.
int ReadLengthField(int handle, uint16_t* length, uint8_t** buffer) {
    uint8_t bytes[2];
    int result = ReadHeaderBytes(handle, bytes, sizeof bytes);
    if (result < 0) {
        return result;
    }
    uint16_t size = Little16(bytes);
    if (size == 0) {
        return kPackedBadField;
    }
    uint8_t* block = static_cast<uint8_t*>(dos::FarAlloc(size));
    if (block == nullptr) {
        return kPackedNoMemory;
    }
    *buffer = block;
    *length = size;
    return ReadHeaderBytes(handle, block, size);
}

// A zero-terminated field of at most maxChars characters into out (which
// holds maxChars + 1). 0, -4 for a character too many, or a read failure.
int ReadTerminatedField(int handle, char* out, unsigned maxChars) {
    for (unsigned count = 0;; ++count) {
        uint8_t c;
        int result = ReadHeaderBytes(handle, &c, 1);
        if (result < 0) {
            out[count < maxChars ? count : maxChars] = '\0';
            return result;
        }
        if (c == 0) {
            out[count] = '\0';
            return 0;
        }
        if (count == maxChars) {
            out[count] = '\0';
            return kPackedNameTooLong;
        }
        out[count] = static_cast<char>(c);
    }
}

// The KWAJ header after its magic. 2, or a negative code.
int ReadKwajHeader(int handle) {
    uint8_t fixed[6];
    int result = ReadHeaderBytes(handle, fixed, sizeof fixed);
    if (result < 0) {
        return result;
    }
    int16_t method = static_cast<int16_t>(Little16(fixed));
    uint16_t dataOffset = Little16(fixed + 2);
    uint16_t flags = Little16(fixed + 4);
    if (method != kPackedMethodLzss) {
        return kPackedBadMethod;
    }
    Header.method = method;
    if (flags & kKwajHasLength) {
        uint8_t bytes[4];
        if ((result = ReadHeaderBytes(handle, bytes, sizeof bytes)) < 0) {
            return result;
        }
        Header.expandedLength = Little32(bytes);
    }
    if (flags & kKwajHasValue) {
        uint8_t bytes[2];
        if ((result = ReadHeaderBytes(handle, bytes, sizeof bytes)) < 0) {
            return result;
        }
        Header.value = Little16(bytes);
        Header.valuePresent = 1;
    }
    if (flags & kKwajHasData) {
        if ((result = ReadLengthField(handle, &Header.dataLength, &Header.data)) < 0) {
            return result;
        }
    }
    if (flags & kKwajHasName) {
        if ((result = ReadTerminatedField(handle, Header.name, kPackedNameChars)) < 0) {
            return result;
        }
    }
    if (flags & kKwajHasExtension) {
        if ((result = ReadTerminatedField(handle, Header.extension, kPackedExtensionChars)) < 0) {
            return result;
        }
    }
    if (flags & kKwajHasText) {
        if ((result = ReadLengthField(handle, &Header.textLength, &Header.text)) < 0) {
            return result;
        }
    }
    // Whatever lies between the fields and the data is skipped.
    if (dos::DosSeek(handle, dataOffset, dos::kSeekSet) < 0) {
        return kPackedSeekFailed;
    }
    Header.kind = kPackedKindKwaj;
    Header.flags = flags;
    Header.dataOffset = dataOffset;
    return kPackedOk;
}

// The "SZ " header after its magic: the expanded length. 2; -3 when the
// file ends inside the length (the whole magic makes it a container, a
// broken one, never a plain file); -5 when the read failed.
int ReadSzHeader(int handle) {
    uint8_t bytes[4];
    int result = ReadHeaderBytes(handle, bytes, sizeof bytes);
    if (result < 0) {
        return result;
    }
    Header.method = kPackedMethodLzss;
    Header.expandedLength = Little32(bytes);
    Header.kind = kPackedKindSz;
    Header.dataOffset = kSzHeaderSize;
    return kPackedOk;
}

// Tells the magic apart. 1 KWAJ, 2 "SZ ", or a negative code.
int MatchMagic(const uint8_t* magic) {
    if (std::memcmp(magic, kKwajMagic, kPackedMagicSize) == 0) {
        return kPackedKindKwaj;
    }
    unsigned agree = 0;
    while (agree < kPackedMagicSize && magic[agree] == kSzMagic[agree]) {
        ++agree;
    }
    if (agree == kPackedMagicSize) {
        return kPackedKindSz;
    }
    // Seven bytes of the "SZ " magic and a wrong eighth: a damaged header.
    return agree == kPackedMagicSize - 1 ? kPackedBadSzMagic : kPackedNotContainer;
}

}  // namespace

void ReleasePacked() {
    if (Header.data != nullptr) {
        dos::FarFree(Header.data);
    }
    if (Header.text != nullptr) {
        dos::FarFree(Header.text);
    }
    Header = kPackedHeaderInitial;
}

void ResetPacked() {
    Header = kPackedHeaderInitial;
}

int16_t OpenPacked(int input) {
    ReleasePacked();
    if (input < 0) {
        return kPackedReadFailed;
    }
    long start = dos::DosTell(input);
    if (start < 0) {
        return kPackedSeekFailed;
    }
    int result;
    uint8_t magic[kPackedMagicSize];
    int got = dos::DosRead(input, magic, kPackedMagicSize);
    if (got < 0 || (static_cast<unsigned>(got) != kPackedMagicSize && !AtEndOfFile(input))) {
        // The read failed: the file may well be a container.
        result = kPackedReadFailed;
    } else if (static_cast<unsigned>(got) != kPackedMagicSize) {
        result = kPackedNotContainer;  // shorter than any magic
    } else {
        result = MatchMagic(magic);
        if (result == kPackedKindKwaj) {
            result = ReadKwajHeader(input);
        } else if (result == kPackedKindSz) {
            result = ReadSzHeader(input);
        }
    }
    if (result == kPackedOk) {
        return kPackedOk;
    }
    ReleasePacked();
    // A handle not back at its start would lose the file's first bytes to a
    // caller that copies it plain.
    if (dos::DosSeek(input, start, dos::kSeekSet) != start) {
        return kPackedSeekFailed;
    }
    return static_cast<int16_t>(result);
}

int32_t ExpandToFile(int input, int output, int32_t limit, uint32_t skip, int headerRead) {
    if (input < 0) {
        return kPackedReadFailed;
    }
    if (output < 0 || output == input) {
        return kPackedBadOutput;
    }
    long outStart = dos::DosTell(output);
    if (outStart < 0) {
        return kPackedOutputPosition;
    }
    // A failure puts the length back to what it was; an output positioned
    // inside its file is never cut below its old end.
    long outLength = dos::DosFileLength(output);
    if (outLength < outStart) {
        outLength = outStart;
    }
    if (!headerRead) {
        int16_t opened = OpenPacked(input);
        if (opened < 0) {
            return opened;
        }
    }
    int32_t result;
    long position = dos::DosTell(input);
    long length = dos::DosFileLength(input);
    if (position < 0 || length < 0) {
        result = kPackedSeekFailed;
    } else if (position >= length) {
        result = 0;  // no data at all: nothing to decode
    } else if (Header.method != kPackedMethodLzss) {
        result = kPackedBadMethod;
    } else if (limit != kExpandNoLimit) {
        result = kPackedBadSize;
    } else if (Header.expandedLength != kPackedNoLength) {
        // One byte past the stated length already decides the length check:
        // the run stops there instead of decoding the rest of the stream.
        result = DecodeToFile(input, output, skip,
                              static_cast<uint64_t>(skip) + Header.expandedLength + 1);
    } else {
        result = DecodeToFile(input, output, skip);
    }
    // Checked for every count, 0 included: a header that promises data and
    // a stream that delivers none is a damaged file, not an empty one.
    if (result >= 0 && Header.expandedLength != kPackedNoLength &&
        static_cast<uint32_t>(result) != Header.expandedLength) {
        result = kPackedLengthMismatch;
    }
    if (result < 0) {
        // The output as it was, or the caller is told it could not be put
        // back (the expansion failed either way).
        if (dos::DosChangeSize(output, outLength) != 0 ||
            dos::DosSeek(output, outStart, dos::kSeekSet) != outStart) {
            result = kPackedOutputPosition;
        }
    }
    return result;
}

int32_t ExpandToMemory(int input, uint8_t* buffer, int32_t size, uint32_t skip, int headerRead) {
    if (input < 0) {
        return kPackedReadFailed;
    }
    if (size == -1) {
        return 0;
    }
    if (buffer == nullptr) {
        return kPackedBadOutput;
    }
    if (!headerRead) {
        int16_t opened = OpenPacked(input);
        if (opened < 0) {
            return opened;
        }
    }
    if (Header.method != kPackedMethodLzss) {
        return kPackedBadMethod;
    }
    return DecodeToMemory(input, buffer, size, skip);
}

const PackedHeader* CurrentPackedHeader() {
    return &Header;
}

const char* PackedStoredExtension() {
    return Header.extension;
}

const char* PackedStoredName() {
    return Header.name;
}
