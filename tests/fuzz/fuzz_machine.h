// The machine the fuzz targets run on: drive C: on a scratch directory made
// once per target (removed at exit and on stopping signals), booted afresh for each input so that
// every run forgets the previous one's journal and allocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "../support/drive_c.h"
#include "machine/machine.h"
#include "machine/scratch_dir.h"

namespace fuzz_machine {

// The target's scratch directory in the host's memory file system (else
// under the temporary directory), named from pattern (ending in XXXXXX);
// made on the first call, removed at exit and when the run is stopped by
// SIGINT, SIGTERM or SIGHUP.
inline const std::string& ScratchDir(const char* pattern) {
    static const std::string dir = [pattern] {
        std::string prefix = pattern;
        if (prefix.size() >= 6 && prefix.compare(prefix.size() - 6, 6, "XXXXXX") == 0)
            prefix.resize(prefix.size() - 6);
        std::string error;
        std::string made = scratch::MakeDir(prefix.c_str(), &error, scratch::Where::kMemoryIfAny);
        if (made.empty())
            std::abort();
        return made;
    }();
    // Registered once dir is built, so that it runs before dir is destroyed.
    static const bool removeAtExit = [] {
        std::atexit([] { scratch::RemoveDir(dir); });
        return true;
    }();
    (void)removeAtExit;
    return dir;
}

using script_run::DriveC;

// Writes the input as C:\SETUP.INF, boots a fresh machine and resets the
// program's load-time state; aborts when the machine cannot be built.
inline void BootWithScript(const std::string& dir, const uint8_t* data, size_t size) {
    {
        std::ofstream out(dir + "/SETUP.INF", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    if (!machine::Boot(DriveC(dir), &error))
        std::abort();
}

}  // namespace fuzz_machine
