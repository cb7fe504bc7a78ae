// A machine for dialog tests: one fixed drive C: on a scratch directory that
// holds a small SETUP.INF written by the test, the console set up as the
// installer's start-up leaves it, the script read, then the test's body run
// under a key script. The run's screen, beeps and exit code are read back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "inf/symbols.h"
#include "script_run.h"

namespace dialog_test {

using script_run::Script;

inline std::string ScriptText(const Script& script) {
    return script_run::ScriptText(script, "; dialog test script");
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
