// The machine configuration most tests boot: one fixed drive C: on a host
// directory, the program started as C:\SETUP.EXE.
#pragma once

#include <cstddef>
#include <string>

#include "machine/machine.h"

namespace script_run {

// Drive C: fixed on dir, the program started as C:\SETUP.EXE in C:\.
inline machine::Config DriveC(const std::string& dir, size_t memoryBudget = 262144,
                              machine::Adapter adapter = machine::Adapter::kVga) {
    machine::Config config;
    machine::DriveSpec c;
    c.letter = 'C';
    c.kind = machine::DriveKind::kFixed;
    c.disks = {dir};
    config.drives.push_back(c);
    config.startPath = std::string("C:\\SETUP.EXE");
    config.cwd = "C:\\";
    config.adapter = adapter;
    config.memoryBudget = memoryBudget;
    return config;
}

}  // namespace script_run
