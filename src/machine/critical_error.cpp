// The INT 24h vector and the count of critical errors raised. A handler's
// answer never leads to a prompt: fail and ignore both fail the call, and
// retry lets the caller test its condition again.
#include "machine/critical_error.h"

#include "machine/dos_process.h"
#include "machine/machine.h"

namespace {

struct CriticalErrorState {
    dos::CriticalErrorHandler handler = nullptr;  // null: the default vector
    int count = 0;
};
CriticalErrorState criticalState;

}  // namespace

namespace machine::internal {

bool RaiseCriticalError(int drive, bool writing, uint16_t errorCode) {
    ++criticalState.count;
    if (criticalState.handler == nullptr) {
        return false;
    }
    dos::CriticalErrorInfo info{};
    info.ah = writing ? 0x01 : 0x00;  // bit 7 clear: a disk error
    info.drive = static_cast<uint8_t>(drive);
    info.errorCode = errorCode;
    return criticalState.handler(info) == dos::kCriticalRetry;
}

void ResetCriticalErrors() {
    criticalState = CriticalErrorState{};
}

}  // namespace machine::internal

namespace dos {

CriticalErrorHandler DosGetCriticalErrorVector() {
    return criticalState.handler;
}

void DosSetCriticalErrorVector(CriticalErrorHandler handler) {
    criticalState.handler = handler;
}

}  // namespace dos

namespace machine {

bool CriticalErrorHandlerInstalled() {
    return criticalState.handler != nullptr;
}

int CriticalErrorCount() {
    return criticalState.count;
}

}  // namespace machine
