// Path utilities of the copy subsystem: joining a directory and a name,
// searching a directory through the one shared transfer area, finding a
// program along the PATH, splitting a DOS path, and the packed name under
// which a distribution disk may hold a file's compressed form. Owns the
// shared result buffers (valid until the next call of the same routine) and
// the transfer areas of its searches.
#pragma once

#include <cstdint>

#include "basics/bounded_text.h"

constexpr int kSplitDriveSize = 3;   // "X:"
constexpr int kSplitPartSize = 144;  // directory, base name, extension
constexpr int kFoundNameSize = 13;   // "NAME.EXT" and the terminator

// The directory followed directly by the name (no separator is added), in a
// shared 144-byte buffer. A result longer than 143 characters is refused:
// the buffer then holds an empty path, which every open, test and search
// fails as not found.
char* JoinPath(const char* directory, const char* name);
// The same join into out, a buffer of kPathBufferSize bytes of the caller's:
// 1; 0 with out empty when the join is refused or empty, so that a caller
// that goes on anyway opens, tests or finds nothing.
[[nodiscard]] int JoinPathInto(char* out, const char* directory, const char* name);

// One entry found by FileFindFirst / FileFindNext.
struct FileFindRecord {
    uint8_t attribute;  // DOS attribute bits
    uint16_t time;      // DOS packed time of last write
    uint16_t date;      // DOS packed date of last write
    uint32_t size;
    char name[kFoundNameSize];
};

// Starts a search (wildcards ? and * in the last component; attribute 0
// finds ordinary files, read-only and archive included) in the shared
// transfer area, abandoning the search it held. 0 with the record filled,
// else the DOS error code with the record untouched.
[[nodiscard]] int FileFindFirst(const char* pattern, unsigned attributes, FileFindRecord* record);
// The next entry of the search the shared area holds: 0 or the DOS error code.
[[nodiscard]] int FileFindNext(FileFindRecord* record);

// Drive and directory, ending in '\', of the first place holding name (which
// may hold wildcards, as "FORMAT.*"): the current directory, then each PATH
// entry in order. A shared buffer, or null when not found. A candidate that
// does not fit in 144 bytes counts as not found there.
const char* FindOnPath(const char* name);

// Splits path into drive ("X:" or ""), directory (up to and including the
// last '\' or '/'), base name and extension (from the last '.' of the name
// on). Each out-pointer that is given receives the address of its buffer.
// Returns 1, or 0 when a part was too long for its buffer and was cut.
[[nodiscard]] int SplitPath(const char* path, char** drive, char** directory, char** baseName,
                            char** extension);

// The name the distribution disks hold the compressed form of name under,
// into out (outSize bytes). Acts on the last path component: no '.' appends
// ".$", an extension of up to 2 characters appends "$", a longer one has its
// last character and its third character made '$' (SETUP.EXE gives
// SETUP.EX$, SUB\FILE.TXT gives SUB\FILE.TX$). Returns 1, or 0 with out
// empty when the result does not fit; callers treat 0 as not found.
[[nodiscard]] int PackedName(const char* name, char* out, int outSize);

// Forgets the shared buffers and searches, as a fresh load of the program
// finds them.
void ResetPathUtils();
