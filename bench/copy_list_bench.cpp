// Throughput of the file list: a product tree of plain files and the same
// tree packed ("SZ " containers under the packed names) copied by
// CopyFileList on the virtual machine from one fixed drive to another,
// beside `cp -r` of the plain tree and `cvpack expand -r` of the packed one
// in the same run, and a bare loop of DOS handle reads and writes over the
// plain tree on the same machine (what the machine's file services allow). Prints MB/s of output (1
// MB = 2^20 bytes), the best of seven runs each, and the ratios the copy engine is held to: plain
// at least 0.8 of cp -r, packed within 10% of cvpack expand.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "copy/dest_dirs.h"
#include "copy/file_list.h"
#include "copy/timestamp_check.h"
#include "driver/setup_paths.h"
#include "driver/start_up.h"
#include "inf/lists.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "machine/dos_process.h"
#include "machine/machine.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Sizes repeat every six files and contents every three, so 24 files make four equal rounds of
// 4,032 KiB, 15.75 MB in all.
constexpr int kFiles = 24;
constexpr int kRuns = 7;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "copy_list_bench: %s\n", what.c_str());
    std::exit(1);
}

// Files of 64 KiB to 2 MiB: text-like lines (they pack well) and bytes of
// a simple generator (they do not), half of them in a sub-directory.
std::string FileName(int i) {
    // File 0 is FILE0.DAT and file 1 is SUB\FILE1.DAT. The script and the DOS calls use the
    // backslash as it stands; code that opens the host's files must turn it into a slash first.
    return (i % 2 == 0 ? std::string() : std::string("SUB\\")) + "FILE" + std::to_string(i) +
           ".DAT";
}

// Returns the bytes written, from which main works out every MB/s figure. The fixed seed gives the
// same tree each time the benchmark is started.
size_t MakeTree(const fs::path& root) {
    fs::create_directories(root / "SUB");
    size_t total = 0;
    uint32_t state = 12345;
    for (int i = 0; i < kFiles; ++i) {
        // The size doubles over six files and then starts again: file 0 has 64 KiB, file 5 has 2
        // MiB, file 6 has 64 KiB.
        size_t size = (64u << 10) << (i % 6);
        std::string bytes;
        bytes.reserve(size);
        if (i % 3 == 0) {
            while (bytes.size() < size) {
                state = state * 1103515245u + 12345u;
                // Bits 16 to 23 are taken because the low bits of such a generator repeat after
                // very few steps.
                bytes.push_back(static_cast<char>(state >> 16));
            }
        } else {
            for (int line = 0; bytes.size() < size; ++line) {
                bytes += "Lesson " + std::to_string(line % 97) + ": the window menu holds " +
                         std::to_string(line * 7 % 13) + " commands.\r\n";
            }
            // The last line usually runs past the end, so it is cut to give exactly the planned
            // size.
            bytes.resize(size);
        }
        std::string host = FileName(i);
        for (char& c : host) c = c == '\\' ? '/' : c;
        std::ofstream(root / host, std::ios::binary) << bytes;
        total += size;
    }
    return total;
}

// A script with every fixed section, the disk and the file list.
std::string Script() {
    std::string text = "; copy list benchmark\n[macro]\n";
    for (const char* name : FixedVariableNames) text += std::string(name) + " = \"X\"\n";
    text += "[list sdisks]\n1:FILE0.DAT,\"Bench\"\n[list filestocopy]\n";
    // Each row names disk 1 and the plain file name. The packed tree is copied with this same
    // script, so its files must be found from the same names.
    for (int i = 0; i < kFiles; ++i) text += "1:" + FileName(i) + "\n";
    text += "[list netsetup]\n[list ddisks]\n1:X,\"Target\"\n";
    for (const char* name : FixedMenuNames) text += "[menu " + std::string(name) + "]\n\"OK\"\n";
    for (const char* name : FixedScreenNames) {
        text += "[screen " + std::string(name) + "]\n";
        // Only this screen gets a body, with the source and target names in it; the other screens
        // are bare headings.
        if (std::string(name) == "mcopying")
            text += "{at 0 1}Copying %SPATH%SFILE to %DPATH%DFILE\n";
    }
    return text;
}

// Carries the seconds out of the entry function, which returns nothing. CopyByList sets it to -1
// before a run and reads it afterwards.
double Measured = 0;

void CopyEntry() {
    StartUp(StartUpStep::kReadScript);
    SetSourcePath("S:\\");
    SetDestPath("D:\\PROD\\");
    auto start = Clock::now();
    PrepareDestination(DestPath);
    InfListRow** rows = FlattenList(Lists[1]);
    CopyFileList(rows);
    dos::NearFree(rows);
    Measured = Seconds(start);
    dos::DosExit(0);
}

// The same files copied by a bare read/write loop in 61,440-byte chunks.
void HandleLoopEntry() {
    // One left by an earlier run will do: a missing one fails the creates below.
    (void)dos::DosMakeDir("D:\\LOOP");
    (void)dos::DosMakeDir("D:\\LOOP\\SUB");
    char* buffer = static_cast<char*>(dos::FarAlloc(61440));
    auto start = Clock::now();
    for (int i = 0; i < kFiles; ++i) {
        int in = dos::DosOpen(("S:\\" + FileName(i)).c_str(), dos::kOpenRead);
        int out = dos::DosCreate(("D:\\LOOP\\" + FileName(i)).c_str(), 0);
        if (buffer == nullptr || in < 0 || out < 0)
            dos::DosExit(1);
        for (int n; (n = dos::DosRead(in, buffer, 61440)) > 0;) {
            if (dos::DosWrite(out, buffer, static_cast<unsigned>(n)) != n)
                dos::DosExit(1);
        }
        (void)dos::DosClose(in);  // read only: nothing to lose
        if (dos::DosClose(out) != 0)
            dos::DosExit(1);
    }
    Measured = Seconds(start);
    dos::FarFree(buffer);
    dos::DosExit(0);
}

