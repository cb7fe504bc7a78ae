// The last DOS error code (INT 21h 59h in spirit): one value for the machine.
#include "machine/dos_error.h"

#include "machine/dos_files.h"

namespace {

struct ErrorState {
    int last = 0;
};
ErrorState errorState;

}  // namespace

namespace machine::internal {

int Fail(int error) {
    errorState.last = error;
    return -1;
}

void SetLastError(int error) {
    errorState.last = error;
}

}  // namespace machine::internal

namespace dos {

int DosLastError() {
    return errorState.last;
}

}  // namespace dos
