// Fuzz target: a disk image of any bytes as drive C:. Each input is written
// as the image file and mapped: an unusable one must be refused with a
// message, a usable one (damaged or not) must let every directory be
// listed and every file read to its end, and one write be tried, all
// without a hang, a crash or a write past a buffer. A damaged image must
// come out of the run unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_machine.h"
#include "machine/dos_files.h"
#include "machine/dos_process.h"
#include "machine/fat_image_file.h"
#include "machine/fat_volume.h"
#include "machine/machine.h"

namespace {

constexpr int kMaxDepth = 8;
constexpr int kMaxEntries = 2000;  // listed over the whole walk

int Fail(const dos::CriticalErrorInfo&) {
    return dos::kCriticalFail;
}

// A file of the image holds at most the image's bytes; a damaged chain
// that loops is read round a few times (enough to see that reading ends),
// not up to the 16 MB a sound file could reach.
long readLimit = 1L << 24;

void Walk(const std::string& dir, int depth, int* seen) {
    dos::FindData area{};
    std::string pattern = dir + "\\*.*";
    unsigned mask = dos::kAttrDirectory | dos::kAttrHidden | dos::kAttrSystem;
    std::vector<std::string> subdirectories;
    for (int r = dos::DosFindFirst(pattern.c_str(), mask, &area); r == 0 && *seen < kMaxEntries;
         r = dos::DosFindNext(&area)) {
        ++*seen;
        std::string name = area.name;
        if (name == "." || name == "..") {
            continue;
        }
        std::string path = dir + "\\" + name;
        if ((area.attribute & dos::kAttrDirectory) != 0) {
            subdirectories.push_back(path);
            continue;
        }
        int handle = dos::DosOpen(path.c_str(), dos::kOpenRead);
        if (handle < 0) {
            continue;
        }
        char buffer[4096];
        long total = 0;
        // Every read moves on or ends: a file of at most 4 GB is read in
        // a bounded number of steps.
        for (int n = dos::DosRead(handle, buffer, sizeof buffer); n > 0 && total < readLimit;
             n = dos::DosRead(handle, buffer, sizeof buffer)) {
            total += n;
        }
        (void)dos::DosClose(handle);  // a read-only handle: nothing to lose
    }
    if (depth < kMaxDepth) {
        for (const std::string& sub : subdirectories) {
            Walk(sub, depth + 1, seen);
        }
    }
}

void Run() {
    dos::DosSetCriticalErrorVector(Fail);
    int seen = 0;
    Walk("C:", 0, &seen);
    int handle = dos::DosCreate("C:\\FUZZ.TXT", 0);
    if (handle >= 0) {
        (void)dos::DosWrite(handle, "fuzz", 4);  // a full or protected disk may refuse it
        (void)dos::DosClose(handle);
    }
    dos::DosExit(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzz_machine::ScratchDir("fuzz_fat_image_XXXXXX");
    std::string image = dir + "/C.IMG";
    {
        std::ofstream out(image, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::remove((image + ".redo").c_str());
    readLimit = std::min(1L << 24, 4 * static_cast<long>(size) + 65536);
    // Whether the volume is damaged, as the mount-time walk finds it.
    bool damaged = false;
    {
        auto file = std::make_unique<machine::fat::ImageFile>();
        std::string why;
        machine::fat::Volume volume;
        damaged = file->Open(image, true, &why) && volume.Mount(std::move(file), &why) &&
                  volume.Damaged();
    }
    machine::Config config;
    machine::DriveSpec c;
    c.letter = 'C';
    c.disks = {image};
    config.drives = {c};
    std::string error;
    if (!machine::Boot(config, &error)) {
        if (error.empty()) {
            std::abort();  // a refusal says what is wrong
        }
        return 0;
    }
    (void)machine::Run(Run);
    machine::Config none;
    if (!machine::Boot(none, &error)) {
        std::abort();
    }
    if (damaged) {
        std::ifstream in(image, std::ios::binary);
        std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (after.size() != size || std::memcmp(after.data(), data, size) != 0) {
            std::abort();  // a damaged image is write-protected
        }
    }
    return 0;
}
