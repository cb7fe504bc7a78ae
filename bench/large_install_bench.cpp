// Installations of many files and of many disks, laid out by `cvpack
// layout` and installed headless by `cvsetup --keys`, as an author and a
// user would: the demo script with its source disks and its file list
// replaced by those of a generated product, the demo machine as C:.
//   - 5,000 files: small texts and records in 50 directories of 100, one
//     wildcard filestocopy row each, on five 1.44 MB disks (5,000 explicit
//     rows would not fit the installer's default memory; cvinf check says
//     so);
//   - 200 MB on 200 disks: one mixed file of 1 MB (text, records, noise)
//     on each.
// Prints, for each, the wall time and the peak resident memory of the
// layout and of the installation, and checks what was installed.
//
//     large_install_bench [BINDIR]
//
// BINDIR holds cvpack and cvsetup (default: beside this program). Both
// installations run with the installer's default memory budget.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifndef CVSETUP_SOURCE_DIR
#define CVSETUP_SOURCE_DIR "."
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct RunResult {
    int exitCode = -1;
    double seconds = 0;
    long maxRssKb = 0;
};

// Runs a program with its output into log, in a session of its own (no
// controlling terminal). Spawned, not forked: a forked child would count
// this process's memory in its peak.
RunResult Run(const std::vector<std::string>& args, const std::string& log) {
    RunResult result;
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    auto start = Clock::now();
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    int status = 0;
    struct rusage usage {};
    if (spawned == 0 && wait4(pid, &status, 0, &usage) == pid) {
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.maxRssKb = usage.ru_maxrss;
    }
    return result;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(),
                                                static_cast<std::streamsize>(bytes.size()));
}

[[noreturn]] void Fail(const std::string& what, const fs::path& log = {}) {
    std::fprintf(stderr, "large_install_bench: %s\n", what.c_str());
    if (!log.empty()) {
        std::fprintf(stderr, "%s\n", ReadFile(log).substr(0, 2000).c_str());
    }
    std::exit(1);
}

// Mixed content: words, fixed records and noise, in proportions that pack
// to about half.
std::string Mixed(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"install", "the",  "program", "files", "disk",
                                         "drive",   "copy", "setup",   "press", "ENTER",
                                         "memory",  "of",   "screen",  "help",  "product"};
    std::mt19937 random(seed);
    std::string out;
    out.reserve(size);
    while (out.size() < size) {
        switch (random() % 6) {
            case 0:
            case 1:
            case 2:
                for (int w = 0; w < 40; ++w) {
                    out += kWords[random() % 15];
                    out += random() % 10 == 0 ? '\n' : ' ';
                }
                break;
            case 3:
            case 4:
                for (int r = 0; r < 16; ++r) {
                    char record[16] = {'\x55', '\x8B', static_cast<char>(random() % 4)};
                    record[8] = static_cast<char>(r);
                    out.append(record, sizeof record);
                }
                break;
            default:
                for (int n = 0; n < 200; ++n) {
                    out += static_cast<char>(random());
                }
                break;
        }
    }
    out.resize(size);
    return out;
}

struct Product {
    std::string name;
    std::vector<std::string> rows;   // filestocopy rows
    std::vector<std::string> paths;  // DOS relative paths, "DIR\NAME.EXT"
    std::vector<int> disks;          // the disk of each
    int diskCount = 0;
    // Each file's content is Mixed(size, seed), made again when it is
    // checked: this process never holds the product, so the peak memory
    // its children inherit at their start stays small.
    std::vector<size_t> sizes;
    std::vector<uint32_t> seeds;
};

Product ManyFiles() {
    Product p;
    p.name = "5,000 files";
    p.diskCount = 5;
    for (int i = 0; i < 5000; ++i) {
        char path[32];
        std::snprintf(path, sizeof path, "D%02d\\F%04d.TXT", i / 100, i);
        p.paths.push_back(path);
        p.disks.push_back(1 + i / 1000);
        p.sizes.push_back(600 + static_cast<size_t>(i % 7) * 100);
        p.seeds.push_back(static_cast<uint32_t>(i));
        if (i % 100 == 0) {
            std::snprintf(path, sizeof path, "%d:D%02d\\*.TXT", 1 + i / 1000, i / 100);
            p.rows.push_back(path);
        }
    }
    return p;
}

Product ManyDisks() {
    Product p;
    p.name = "200 MB on 200 disks";
    p.diskCount = 200;
    for (int i = 0; i < 200; ++i) {
        char path[32];
        std::snprintf(path, sizeof path, "PART%03d.DAT", i + 1);
        p.paths.push_back(path);
        p.disks.push_back(1 + i);
        p.sizes.push_back(1u << 20);
        p.seeds.push_back(static_cast<uint32_t>(100000 + i));
        p.rows.push_back(std::to_string(i + 1) + ":" + path);
    }
    return p;
}

