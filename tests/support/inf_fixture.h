// A machine for script-engine and start-up tests: drive C: on a scratch
// directory that holds the SETUP.INF a test writes, the program's load-time
// state reset, and a body run inside the machine so that the end of the
// process is caught. The exit code, the screen and what the body recorded are
// read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "drive_c.h"
#include "driver/start_up.h"
#include "inf/fatal.h"
#include "inf/symbols.h"
#include "machine/dos_process.h"
#include "machine/machine.h"
#include "machine_screen.h"
#include "program_run.h"
#include "test_scratch.h"

namespace inf_test {

// Under a directory of the running test's own (script_run::TestScratchName).
inline std::string ScratchDir(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(CVSETUP_BINARY_DIR) / "inf-scratch" /
                                script_run::TestScratchName(name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The colours the installer's start-up leaves: white on blue, entry fields
// black on white.
inline void StartUpColors() {
    StartUp(StartUpStep::kColors);
}

struct Outcome : program_run::Outcome {
    std::string result;  // what the body returned
};

inline std::function<std::string()>& CurrentBody() {
    static std::function<std::string()> body;
    return body;
}
inline std::string& CurrentResult() {
    static std::string result;
    return result;
}
inline void Entry() {
    CurrentResult() = CurrentBody()();
    dos::DosExit(0);
}

// Boots a machine with the given configuration and runs body in it.
inline Outcome RunIn(const machine::Config& config, std::function<std::string()> body,
                     const std::string& keys = "") {
    Outcome outcome;
    CurrentBody() = std::move(body);
    CurrentResult().clear();
    program_run::Run(config, keys, Entry, &outcome);
    outcome.result = CurrentResult();
    return outcome;
}

// Drive C: on dir with the given memory budget.
using script_run::DriveC;

// Writes script as C:\SETUP.INF of a fresh scratch drive and runs body.
inline Outcome RunWithScript(const std::string& testName, const std::string& script,
                             std::function<std::string()> body, size_t memory = 262144) {
    std::string dir = ScratchDir(testName);
    WriteFile(dir + "/SETUP.INF", script);
    return RunIn(DriveC(dir, memory), std::move(body));
}

inline std::string Dump(const Outcome& outcome) {
    return script_run::Dump(outcome.rows);
}

}  // namespace inf_test
