// A machine for console tests: booted with one fixed drive C: on a scratch
// directory, an adapter profile of the test's choice, and the console's own
// state back at its load values.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/drive_c.h"
#include "../support/machine_screen.h"
#include "../support/test_scratch.h"
#include "console/keyboard.h"
#include "console/text_output.h"
#include "machine/machine.h"

namespace console_test {

inline std::string ScratchDir(const char* name) {
    std::filesystem::path dir = std::filesystem::path(CVSETUP_BINARY_DIR) / "console-scratch" /
                                script_run::TestScratchName(name);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline machine::Config BaseConfig(machine::Adapter adapter) {
    machine::Config config = script_run::DriveC(ScratchDir("c"), 262144, adapter);
    config.cwd.clear();  // none given: the machine starts in the root of C: itself
    return config;
}

inline bool BootMachine(const machine::Config& config) {
    std::string error;
    bool ok = machine::Boot(config, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

inline const machine::Cell& CellAt(int row, int column) {
    return machine::ScreenCells()[row * kConsoleColumns + column];
}

// The characters of count cells from (row, column).
using script_run::CellText;

// Fills the whole screen with one character and attribute, so tests can see
// which cells an operation touched.
inline void FillScreen(uint8_t character, uint8_t attribute) {
    SetCursor(0, 0);
    uint8_t saved = CurrentAttribute;
    SetAttribute(attribute);
    RepeatChar(character, kConsoleRows * kConsoleColumns);
    SetAttribute(saved);
}

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override { BootMachine(BaseConfig(machine::Adapter::kVga)); }
};

}  // namespace console_test
