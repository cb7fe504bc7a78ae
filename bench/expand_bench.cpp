// Expansion throughput: a deterministic mixed corpus of 64 MiB (text,
// binary records, runs, random bytes) packed as "SZ " and as KWAJ, expanded
// by the installer's decoder through ExpandToFile into a file and through
// ExpandToMemory into a buffer, by `cvpack expand` as a whole command (one
// run per file) into a memory file system, and beside them two textbook
// decoders of the same coding with a 4,096-byte ring: one a byte at a time
// over the host's stdio (getc and putc on FILE*), one that reads its whole
// input, decodes into memory and writes the output with one call (into the
// same memory file system as cvpack), measured in the same run on the same
// files. Also one host write of each whole output, the floor ExpandToFile
// adds to ExpandToMemory. Prints MB/s of output (1 MB = 2^20 bytes) and the
// ratios.
//
//     expand_bench [CVPACK]
//
// CVPACK defaults to the cvpack beside this program.
#include <fcntl.h>
#include <spawn.h>
#include <sys/times.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../tools/cvpack/container_writer.h"
#include "expand/lzss_decoder.h"
#include "expand/packed_header.h"
#include "machine/dos_files.h"
#include "machine/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kFileCount = 8;
constexpr size_t kFileSize = 8u << 20;  // 8 files of 8 MiB: 64 MiB
constexpr size_t kSegment = 64u << 10;
constexpr int kRepeats = 5;

void AppendText(Bytes* out, size_t n, std::mt19937* random) {
    static const char* const kWords[] = {
        "install", "the",   "program", "files",  "disk",   "drive",   "directory", "copy",
        "setup",   "press", "ENTER",   "to",     "go",     "on",      "or",        "ESC",
        "leave",   "of",    "and",     "memory", "screen", "version", "a",         "help",
        "choose",  "your",  "product", "space",  "needs",  "free",    "bytes",     "is",
    };
    size_t end = out->size() + n;
    while (out->size() < end) {
        const char* w = kWords[(*random)() % 32];
        while (*w != '\0' && out->size() < end) {
            out->push_back(static_cast<uint8_t>(*w++));
        }
        if (out->size() < end) {
            out->push_back((*random)() % 12 == 0 ? '\n' : ' ');
        }
    }
}

// Fixed-layout records with small counters and a few opcodes, as in an
// executable's tables and code.
void AppendBinary(Bytes* out, size_t n, std::mt19937* random) {
    static const uint8_t kOps[] = {0x55, 0x8B, 0xEC, 0x83, 0xC4, 0x5D, 0xC3, 0x50, 0xE8, 0x89};
    size_t end = out->size() + n;
    uint32_t counter = (*random)() & 0xFFFF;
    while (out->size() < end) {
        uint8_t record[16] = {};
        record[0] = kOps[(*random)() % 10];
        record[1] = kOps[(*random)() % 10];
        record[2] = static_cast<uint8_t>(counter);
        record[3] = static_cast<uint8_t>(counter >> 8);
        record[8] = static_cast<uint8_t>((*random)() % 4);
        record[12] = 0xFF;
        counter += 16;
        for (size_t i = 0; i < 16 && out->size() < end; ++i) {
            out->push_back(record[i]);
        }
    }
}

void AppendRuns(Bytes* out, size_t n, std::mt19937* random) {
    size_t end = out->size() + n;
    while (out->size() < end) {
        uint8_t value = static_cast<uint8_t>((*random)() % 3 == 0 ? 0x20 : (*random)());
        size_t run = 50 + (*random)() % 3000;
        for (size_t i = 0; i < run && out->size() < end; ++i) {
            out->push_back(value);
        }
    }
}

void AppendRandom(Bytes* out, size_t n, std::mt19937* random) {
    for (size_t i = 0; i < n; ++i) {
        out->push_back(static_cast<uint8_t>((*random)()));
    }
}

