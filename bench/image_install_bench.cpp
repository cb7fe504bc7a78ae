// Disk images against directories on the whole demo installation, headless:
// the demo from its floppy images (demo-images/DISK1.IMG ...) against from
// its disk directories (demo/DISK1 ...), onto a directory C:, and from the
// directories onto a 32 MB FAT16 hard-disk image C: holding the demo
// machine against onto a directory. Prints for each the median wall time,
// the largest peak resident memory and the bytes the run wrote to the host
// (every write call's bytes, the redo logs' included).
//
//     image_install_bench [CVSETUP] [RUNS]
//
// CVSETUP defaults to the cvsetup beside this program.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "headless_child.h"
#include "machine/fat_entries.h"
#include "machine/fat_format.h"
#include "machine/fat_image_file.h"
#include "machine/fat_volume.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Inserts disks 2 and 3, so it has to match the three-disk list main builds for A:; change the
// number of disks in both places.
const char kKeys[] = "ENTER ENTER ENTER ENTER insert A: 2 ENTER insert A: 3 ENTER ENTER\n";

// What one run gave. The defaults stand when the child could not be started or waited for, and
// exitCode -1 then fails main's check for exit 1.
struct Measure {
    double seconds = 0;
    long peakKilobytes = 0;
    unsigned long long written = 0;
    int exitCode = -1;
};

// The bytes a stopped child wrote, from /proc before it is reaped.
unsigned long long WrittenBy(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    unsigned long long value = 0;
    // The file holds "name: number" pairs, so each round reads one pair. wchar counts the bytes
    // handed to write calls, whether or not they reached a disk. If the file cannot be read, the
    // result is 0.
    while (io >> key >> value) {
        if (key == "wchar:") {
            return value;
        }
    }
    return 0;
}

// The order matters: wait until the child has ended, stop the clock, read /proc, and only then
// reap. Reaping first would remove the /proc entry that WrittenBy reads.
Measure RunOnce(const std::vector<std::string>& args) {
    Measure measure;
    auto start = Clock::now();
    pid_t pid = bench::StartHeadless(args);
    siginfo_t info{};
    // Waited for without reaping, so that its /proc entry can still be read.
    if (pid > 0 && waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0) {
        measure.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        measure.written = WrittenBy(pid);
        int status = 0;
        struct rusage usage {};
        // wait4 reaps this one child and gives its own usage, where ru_maxrss is in kilobytes on
        // Linux; a total over all children would mix the runs.
        if (wait4(pid, &status, 0, &usage) == pid) {
            // A child killed by a signal gives -1; one whose execv failed gives the 127 from
            // StartHeadless.
            measure.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            measure.peakKilobytes = usage.ru_maxrss;
        }
    }
    return measure;
}

// Copies a host tree into an image directory, through the machine's FAT
// module (the only FAT writer there is).
bool CopyTree(machine::fat::Volume& volume, uint32_t dir, const fs::path& from) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(from)) {
        entries.push_back(entry.path());
    }
    // A directory iterator promises no order. Sorting creates the entries in the same order for
    // every image, so the runs start from like disks.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& path : entries) {
        std::string name = path.filename().string();
        for (char& c : name) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        char n11[11];
        // A name that ToName11 refuses is left out without an error, and a directory so refused is
        // left out with all it holds.
        if (!machine::fat::ToName11(name.c_str(), n11)) {
            continue;
        }
        machine::fat::DirEntry entry;
        if (fs::is_directory(path)) {
            // MakeDirectory fills entry, whose cluster then names the new directory for the
            // recursive call; a failure at any depth ends the whole copy.
            if (machine::fat::MakeDirectory(volume, dir, n11, 0x2821, 0, &entry) !=
                    machine::fat::FatError::kNone ||
                !CopyTree(volume, entry.Cluster(), path)) {
                return false;
            }
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The entry must exist before WriteFile can fill it, hence the order of the two calls. A
        // short write counts as a failure, while an empty file passes with 0 bytes written.
        if (machine::fat::CreateEntry(volume, dir, n11, 0x20, 0x2821, 0, &entry) !=
                machine::fat::FatError::kNone ||
            volume.WriteFile(&entry, 0, bytes.data(), static_cast<uint32_t>(bytes.size())) !=
                static_cast<long>(bytes.size())) {
            return false;
        }
    }
    return true;
}

