// A machine for dialog tests: one fixed drive C: on a scratch directory that
// holds a small SETUP.INF written by the test, the console set up as the
// installer's start-up leaves it, the script read, then the test's body run
// under a key script. The run's screen, beeps and exit code are read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "driver/finish_setup.h"
#include "driver/setup_main.h"
#include "inf/fatal.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "platform/dos_process.h"
#include "platform/headless_frontend.h"
#include "platform/machine.h"
#include "ui/screen_history.h"

namespace dialog_test {

// The script's parts; every fixed section is written, empty unless given.
struct Script {
    // [macro] values by name; the 18 fixed variables are written in order up
    // to the last one present here or in the defaults.
    std::map<std::string, std::string> variables{{"DEFAULTDEST", "C:\\LEARN"},
                                                 {"LISTMORE", "more"}};
    // Stop the [macro] section after this many variables (-1: all 18).
    int variableCount = -1;
    // What follows "[menu NAME" in each menu section: "]", a line end, items.
    std::map<std::string, std::string> menus;
    std::map<std::string, std::string> screens;  // body after the header line
};

inline std::string ScriptText(const Script& script) {
    std::ostringstream out;
    out << "; dialog test script\n[macro]\n";
    const int count = script.variableCount < 0 ? kFixedVariableCount : script.variableCount;
    for (int i = 0; i < count; ++i) {
        const std::string name = FixedVariableNames[i];
        auto found = script.variables.find(name);
        out << name << " = \"" << (found == script.variables.end() ? "X" : found->second) << "\"\n";
    }
    for (int i = 0; i < kFixedMenuCount; ++i) {
        const std::string name = FixedMenuNames[i];
        auto found = script.menus.find(name);
        out << "[menu " << name
            << (found == script.menus.end() ? std::string("]\n\"OK\"\n") : found->second);
    }
    for (int i = 0; i < kFixedScreenCount; ++i) {
        const std::string name = FixedScreenNames[i];
        auto found = script.screens.find(name);
        out << "[screen " << name << "]\n" << (found == script.screens.end() ? "" : found->second);
    }
    return out.str();
}

inline std::string ScratchDir(const std::string& name) {
    std::filesystem::path dir =
        std::filesystem::path(CVSETUP_BINARY_DIR) / "dialog-scratch" / name / "c";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// The test's body, run after the start-up; its results go into globals.
inline void (*Body)() = nullptr;

inline void Entry() {
    // The colour slots of the installer's start-up: white on blue, entry
    // fields black on white.
    SetAllForegrounds(7);
    SetAllBackgrounds(1);
    ColorSlots[kSlotEntry] = ColorPair{0, 7};
    InitScreen();
    LoadSetupInf();
    Body();
    dos::DosExit(0);
}

struct Outcome {
    int exitCode = -1;
    int beeps = 0;
    std::vector<std::string> rows;  // the 25 rows of the final screen as UTF-8
    machine::CursorState cursor{};
};

// Boots a fresh machine, writes the script as C:\SETUP.INF and runs body
// under the key script. dumpDir receives the files of "dump" events.
inline Outcome RunDialog(const std::string& testName, const Script& script, const std::string& keys,
                         void (*body)()) {
    Outcome outcome;
    const std::string dir = ScratchDir(testName);
    std::ofstream(std::filesystem::path(dir) / "SETUP.INF", std::ios::binary) << ScriptText(script);
    machine::Config config;
    machine::DriveSpec c;
    c.letter = 'C';
    c.kind = machine::DriveKind::kFixed;
    c.disks = {dir};
    config.drives.push_back(c);
    config.startPath = std::string("C:\\SETUP.EXE");
    std::string error;
    if (!machine::Boot(config, &error)) {
        ADD_FAILURE() << error;
        return outcome;
    }
    ResetProgramData();
    auto frontend = machine::MakeHeadlessFrontend(keys, &error);
    if (frontend == nullptr) {
        ADD_FAILURE() << "key script: " << error;
        return outcome;
    }
    machine::SetFrontend(std::move(frontend));
    Body = body;
    outcome.exitCode = machine::Run(Entry);
    outcome.beeps = machine::BeepCount();
    outcome.cursor = machine::Cursor();
    std::istringstream lines(machine::ScreenText());
    std::string line;
    while (std::getline(lines, line)) outcome.rows.push_back(line);
    outcome.rows.resize(kConsoleRows);
    return outcome;
}

inline uint8_t AttributeAt(int row, int column) {
    return machine::ScreenCells()[row * kConsoleColumns + column].attribute;
}

// The cells of one row from column, count cells, as raw CP437 bytes.
inline std::string CellText(int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text +=
            static_cast<char>(machine::ScreenCells()[row * kConsoleColumns + column + i].character);
    }
    return text;
}

// The whole screen, for failure messages.
inline std::string Dump(const Outcome& outcome) {
    std::string text;
    for (size_t i = 0; i < outcome.rows.size(); ++i) {
        text += (i < 10 ? " " : "") + std::to_string(i) + "|" + outcome.rows[i] + "\n";
    }
    return text;
}

constexpr uint8_t kMenuNormal = 0x17;   // white on blue
constexpr uint8_t kMenuReverse = 0x71;  // blue on white
constexpr uint8_t kFieldColors = 0x70;  // black on white

}  // namespace dialog_test
