// The help-engine version check over the 16-bit segmented executable layout:
// the old header's pointer to the new header, the new header's tables, the
// resident and non-resident name tables, the segment table and the first
// resource. Owns SubHelpPath, SubHelpName and SubHelpDir.
#include "driver/help_patch.h"

#include <cstring>

#include "basics/bounded_text.h"
#include "copy/path_utils.h"
#include "driver/install_flow.h"
#include "machine/dos_files.h"

namespace {

HelpProgramTexts texts = kHelpProgramTextsInitial;

constexpr int kOldHeaderSize = 64;
constexpr int kNewHeaderSize = 64;
constexpr int kNameEntryMax = 255;  // a name-table entry's length byte
constexpr uint64_t kLargestOffset = 0xFFFFFFFFu;
constexpr char kIdentifier[] = "CV_LUMHELP";
constexpr int kIdentifierRest = 9;  // the characters after the first
constexpr char kExpectedDescription[] = "Corvane Help 3.0";

unsigned Word(const uint8_t* bytes) {
    return static_cast<unsigned>(bytes[0]) | static_cast<unsigned>(bytes[1]) << 8;
}

uint32_t Long(const uint8_t* bytes) {
    return Word(bytes) | Word(bytes + 2) << 16;
}

[[nodiscard]] bool ReadAll(dos::DosFile* file, void* buffer, unsigned count) {
    return count == 0 || dos::FileRead(buffer, 1, count, file) == count;
}

[[nodiscard]] bool WriteAll(dos::DosFile* file, const void* buffer, unsigned count) {
    return count == 0 || dos::FileWrite(buffer, 1, count, file) == count;
}

// Positions at offset, refusing one that a DOS file offset cannot hold.
[[nodiscard]] bool SeekTo(dos::DosFile* file, uint64_t offset) {
    return offset <= kLargestOffset &&
           dos::FileSeek(file, static_cast<long>(offset), dos::kSeekSet) == 0;
}

// base shifted left by shift, or more than kLargestOffset when that does not
// fit in 32 bits.
uint64_t Shifted(unsigned base, unsigned shift) {
    if (base == 0)
        return 0;
    if (shift >= 32)
        return kLargestOffset + 1;
    return static_cast<uint64_t>(base) << shift;
}

// Rewrites the name-table entry at the current position to text, keeping its
// ordinal. expected, when given, must be the entry's old text. Returns 0,
// -1 for an entry shorter than text (or not the expected one) or a failure
// code.
[[nodiscard]] int RewriteEntry(dos::DosFile* file, uint64_t entry, const char* text,
                               const char* expected, int tooShort) {
    if (!SeekTo(file, entry))
        return kHelpShortRead;
    uint8_t length = 0;
    if (!ReadAll(file, &length, 1))
        return kHelpShortRead;
    const size_t newLength = std::strlen(text);
    if (length < newLength)
        return tooShort;
    char old[kNameEntryMax + 1];
    if (!ReadAll(file, old, length))
        return kHelpShortRead;
    old[length] = '\0';
    // The whole entry must be the expected text: a zero byte inside it does
    // not end the comparison.
    if (expected != nullptr &&
        (length != std::strlen(expected) || std::memcmp(old, expected, length) != 0))
        return kHelpNotExpected;
    uint8_t ordinal[2];
    if (!ReadAll(file, ordinal, 2))
        return kHelpShortRead;
    if (!SeekTo(file, entry))
        return kHelpShortRead;
    // A shorter new text leaves the old text's last bytes after the new
    // entry as they were; the length byte is what the loader reads.
    const uint8_t newLengthByte = static_cast<uint8_t>(newLength);
    if (!WriteAll(file, &newLengthByte, 1) ||
        !WriteAll(file, text, static_cast<unsigned>(newLength)) || !WriteAll(file, ordinal, 2) ||
        dos::FileFlush(file) != 0)
        return kHelpShortWrite;
    return 0;
}

// From the current position, changes the first "CV_LUMHELP" into
// "CZ_LUMHELP". Reaching the end of the file changes nothing: 0; a read
// that fails is no end of the file but a short read.
[[nodiscard]] int ScanForIdentifier(dos::DosFile* file) {
    while (true) {
        int c = dos::FileGetc(file);
        if (c < 0)
            return dos::FileError(file) ? kHelpShortRead : 0;
        if (c != kIdentifier[0])
            continue;
        long afterFirst = dos::FileTell(file);
        char rest[kIdentifierRest];
        if (afterFirst < 0 || !ReadAll(file, rest, kIdentifierRest))
            return kHelpShortRead;
        if (dos::FileSeek(file, afterFirst, dos::kSeekSet) != 0)
            return kHelpShortRead;
        if (std::memcmp(rest, kIdentifier + 1, kIdentifierRest) == 0) {
            bool written = dos::FilePutc('Z', file) == 'Z' && dos::FileFlush(file) == 0;
            return written ? 0 : kHelpShortWrite;
        }
    }
}

}  // namespace

