// Adapter detection on every adapter profile of the machine.
#include "console/video_detect.h"

#include <gtest/gtest.h>

#include <string>

#include "console/text_output.h"
#include "console_fixture.h"
#include "machine/adapter_profiles.h"
#include "machine/machine.h"

namespace {

using console_test::BaseConfig;
using console_test::BootMachine;

// Boots the machine with one adapter after another and checks what the console's probe makes of
// it. ProbeVideoAdapter gives a class code, and DetectVideo turns the finding into MonoDisplay,
// which SetColors then obeys when it builds attributes. Two tests swap in a special profile after
// booting, since the boot configuration names just the plain adapters.
struct AdapterCase {
    const char* name;
    machine::Adapter adapter;
    VideoClass code;
    int16_t mono;
};

// The mono flag does not simply follow the code: MCGA counts as mono, the three Hercules cards do
// not, and finding no adapter (-1) falls back to mono.
const AdapterCase kAdapterCases[] = {
    {"vga", machine::Adapter::kVga, 3, 0},
    {"mcga", machine::Adapter::kMcga, 8, 1},
    {"ega", machine::Adapter::kEga, 2, 0},
    {"mono", machine::Adapter::kMono, 0, 1},
    {"cga", machine::Adapter::kCga, 1, 0},
    {"hercules", machine::Adapter::kHercules, 17, 0},
    {"hercules-plus", machine::Adapter::kHerculesPlus, 18, 0},
    {"hercules-incolor", machine::Adapter::kHerculesInColor, 19, 0},
    {"none", machine::Adapter::kNone, -1, 1},
};

TEST(VideoDetect, EveryAdapterProfile) {
    for (const AdapterCase& c : kAdapterCases) {
        ASSERT_TRUE(BootMachine(BaseConfig(c.adapter))) << c.name;
        EXPECT_EQ(ProbeVideoAdapter(), c.code) << c.name;
        // Boots again so that DetectVideo meets a fresh machine, not one already probed.
        ASSERT_TRUE(BootMachine(BaseConfig(c.adapter))) << c.name;
        // Neither 0 nor 1, so DetectVideo has to store its decision.
        SetMonoDisplay(7);
        DetectVideo();
        EXPECT_EQ(MonoDisplay, c.mono) << c.name;
    }
}

TEST(VideoDetect, MonochromeMappingFollowsTheDecision) {
    for (const AdapterCase& c : kAdapterCases) {
        ASSERT_TRUE(BootMachine(BaseConfig(c.adapter))) << c.name;
        DetectVideo();
        SetColors(1, 7, 1);  // blue on grey
        // 1 on 7 is 0x71 in colour; the mono mapping turns background 7 into 0x70.
        EXPECT_EQ(CurrentAttribute, c.mono ? 0x70 : 0x71) << c.name;
    }
}

TEST(VideoDetect, VgaWithAMonochromeDisplayStaysColour) {
    ASSERT_TRUE(BootMachine(BaseConfig(machine::Adapter::kVga)));
    machine::internal::UseAdapterProfile(machine::internal::VgaMonochromeDisplayProfile());
    EXPECT_EQ(ProbeVideoAdapter(), kVideoVga);
    DetectVideo();
    EXPECT_EQ(MonoDisplay, 0);
    machine::internal::UseAdapterProfile(machine::internal::ProfileFor(machine::Adapter::kVga));
}

TEST(VideoDetect, ProbesLeaveTheVisibleScreenAlone) {
    // The CGA probe writes two words beyond the visible text page.
    for (const AdapterCase& c : kAdapterCases) {
        ASSERT_TRUE(BootMachine(BaseConfig(c.adapter))) << c.name;
        const std::string text = machine::ScreenText();
        const std::string attributes = machine::ScreenAttributes();
        DetectVideo();
        EXPECT_EQ(machine::ScreenText(), text) << c.name;
        EXPECT_EQ(machine::ScreenAttributes(), attributes) << c.name;
    }
}

TEST(VideoDetect, An8514IsFoundFirstAndIsAColourDisplay) {
    ASSERT_TRUE(BootMachine(BaseConfig(machine::Adapter::kVga)));
    machine::internal::UseAdapterProfile(machine::internal::Vga8514Profile());
    // The machine was booted as a VGA, so the 8514 check has to come before the VGA one.
    EXPECT_EQ(ProbeVideoAdapter(), kVideo8514);
    SetMonoDisplay(7);
    DetectVideo();
    EXPECT_EQ(MonoDisplay, 0);
    SetColors(1, 7, 1);
    EXPECT_EQ(CurrentAttribute, 0x71);
}

}  // namespace
