// Cost of showing screens: the demo script read once, then every one of its
// screens shown with ShowScreen in 200 passes, and 500 help round trips (F1,
// a page forward, Esc) over a dialog. Prints microseconds per screen and per
// round trip, and the heap in use after the first pass and at the end, which
// stays flat because history nodes are recycled.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "demo_boot.h"
#include "driver/start_up.h"
#include "frontends/headless_frontend.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "machine/dos_process.h"
#include "machine/machine.h"
#include "ui/screen_display.h"
#include "ui/screen_history.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPasses = 200;
constexpr int kHelpTrips = 500;
constexpr int kDialog = 19;  // readerr: a dialog box with a help chain

double screenMicros = 0;
double helpMicros = 0;
size_t heapBefore = 0;
size_t heapAfter = 0;
int shown = 0;

double Micros(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void Entry() {
    StartUp(StartUpStep::kReadScript);
    auto start = Clock::now();
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int i = 0; i < ScreenCount; ++i) {
            ShowScreen(Screens[i]);
            ++shown;
        }
        // The first pass takes the history's nodes; later ones reuse them.
        if (pass == 0)
            heapBefore = machine::MemoryInUse();
    }
    screenMicros = Micros(start) / shown;
    ShowScreen(Screens[kDialog]);
    start = Clock::now();
    for (int trip = 0; trip < kHelpTrips; ++trip) WaitForEnter();
    helpMicros = Micros(start) / kHelpTrips;
    heapAfter = machine::MemoryInUse();
    dos::DosExit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::BootDemo(argc, argv))
        return 1;
    std::string error;
    std::string keys;
    for (int trip = 0; trip < kHelpTrips; ++trip) keys += "F1 PGDN ESC ENTER\n";
    auto frontend = machine::MakeHeadlessFrontend(keys, &error);
    int code = machine::Run(Entry, frontend.get());
    if (code != 0) {
        std::fprintf(stderr, "the run ended with exit code %d\n", code);
        return 1;
    }
    std::printf("ShowScreen: %.1f us per screen (%d screens)\n", screenMicros, shown);
    std::printf("help round trip (F1, PgDn, Esc): %.1f us\n", helpMicros);
    std::printf("heap in use: %zu bytes after the first pass, %zu at the end\n", heapBefore,
                heapAfter);
    return 0;
}
