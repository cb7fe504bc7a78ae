// A machine for dialog tests: one fixed drive C: on a scratch directory that
// holds a small SETUP.INF written by the test, the console set up as the
// installer's start-up leaves it, the script read, then the test's body run
// under a key script. The run's screen, beeps and exit code are read back.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "inf/symbols.h"
#include "script_run.h"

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
    return script_run::ScratchDir("dialog-scratch", name);
}

using script_run::AttributeAt;
using script_run::CellText;
using script_run::Outcome;

// Boots a fresh machine, writes the script as C:\SETUP.INF and runs body
// after the start-up under the key script.
inline Outcome RunDialog(const std::string& testName, const Script& script, const std::string& keys,
                         void (*body)()) {
    const std::string dir = ScratchDir(testName);
    script_run::WriteSetupInf(dir, ScriptText(script));
    return script_run::Run(dir, keys, body);
}

// The whole screen, for failure messages.
inline std::string Dump(const Outcome& outcome) {
    return script_run::Dump(outcome.rows);
}

constexpr uint8_t kMenuNormal = 0x17;   // white on blue
constexpr uint8_t kMenuReverse = 0x71;  // blue on white
constexpr uint8_t kFieldColors = 0x70;  // black on white

}  // namespace dialog_test
