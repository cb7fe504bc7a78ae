// One run of a program in a fresh machine, as every fixture that runs the
// installer's code does it: boot the configuration, lend a headless
// frontend playing a key script, run the entry, and collect the exit code,
// the beeps, the final screen and the cursor.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frontends/headless_frontend.h"
#include "machine/machine.h"
#include "machine_screen.h"

namespace program_run {

struct Outcome {
    int exitCode = -1;
    int beeps = 0;
    std::vector<std::string> rows;  // the 25 rows of the final screen as UTF-8
    machine::CursorState cursor{};
};

// The headless frontend with a hook run inside the machine when the program
// first waits for a key (a test's change to the disks while a dialog waits).
class HookFrontend : public machine::Frontend {
  public:
    HookFrontend(std::unique_ptr<machine::Frontend> inner, std::function<void()> hook)
        : inner_(std::move(inner)), hook_(std::move(hook)) {}
    int WaitKey() override {
        if (hook_) {
            auto hook = std::move(hook_);
            hook_ = nullptr;
            hook();
        }
        return inner_->WaitKey();
    }
    int PollKey() override { return inner_->PollKey(); }
    void Beep() override { inner_->Beep(); }
    void ScreenChanged() override { inner_->ScreenChanged(); }
    void Close() override { inner_->Close(); }

  private:
    std::unique_ptr<machine::Frontend> inner_;
    std::function<void()> hook_;
};

// Boots config and runs entry under the key script keys; atFirstKey, when
// given, runs when the program first waits for a key. A configuration that
// does not boot or a key script that does not parse fails the test and
// leaves the outcome as it was (exit code -1).
inline void Run(const machine::Config& config, const std::string& keys, void (*entry)(),
                Outcome* outcome, std::function<void()> atFirstKey = nullptr) {
    std::string error;
    if (!machine::Boot(config, &error)) {
        ADD_FAILURE() << "boot: " << error;
        return;
    }
    auto frontend = machine::MakeHeadlessFrontend(keys, &error);
    if (frontend == nullptr) {
        ADD_FAILURE() << "key script: " << error;
        return;
    }
    if (atFirstKey)
        frontend = std::make_unique<HookFrontend>(std::move(frontend), std::move(atFirstKey));
    outcome->exitCode = machine::Run(entry, frontend.get());
    outcome->beeps = machine::BeepCount();
    outcome->cursor = machine::Cursor();
    outcome->rows = script_run::SplitRows(machine::ScreenText());
}

}  // namespace program_run