double CopyByList(const fs::path& base, const fs::path& source, const fs::path& dest,
                  void (*entry)() = CopyEntry) {
    fs::remove_all(dest);
    fs::create_directories(dest);
    machine::Config config;
    machine::DriveSpec c, s, d;
    c.letter = 'C';
    c.disks = {(base / "c").string()};
    s.letter = 'S';
    s.disks = {source.string()};
    d.letter = 'D';
    d.disks = {dest.string()};
    config.drives = {c, s, d};
    config.startPath = std::string("C:\\SETUP.EXE");
    config.cwd = "C:\\";
    std::string error;
    if (!machine::Boot(config, &error))
        Fail(error);
    Measured = -1;
    int code = machine::Run(entry, nullptr);
    if (code != 0 || Measured < 0)
        Fail("the file list ended with exit code " + std::to_string(code));
    return Measured;
}

// The time includes starting the shell and the command, which the runs inside the machine do not
// have. Callers put paths in single quotes for the shell.
double Timed(const std::string& command) {
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0)
        Fail("command failed: " + command);
    return Seconds(start);
}

bool SameTree(const fs::path& a, const fs::path& b) {
    for (int i = 0; i < kFiles; ++i) {
        std::string host = FileName(i);
        for (char& ch : host) ch = ch == '\\' ? '/' : ch;
        std::ifstream x(a / host, std::ios::binary), y(b / host, std::ios::binary);
        std::string left((std::istreambuf_iterator<char>(x)), std::istreambuf_iterator<char>());
        std::string right((std::istreambuf_iterator<char>(y)), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as empty, so two missing files would otherwise count
        // as equal. No file of the tree is empty. Extra files in either tree go unnoticed.
        if (left.empty() || left != right)
            return false;
    }
    return true;
}

}  // namespace

int main(int, char** argv) {
    fs::path cvpack = fs::absolute(fs::path(argv[0])).parent_path() / "cvpack";
    if (!fs::exists(cvpack))
        Fail("cvpack is not beside the benchmark");
    fs::path base = fs::temp_directory_path() / "cvsetup-copy-list-bench";
    // Fail exits without cleaning up, so a failed run may have left its trees here.
    fs::remove_all(base);
    fs::create_directories(base / "c");
    std::ofstream(base / "c" / "SETUP.INF", std::ios::binary) << Script();
    size_t total = MakeTree(base / "plain");
    // Packing happens once, before any timing.
    if (std::system(("'" + cvpack.string() + "' pack -r '" + (base / "plain").string() + "' '" +
                     (base / "packed").string() + "'")
                        .c_str()) != 0) {
        Fail("cvpack pack -r failed");
    }
    // This is the unpacked size. The packed runs use it too, so their speed is that of the output,
    // not of the smaller input.
    double mb = static_cast<double>(total) / (1 << 20);

    // Larger than any real time, so the first run always replaces it.
    double plainList = 1e30, plainCp = 1e30, packedList = 1e30, packedExpand = 1e30;
    double handleLoop = 1e30;
    // All four ways are timed in turn in each round, so a slow spell of the host does not fall on
    // one of them alone.
    for (int run = 0; run < kRuns; ++run) {
        plainList = std::min(plainList, CopyByList(base, base / "plain", base / "out-list"));
        if (!SameTree(base / "plain", base / "out-list/PROD"))
            Fail("the plain copy differs");
        handleLoop = std::min(handleLoop,
                              CopyByList(base, base / "plain", base / "out-loop", HandleLoopEntry));
        // The target must be gone: cp -r into an existing directory would put the tree one level
        // deeper, in out-cp/plain.
        fs::remove_all(base / "out-cp");
        plainCp = std::min(plainCp, Timed("cp -r '" + (base / "plain").string() + "' '" +
                                          (base / "out-cp").string() + "'"));
        packedList = std::min(packedList, CopyByList(base, base / "packed", base / "out-list"));
        // The packed run is compared with the plain tree, which checks both the expanded bytes and
        // the unpacked names.
        if (!SameTree(base / "plain", base / "out-list/PROD"))
            Fail("the expanded copy differs");
        fs::remove_all(base / "out-expand");
        packedExpand =
            std::min(packedExpand,
                     Timed("'" + cvpack.string() + "' expand -r '" + (base / "packed").string() +
                           "' '" + (base / "out-expand").string() + "' > /dev/null"));
    }
    std::printf("tree: %d files, %.1f MB\n", kFiles, mb);
    // Both ways write the same bytes, so the ratio of speeds is the inverse ratio of times: 0.08 s
    // for cp and 0.10 s for the list give 0.80. The ratios are printed and do not affect the exit
    // code.
    std::printf("plain:  CopyFileList %8.1f MB/s   cp -r          %8.1f MB/s   ratio %.2f\n",
                mb / plainList, mb / plainCp, plainCp / plainList);
    std::printf("plain:  DOS handle loop %5.1f MB/s   (the machine's own read/write ceiling)\n",
                mb / handleLoop);
    std::printf("packed: CopyFileList %8.1f MB/s   cvpack expand  %8.1f MB/s   ratio %.2f\n",
                mb / packedList, mb / packedExpand, packedExpand / packedList);
    std::printf("peak memory of the heaps: %zu bytes\n", machine::PeakMemory());
    fs::remove_all(base);
    return 0;
}
