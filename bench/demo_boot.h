// The demo machine the screen benchmarks boot: the demo directory beside
// the sources (or the one given as the first argument) as fixed drive C:,
// the program started as C:\SETUP.EXE in C:\.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "machine/machine.h"

namespace bench {

// Boots the demo machine; false, with the reason on stderr, when there is
// no demo script or the machine does not boot.
inline bool BootDemo(int argc, char** argv) {
    std::string demo =
        argc > 1
            ? argv[1]
            : (std::filesystem::path(__FILE__).parent_path().parent_path() / "examples" / "demo")
                  .string();
    if (!std::filesystem::exists(demo + "/SETUP.INF")) {
        std::fprintf(stderr, "no demo script at %s\n", demo.c_str());
        return false;
    }
    machine::Config config;
    machine::DriveSpec c;
    c.letter = 'C';
    c.kind = machine::DriveKind::kFixed;
    c.disks = {demo};
    config.drives.push_back(c);
    config.startPath = std::string("C:\\SETUP.EXE");
    config.cwd = "C:\\";
    std::string error;
    if (!machine::Boot(config, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace bench
