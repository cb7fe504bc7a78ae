// The injected faults and the per-drive call counters they are matched on.
#include "machine/faults.h"

#include "machine/dos_files.h"
#include "machine/dos_names.h"

namespace {

constexpr int kDrives = 26;

// The first faultCount slots of faults are in use, in the order they were injected. The counters
// are kept per kind and drive, whether or not a fault is set for them.
struct FaultState {
    machine::InjectedFault faults[machine::kMaxFaults];
    int faultCount = 0;
    int calls[machine::kFaultKinds][kDrives] = {};
};
FaultState faultState;

// Indexed by the numeric value of Fault, so the order here must follow the enumerators.
constexpr const char* kKindNames[machine::kFaultKinds] = {
    "open", "create", "read", "write", "seek", "size", "close", "delete", "rename", "mkdir", "date",
};

// The error DOS gives for a failure of each kind when the test names none.
int UsualError(machine::Fault kind) {
    switch (kind) {
        case machine::Fault::kOpen:
            return dos::kErrFileNotFound;
        case machine::Fault::kRead:
            return dos::kErrReadFault;
        case machine::Fault::kWrite:
        case machine::Fault::kChangeSize:
        case machine::Fault::kClose:
            return dos::kErrWriteFault;
        case machine::Fault::kSeek:
            return dos::kErrGeneralFailure;
        default:
            return dos::kErrAccessDenied;
    }
}

// Gives 0 to 25, or -1 for anything but a letter; callers must test for that before indexing the
// counters.
int DriveIndex(char letter) {
    char upper = dos::UpperNameChar(letter);
    return (upper >= 'A' && upper <= 'Z') ? upper - 'A' : -1;
}

}  // namespace

namespace machine {

const char* FaultKindName(Fault fault) {
    int kind = static_cast<int>(fault);
    return kind >= 0 && kind < kFaultKinds ? kKindNames[kind] : "?";
}

bool FaultKindFromName(const std::string& name, Fault* fault) {
    for (int kind = 0; kind < kFaultKinds; ++kind) {
        if (name == kKindNames[kind]) {
            *fault = static_cast<Fault>(kind);
            return true;
        }
    }
    return false;
}

// Injecting leaves the counters alone, so nth counts from the last ClearFaults, not from this
// call.
bool InjectFault(Fault fault, char letter, int nth, bool fromThenOn, int dosError) {
    int drive = DriveIndex(letter);
    int kind = static_cast<int>(fault);
    if (faultState.faultCount >= kMaxFaults || drive < 0 || kind < 0 || kind >= kFaultKinds) {
        return false;
    }
    // Calls are numbered from 1, so a smaller nth becomes 1. A dosError of 0 is stored as it is
    // and replaced by the usual error when the fault fires.
    faultState.faults[faultState.faultCount++] = {fault, static_cast<char>('A' + drive),
                                                  nth < 1 ? 1 : nth, fromThenOn, dosError};
    return true;
}

// Drops the counts along with the faults, so the next call of each kind is number 1 again.
void ClearFaults() {
    faultState = FaultState{};
}

int FaultCalls(Fault fault, char letter) {
    int kind = static_cast<int>(fault);
    int drive = DriveIndex(letter);
    if (kind < 0 || kind >= kFaultKinds || drive < 0) {
        return 0;
    }
    return faultState.calls[kind][drive];
}

std::vector<InjectedFault> UnreachedFaults() {
    std::vector<InjectedFault> out;
    for (int i = 0; i < faultState.faultCount; ++i) {
        const InjectedFault& f = faultState.faults[i];
        // With nth 3, a fault is still listed after two calls and no longer after the third.
        if (FaultCalls(f.kind, f.letter) < f.nth) {
            out.push_back(f);
        }
    }
    return out;
}

}  // namespace machine

namespace machine::internal {

int CheckFault(Fault fault, int drive) {
    int kind = static_cast<int>(fault);
    if (kind < 0 || kind >= kFaultKinds || drive < 0 || drive >= kDrives) {
        return 0;
    }
    // Counted before matching, so calls that are made to fail use up a number too.
    int call = ++faultState.calls[kind][drive];
    for (int i = 0; i < faultState.faultCount; ++i) {
        const InjectedFault& f = faultState.faults[i];
        // With nth 3, call 3 fails, and calls 4, 5 and on as well if fromThenOn is set. When
        // several faults match, the one injected first decides the error.
        if (f.kind == fault && f.letter - 'A' == drive &&
            (call == f.nth || (f.fromThenOn && call > f.nth))) {
            return f.dosError != 0 ? f.dosError : UsualError(fault);
        }
    }
    return 0;
}

}  // namespace machine::internal
