// The run time's near and far heaps. Both draw on one budget that the
// machine sets; an allocation past it fails with a null, as it would on a
// DOS machine with too little free memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

[[nodiscard]] void* NearAlloc(size_t size);
[[nodiscard]] void* NearCalloc(size_t count, size_t size);
void NearFree(void* block);
[[nodiscard]] void* FarAlloc(uint32_t size);
void FarFree(void* block);

}  // namespace dos
