// A machine for the screen tests: drive C: on a scratch directory holding a
// small SETUP.INF that the test writes, the console set up as the
// installer's start-up leaves it, the script read, then the test's body run
// under a key script. Exit code, beeps, cursor and screen are read back.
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
#include "driver/finish_setup.h"
#include "driver/setup_main.h"
#include "driver/video_mode.h"
#include "inf/fatal.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "platform/dos_process.h"
#include "platform/headless_frontend.h"
#include "platform/machine.h"
#include "ui/screen.h"
#include "ui/screen_history.h"

namespace screen_test {

struct Script {
    std::string prefix;  // sections after [macro] and before the menus: [color], [list ...]
    std::map<std::string, std::string> variables{{"DEFAULTDEST", "C:\\LEARN"},
                                                 {"LISTMORE", "more"}};
    // What follows "[menu NAME" in each menu section; unnamed menus get one item.
    std::map<std::string, std::string> menus;
    // The body after each "[screen NAME]" header line; unnamed screens are empty.
    std::map<std::string, std::string> screens;
    int screenCount = kFixedScreenCount;  // the screens written, from header on
};

inline std::string ScriptText(const Script& script) {
    std::ostringstream out;
    out << "; screen test script\n[macro]\n";
    for (int i = 0; i < kFixedVariableCount; ++i) {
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

inline std::string ScratchDir(const std::string& name) {
    std::filesystem::path dir =
        std::filesystem::path(CVSETUP_BINARY_DIR) / "screen-scratch" / name / "c";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline std::function<void()>& CurrentBody() {
    static std::function<void()> body;
    return body;
}

// The installer's start-up as far as the screens need it: white on blue,
// entry fields black on white, the video mode kept, the screen set up, the
// script read.
inline void StartUp() {
    SetAllForegrounds(7);
    SetAllBackgrounds(1);
    ColorSlots[kSlotEntry] = ColorPair{0, 7};
    SaveVideoMode();
    InstallCriticalErrorHandler();
    IgnoreBreak();
    InitScreen();
    LoadSetupInf();
}

inline void Entry() {
    StartUp();
    if (CurrentBody())
        CurrentBody()();
    dos::DosExit(0);
}

struct Outcome {
    int exitCode = -1;
    int beeps = 0;
    std::vector<std::string> rows;  // the 25 rows of the final screen as UTF-8
    machine::CursorState cursor{};
    std::string dir;  // the scratch directory (C:)
};

inline std::vector<std::string> SplitRows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) rows.push_back(line);
    rows.resize(kConsoleRows);
    return rows;
}

// Boots a fresh machine, writes the script text as C:\SETUP.INF and runs
// body after the start-up under the key script. In keys, "@DIR" stands for
// the scratch directory (for dump events).
inline Outcome RunText(const std::string& testName, const std::string& scriptText, std::string keys,
                       std::function<void()> body,
                       machine::Adapter adapter = machine::Adapter::kVga,
                       size_t memoryBudget = 262144) {
    Outcome outcome;
    outcome.dir = ScratchDir(testName);
    std::ofstream(std::filesystem::path(outcome.dir) / "SETUP.INF", std::ios::binary) << scriptText;
    for (size_t at = keys.find("@DIR"); at != std::string::npos; at = keys.find("@DIR")) {
        keys.replace(at, 4, outcome.dir);
    }
    machine::Config config;
    machine::DriveSpec c;
    c.letter = 'C';
    c.kind = machine::DriveKind::kFixed;
    c.disks = {outcome.dir};
    config.drives.push_back(c);
    config.startPath = std::string("C:\\SETUP.EXE");
    config.cwd = "C:\\";
    config.adapter = adapter;
    config.memoryBudget = memoryBudget;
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
    CurrentBody() = std::move(body);
    outcome.exitCode = machine::Run(Entry);
    CurrentBody() = nullptr;
    outcome.beeps = machine::BeepCount();
    outcome.cursor = machine::Cursor();
    outcome.rows = SplitRows(machine::ScreenText());
    return outcome;
}

inline Outcome RunScript(const std::string& testName, const Script& script, const std::string& keys,
                         std::function<void()> body) {
    return RunText(testName, ScriptText(script), keys, std::move(body));
}

// The rows of a screen dumped by a "dump @DIR/NAME" event.
inline std::vector<std::string> DumpedRows(const Outcome& outcome, const std::string& name) {
    std::ifstream in(std::filesystem::path(outcome.dir) / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return SplitRows(text.str());
}

inline uint8_t AttributeAt(int row, int column) {
    return machine::ScreenCells()[row * kConsoleColumns + column].attribute;
}

inline uint8_t CharacterAt(int row, int column) {
    return machine::ScreenCells()[row * kConsoleColumns + column].character;
}

inline std::string Dump(const std::vector<std::string>& rows) {
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        text += (i < 10 ? " " : "") + std::to_string(i) + "|" + rows[i] + "\n";
    }
    return text;
}

inline Screen* ScreenNamed(const char* name) {
    for (int i = 0; i < ScreenCount; ++i) {
        if (CompareNames(name, FixedScreenNames[i]) == 0)
            return Screens[i];
    }
    return nullptr;
}

constexpr uint8_t kWhiteOnBlue = 0x17;

}  // namespace screen_test
