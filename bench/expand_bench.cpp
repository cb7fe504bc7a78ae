// Expansion throughput: a deterministic mixed corpus of 64 MiB (text,
// binary records, runs, random bytes) packed as "SZ " and as KWAJ, expanded
// by the installer's decoder through ExpandToFile into a file and through
// ExpandToMemory into a buffer, and beside it a plain byte-at-a-time
// decoder of the same coding over the run time's buffered files (one call
// into the platform per byte in and per byte out), measured in the same
// run. Prints MB/s of output (1 MB = 2^20 bytes).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../tools/cvpack/container_writer.h"
#include "expand/packed_header.h"
#include "platform/dos_files.h"
#include "platform/dos_stdio.h"
#include "platform/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kFileCount = 8;
constexpr size_t kFileSize = 8u << 20;  // 8 files of 8 MiB: 64 MiB
constexpr size_t kSegment = 64u << 10;
constexpr int kRepeats = 3;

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

// The baseline: the plain published algorithm, one run-time call per byte
// read and per byte written. The window starts as the installer's does.
long BaselineDecode(dos::DosFile* in, dos::DosFile* out) {
    uint8_t window[4096 + 17];
    std::fill(window, window + 4078, 0x20);
    std::fill(window + 4078, window + sizeof window, 0x00);
    unsigned r = 4078;
    unsigned flags = 0;
    long count = 0;
    for (;;) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            int c = dos::FileGetc(in);
            if (c < 0) {
                break;
            }
            flags = static_cast<unsigned>(c) | 0xFF00;
        }
        if (flags & 1) {
            int c = dos::FileGetc(in);
            if (c < 0) {
                break;
            }
            dos::FilePutc(c, out);
            ++count;
            window[r] = static_cast<uint8_t>(c);
            r = (r + 1) & 0xFFF;
        } else {
            int i = dos::FileGetc(in);
            int j = dos::FileGetc(in);
            if (i < 0 || j < 0) {
                break;
            }
            i |= (j & 0xF0) << 4;
            j = (j & 0x0F) + 2;
            for (int k = 0; k <= j; ++k) {
                int c = window[(i + k) & 0xFFF];
                dos::FilePutc(c, out);
                ++count;
                window[r] = static_cast<uint8_t>(c);
                r = (r + 1) & 0xFFF;
            }
        }
    }
    return count;
}

struct Packed {
    const char* kind;
    std::string dosName[kFileCount];
    long dataOffset[kFileCount];
    size_t packedBytes = 0;
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double MBps(size_t bytes, double seconds) {
    return static_cast<double>(bytes) / (1 << 20) / seconds;
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "expand_bench: %s\n", what.c_str());
    std::exit(1);
}

}  // namespace

int main() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "cvsetup-expand-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    std::printf("building the corpus: %zu files of %zu MiB\n", kFileCount, kFileSize >> 20);
    std::vector<Bytes> corpus;
    size_t totalBytes = 0;
    for (size_t f = 0; f < kFileCount; ++f) {
        corpus.push_back(CorpusFile(f));
        totalBytes += corpus.back().size();
    }

    Packed sz{"SZ", {}, {}};
    Packed kwaj{"KWAJ", {}, {}};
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
        sz.dosName[f] = "C:\\CORPUS" + std::to_string(f) + ".SZ";
        kwaj.dosName[f] = "C:\\CORPUS" + std::to_string(f) + ".KWJ";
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
        double best;
        size_t bytes;
    };
    std::vector<Row> rows;

    for (Packed* packed : {&sz, &kwaj}) {
        // ExpandToFile into C:\OUT.BIN.
        double best = 1e30;
        for (int rep = 0; rep < kRepeats; ++rep) {
            auto start = Clock::now();
            for (size_t f = 0; f < kFileCount; ++f) {
                int in = dos::DosOpen(packed->dosName[f].c_str(), dos::kOpenRead);
                int out = dos::DosCreate("C:\\OUT.BIN", 0);
                int32_t got = ExpandToFile(in, out, -1, 0, 0);
                dos::DosClose(in);
                dos::DosClose(out);
                if (got != static_cast<int32_t>(corpus[f].size())) {
                    Fail(std::string(packed->kind) + " ExpandToFile result " + std::to_string(got));
                }
            }
            best = std::min(best, Seconds(start));
            if (rep == 0 && ReadHost(dir / "OUT.BIN") != corpus[kFileCount - 1]) {
                Fail(std::string(packed->kind) + " ExpandToFile output differs");
            }
        }
        rows.push_back({std::string("ours, ExpandToFile,   ") + packed->kind, best, totalBytes});

        // ExpandToMemory into one buffer per file.
        best = 1e30;
        for (int rep = 0; rep < kRepeats; ++rep) {
            auto start = Clock::now();
            for (size_t f = 0; f < kFileCount; ++f) {
                int in = dos::DosOpen(packed->dosName[f].c_str(), dos::kOpenRead);
                int32_t got =
                    ExpandToMemory(in, memory.data(), static_cast<int32_t>(memory.size()), 0, 0);
                dos::DosClose(in);
                if (got != static_cast<int32_t>(corpus[f].size())) {
                    Fail(std::string(packed->kind) + " ExpandToMemory result " +
                         std::to_string(got));
                }
                if (rep == 0 && memory != corpus[f]) {
                    Fail(std::string(packed->kind) + " ExpandToMemory output differs");
                }
            }
            best = std::min(best, Seconds(start));
        }
        rows.push_back({std::string("ours, ExpandToMemory, ") + packed->kind, best, totalBytes});

        // The baseline over the run time's buffered files.
        best = 1e30;
        for (int rep = 0; rep < kRepeats; ++rep) {
            auto start = Clock::now();
            for (size_t f = 0; f < kFileCount; ++f) {
                dos::DosFile* in = dos::FileOpen(packed->dosName[f].c_str(), "rb");
                dos::DosFile* out = dos::FileOpen("C:\\BASE.BIN", "wb");
                if (in == nullptr || out == nullptr) {
                    Fail("baseline cannot open its files");
                }
                dos::FileSeek(in, packed->dataOffset[f], dos::kSeekSet);
                long got = BaselineDecode(in, out);
                dos::FileClose(in);
                dos::FileClose(out);
                if (got != static_cast<long>(corpus[f].size())) {
                    Fail(std::string(packed->kind) + " baseline produced " + std::to_string(got));
                }
            }
            best = std::min(best, Seconds(start));
            if (rep == 0 && ReadHost(dir / "BASE.BIN") != corpus[kFileCount - 1]) {
                Fail(std::string(packed->kind) + " baseline output differs");
            }
        }
        rows.push_back(
            {std::string("baseline, byte at a time, ") + packed->kind, best, totalBytes});
    }

    std::printf("\n%-36s %10s %10s\n", "decoder", "seconds", "MB/s");
    for (const Row& row : rows) {
        std::printf("%-36s %10.3f %10.1f\n", row.name.c_str(), row.best, MBps(row.bytes, row.best));
    }
    for (size_t k = 0; k + 2 < rows.size(); k += 3) {
        double baseline = MBps(rows[k + 2].bytes, rows[k + 2].best);
        std::printf("%s: to a file %.2fx the baseline, to memory %.2fx\n", k == 0 ? "SZ" : "KWAJ",
                    MBps(rows[k].bytes, rows[k].best) / baseline,
                    MBps(rows[k + 1].bytes, rows[k + 1].best) / baseline);
    }
    std::printf("peak machine memory: %zu bytes\n", machine::PeakMemory());
    std::filesystem::remove_all(dir);
    return 0;
}
