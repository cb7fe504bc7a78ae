// Builds small 16-bit segmented executables of our own with the fields the
// help-program patch reads: the old header's pointer, the new header's
// table offsets and alignment shift, the two name tables, a segment table,
// a resource table and the bytes of the first data segment and resource.
// Each field can be changed before building, so a case is a few lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace help_image {

struct Layout {
    std::string moduleName = "LUMHELP";
    std::string description = "Corvane Help 3.0";
    bool oldSignature = true;      // "MZ"
    bool newSignature = true;      // "NE"
    bool newHeaderPointer = true;  // false: the pointer at offset 60 is 0
    uint16_t alignShift = 4;
    uint16_t resourceShift = 4;
    std::vector<uint16_t> segmentFlags = {0x0000, 0x0001};  // code, then data
    std::string codeSegment = "code";                       // the segments without the data flag
    std::string dataSegment = "data CV_LUMHELP data";
    std::string resource = "resource CV_LUMHELP resource";
    std::string tail;  // bytes after the resource
};

// Where the builder put things, for the checks of a test.
struct Image {
    std::string bytes;
    size_t newHeader = 0;
    size_t residentNames = 0;     // the module name's entry
    size_t nonResidentNames = 0;  // the description's entry
    size_t codeSegment = 0;
    size_t dataSegment = 0;
    size_t resource = 0;
};

inline void PutWord(std::string& bytes, size_t at, unsigned value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void PutLong(std::string& bytes, size_t at, uint32_t value) {
    PutWord(bytes, at, value & 0xFFFF);
    PutWord(bytes, at + 2, value >> 16);
}

inline void AppendEntry(std::string& bytes, const std::string& text, unsigned ordinal) {
    bytes += static_cast<char>(text.size());
    bytes += text;
    bytes += static_cast<char>(ordinal & 0xFF);
    bytes += static_cast<char>(ordinal >> 8);
    bytes += '\0';  // the table's end
}

inline void AlignTo(std::string& bytes, unsigned shift) {
    const size_t unit = size_t{1} << shift;
    bytes.resize((bytes.size() + unit - 1) / unit * unit, '\0');
}

inline Image Build(const Layout& layout) {
    Image image;
    std::string& b = image.bytes;
    b.assign(64, '\0');
    if (layout.oldSignature)
        b.replace(0, 2, "MZ");
    image.newHeader = 0x40;
    if (layout.newHeaderPointer)
        PutLong(b, 60, static_cast<uint32_t>(image.newHeader));
    b.resize(image.newHeader + 64, '\0');
    if (layout.newSignature)
        b.replace(image.newHeader, 2, "NE");
    const size_t segmentTable = b.size();
    b.resize(segmentTable + 8 * layout.segmentFlags.size(), '\0');
    const size_t resourceTable = b.size();
    b.resize(resourceTable + 10 + 12 + 2, '\0');  // shift, type entry, resource, end
    PutWord(b, resourceTable, layout.resourceShift);
    PutWord(b, resourceTable + 2, 0x8006);  // type id
    PutWord(b, resourceTable + 4, 1);       // one resource
    image.residentNames = b.size();
    AppendEntry(b, layout.moduleName, 0);
    image.nonResidentNames = b.size();
    AppendEntry(b, layout.description, 0);
    AlignTo(b, layout.alignShift);
    image.codeSegment = b.size();
    b += layout.codeSegment;
    AlignTo(b, layout.alignShift);
    image.dataSegment = b.size();
    b += layout.dataSegment;
    AlignTo(b, layout.resourceShift);
    image.resource = b.size();
    b += layout.resource;
    b += layout.tail;

    const size_t h = image.newHeader;
    PutWord(b, h + 34, static_cast<unsigned>(segmentTable - h));
    PutWord(b, h + 36, static_cast<unsigned>(resourceTable - h));
    PutWord(b, h + 38, static_cast<unsigned>(image.residentNames - h));
    PutLong(b, h + 44, static_cast<uint32_t>(image.nonResidentNames));
    PutWord(b, h + 50, layout.alignShift);
    for (size_t i = 0; i < layout.segmentFlags.size(); ++i) {
        const size_t entry = segmentTable + 8 * i;
        // Segments with the data flag point at the data bytes, the others
        // at the code bytes.
        const bool data = (layout.segmentFlags[i] & 1) != 0;
        const size_t at = data ? image.dataSegment : image.codeSegment;
        PutWord(b, entry, static_cast<unsigned>(at >> layout.alignShift));
        PutWord(
            b, entry + 2,
            static_cast<unsigned>(data ? layout.dataSegment.size() : layout.codeSegment.size()));
        PutWord(b, entry + 4, layout.segmentFlags[i]);
    }
    PutWord(b, resourceTable + 10, static_cast<unsigned>(image.resource >> layout.resourceShift));
    PutWord(b, resourceTable + 12, static_cast<unsigned>(layout.resource.size()));
    return image;
}

}  // namespace help_image
