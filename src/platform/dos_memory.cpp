// The run time's near and far heaps over host memory, drawing on one budget.
// Each block carries a small header with its size and links to the other
// live blocks, so freeing gives back exactly what it took, peak use can be
// told, and a new boot gives every block of the old machine back to the host.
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
    size_t size;
    BlockHeader* previous;  // the live blocks, newest first
    BlockHeader* next;
};

struct MemoryState {
    size_t budget = 262144;
    size_t inUse = 0;
    size_t peak = 0;
    BlockHeader* live = nullptr;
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
    header->size = size;
    header->previous = nullptr;
    header->next = memory.live;
    if (memory.live != nullptr) {
        memory.live->previous = header;
    }
    memory.live = header;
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
    if (header->previous != nullptr) {
        header->previous->next = header->next;
    } else {
        memory.live = header->next;
    }
    if (header->next != nullptr) {
        header->next->previous = header->previous;
    }
    memory.inUse -= header->size;
    header->magic = 0;
    std::free(header);
}

}  // namespace

namespace machine::internal {

void ResetMemory(size_t budget) {
    // The program's records are never freed by the program itself: the old
    // machine's blocks all go back to the host here.
    for (BlockHeader* block = memory.live; block != nullptr;) {
        BlockHeader* next = block->next;
        block->magic = 0;
        std::free(block);
        block = next;
    }
    memory = MemoryState{};
    memory.budget = budget;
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