// A 32 MB FAT16 volume from sector 0 (2K clusters) holding the tree.
bool MakeHardDisk(const fs::path& image, const fs::path& tree) {
    machine::fat::Geometry g;
    g.bytesPerSector = 512;
    g.sectorsPerCluster = 4;
    g.reservedSectors = 1;
    g.fatCount = 2;
    g.rootEntries = 512;
    g.totalSectors = 65536;
    // 64 sectors of 256 two-byte entries give 16,384 entries. The data area is 65536 - 1 - 2 * 64
    // - 32 (root directory) = 65,375 sectors, or 16,343 clusters; with the two reserved entries
    // that needs 16,345, so the table is large enough. The count also lies in the FAT16 range,
    // 4,085 to 65,524 clusters.
    g.sectorsPerFat = 64;
    g.media = 0xF8;
    std::string why;
    auto file = std::make_unique<machine::fat::ImageFile>();
    machine::fat::FormatOptions options;
    std::memcpy(options.label, "BENCH      ", 11);
    // The geometry is checked before the file is created. The length given to CreateNew must stay
    // equal to totalSectors * bytesPerSector.
    if (!machine::fat::CheckGeometry(&g, &why) ||
        !file->CreateNew(image.string(), 65536LL * 512, &why) ||
        !machine::fat::FormatImage(*file, g, options)) {
        return false;
    }
    machine::fat::Volume volume;
    // The volume takes over the file, and directory 0 is the root. Commit is reached only when the
    // whole tree was copied.
    return volume.Mount(std::move(file), &why) && CopyTree(volume, 0, tree) && volume.Commit();
}

}  // namespace

int main(int argc, char** argv) {
    // Started without a directory in argv[0], this is empty and the default becomes plain
    // "cvsetup", which execv looks for in the current directory, not along PATH.
    fs::path here = fs::path(argv[0]).parent_path();
    std::string cvsetup = argc > 1 ? argv[1] : (here / "cvsetup").string();
    // atoi gives 0 for text that is no number, so "abc", "0" and "-3" all mean one run; the median
    // below needs at least one.
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // The demo disks are taken from beside the chosen cvsetup, not from beside this program.
    fs::path build = fs::path(cvsetup).parent_path();
    fs::path machineDir = fs::path(CVSETUP_SOURCE_DIR) / "examples/machine";
    fs::path scratch = fs::temp_directory_path() / ("image-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    fs::path keys = scratch / "keys.txt";
    // The temporary stream closes at the end of the statement, so the keys are in the file before
    // a child reads it.
    std::ofstream(keys) << kKeys;

    // Copies the three source disks into scratch/a, which must already exist, and returns their
    // paths joined by commas in disk order. The runs use these copies, not the build's own disks.
    auto disks = [&](bool images) {
        std::string list;
        for (int disk = 1; disk <= 3; ++disk) {
            std::string name = "DISK" + std::to_string(disk);
            fs::path source =
                images ? build / "demo-images" / (name + ".IMG") : build / "demo" / name;
            fs::path copy = scratch / "a" / (images ? name + ".IMG" : name);
            fs::copy(source, copy,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            list += (disk > 1 ? "," : "") + copy.string();
        }
        return list;
    };
    // The first case is the baseline: the second differs from it only in A:, the third only in C:.
    const struct {
        const char* what;
        bool floppyImages;
        bool hardDiskImage;
    } kCases[] = {
        {"from disk directories onto a directory C:", false, false},
        {"from floppy images onto a directory C:", true, false},
        {"from disk directories onto a 32 MB FAT16 image C:", false, true},
    };
    std::printf("the demo installation, images against directories, %d runs each\n", runs);
    for (const auto& c : kCases) {
        std::vector<double> seconds;
        long peak = 0;
        unsigned long long written = 0;
        for (int i = 0; i < runs; ++i) {
            // Each run gets new copies of both drives, so nothing an earlier run installed is left
            // on C:. RunOnce starts its clock later, so this preparation is not timed.
            fs::remove_all(scratch / "a");
            fs::remove_all(scratch / "c");
            fs::remove(scratch / "C.IMG");
            fs::create_directories(scratch / "a");
            std::string c_drive;
            if (c.hardDiskImage) {
                if (!MakeHardDisk(scratch / "C.IMG", machineDir)) {
                    std::fprintf(stderr, "cannot make the hard-disk image\n");
                    return 1;
                }
                c_drive = (scratch / "C.IMG").string() + ",fixed";
            } else {
                fs::copy(machineDir, scratch / "c", fs::copy_options::recursive);
                c_drive = (scratch / "c").string();
            }
            std::vector<std::string> args = {cvsetup,
                                             "--drive",
                                             "A:=" + disks(c.floppyImages),
                                             "--drive",
                                             "C:=" + c_drive,
                                             "--env",
                                             "PATH=C:\\DOS;C:\\LUMEN",
                                             "--env",
                                             "COMSPEC=C:\\COMMAND.COM",
                                             "--keys",
                                             keys.string()};
            Measure m = RunOnce(args);
            // Exit code 1 is the one expected here; even 0 stops the benchmark, without a result
            // line for this case.
            if (m.exitCode != 1) {
                std::fprintf(stderr, "%s: exit %d\n", c.what, m.exitCode);
                fs::remove_all(scratch);
                return 1;
            }
            seconds.push_back(m.seconds);
            peak = std::max(peak, m.peakKilobytes);
            written = std::max(written, m.written);
        }
        // The median is the element at size / 2: the third of 5 sorted times, or the upper of the
        // middle two when the number is even. One slow run hardly moves it, whereas peak and
        // written keep the largest value seen.
        std::sort(seconds.begin(), seconds.end());
        std::printf("  %-52s median %7.1f ms, peak %6ld KB, %9llu bytes written\n", c.what,
                    seconds[seconds.size() / 2] * 1000, peak, written);
    }
    fs::remove_all(scratch);
    return 0;
}
