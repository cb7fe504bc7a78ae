// The closing sequence: the closing screen chosen by the installation, its
// keys, the LUM.INI edit that a completed installation commits on Enter, the
// console put back as it was found, and the end of the process. Owns
// FinalScreenIndex.
#include "driver/finish_setup.h"

#include "config/ini_editor.h"
#include "console/keyboard.h"
#include "console/text_output.h"
#include "copy/backup.h"
#include "copy/copy_engine.h"
#include "driver/install_flow.h"
#include "driver/video_mode.h"
#include "inf/symbols.h"
#include "machine/dos_process.h"
#include "ui/help_frame.h"
#include "ui/screen_display.h"
#include "ui/screen_history.h"

namespace {

struct FinishState {
    int16_t finalScreen;
    bool running;  // FinishSetup has started (it never returns)
};

constexpr FinishState kFinishInitial = {kFinalIncomplete, false};
FinishState finish = kFinishInitial;
int16_t& finalScreen = finish.finalScreen;

}  // namespace

const int16_t& FinalScreenIndex = finish.finalScreen;

void ResetFinishSetup() {
    finish = kFinishInitial;
}

bool FinishSetupRunning() {
    return finish.running;
}

void SetFinalScreen(int16_t index) {
    finalScreen = index;
}

namespace {

Screen* ClosingScreen() {
    if (Screens == nullptr || FinalScreenIndex < 0 || FinalScreenIndex >= ScreenCount) {
        return nullptr;
    }
    return Screens[FinalScreenIndex];
}

// Puts the console back as the program found it, then ends the process.
[[noreturn]] void EndSetup() {
    SetColors(ColorSlots[kSlotExit].foreground, ColorSlots[kSlotExit].background, 1);
    ClearRows(23, 24);
    RestoreCriticalErrorHandler();
    DefaultBreak();
    ShowCursor(1);
    RestoreVideoMode();
    SetCursor(1, 1);
    dos::DosExit(FinalScreenIndex == kFinalLumen ? 1 : 2);
}

}  // namespace

int BlankLumenStartLines() {
    constexpr int16_t kNonVital = 8;
    if (EditIniFile(LumenDir(), "LUM.INI", BlankKeyLine, &IniKeyPairs[0], kNonVital) == -1)
        return -1;
    // The RUN= edit given up leaves LUM.INI whole with the LOAD= edit made;
    // the installation counts as complete all the same.
    (void)EditIniFile(LumenDir(), "LUM.INI", BlankKeyLine, &IniKeyPairs[1], kNonVital);
    return 0;
}

void FinishSetup() {
    finish.running = true;
    // Ctrl+X in the closing screen's own help starts the sequence over here,
    // as a new FinishSetup would, without a new frame for each F1, Ctrl+X.
    while (true) {
        // Ctrl+X inside a help frame arrives here with HelpActive still
        // raised; the closing screen must be recorded so that its own help
        // works.
        LeaveHelp();
        // Leaving setup from a dialog of the LUM.INI edit: the edit's files
        // are put in order and the run ends on incsetup, never back on lumen.
        if (AbandonIniEdit() != 0)
            finalScreen = kFinalIncomplete;
        // Leaving setup from a dialog of a backup: its temporary file goes
        // and an earlier backup stays as it was.
        (void)AbandonInDirCopy();  // 0 when none was under way
        // Leaving setup from a dialog of the copy engine: the file under way
        // is not left half made under its final name.
        AbandonFileInProgress();
        bool startOver = false;
        while (!startOver) {
            ShowScreen(ClosingScreen());
            bool reshow = false;
            while (!reshow) {
                uint16_t key = ReadKey();
                if (key == KeyEnter) {
                    if (FinalScreenIndex == kFinalLumen && BlankLumenStartLines() == -1) {
                        finalScreen = kFinalIncomplete;
                        reshow = true;
                    } else {
                        EndSetup();
                    }
                } else if (key == ExitKey) {
                    if (FinalScreenIndex == kFinalIncomplete)
                        EndSetup();
                    finalScreen = kFinalIncomplete;
                    reshow = true;
                } else if (key == HelpKey) {
                    if (ShowHelp() == kHelpLeftByExitKey) {
                        reshow = true;
                        startOver = true;
                    }
                }
            }
        }
    }
}