Bytes CorpusFile(size_t index) {
    std::mt19937 random(static_cast<uint32_t>(1000 + index));
    Bytes out;
    out.reserve(kFileSize);
    // Segments in the proportions 4 text : 3 binary : 2 runs : 1 random.
    static const int kKinds[] = {0, 1, 0, 2, 1, 0, 3, 1, 0, 2};
    for (size_t s = 0; out.size() < kFileSize; ++s) {
        size_t n = std::min(kSegment, kFileSize - out.size());
        switch (kKinds[(s + index) % 10]) {
            case 0:
                AppendText(&out, n, &random);
                break;
            case 1:
                AppendBinary(&out, n, &random);
                break;
            case 2:
                AppendRuns(&out, n, &random);
                break;
            default:
                AppendRandom(&out, n, &random);
                break;
        }
    }
    return out;
}

void WriteHost(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadHost(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The baseline: the textbook decoder of the same coding, one byte at a
// time with getc and putc over the host's buffered files and a 4,096-byte
// ring. Its unwritten positions start as 0xA5, not as the installer's
// zeros: the corpus expands alike in both.
long BaselineDecode(std::FILE* in, std::FILE* out) {
    uint8_t window[4096];
    std::fill(window, window + 4078, 0x20);
    std::fill(window + 4078, window + sizeof window, 0xA5);
    unsigned r = 4078;
    unsigned flags = 0;
    long count = 0;
    for (;;) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            int c = std::getc(in);
            if (c == EOF) {
                break;
            }
            flags = static_cast<unsigned>(c) | 0xFF00;
        }
        if (flags & 1) {
            int c = std::getc(in);
            if (c == EOF) {
                break;
            }
            std::putc(c, out);
            ++count;
            window[r] = static_cast<uint8_t>(c);
            r = (r + 1) & 0xFFF;
        } else {
            int i = std::getc(in);
            int j = std::getc(in);
            if (i == EOF || j == EOF) {
                break;
            }
            i |= (j & 0xF0) << 4;
            j = (j & 0x0F) + 2;
            for (int k = 0; k <= j; ++k) {
                int c = window[(i + k) & 0xFFF];
                std::putc(c, out);
                ++count;
                window[r] = static_cast<uint8_t>(c);
                r = (r + 1) & 0xFFF;
            }
        }
    }
    return count;
}

// The plain textbook decoder: the whole input in memory, one ring, the
// output in memory, written with one call.
size_t PlainDecode(const uint8_t* in, size_t size, uint8_t* out) {
    uint8_t window[4096];
    std::fill(window, window + 4078, 0x20);
    std::fill(window + 4078, window + sizeof window, 0xA5);
    unsigned r = 4078;
    unsigned flags = 0;
    size_t at = 0;
    size_t count = 0;
    for (;;) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (at >= size) {
                break;
            }
            flags = in[at++] | 0xFF00u;
        }
        if (flags & 1) {
            if (at >= size) {
                break;
            }
            uint8_t c = in[at++];
            out[count++] = c;
            window[r] = c;
            r = (r + 1) & 0xFFF;
        } else {
            if (at + 1 >= size) {
                break;
            }
            unsigned i = in[at];
            unsigned j = in[at + 1];
            at += 2;
            i |= (j & 0xF0) << 4;
            j = (j & 0x0F) + 2;
            for (unsigned k = 0; k <= j; ++k) {
                uint8_t c = window[(i + k) & 0xFFF];
                out[count++] = c;
                window[r] = c;
                r = (r + 1) & 0xFFF;
            }
        }
    }
    return count;
}

bool ReadWhole(const std::string& path, Bytes* bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    off_t size = ::lseek(fd, 0, SEEK_END);
    bool ok = size >= 0 && ::lseek(fd, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(static_cast<size_t>(size));
        ok = ::read(fd, bytes->data(), bytes->size()) == size;
    }
    ::close(fd);
    return ok;
}

bool WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size);
    return ::close(fd) == 0 && ok;
}

// Runs the command with its output thrown away; its exit code, or -1.
// Spawned, not forked: copying this process's large memory map for a fork
// would be counted as the command's time.
int Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

