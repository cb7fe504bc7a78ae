// Throughput of the machine's file services: copying a 64 MiB file through
// handles in the copy engine's 61,440-byte chunks, the same through the run
// time's buffered files a byte at a time, and the cost of resolving a path
// five directories deep among 200 entries each (open and close). Prints
// MB/s (1 MB = 2^20 bytes) and microseconds per open.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "machine/dos_stdio.h"
#include "machine/machine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kFileSize = 64u << 20;
constexpr unsigned kChunk = 61440;
constexpr int kEntriesPerDirectory = 200;
constexpr int kDepth = 5;
constexpr int kOpens = 2000;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double CopyByHandles() {
    char* buffer = static_cast<char*>(dos::FarAlloc(kChunk));
    int in = dos::DosOpen("C:\\SOURCE.BIN", dos::kOpenRead);
    int out = dos::DosCreate("C:\\COPY1.BIN", 0);
    if (buffer == nullptr || in < 0 || out < 0) {
        std::fprintf(stderr, "cannot set up the handle copy\n");
        std::exit(1);
    }
    auto start = Clock::now();
    for (int n; (n = dos::DosRead(in, buffer, kChunk)) > 0;) {
        if (dos::DosWrite(out, buffer, static_cast<unsigned>(n)) != n) {
            std::fprintf(stderr, "short write\n");
            std::exit(1);
        }
    }
    double seconds = Seconds(start);
    dos::DosClose(in);
    dos::DosClose(out);
    dos::FarFree(buffer);
    return seconds;
}

double CopyByBytes() {
    dos::DosFile* in = dos::FileOpen("C:\\SOURCE.BIN", "rb");
    dos::DosFile* out = dos::FileOpen("C:\\COPY2.BIN", "wb");
    if (in == nullptr || out == nullptr) {
        std::fprintf(stderr, "cannot set up the buffered copy\n");
        std::exit(1);
    }
    auto start = Clock::now();
    for (int c; (c = dos::FileGetc(in)) >= 0;) {
        dos::FilePutc(c, out);
    }
    dos::FileClose(out);
    double seconds = Seconds(start);
    dos::FileClose(in);
    return seconds;
}

}  // namespace

int main() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "cvsetup-dos-files-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::vector<char> data(kFileSize);
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<char>((i * 2654435761u) >> 13);
        }
        std::ofstream(dir / "SOURCE.BIN", std::ios::binary).write(data.data(), data.size());
    }
    std::filesystem::path deep = dir;
    std::string dosDeep = "C:";
    for (int level = 0; level < kDepth; ++level) {
        for (int i = 0; i < kEntriesPerDirectory; ++i) {
            std::ofstream(deep / ("F" + std::to_string(i) + ".DAT")) << "x";
        }
        deep /= "LEVEL" + std::to_string(level);
        dosDeep += "\\level" + std::to_string(level);
        std::filesystem::create_directories(deep);
    }
    std::ofstream(deep / "TARGET.TXT") << "target";
    dosDeep += "\\target.txt";

    machine::Config config;
    machine::DriveSpec c;
    c.letter = 'C';
    c.disks = {dir.string()};
    config.drives = {c};
    config.memoryBudget = 1 << 20;
    std::string error;
    if (!machine::Boot(config, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    double mb = static_cast<double>(kFileSize) / (1 << 20);
    double handles = CopyByHandles();
    std::printf("copy by handles, %u-byte chunks: %8.1f MB/s\n", kChunk, mb / handles);
    double bytes = CopyByBytes();
    std::printf("copy by buffered bytes:          %8.1f MB/s\n", mb / bytes);

    auto start = Clock::now();
    for (int i = 0; i < kOpens; ++i) {
        int h = dos::DosOpen(dosDeep.c_str(), dos::kOpenRead);
        if (h < 0) {
            std::fprintf(stderr, "cannot open %s\n", dosDeep.c_str());
            return 1;
        }
        dos::DosClose(h);
    }
    double perOpen = Seconds(start) / kOpens * 1e6;
    std::printf("open and close %d levels deep, %d entries each: %8.1f us\n", kDepth,
                kEntriesPerDirectory, perOpen);
    std::printf("peak memory of the heaps: %zu bytes\n", machine::PeakMemory());
    std::filesystem::remove_all(dir);
    return 0;
}
