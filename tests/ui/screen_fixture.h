// A machine for the screen tests: drive C: on a scratch directory holding a
// small SETUP.INF that the test writes, the console set up as the
// installer's start-up leaves it, the script read, then the test's body run
// under a key script. Exit code, beeps, cursor and screen are read back.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../support/script_run.h"
#include "inf/symbols.h"
#include "ui/screen.h"

namespace screen_test {

using script_run::Script;

inline std::string ScriptText(const Script& script) {
    return script_run::ScriptText(script, "; screen test script");
}

inline std::string ScratchDir(const std::string& name) {
    return script_run::ScratchDir("screen-scratch", name);
}

using script_run::AttributeAt;
using script_run::CharacterAt;
using script_run::Dump;
using script_run::Outcome;
using script_run::SplitRows;

// Boots a fresh machine, writes the script text as C:\SETUP.INF and runs
// body after the installer's start-up (the video mode kept, the critical-error
// handler installed, Ctrl+Break ignored) under the key script. In keys, "@DIR"
// stands for the scratch directory (for dump events).
inline Outcome RunText(const std::string& testName, const std::string& scriptText,
                       const std::string& keys, std::function<void()> body,
                       machine::Adapter adapter = machine::Adapter::kVga,
                       size_t memoryBudget = 262144) {
    const std::string dir = ScratchDir(testName);
    script_run::WriteSetupInf(dir, scriptText);
    script_run::Options options;
    options.adapter = adapter;
    options.memoryBudget = memoryBudget;
    return script_run::Run(dir, keys, std::move(body), options);
}

inline Outcome RunScript(const std::string& testName, const Script& script, const std::string& keys,
                         std::function<void()> body) {
    return RunText(testName, ScriptText(script), keys, std::move(body));
}

// The rows of a screen dumped by a "dump @DIR/NAME" event.
inline std::vector<std::string> DumpedRows(const Outcome& outcome, const std::string& name) {
    return script_run::DumpedRows(outcome.dir, name);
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