struct Packed {
    const char* kind;
    std::string dosName[kFileCount];
    std::string hostName[kFileCount];
    long dataOffset[kFileCount];
    size_t packedBytes = 0;
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Wall time, and the processor time (user and system), which a machine busy
// with other work disturbs less.
struct Timing {
    double wall;
    double cpu;
};

// Processor time of the process and of the children it has waited for
// (the whole-command runs).
double ProcessorSeconds() {
    struct tms t {};
    ::times(&t);
    return static_cast<double>(t.tms_utime + t.tms_stime + t.tms_cutime + t.tms_cstime) /
           static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Timer {
    Clock::time_point wall = Clock::now();
    double cpu = ProcessorSeconds();
    Timing Elapsed() const { return {Seconds(wall), ProcessorSeconds() - cpu}; }
};

double MBps(size_t bytes, double seconds) {
    return static_cast<double>(bytes) / (1 << 20) / seconds;
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "expand_bench: %s\n", what.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path self = std::filesystem::absolute(argv[0]).parent_path();
    std::string cvpack = argc > 1 ? argv[1] : (self / "cvpack").string();
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "cvsetup-expand-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The whole-command runs write into a memory file system.
    std::filesystem::path shm = std::filesystem::is_directory("/dev/shm")
                                    ? std::filesystem::path("/dev/shm") / "cvsetup-expand-bench"
                                    : dir / "out";
    std::filesystem::remove_all(shm);
    std::filesystem::create_directories(shm);

    // The files live under the temporary directory (TMPDIR chooses it): on a
    // disk file system the host's write-back of the output is part of every
    // file run, ours and the baseline's alike.
    std::printf("files in %s, whole-command output in %s\n", dir.string().c_str(),
                shm.string().c_str());
    std::printf("building the corpus: %zu files of %zu MiB\n", kFileCount, kFileSize >> 20);
    std::vector<Bytes> corpus;
    size_t totalBytes = 0;
    for (size_t f = 0; f < kFileCount; ++f) {
        corpus.push_back(CorpusFile(f));
        totalBytes += corpus.back().size();
    }

    Packed sz{"SZ", {}, {}, {}};
    Packed kwaj{"KWAJ", {}, {}, {}};
    auto packStart = Clock::now();
    for (size_t f = 0; f < kFileCount; ++f) {
        Bytes coded = cvpack::LzssEncode(corpus[f].data(), corpus[f].size());
        uint32_t length = static_cast<uint32_t>(corpus[f].size());
        Bytes szFile = cvpack::SzContainer(coded, length);
        cvpack::KwajOptions options;
        options.length = true;
        options.name = "CORPUS" + std::to_string(f);
        options.extension = "BIN";
        Bytes kwajFile;
        cvpack::KwajContainer(coded, length, options, &kwajFile);
        sz.hostName[f] = "CORPUS" + std::to_string(f) + ".SZ";
        kwaj.hostName[f] = "CORPUS" + std::to_string(f) + ".KWJ";
        sz.dosName[f] = "C:\\" + sz.hostName[f];
        kwaj.dosName[f] = "C:\\" + kwaj.hostName[f];
        sz.dataOffset[f] = static_cast<long>(szFile.size() - coded.size());
        kwaj.dataOffset[f] = static_cast<long>(kwajFile.size() - coded.size());
        sz.packedBytes += szFile.size();
        kwaj.packedBytes += kwajFile.size();
        WriteHost(dir / ("CORPUS" + std::to_string(f) + ".SZ"), szFile);
        WriteHost(dir / ("CORPUS" + std::to_string(f) + ".KWJ"), kwajFile);
    }
    std::printf("packed in %.1f s: %zu bytes to %zu (%.1f%%)\n", Seconds(packStart), totalBytes,
                sz.packedBytes,
                100.0 * static_cast<double>(sz.packedBytes) / static_cast<double>(totalBytes));

    machine::Config config;
    machine::DriveSpec c;
    c.letter = 'C';
    c.disks.push_back(dir.string());
    config.drives.push_back(c);
    config.memoryBudget = 1 << 20;  // room for the full 65,024-byte work buffer
    std::string error;
    if (!machine::Boot(config, &error)) {
        Fail(error);
    }

    Bytes memory(kFileSize);
    struct Row {
        std::string name;
        Timing best;
    };
    std::vector<Row> rows;
    // Runs pass kRepeats times and keeps the best wall and processor times.
    auto measure = [](const std::function<void(int)>& pass) {
        Timing best{1e30, 1e30};
        for (int rep = 0; rep < kRepeats; ++rep) {
            Timer timer;
            pass(rep);
            Timing t = timer.Elapsed();
            best.wall = std::min(best.wall, t.wall);
            best.cpu = std::min(best.cpu, t.cpu);
        }
        return best;
    };

    for (Packed* packed : {&sz, &kwaj}) {
        // ExpandToFile into C:\OUT.BIN.
        Timing t = measure([&](int rep) {
            for (size_t f = 0; f < kFileCount; ++f) {
                int in = dos::DosOpen(packed->dosName[f].c_str(), dos::kOpenRead);
                int out = dos::DosCreate("C:\\OUT.BIN", 0);
                int32_t got = ExpandToFile(in, out, -1, 0, 0);
                (void)dos::DosClose(in);  // read only: nothing to lose
                if (dos::DosClose(out) != 0) {
                    Fail(std::string(packed->kind) + " ExpandToFile output not closed");
                }
                if (got != static_cast<int32_t>(corpus[f].size())) {
                    Fail(std::string(packed->kind) + " ExpandToFile result " + std::to_string(got));
                }
            }
            if (rep == 0 && ReadHost(dir / "OUT.BIN") != corpus[kFileCount - 1]) {
                Fail(std::string(packed->kind) + " ExpandToFile output differs");
            }
        });
        rows.push_back({std::string("ours, ExpandToFile,   ") + packed->kind, t});

        // ExpandToMemory into one buffer per file.
        t = measure([&](int rep) {
            for (size_t f = 0; f < kFileCount; ++f) {
                int in = dos::DosOpen(packed->dosName[f].c_str(), dos::kOpenRead);
                int32_t got =
                    ExpandToMemory(in, memory.data(), static_cast<int32_t>(memory.size()), 0, 0);
                (void)dos::DosClose(in);  // read only: nothing to lose
                if (got != static_cast<int32_t>(corpus[f].size())) {
                    Fail(std::string(packed->kind) + " ExpandToMemory result " +
                         std::to_string(got));
                }
                if (rep == 0 && memory != corpus[f]) {
                    Fail(std::string(packed->kind) + " ExpandToMemory output differs");
                }
            }
        });
        rows.push_back({std::string("ours, ExpandToMemory, ") + packed->kind, t});

        // The baseline over the host's buffered files.
        t = measure([&](int rep) {
            for (size_t f = 0; f < kFileCount; ++f) {
                std::FILE* in = std::fopen((dir / packed->hostName[f]).string().c_str(), "rb");
                std::FILE* out = std::fopen((dir / "BASE.BIN").string().c_str(), "wb");
                if (in == nullptr || out == nullptr) {
                    Fail("baseline cannot open its files");
                }
                std::fseek(in, packed->dataOffset[f], SEEK_SET);
                long got = BaselineDecode(in, out);
                std::fclose(in);
                std::fclose(out);
                if (got != static_cast<long>(corpus[f].size())) {
                    Fail(std::string(packed->kind) + " baseline produced " + std::to_string(got));
                }
            }
            if (rep == 0 && ReadHost(dir / "BASE.BIN") != corpus[kFileCount - 1]) {
                Fail(std::string(packed->kind) + " baseline output differs");
            }
        });
        rows.push_back({std::string("baseline, byte at a time, ") + packed->kind, t});

        // The plain textbook decoder: read all, decode in memory, one write.
        Bytes input;
        Bytes output(kFileSize + 64);
        t = measure([&](int rep) {
            for (size_t f = 0; f < kFileCount; ++f) {
                if (!ReadWhole((dir / packed->hostName[f]).string(), &input)) {
                    Fail("the plain baseline cannot read its input");
                }
                size_t offset = static_cast<size_t>(packed->dataOffset[f]);
                size_t got =
                    PlainDecode(input.data() + offset, input.size() - offset, output.data());
                if (got != corpus[f].size() ||
                    !WriteWhole((shm / "PLAIN.BIN").string(), output.data(), got)) {
                    Fail(std::string(packed->kind) + " plain baseline produced " +
                         std::to_string(got));
                }
                if (rep == 0 && !std::equal(corpus[f].begin(), corpus[f].end(), output.begin())) {
                    Fail(std::string(packed->kind) + " plain baseline output differs");
                }
            }
        });
        rows.push_back({std::string("baseline, plain in memory, ") + packed->kind, t});

        // `cvpack expand IN OUT`, the whole command, once per file.
        t = measure([&](int rep) {
            for (size_t f = 0; f < kFileCount; ++f) {
                std::string out = (shm / "CVPACK.BIN").string();
                if (Run({cvpack, "expand", (dir / packed->hostName[f]).string(), out}) != 0) {
                    Fail("cvpack expand failed (" + cvpack + ")");
                }
                if (rep == 0 && f + 1 == kFileCount && ReadHost(out) != corpus[f]) {
                    Fail(std::string(packed->kind) + " cvpack expand output differs");
                }
            }
        });
        rows.push_back({std::string("cvpack expand, whole command, ") + packed->kind, t});
    }

    // One host write of each whole output into the directory ExpandToFile
    // writes in: what a file run must add to ExpandToMemory at the least.
    Timing hostWrite = measure([&](int) {
        for (size_t f = 0; f < kFileCount; ++f) {
            if (!WriteWhole((dir / "OUT.BIN").string(), corpus[f].data(), corpus[f].size())) {
                Fail("the host write failed");
            }
        }
    });

    // The machine's copy limit for a file run: the corpus written with
    // DosWrite in pieces of the decoder's largest output part, no decoding.
    const unsigned piece = DecodeOutputPartSize(kWorkBufferFirstSize);
    Timing copy = measure([&](int) {
        for (size_t f = 0; f < kFileCount; ++f) {
            int out = dos::DosCreate("C:\\OUT.BIN", 0);
            for (size_t at = 0; at < corpus[f].size(); at += piece) {
                unsigned n = static_cast<unsigned>(std::min<size_t>(piece, corpus[f].size() - at));
                if (dos::DosWrite(out, corpus[f].data() + at, n) != static_cast<int>(n)) {
                    Fail("copy limit: short write");
                }
            }
            if (dos::DosClose(out) != 0) {
                Fail("copy limit: output not closed");
            }
        }
    });

    std::printf("\n%-36s %10s %10s %10s %10s\n", "decoder", "wall s", "MB/s", "cpu s", "MB/s");
    auto print = [&](const std::string& name, Timing t) {
        std::printf("%-36s %10.3f %10.1f %10.3f %10.1f\n", name.c_str(), t.wall,
                    MBps(totalBytes, t.wall), t.cpu, MBps(totalBytes, t.cpu));
    };
    for (const Row& row : rows) {
        print(row.name, row.best);
    }
    print("copy limit, DosWrite only", copy);
    print("one host write of each output", hostWrite);
    constexpr size_t kRowsPerKind = 5;
    for (size_t k = 0; k + kRowsPerKind - 1 < rows.size(); k += kRowsPerKind) {
        const Timing& file = rows[k].best;
        const Timing& mem = rows[k + 1].best;
        const Timing& base = rows[k + 2].best;
        const Timing& plain = rows[k + 3].best;
        const Timing& command = rows[k + 4].best;
        const char* kind = k == 0 ? "SZ" : "KWAJ";
        std::printf(
            "%-4s ratios to the byte-at-a-time baseline: ExpandToFile %.2fx (cpu %.2fx), "
            "ExpandToMemory %.2fx (cpu %.2fx)\n",
            kind, base.wall / file.wall, base.cpu / file.cpu, base.wall / mem.wall,
            base.cpu / mem.cpu);
        std::printf(
            "%-4s cvpack expand, whole command: %.2fx the byte-at-a-time baseline, %.2fx the "
            "plain in-memory one\n",
            kind, base.wall / command.wall, plain.wall / command.wall);
        std::printf("%-4s ExpandToFile: %.2fx the time of ExpandToMemory and one host write\n",
                    kind, file.wall / (mem.wall + hostWrite.wall));
    }
    std::printf("peak machine memory: %zu bytes\n", machine::PeakMemory());
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(shm);
    return 0;
}
