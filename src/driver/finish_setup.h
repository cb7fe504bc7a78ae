// The closing sequence: the closing screen, its keys, the console restored,
// the end of the process with exit code 1 or 2.
#pragma once

#include <cstdint>

// Index in FixedScreenNames of the closing screen: 35 incsetup (the start),
// 41 outtaspace, 42 lumen.
extern int16_t FinalScreenIndex;

[[noreturn]] void FinishSetup();
