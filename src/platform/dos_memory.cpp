// The run time's near and far heaps over host memory, drawing on one budget.
// Each block carries a small header with its size and the boot it belongs
// to, so freeing gives back exactly what it took and peak use can be told.
#include "platform/dos_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/dos_memory_internal.h"
#include "platform/machine.h"

namespace {

constexpr uint32_t kBlockMagic = 0x4D454D42;  // "BMEM"
constexpr size_t kNearBlockMax = 65535;       // a near block lives in one segment

struct alignas(16) BlockHeader {
    uint32_t magic;
    uint32_t boot;
    size_t size;
};

struct MemoryState {
    size_t budget = 262144;
    size_t inUse = 0;
    size_t peak = 0;
    uint32_t boot = 1;
};
MemoryState memory;

void* Allocate(size_t size) {
    if (size > memory.budget - memory.inUse) {
        return nullptr;
    }
    void* raw = std::malloc(sizeof(BlockHeader) + size);
    if (raw == nullptr) {
        return nullptr;
    }
    BlockHeader* header = static_cast<BlockHeader*>(raw);
    header->magic = kBlockMagic;
    header->boot = memory.boot;
    header->size = size;
    memory.inUse += size;
    if (memory.inUse > memory.peak) {
        memory.peak = memory.inUse;
    }
    return header + 1;
}

void Release(void* block) {
    if (block == nullptr) {
        return;
    }
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    if (header->magic != kBlockMagic) {
        return;  // not a block of these heaps: leave it alone
    }
    if (header->boot == memory.boot) {
        memory.inUse -= header->size;
    }
    header->magic = 0;
    std::free(header);
}

}  // namespace

namespace machine::internal {

void ResetMemory(size_t budget) {
    uint32_t boot = memory.boot + 1;
    memory = MemoryState{};
    memory.budget = budget;
    memory.boot = boot;
}

}  // namespace machine::internal

namespace dos {

void* NearAlloc(size_t size) {
    return size > kNearBlockMax ? nullptr : Allocate(size);
}

void* NearCalloc(size_t count, size_t size) {
    if (size != 0 && count > kNearBlockMax / size) {
        return nullptr;
    }
    void* block = NearAlloc(count * size);
    if (block != nullptr) {
        std::memset(block, 0, count * size);
    }
    return block;
}

void NearFree(void* block) {
    Release(block);
}

void* FarAlloc(uint32_t size) {
    return Allocate(size);
}

void FarFree(void* block) {
    Release(block);
}

}  // namespace dos

namespace machine {

size_t MemoryInUse() {
    return memory.inUse;
}

size_t PeakMemory() {
    return memory.peak;
}

}  // namespace machine
