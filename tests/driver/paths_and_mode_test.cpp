// The string copies of the start-up and the video mode kept across the run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/inf_fixture.h"
#include "driver/setup_paths.h"
#include "driver/video_mode.h"
#include "machine/video_bios.h"

namespace {

// The size includes the terminating null: 143 characters fit in 144 bytes, 144 do not. A null
// expected text means the copy must equal the source.
TEST(SetupPaths, BoundedStrCopy) {
    const struct {
        const char* name;
        std::string source;
        int size;
        int result;
        const char* expected;
    } cases[] = {
        {"fits", "A:\\DISK1\\", 144, 1, "A:\\DISK1\\"},
        {"exactly_fits", std::string(143, 'p'), 144, 1, nullptr},
        // One character too long: refused, the destination empty.
        {"too_long", std::string(144, 'p'), 144, 0, ""},
        {"empty", "", 1, 1, ""},
    };
    for (const auto& c : cases) {
        // The buffer is larger than the biggest size tested, so the byte just past the limit
        // exists and its 'z' shows whether the copy wrote beyond it.
        char buffer[160];
        std::memset(buffer, 'z', sizeof buffer);
        EXPECT_EQ(BoundedStrCopy(buffer, c.source.c_str(), c.size), c.result) << c.name;
        EXPECT_EQ(std::string(buffer), c.expected != nullptr ? c.expected : c.source) << c.name;
        EXPECT_EQ(buffer[c.size], 'z') << c.name;
    }
}

TEST(VideoMode, RestoreSetsTheModeFoundAtStart) {
    auto outcome = inf_test::RunIn(inf_test::DriveC(inf_test::ScratchDir("video_mode")), [] {
        bios::VideoSetMode(7);
        SaveVideoMode();
        bios::VideoSetMode(3);
        uint8_t columns = 0;
        uint8_t page = 0;
        // The mode is read before the restore, so the result "3 7" proves that the change to 3
        // took effect and was then undone.
        std::string t = std::to_string(bios::VideoGetMode(&columns, &page));
        RestoreVideoMode();
        return t + " " + std::to_string(bios::VideoGetMode(&columns, &page));
    });
    EXPECT_EQ(outcome.result, "3 7");
    EXPECT_EQ(machine::VideoMode(), 7);
}

}  // namespace
