// The closing sequence: the closing screens and their keys, the exit codes,
// and the console left as the program found it.
#include <gtest/gtest.h>

#include <string>

#include "screen_fixture.h"
#include "ui/screen_display.h"

namespace {

using screen_test::Dump;
using screen_test::DumpedRows;
using screen_test::Outcome;
using screen_test::RunScript;
using screen_test::Script;

Script ClosingScript() {
    Script script;
    script.screens["helpframe"] = "{clear 10 5 69 19}{at 10 5}{box 60 15 1}\n";
    script.screens["helppath1"] = "{at 2 1}Welcome help\n";
    script.screens["helppath2"] = "{at 2 1}Closing help\n";
    script.screens["welcome"] = "{help helppath1}Welcome\n";
    script.screens["incsetup"] = "{help helppath2}Setup did not finish.\n";
    script.screens["outtaspace"] = "Not enough space.\n";
    script.screens["lumen"] = "{help helppath2}Setup is complete.\n";
    return script;
}

int16_t StartIndex = kFinalIncomplete;

void Finish() {
    SetFinalScreen(StartIndex);
    FinishSetup();
}

struct FinishCase {
    int16_t start;
    const char* keys;
    int exitCode;
    int beeps;
};

TEST(FinishSetupKeys, ClosingScreensAndExitCodes) {
    const FinishCase cases[] = {
        {kFinalIncomplete, "ENTER", 2, 0},
        {kFinalIncomplete, "CTRL+X", 2, 0},
        {kFinalIncomplete, "ESC SPACE \"y\" DOWN ENTER", 2, 0},  // other keys are ignored
        {kFinalOutOfSpace, "ENTER", 2, 0},
        {kFinalOutOfSpace, "CTRL+X CTRL+X", 2, 0},
        {kFinalLumen, "ENTER", 1, 0},
        {kFinalLumen, "CTRL+X CTRL+X", 2, 0},
        {kFinalLumen, "CTRL+X ENTER", 2, 0},
        {kFinalLumen, "F1 ESC ENTER", 1, 0},
        {kFinalOutOfSpace, "F1 ENTER", 2, 1},  // no help on that screen: a beep
    };
    int n = 0;
    for (const FinishCase& c : cases) {
        StartIndex = c.start;
        Outcome run = RunScript("finish" + std::to_string(n++), ClosingScript(), c.keys, Finish);
        EXPECT_EQ(run.exitCode, c.exitCode) << "case " << c.start << " " << c.keys;
        EXPECT_EQ(run.beeps, c.beeps) << "case " << c.start << " " << c.keys;
    }
}

// F1 and Ctrl+X on the closing screen start the closing sequence over each
// time; a long run of such pairs ends as one pair does, in constant stack
// (a nested FinishSetup for each pair once overflowed the stack).
TEST(FinishSetupKeys, ManyHelpAndExitPairsRunInConstantStack) {
    std::string keys;
    for (int i = 0; i < 20000; ++i) keys += "F1 CTRL+X\n";
    StartIndex = kFinalLumen;
    Outcome lumen = RunScript("helpexitpairs", ClosingScript(), keys + "ENTER", Finish);
    EXPECT_EQ(lumen.exitCode, 1);
    EXPECT_EQ(lumen.beeps, 0);
    StartIndex = kFinalIncomplete;
    Outcome incomplete = RunScript("helpexitpairs2", ClosingScript(), keys + "CTRL+X", Finish);
    EXPECT_EQ(incomplete.exitCode, 2);
}

TEST(FinishSetupKeys, CtrlXOnLumenShowsIncsetup) {
    StartIndex = kFinalLumen;
    Outcome run = RunScript("lumenexit", ClosingScript(),
                            "dump @DIR/lumen CTRL+X dump @DIR/incsetup ENTER", Finish);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(DumpedRows(run, "lumen")[0], "Setup is complete.");
    EXPECT_EQ(DumpedRows(run, "incsetup")[0], "Setup did not finish.");
}

TEST(FinishSetupKeys, ConsoleIsRestoredAtTheEnd) {
    StartIndex = kFinalIncomplete;
    Outcome run = screen_test::RunText("restore", screen_test::ScriptText(ClosingScript()), "ENTER",
                                       Finish, machine::Adapter::kMono);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.cursor.row, 1);
    EXPECT_EQ(run.cursor.column, 1);
    EXPECT_TRUE(run.cursor.visible);
    EXPECT_EQ(machine::VideoMode(), 7);  // the monochrome mode found at start
    EXPECT_FALSE(machine::BreakIgnored());
    EXPECT_FALSE(machine::CriticalErrorHandlerInstalled());
    EXPECT_EQ(run.rows[0], "");  // setting the mode again cleared the screen
}

TEST(FinishSetupKeys, CtrlXInsideHelpGivesTheClosingScreenItsOwnHelp) {
    // Help was up when Ctrl+X was pressed; the closing screen must still be
    // recorded so that F1 on it opens its help instead of beeping.
    Outcome run =
        RunScript("helpthenexit", ClosingScript(),
                  "F1 dump @DIR/dialoghelp CTRL+X dump @DIR/closing F1 dump @DIR/closinghelp "
                  "ESC dump @DIR/back ENTER",
                  [] {
                      ShowScreen(Screens[28]);
                      WaitForEnter();
                  });
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.beeps, 0);
    EXPECT_NE(DumpedRows(run, "dialoghelp")[6].find("Welcome help"), std::string::npos);
    EXPECT_EQ(DumpedRows(run, "closing")[0], "Setup did not finish.");
    std::vector<std::string> help = DumpedRows(run, "closinghelp");
    EXPECT_NE(help[6].find("Closing help"), std::string::npos) << Dump(help);
    EXPECT_EQ(DumpedRows(run, "back")[0], "Setup did not finish.");
}

}  // namespace
