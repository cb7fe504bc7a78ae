// The run time's near and far heaps over host memory, drawing on one budget.
// Each block carries a small header with its size and links to the other
// live blocks, so freeing gives back exactly what it took, peak use can be
// told, and a new boot gives every block of the old machine back to the host.
// A pointer to be freed is first found in the list of live blocks, by
// comparing pointers alone: nothing is read through a pointer that is not a
// live block (one of an old machine, one freed twice, one never allocated).
#include "machine/dos_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "machine/dos_memory_internal.h"
#include "machine/machine.h"

namespace {

constexpr size_t kNearBlockMax = 65535;  // a near block lives in one segment

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAbortOnBadFree = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAbortOnBadFree = true;
#else
constexpr bool kAbortOnBadFree = false;
#endif
#else
constexpr bool kAbortOnBadFree = false;
#endif

struct alignas(16) BlockHeader {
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
    BlockHeader* header = nullptr;
    for (BlockHeader* live = memory.live; live != nullptr; live = live->next) {
        if (live + 1 == block) {
            header = live;
            break;
        }
    }
    if (header == nullptr) {
        // Not a live block of these heaps: a fault of the program, which a
        // sanitizer build stops at; otherwise it is left alone, as DOS would.
        if (kAbortOnBadFree)
            std::abort();
        return;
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
    std::free(header);
}

}  // namespace

namespace machine::internal {

void ResetMemory(size_t budget) {
    // The program's records are never freed by the program itself: the old
    // machine's blocks all go back to the host here.
    for (BlockHeader* block = memory.live; block != nullptr;) {
        BlockHeader* next = block->next;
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
