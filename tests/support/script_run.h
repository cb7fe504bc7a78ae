// A run of the installer's start-up and a test body on a fresh machine: drive
// C: on a scratch directory the test fills (a SETUP.INF at least), the
// program's load-time state reset, the colours, screen and script set up as
// the installer's start-up leaves them, then the body under a key script.
// Exit code, beeps, cursor and the final screen are read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "drive_c.h"
#include "driver/finish_setup.h"
#include "driver/start_up.h"
#include "driver/video_mode.h"
#include "frontends/headless_frontend.h"
#include "inf/fatal.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "machine/dos_process.h"
#include "machine/machine.h"
#include "machine_screen.h"
#include "program_run.h"
#include "test_scratch.h"
#include "ui/screen_history.h"

namespace script_run {

// The parts of a test script; every fixed menu and screen is written, with
// one "OK" item or empty unless given.
struct Script {
    std::string prefix;  // sections after [macro] and before the menus: [color], [list ...]
    // [macro] values by name; unnamed fixed variables are "X".
    std::map<std::string, std::string> variables{{"DEFAULTDEST", "C:\\LEARN"},
                                                 {"LISTMORE", "more"}};
    // Stop the [macro] section after this many variables (-1: all of them).
    int variableCount = -1;
    // What follows "[menu NAME" in each menu section: "]", a line end, items.
    std::map<std::string, std::string> menus;
    // The body after each "[screen NAME]" header line.
    std::map<std::string, std::string> screens;
    int screenCount = kFixedScreenCount;  // the screens written, from header on
};

// The script as SETUP.INF text, after a first comment line.
inline std::string ScriptText(const Script& script, const std::string& comment) {
    std::ostringstream out;
    out << comment << "\n[macro]\n";
    const int count = script.variableCount < 0 ? kFixedVariableCount : script.variableCount;
    for (int i = 0; i < count; ++i) {
        auto found = script.variables.find(FixedVariableNames[i]);
        out << FixedVariableNames[i] << " = \""
            << (found == script.variables.end() ? "X" : found->second) << "\"\n";
    }
    out << script.prefix;
    for (int i = 0; i < kFixedMenuCount; ++i) {
        auto found = script.menus.find(FixedMenuNames[i]);
        out << "[menu " << FixedMenuNames[i]
            << (found == script.menus.end() ? std::string("]\n\"OK\"\n") : found->second);
    }
    for (int i = 0; i < script.screenCount; ++i) {
        auto found = script.screens.find(FixedScreenNames[i]);
        out << "[screen " << FixedScreenNames[i] << "]\n"
            << (found == script.screens.end() ? "" : found->second);
    }
    return out.str();
}

// A fresh, empty directory CVSETUP_BINARY_DIR/area/TEST/name/c for drive C:,
// TEST being the running test (TestScratchName).
inline std::string ScratchDir(const std::string& area, const std::string& name) {
    std::filesystem::path dir =
        std::filesystem::path(CVSETUP_BINARY_DIR) / area / TestScratchName(name) / "c";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline void WriteSetupInf(const std::string& dir, const std::string& scriptText) {
    std::ofstream(std::filesystem::path(dir) / "SETUP.INF", std::ios::binary) << scriptText;
}

// In keys, "@DIR" stands for the scratch directory (for dump events).
inline std::string WithDir(std::string keys, const std::string& dir) {
    for (size_t at = keys.find("@DIR"); at != std::string::npos; at = keys.find("@DIR")) {
        keys.replace(at, 4, dir);
    }
    return keys;
}

struct Options {
    machine::Adapter adapter = machine::Adapter::kVga;
    size_t memoryBudget = 262144;
};

struct Outcome : program_run::Outcome {
    std::string dir;  // the scratch directory (C:)
};

struct Current {
    std::function<void()> body;
};
inline Current& Running() {
    static Current current;
    return current;
}

// The installer's start-up up to and including reading the script.
inline void Entry() {
    StartUp(StartUpStep::kReadScript);
    if (Running().body)
        Running().body();
    dos::DosExit(0);
}

// Boots a fresh machine with drive C: on dir and runs the start-up, then
// body, under the key script ("@DIR" in keys replaced by dir).
inline Outcome Run(const std::string& dir, const std::string& keys, std::function<void()> body,
                   const Options& options = {}) {
    Outcome outcome;
    outcome.dir = dir;
    Running().body = std::move(body);
    program_run::Run(DriveC(dir, options.memoryBudget, options.adapter), WithDir(keys, dir), Entry,
                     &outcome);
    Running() = Current();
    return outcome;
}

}  // namespace script_run
