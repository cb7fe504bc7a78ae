// The injected faults and the per-drive call counters they are matched on.
#include "machine/faults.h"

#include "machine/dos_files.h"

namespace {

constexpr int kMaxFaults = 32;
constexpr int kFaultKinds = 10;
constexpr int kDrives = 26;

struct InjectedFault {
    machine::Fault kind;
    int drive;
    int nth;
    bool fromThenOn;
    int dosError;
};

struct FaultState {
    InjectedFault faults[kMaxFaults];
    int faultCount = 0;
    int calls[kFaultKinds][kDrives] = {};
};
FaultState faultState;

// The error DOS gives for a failure of each kind when the test names none.
int UsualError(machine::Fault kind) {
    switch (kind) {
        case machine::Fault::kOpen:
            return dos::kErrFileNotFound;
        case machine::Fault::kRead:
            return dos::kErrReadFault;
        case machine::Fault::kWrite:
        case machine::Fault::kChangeSize:
            return dos::kErrWriteFault;
        case machine::Fault::kSeek:
            return dos::kErrGeneralFailure;
        default:
            return dos::kErrAccessDenied;
    }
}

}  // namespace

namespace machine {

void InjectFault(Fault fault, char letter, int nth, bool fromThenOn, int dosError) {
    if (faultState.faultCount >= kMaxFaults) {
        return;
    }
    char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
    if (upper < 'A' || upper > 'Z') {
        return;
    }
    faultState.faults[faultState.faultCount++] = {fault, upper - 'A', nth < 1 ? 1 : nth, fromThenOn,
                                                  dosError};
}

void ClearFaults() {
    faultState = FaultState{};
}

int FaultCalls(Fault fault, char letter) {
    int kind = static_cast<int>(fault);
    int drive = ((letter >= 'a' && letter <= 'z') ? letter - 32 : letter) - 'A';
    if (kind < 0 || kind >= kFaultKinds || drive < 0 || drive >= kDrives) {
        return 0;
    }
    return faultState.calls[kind][drive];
}

}  // namespace machine

namespace machine::internal {

int CheckFault(Fault fault, int drive) {
    int kind = static_cast<int>(fault);
    if (kind < 0 || kind >= kFaultKinds || drive < 0 || drive >= kDrives) {
        return 0;
    }
    int call = ++faultState.calls[kind][drive];
    for (int i = 0; i < faultState.faultCount; ++i) {
        const InjectedFault& f = faultState.faults[i];
        if (f.kind == fault && f.drive == drive &&
            (call == f.nth || (f.fromThenOn && call > f.nth))) {
            return f.dosError != 0 ? f.dosError : UsualError(fault);
        }
    }
    return 0;
}

}  // namespace machine::internal