const char* SubHelpPath() {
    return texts.subHelpPath;
}
const char* SubHelpName() {
    return texts.subHelpName;
}
const char* SubHelpDir() {
    return texts.subHelpDir;
}

void SetSubHelpTexts(const char* path, const char* name, const char* dir) {
    // The texts go into the hand-over batch file: one too long for its
    // buffer is left empty, never cut into another name.
    (void)BoundedStrCopy(texts.subHelpPath, path, kPathBufferSize);
    (void)BoundedStrCopy(texts.subHelpName, name, kPathBufferSize);
    (void)BoundedStrCopy(texts.subHelpDir, dir, kPathBufferSize);
}

void ResetHelpPatch() {
    texts = kHelpProgramTextsInitial;
}

int PatchHelpProgram(dos::DosFile* file, const char* moduleName, const char* description) {
    uint8_t oldHeader[kOldHeaderSize];
    if (!SeekTo(file, 0) || !ReadAll(file, oldHeader, kOldHeaderSize) || Word(oldHeader) != 0x5A4D)
        return kHelpNoOldHeader;
    const uint64_t newHeader = Long(oldHeader + 60);
    if (newHeader == 0)
        return kHelpNoNewHeader;
    uint8_t header[kNewHeaderSize];
    if (!SeekTo(file, newHeader) || !ReadAll(file, header, kNewHeaderSize))
        return kHelpShortRead;
    if (Word(header) != 0x454E)
        return kHelpNoNewHeader;
    const uint64_t segmentTable = newHeader + Word(header + 34);
    const uint64_t resourceTable = newHeader + Word(header + 36);
    const uint64_t residentNames = newHeader + Word(header + 38);
    const uint64_t nonResidentNames = Long(header + 44);
    const unsigned alignShift = Word(header + 50);

    int result = RewriteEntry(file, residentNames, moduleName, nullptr, kHelpNameTooShort);
    if (result != 0)
        return result;
    result =
        RewriteEntry(file, nonResidentNames, description, kExpectedDescription, kHelpNotExpected);
    if (result != 0)
        return result;

    // The first data segment.
    if (!SeekTo(file, segmentTable))
        return kHelpShortRead;
    uint8_t segment[8];
    do {
        if (!ReadAll(file, segment, 8))
            return kHelpShortRead;
    } while ((Word(segment + 4) & 1u) == 0);
    if (!SeekTo(file, Shifted(Word(segment), alignShift)))
        return kHelpShortRead;
    result = ScanForIdentifier(file);
    if (result != 0)
        return result;

    // The first resource of the first type.
    uint8_t shiftWord[2];
    if (!SeekTo(file, resourceTable) || !ReadAll(file, shiftWord, 2))
        return kHelpShortRead;
    uint8_t resource[12];
    if (!SeekTo(file, resourceTable + 10) || !ReadAll(file, resource, 12))
        return kHelpShortRead;
    if (!SeekTo(file, Shifted(Word(resource), Word(shiftWord))))
        return kHelpShortRead;
    return ScanForIdentifier(file);
}

int CheckHelpProgram() {
    const char* copyName = FixedValue(kValueLlumhelpExe);
    char copyPath[kPathBufferSize];
    // A path that does not fit is not opened.
    dos::DosFile* file =
        JoinPathInto(copyPath, DestPath, copyName) ? dos::FileOpen(copyPath, "r+b") : nullptr;
    if (file == nullptr)
        return 0;
    texts.subHelpPath[0] = '\0';
    int result = PatchHelpProgram(file, "MODHELP", "CV Modified Help");
    if (result == kHelpPatched) {
        SetSubHelpTexts(copyPath, copyName, "");
    } else if (result < 0) {
        const char* own = FixedValue(kValueLumhelpExe);
        SetSubHelpTexts(own, own, DestPath);
    }
    if (dos::FileClose(file) != 0 && result <= 0)
        result = kHelpShortWrite;
    return result <= 0 ? 1 : 0;
}
