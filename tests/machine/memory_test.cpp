// The near and far heaps and their one budget.
#include <gtest/gtest.h>

#include <cstring>

#include "machine/dos_memory.h"
#include "machine/machine.h"

namespace {

// Boots machines with a chosen memory budget and checks how near and far blocks draw on it. Both
// heaps share one count of bytes in use, which rises with an allocation, falls with a free and
// leaves a peak behind. A boot has to come before the first allocation, and a further boot resets
// both figures and ends the life of earlier blocks.
void BootWithBudget(size_t budget) {
    machine::Config config;
    config.memoryBudget = budget;
    ASSERT_TRUE(machine::Boot(config, nullptr));
}

TEST(MemoryTest, OneBudgetForNearAndFar) {
    BootWithBudget(1000);
    void* near = dos::NearAlloc(600);
    ASSERT_NE(near, nullptr);
    // 600 + 401 is 1001, one byte too many, while the 400 tried next fills the budget exactly. The
    // limit itself is allowed, and no overhead is charged for a block.
    EXPECT_EQ(dos::FarAlloc(401), nullptr) << "past the budget";
    void* far = dos::FarAlloc(400);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(machine::MemoryInUse(), 1000u);
    EXPECT_EQ(dos::NearAlloc(1), nullptr);
    dos::NearFree(near);
    EXPECT_EQ(machine::MemoryInUse(), 400u);
    near = dos::NearAlloc(600);
    EXPECT_NE(near, nullptr) << "freed memory can be had again";
    dos::NearFree(near);
    dos::FarFree(far);
    EXPECT_EQ(machine::MemoryInUse(), 0u);
    // The peak outlives the frees, and the refused requests did not raise it.
    EXPECT_EQ(machine::PeakMemory(), 1000u);
    dos::NearFree(nullptr);
}

TEST(MemoryTest, BlocksAreUsableAndCallocClears) {
    BootWithBudget(262144);
    unsigned char* block = static_cast<unsigned char*>(dos::FarAlloc(61440));
    ASSERT_NE(block, nullptr);
    // Touches the whole block, so a size that was granted but not really backed would show up
    // here.
    std::memset(block, 0xAA, 61440);
    dos::FarFree(block);
    int* numbers = static_cast<int*>(dos::NearCalloc(100, sizeof(int)));
    ASSERT_NE(numbers, nullptr);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(numbers[i], 0);
    }
    dos::NearFree(numbers);
    // The product is 2 to the 70th, which wraps to 0 in a 64-bit size_t; multiplied unchecked, it
    // would pass for a tiny request.
    EXPECT_EQ(dos::NearCalloc(size_t(1) << 40, 1 << 30), nullptr) << "no overflow";
}

TEST(MemoryTest, NearBlocksFitOneSegment) {
    BootWithBudget(262144);
    // The budget is four times this size, so the refusal comes from the segment limit: 65535 bytes
    // is the largest near block.
    EXPECT_EQ(dos::NearAlloc(65536), nullptr);
    void* block = dos::NearAlloc(65535);
    EXPECT_NE(block, nullptr);
    dos::NearFree(block);
    void* far = dos::FarAlloc(100000);
    EXPECT_NE(far, nullptr) << "far memory is not limited to a segment";
    dos::FarFree(far);
}

TEST(MemoryTest, ANewBootStartsANewBudget) {
    BootWithBudget(1000);
    void* old = dos::NearAlloc(800);
    ASSERT_NE(old, nullptr);
    BootWithBudget(1000);  // gives the earlier machine's blocks back to the host
    EXPECT_EQ(machine::MemoryInUse(), 0u);
    EXPECT_EQ(machine::PeakMemory(), 0u);
    // Fits only if the earlier 800 bytes are no longer charged, as 1600 would exceed the budget.
    EXPECT_NE(dos::NearAlloc(800), nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro, while Clang is asked through __has_feature. That test is nested because
// a compiler lacking __has_feature could not parse the call.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Freeing what is no live block reads nothing through the pointer: a block
// of an earlier machine, one freed already, a pointer into a block and one
// never allocated. A sanitizer build stops there; otherwise nothing changes.
TEST(MemoryTest, FreeingWhatIsNoLiveBlockIsCaughtOrIgnored) {
    BootWithBudget(1000);
    void* old = dos::NearAlloc(100);
    ASSERT_NE(old, nullptr);
    BootWithBudget(1000);
    void* freed = dos::FarAlloc(50);
    dos::FarFree(freed);
    char* live = static_cast<char*>(dos::NearAlloc(200));
    ASSERT_NE(live, nullptr);
    char stack[32] = {};
    struct Case {
        const char* name;
        void* pointer;
    };
    const Case cases[] = {
        {"old machine", old},
        {"freed twice", freed},
        {"inside a live block", live + 16},
        {"never allocated", stack + 16},
    };
    for (const Case& c : cases) {
        if (kSanitized) {
            // The death test frees in a child process, so this process keeps its live block for
            // the next case.
            EXPECT_DEATH(dos::NearFree(c.pointer), "") << c.name;
        } else {
            dos::NearFree(c.pointer);
            dos::FarFree(c.pointer);
            // Only the live block's 200 bytes are charged, and a bad free through either heap must
            // not lower that.
            EXPECT_EQ(machine::MemoryInUse(), 200u) << c.name;
        }
    }
    dos::NearFree(live);
    EXPECT_EQ(machine::MemoryInUse(), 0u);
}

}  // namespace
