// The outcome of a run, read back from the program's state and the screen
// once the machine has stopped (see setup_outcome.h).
#include "app/setup_outcome.h"

#include <cstdio>
#include <string>

#include "driver/finish_setup.h"
#include "inf/fatal.h"
#include "inf/symbols.h"
#include "machine/machine.h"

namespace {

constexpr int kFatalRow = 22;      // where FatalExit writes its message
constexpr int kOutcomeSize = 400;  // a screen row of UTF-8 and more

char OutcomeBuffer[kOutcomeSize];

}  // namespace

const char* SetupOutcomeText(int code) {
    if (FatalInProgress()) {
        std::string screen = machine::ScreenText();
        size_t start = 0;
        for (int row = 0; row < kFatalRow && start != std::string::npos; ++row) {
            start = screen.find('\n', start);
            start = start == std::string::npos ? start : start + 1;
        }
        if (start == std::string::npos) {
            return nullptr;
        }
        std::string line = screen.substr(start, screen.find('\n', start) - start);
        std::snprintf(OutcomeBuffer, sizeof OutcomeBuffer, "%s", line.c_str());
        return OutcomeBuffer[0] != '\0' ? OutcomeBuffer : nullptr;
    }
    if ((code == 1 || code == 2) && FinalScreenIndex >= 0 && FinalScreenIndex < kFixedScreenCount) {
        std::snprintf(OutcomeBuffer, sizeof OutcomeBuffer, "closing screen %s",
                      FixedScreenNames[FinalScreenIndex]);
        return OutcomeBuffer;
    }
    return nullptr;
}
