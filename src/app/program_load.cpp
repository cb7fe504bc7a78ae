// The program's load: every boot of the machine starts the program's static
// data afresh, as loading the program from disk does. Registered with the
// machine when the host process starts, so that no host can forget it.
#include "driver/setup_main.h"
#include "machine/machine.h"

namespace {

const bool registered = (machine::SetBootHook(ResetProgramData), true);

}  // namespace
