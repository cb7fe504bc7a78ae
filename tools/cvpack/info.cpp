// cvpack info.
#include "info.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "expand/packed_header.h"
#include "host_io.h"
#include "machine/dos_files.h"
#include "report.h"
#include "scratch_machine.h"

namespace fs = std::filesystem;

namespace cvpack {
namespace {

std::string KindName(int kind) {
    return kind == kPackedKindKwaj ? "KWAJ" : kind == kPackedKindSz ? "SZ" : "none";
}

// Decodes the stream of the container just opened at input, writing
// nothing, and tells how it ends against the stated length: "" when it
// ends there, else what is wrong.
std::string CheckStream(int input, uint32_t stated) {
    // Output bytes stated - 1 and stated (0 alone for an empty file): one
    // of them arrives when the stream ends at its stated length, both when
    // it goes on past it, none when it ends before.
    uint8_t tail[2];
    uint32_t skip = stated == 0 ? 0 : stated - 1;
    int32_t size = stated == 0 ? 1 : 2;
    int32_t got = ExpandToMemory(input, tail, size, skip, 1);
    if (got < 0) {
        return "decoding fails (result " + std::to_string(got) + ")";
    }
    int32_t expected = stated == 0 ? 0 : 1;
    if (got < expected) {
        return "the stream ends before its stated length";
    }
    if (got > expected) {
        return "the stream goes on past its stated length";
    }
    return "";
}

int InfoOne(const std::string& in) {
    std::string error;
    InputFile file;
    int input = OpenInputHandle(in, &file, &error);
    if (input < 0) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    long fileLength = dos::DosFileLength(input);
    int16_t opened = OpenPacked(input);
    if (opened == kPackedNotContainer) {
        (void)dos::DosClose(input);  // read only: nothing to lose
        std::printf("%s: not a container (%ld bytes, copied unchanged by the installer)\n",
                    in.c_str(), fileLength);
        return kExitOk;
    }
    if (opened < 0) {
        (void)dos::DosClose(input);  // read only: nothing to lose
        std::fprintf(stderr, "cvpack: %s: broken container (result %d)\n", in.c_str(), opened);
        return kExitFailed;
    }
    const PackedHeader* header = CurrentPackedHeader();
    std::printf("%s: %s container, method %d\n", in.c_str(), KindName(header->kind).c_str(),
                header->method);
    std::printf("  file length:     %ld\n", fileLength);
    std::printf("  data offset:     %u\n", header->dataOffset);
    if (header->kind == kPackedKindKwaj) {
        std::printf("  flags:           0x%04X\n", header->flags);
    }
    uint32_t stated = header->expandedLength;
    if (stated != kPackedNoLength) {
        std::printf("  expanded length: %u\n", stated);
        std::printf("  packed:          %s of the expanded length\n",
                    Percent(static_cast<size_t>(fileLength), stated).c_str());
    } else {
        std::printf("  expanded length: (not stored)\n");
    }
    if (header->valuePresent) {
        std::printf("  value (0x0002):  0x%04X\n", header->value);
    }
    if (header->dataLength > 0) {
        std::printf("  data (0x0004):   %u bytes\n", header->dataLength);
    }
    if (header->name[0] != '\0') {
        std::printf("  name:            %s\n", header->name);
    }
    if (header->extension[0] != '\0') {
        std::printf("  extension:       \"%s\"\n", header->extension);
    }
    if (header->textLength > 0) {
        std::printf("  text (0x0020):   %u bytes\n", header->textLength);
    }
    int status = kExitOk;
    if (stated != kPackedNoLength) {
        // The installer's expander counts what it delivers in 32 signed
        // bits: it can never deliver a length past that, and fails (-12).
        std::string problem = stated > kLargestExpandable
                                  ? "the stated length is more than the installer's expander "
                                    "delivers (2147483647 bytes); it fails with result -12"
                                  : CheckStream(input, stated);
        std::printf("  stream:          %s\n", problem.empty() ? "ends at the stated length"
                                                               : (problem + " (broken)").c_str());
        if (!problem.empty()) {
            std::fprintf(stderr, "cvpack: %s: %s\n", in.c_str(), problem.c_str());
            status = kExitFailed;
        }
    } else {
        std::printf("  stream:          not checked (no length stated)\n");
    }
    (void)dos::DosClose(input);  // read only: nothing to lose
    ReleasePacked();
    return status;
}

}  // namespace

int Info(const std::vector<std::string>& files) {
    ScratchDir scratch;
    std::string error;
    if (!BootScratch(fs::temp_directory_path(), &scratch, &error)) {
        std::fprintf(stderr, "cvpack: %s\n", error.c_str());
        return kExitFailed;
    }
    int status = kExitOk;
    for (const std::string& in : files) {
        status = std::max(status, InfoOne(in));
    }
    return status;
}

}  // namespace cvpack
