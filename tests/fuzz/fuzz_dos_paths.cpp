// Fuzz target: DOS path resolution and find first / next on any path text.
// A machine is booted once on a scratch drive that holds a few files, a
// directory and links inside and outside the root; each input is taken as
// one or two NUL-free paths and handed to the read-only services. Whatever
// a path resolves to must lie inside the drive's root, and nothing may
// write past a buffer.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine/dos_files.h"
#include "machine/dos_paths.h"
#include "machine/drive_table.h"
#include "machine/host_fs.h"
#include "machine/machine.h"
#include "machine/scratch_dir.h"

namespace {

struct Fixture {
    std::string root;
    std::string realRoot;
};

Fixture& Machine() {
    static Fixture fixture = [] {
        Fixture f;
        // Removed at exit and when the run is stopped by a signal.
        std::string error;
        std::string top = scratch::MakeDir("fuzz_paths_", &error);
        if (top.empty()) {
            std::abort();
        }
        static std::string removeAtExit = top;
        std::atexit([] { scratch::RemoveDir(removeAtExit); });
        f.root = top + "/c";
        std::filesystem::create_directories(f.root + "/SUB/DEEP");
        std::filesystem::create_directories(top + "/outside");
        std::ofstream(f.root + "/A.TXT") << "a";
        std::ofstream(f.root + "/SUB/b.txt") << "b";
        std::ofstream(top + "/outside/SECRET.TXT") << "s";
        symlink((top + "/outside").c_str(), (f.root + "/OUT").c_str());
        symlink("SUB", (f.root + "/IN").c_str());
        machine::Config config;
        machine::DriveSpec c;
        c.letter = 'C';
        c.disks = {f.root};
        config.drives = {c};
        if (!machine::Boot(config, nullptr) || !machine::host::RealPath(f.root, &f.realRoot)) {
            std::abort();
        }
        return f;
    }();
    return fixture;
}

void Exercise(const char* path) {
    const Fixture& f = Machine();
    machine::internal::ResolvedPath resolved;
    if (machine::internal::ResolvePath(path, 0, &resolved) == 0) {
        if (std::strlen(resolved.dosPath) >= sizeof resolved.dosPath) {
            std::abort();
        }
        std::string real;
        if (resolved.exists && machine::host::RealPath(resolved.hostPath, &real) &&
            !machine::host::IsWithin(f.realRoot, real)) {
            std::abort();  // a path left its drive
        }
    }
    int h = dos::DosOpen(path, dos::kOpenRead);
    if (h >= 0) {
        (void)dos::DosClose(h);  // read only: nothing to lose
    }
    // Any answer will do: what is tried is that the calls take the path.
    unsigned attribute = 0;
    (void)dos::DosGetAttributes(path, &attribute);
    (void)dos::DosAccess(path, dos::kAccessWrite);
    dos::FindData area{};
    int found = dos::DosFindFirst(path, dos::kAttrDirectory, &area);
    for (int i = 0; found == 0 && i < 64; ++i) {
        if (strnlen(area.name, sizeof area.name) >= sizeof area.name) {
            std::abort();
        }
        found = dos::DosFindNext(&area);
    }
    if (dos::DosChangeDir(path) == 0) {
        char cwd[64];
        if (dos::DosGetCurrentDir(3, cwd, sizeof cwd) != 0) {
            std::abort();
        }
        if (dos::DosChangeDir("C:\\") != 0) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text) {
        if (c == '\0') {
            c = '\n';
        }
    }
    size_t newline = text.find('\n');
    Exercise(text.substr(0, newline).c_str());
    if (newline != std::string::npos) {
        Exercise(text.substr(newline + 1).c_str());
    }
    return 0;
}
