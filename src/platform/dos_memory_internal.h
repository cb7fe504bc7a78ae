// The memory budget of the near and far heaps, as the machine sets it.
#pragma once

#include <cstddef>

namespace machine::internal {

// Starts a new budget with nothing in use. Blocks of an earlier boot may
// still be freed; they no longer count.
void ResetMemory(size_t budget);

}  // namespace machine::internal
