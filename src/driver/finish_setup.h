// The closing sequence: the closing screen, its keys, the console restored,
// the end of the process with exit code 1 or 2.
#pragma once

#include <cstdint>

// The closing screens, by index in FixedScreenNames.
constexpr int16_t kFinalIncomplete = 35;  // incsetup: ended early, exit code 2
constexpr int16_t kFinalOutOfSpace = 41;  // outtaspace: too little space, exit code 2
constexpr int16_t kFinalLumen = 42;       // lumen: continues inside Lumen, exit code 1

// Index in FixedScreenNames of the closing screen: 35 incsetup (the start),
// 41 outtaspace, 42 lumen.
extern const int16_t& FinalScreenIndex;
// The flow's choice of closing screen (kFinalIncomplete, kFinalOutOfSpace or
// kFinalLumen).
void SetFinalScreen(int16_t index);
// FinalScreenIndex back to incsetup, as at program load.
void ResetFinishSetup();

// Shows the closing screen and handles its keys: Enter ends (on lumen after
// the LUM.INI edit), Ctrl+X turns any closing screen into incsetup and ends
// from there, F1 opens its help. Restores the console and ends the process
// with exit code 1 after lumen, otherwise 2.
[[noreturn]] void FinishSetup();
// True once FinishSetup has started: Ctrl+X in its help frame then goes back
// to it instead of starting it anew on top.
bool FinishSetupRunning();

// Empties the LOAD= and RUN= lines of LUM.INI in the Lumen directory, the
// edit that Enter on the lumen screen commits: 0, or -1 when the first edit
// failed (the closing screen then becomes incsetup).
[[nodiscard]] int BlankLumenStartLines();
