// Fault injection: failing the nth call of a kind on a drive, for tests.
#pragma once

#include "machine/machine.h"

namespace machine::internal {

// Counts one call of the kind on drive index (0 = A). Returns 0 when it may
// go ahead, else the DOS error it must fail with.
int CheckFault(Fault fault, int drive);

}  // namespace machine::internal
