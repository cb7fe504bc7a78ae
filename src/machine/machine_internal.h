// What the machine's own modules share with each other and nothing else:
// the end of the process, the frontend in use, and the resets of a boot.
#pragma once

#include "machine/machine.h"

namespace machine::internal {

// Thrown by DosExit (and by a key read that can never be answered) and
// caught by Run, which returns the code. The DOS program never sees it: to
// the program, ending the process simply does not return.
struct ProcessExit {
    int code;
};

// The frontend of the current run, or the no-keys stand-in outside a run
// and in a run given none. Never null.
Frontend* CurrentFrontend();

// Resets of the video side, called by Boot.
void ResetVideo(Adapter adapter);
// The adapter probes' state (the status port's read count), as at power-on.
void ResetAdapterProbes();
void ResetKeyboard();

}  // namespace machine::internal
