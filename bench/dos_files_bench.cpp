// Throughput of the machine's file services: DosWrite and DosRead of a
// 64 MiB file in the decoder's output parts (21,504 bytes) and the copy
// engine's chunks (61,440 bytes), each beside a host write()/read() loop of
// the same sizes into the same directory, on a drive whose free space the
// host reports and on one whose free space the machine keeps; copying the
// file through handles, and through the run time's buffered files a byte at
// a time; and the cost of resolving a path five directories deep among 200
// entries each (open and close). Prints MB/s (1 MB = 2^20 bytes), the
// ratios of time to the host's, and microseconds per open.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

// 64 MiB unless the first argument gives a smaller size in MiB (to run the
// bench under a profiler).
size_t fileSize = 64u << 20;
constexpr unsigned kChunk = 61440;
constexpr unsigned kChunks[] = {21504, 61440};
constexpr int kRepeats = 7;
constexpr int kEntriesPerDirectory = 200;
constexpr int kDepth = 5;
constexpr int kOpens = 2000;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void Die(const char* what) {
    std::fprintf(stderr, "dos_files_bench: %s\n", what);
    std::exit(1);
}

// The best of kRepeats passes, the passes of the two sides interleaved so
// that a machine busy with other work disturbs both alike.
template <typename A, typename B>
void BestOfBoth(A a, B b, double* bestA, double* bestB) {
    *bestA = 1e30;
    *bestB = 1e30;
    for (int rep = 0; rep < kRepeats; ++rep) {
        *bestA = std::min(*bestA, a());
        *bestB = std::min(*bestB, b());
    }
}

double HostWrite(const std::string& path, const std::vector<char>& data, unsigned chunk) {
    ::unlink(path.c_str());
    auto start = Clock::now();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        Die("cannot create the host file");
    }
    for (size_t at = 0; at < data.size(); at += chunk) {
        size_t n = std::min<size_t>(chunk, data.size() - at);
        if (::write(fd, data.data() + at, n) != static_cast<ssize_t>(n)) {
            Die("short host write");
        }
    }
    ::close(fd);
    return Seconds(start);
}

double HostRead(const std::string& path, char* buffer, unsigned chunk) {
    auto start = Clock::now();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Die("cannot open the host file");
    }
    size_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer, chunk)) > 0;) {
        total += static_cast<size_t>(n);
    }
    ::close(fd);
    if (total != fileSize) {
        Die("short host read");
    }
    return Seconds(start);
}

double DosWriteFile(const char* dosPath, const std::string& hostPath,
                    const std::vector<char>& data, unsigned chunk) {
    ::unlink(hostPath.c_str());
    auto start = Clock::now();
    int out = dos::DosCreate(dosPath, 0);
    if (out < 0) {
        Die("cannot create the DOS file");
    }
    for (size_t at = 0; at < data.size(); at += chunk) {
        unsigned n = static_cast<unsigned>(std::min<size_t>(chunk, data.size() - at));
        if (dos::DosWrite(out, data.data() + at, n) != static_cast<int>(n)) {
            Die("short DOS write");
        }
    }
    if (dos::DosClose(out) != 0) {
        Die("cannot close the DOS file");
    }
    return Seconds(start);
}

double DosReadFile(const char* dosPath, char* buffer, unsigned chunk) {
    auto start = Clock::now();
    int in = dos::DosOpen(dosPath, dos::kOpenRead);
    if (in < 0) {
        Die("cannot open the DOS file");
    }
    size_t total = 0;
    for (int n; (n = dos::DosRead(in, buffer, chunk)) > 0;) {
        total += static_cast<size_t>(n);
    }
    (void)dos::DosClose(in);  // read only: nothing to lose
    if (total != fileSize) {
        Die("short DOS read");
    }
    return Seconds(start);
}

// DosWrite and DosRead against the host's loop, in each chunk size, on the
// drive letter given (its directory is dir).
void CompareWithHost(char letter, const std::filesystem::path& dir, const char* what,
                     const std::vector<char>& data, char* buffer) {
    double mb = static_cast<double>(fileSize) / (1 << 20);
    std::string hostOut = (dir / "HOSTOUT.BIN").string();
    std::string dosOutHost = (dir / "DOSOUT.BIN").string();
    std::string dosOut = std::string(1, letter) + ":\\DOSOUT.BIN";
    std::string dosSource = std::string(1, letter) + ":\\SOURCE.BIN";
    std::string hostSource = (dir / "SOURCE.BIN").string();
    for (unsigned chunk : kChunks) {
        double host = 0;
        double ours = 0;
        BestOfBoth([&] { return HostWrite(hostOut, data, chunk); },
                   [&] { return DosWriteFile(dosOut.c_str(), dosOutHost, data, chunk); }, &host,
                   &ours);
        std::printf("%s, write %5u-byte chunks: host %8.1f MB/s, DosWrite %8.1f MB/s: %.2fx the "
                    "host's time\n",
                    what, chunk, mb / host, mb / ours, ours / host);
        BestOfBoth([&] { return HostRead(hostSource, buffer, chunk); },
                   [&] { return DosReadFile(dosSource.c_str(), buffer, chunk); }, &host, &ours);
        std::printf("%s, read  %5u-byte chunks: host %8.1f MB/s, DosRead  %8.1f MB/s: %.2fx the "
                    "host's time\n",
                    what, chunk, mb / host, mb / ours, ours / host);
    }
    ::unlink(hostOut.c_str());
    ::unlink(dosOutHost.c_str());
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
    (void)dos::DosClose(in);  // read only: nothing to lose
    if (dos::DosClose(out) != 0) {
        std::fprintf(stderr, "cannot close the copy\n");
        std::exit(1);
    }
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
        if (dos::FilePutc(c, out) < 0) {
            std::fprintf(stderr, "short write\n");
            std::exit(1);
        }
    }
    if (dos::FileClose(out) != 0) {
        std::fprintf(stderr, "cannot close the copy\n");
        std::exit(1);
    }
    double seconds = Seconds(start);
    (void)dos::FileClose(in);  // read only: nothing to lose
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::atoi(argv[1]) > 0) {
        fileSize = static_cast<size_t>(std::atoi(argv[1])) << 20;
    }
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "cvsetup-dos-files-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<char> data(fileSize);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    std::ofstream(dir / "SOURCE.BIN", std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
    // D: maps the same directory with a size the machine keeps.
    std::filesystem::path tracked = dir / "tracked";
    std::filesystem::create_directories(tracked);
    std::filesystem::create_hard_link(dir / "SOURCE.BIN", tracked / "SOURCE.BIN");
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
    machine::DriveSpec d;
    d.letter = 'D';
    d.disks = {tracked.string()};
    d.freeBytes = 1LL << 40;
    config.drives = {c, d};
    config.memoryBudget = 1 << 20;
    std::string error;
    if (!machine::Boot(config, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    std::printf("files in %s\n", dir.string().c_str());
    std::vector<char> buffer(kChunk);
    CompareWithHost('C', dir, "C: host's free space", data, buffer.data());
    CompareWithHost('D', tracked, "D: free space kept ", data, buffer.data());

    double mb = static_cast<double>(fileSize) / (1 << 20);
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
        (void)dos::DosClose(h);  // read only: nothing to lose
    }
    double perOpen = Seconds(start) / kOpens * 1e6;
    std::printf("open and close %d levels deep, %d entries each: %8.1f us\n", kDepth,
                kEntriesPerDirectory, perOpen);
    std::printf("peak memory of the heaps: %zu bytes\n", machine::PeakMemory());
    std::filesystem::remove_all(dir);
    return 0;
}
