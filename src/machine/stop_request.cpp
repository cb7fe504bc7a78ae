// The stop request: two words a signal handler may write.
#include "machine/stop_request.h"

#include <signal.h>

#include "machine/machine_internal.h"

namespace {

volatile sig_atomic_t g_deferred = 0;
volatile sig_atomic_t g_signal = 0;

}  // namespace

namespace machine {

void DeferStops(bool on) {
    g_signal = 0;
    g_deferred = on ? 1 : 0;
}

bool StopsDeferred() {
    return g_deferred != 0;
}

void RequestStop(int signal) {
    g_signal = signal;
}

int StopRequested() {
    return g_signal;
}

}  // namespace machine

namespace machine::internal {

void EndRunIfStopRequested() {
    if (g_signal != 0) {
        throw ProcessExit{(128 + g_signal) & 0xFF};
    }
}

}  // namespace machine::internal
