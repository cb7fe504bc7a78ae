// The memory budget of the near and far heaps, as the machine sets it.
#pragma once

#include <cstddef>

namespace machine::internal {

// Starts a new budget with nothing in use. Every block of the earlier boot
// goes back to the host here, so a pointer kept from it must not be freed.
void ResetMemory(size_t budget);

}  // namespace machine::internal
