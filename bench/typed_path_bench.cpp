// Cost of drawing a typed destination made of many %nnn that name DPATH
// itself: the demo script read once, DPATH set to "C:\" and N times
// "%005", and the demo's lumen screen (which shows ^2%DPATH^0) drawn 200
// times for each N. Without a bound on WriteText's work, each draw would
// walk N to the 8th power values; with it, a draw costs about what any
// screen does. Prints microseconds per draw for each N.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "demo_boot.h"
#include "driver/finish_setup.h"
#include "driver/start_up.h"
#include "frontends/headless_frontend.h"
#include "inf/symbols.h"
#include "machine/dos_process.h"
#include "machine/machine.h"
#include "ui/screen_display.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDraws = 200;
constexpr int kLumenScreen = kFinalLumen;
constexpr int kReferenceCounts[] = {0, 2, 10, 30, 60};
double micros[std::size(kReferenceCounts)];

void Entry() {
    StartUp(StartUpStep::kReadScript);
    for (size_t n = 0; n < std::size(kReferenceCounts); ++n) {
        std::string path = "C:\\";
        for (int i = 0; i < kReferenceCounts[n]; ++i) path += "%005";
        SetVariable("DPATH", path.c_str());
        const auto start = Clock::now();
        for (int draw = 0; draw < kDraws; ++draw) ShowScreen(Screens[kLumenScreen]);
        micros[n] =
            std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kDraws;
    }
    dos::DosExit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::BootDemo(argc, argv))
        return 1;
    std::string error;
    auto frontend = machine::MakeHeadlessFrontend("", &error);
    int code = machine::Run(Entry, frontend.get());
    if (code != 0) {
        std::fprintf(stderr, "the run ended with exit code %d\n", code);
        return 1;
    }
    for (size_t n = 0; n < std::size(kReferenceCounts); ++n) {
        std::printf("lumen screen, DPATH of C:\\ and %2d x %%005: %.1f us per draw\n",
                    kReferenceCounts[n], micros[n]);
    }
    return 0;
}