// The demo script with the product's source disks and file list in place
// of its own.
std::string Script(const Product& p, const std::string& demo) {
    std::string sdisks = "[list sdisks]\n0:COMMAND.COM,\"the DOS system disk\"\n";
    std::vector<bool> named(static_cast<size_t>(p.diskCount) + 1, false);
    named[1] = true;
    sdisks += "1:SETUP.INF,\"Disk 1\"\n";
    for (size_t i = 0; i < p.paths.size(); ++i) {
        int disk = p.disks[i];
        if (!named[static_cast<size_t>(disk)]) {
            named[static_cast<size_t>(disk)] = true;
            // A disk is told by a file on it (packed or plain).
            sdisks += std::to_string(disk) + ":" + p.paths[i] + ",\"Disk " +
                      std::to_string(disk) + "\"\n";
        }
    }
    std::string files = "[list filestocopy]\n";
    for (const std::string& row : p.rows) {
        files += row + "\n";
    }
    auto replace = [](std::string text, const std::string& section, const std::string& with) {
        size_t start = text.find(section);
        size_t end = text.find("\n[", start + 1);
        if (start == std::string::npos || end == std::string::npos) {
            Fail("the demo script has no " + section);
        }
        return text.substr(0, start) + with + "\n" + text.substr(end + 1);
    };
    std::string script = replace(demo, "[list sdisks]", sdisks);
    return replace(script, "[list filestocopy]", files);
}

void Bench(const Product& p, const fs::path& work, const std::string& bin) {
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path source = CVSETUP_SOURCE_DIR;
    fs::path product = work / "product";
    for (size_t i = 0; i < p.paths.size(); ++i) {
        std::string host = p.paths[i];
        for (char& c : host) {
            c = c == '\\' ? '/' : c;
        }
        WriteFile(product / host, Mixed(p.sizes[i], p.seeds[i]));
    }
    WriteFile(work / "SETUP.INF", Script(p, ReadFile(source / "examples/demo/SETUP.INF")));
    fs::path log = work / "run.log";
    RunResult layout = Run({bin + "/cvpack", "layout", (work / "SETUP.INF").string(),
                            product.string(), (work / "dist").string()},
                           log.string());
    if (layout.exitCode != 0) {
        Fail(p.name + ": cvpack layout ended with " + std::to_string(layout.exitCode), log);
    }
    fs::copy(source / "examples/machine", work / "machine", fs::copy_options::recursive);
    std::string disks = "A:=";
    std::string keys = "ENTER ENTER ENTER ENTER\n";
    for (int d = 1; d <= p.diskCount; ++d) {
        disks += (d > 1 ? "," : "") + (work / "dist" / ("DISK" + std::to_string(d))).string();
        if (d > 1) {
            keys += "insert A: " + std::to_string(d) + "\nENTER\n";
        }
    }
    keys += "ENTER\n";
    WriteFile(work / "keys.txt", keys);
    RunResult install = Run({bin + "/cvsetup", "--drive", disks + ",removable", "--drive",
                             "C:=" + (work / "machine").string(), "--env",
                             "PATH=C:\\DOS;C:\\LUMEN", "--env", "COMSPEC=C:\\COMMAND.COM",
                             "--start", "A:\\SETUP.EXE", "--cwd", "A:\\",
                             "--keys", (work / "keys.txt").string(), "--screen",
                             (work / "screen.txt").string()},
                            log.string());
    if (install.exitCode != 1) {
        Fail(p.name + ": the installation ended with " + std::to_string(install.exitCode) +
                 ", not 1; the screen:\n" + ReadFile(work / "screen.txt"),
             log);
    }
    size_t bytes = 0;
    for (size_t i = 0; i < p.paths.size(); ++i) {
        std::string host = p.paths[i];
        for (char& c : host) {
            c = c == '\\' ? '/' : c;
        }
        if (ReadFile(work / "machine/LEARN" / host) != Mixed(p.sizes[i], p.seeds[i])) {
            Fail(p.name + ": " + p.paths[i] + " was not installed as it is in the product");
        }
        bytes += p.sizes[i];
    }
    std::printf("%s (%zu files, %.1f MB, %d disks, %zu rows)\n", p.name.c_str(), p.paths.size(),
                static_cast<double>(bytes) / 1e6, p.diskCount, p.rows.size());
    std::printf("  cvpack layout:      wall %7.2f s, peak resident memory %7ld KB\n",
                layout.seconds, layout.maxRssKb);
    std::printf("  headless install:   wall %7.2f s, peak resident memory %7ld KB\n",
                install.seconds, install.maxRssKb);
    fs::remove_all(work);
}

}  // namespace

int main(int argc, char** argv) {
    std::string bin = argc > 1 ? argv[1] : fs::absolute(argv[0]).parent_path().string();
    fs::path work = fs::temp_directory_path() / ("large-install-bench-" + std::to_string(getpid()));
    Bench(ManyFiles(), work, bin);
    Bench(ManyDisks(), work, bin);
    return 0;
}
