// The holding names of the file replacement: fixed per file, distinct for
// every file the installer replaces, and refused rather than cut.
#include "copy/file_replace.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(HoldingName, TheExtensionBecomesATildeAndItsFirstTwoCharacters) {
    const struct {
        const char* name;
        int size;
        int result;
        const char* holding;
    } cases[] = {
        {"LUM.INI", kPathBufferSize, 1, "LUM.~IN"},
        {"LUM.BAK", kPathBufferSize, 1, "LUM.~BA"},
        {"DESKMGR.BAK", kPathBufferSize, 1, "DESKMGR.~BA"},
        {"SETUP.SUB", kPathBufferSize, 1, "SETUP.~SU"},
        {"A.B", kPathBufferSize, 1, "A.~B"},
        {"README", kPathBufferSize, 1, "README.~"},
        {"NAME.", kPathBufferSize, 1, "NAME.~"},
        // The last component of a path.
        {"C:\\LUMEN\\LUM.INI", kPathBufferSize, 1, "LUM.~IN"},
        {"D:SU2.BAT", kPathBufferSize, 1, "SU2.~BA"},
        // Nothing to name, or no room: refused, never cut.
        {"", kPathBufferSize, 0, ""},
        {"C:\\LUMEN\\", kPathBufferSize, 0, ""},
        {".INI", kPathBufferSize, 0, ""},
        {"LUM.INI", 8, 1, "LUM.~IN"},
        {"LUM.INI", 7, 0, ""},
        {nullptr, kPathBufferSize, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name == nullptr ? "(null)" : c.name);
        char out[kPathBufferSize] = "junk";
        EXPECT_EQ(HoldingName(c.name, out, c.size), c.result);
        EXPECT_STREQ(out, c.holding);
    }
}

// Every file the installer replaces has a holding name of its own, none the
// temporary file's.
TEST(HoldingName, TheInstallersFilesHoldingNamesDiffer) {
    std::set<std::string> seen;
    for (const char* name :
         {"LUM.INI", "LUM.BAK", "DESKMGR.BAK", "SETUP.SUB", "LEARN.BAT", "SU2.BAT", "SU3.BAT"}) {
        char out[kPathBufferSize];
        ASSERT_EQ(HoldingName(name, out, kPathBufferSize), 1);
        EXPECT_TRUE(seen.insert(out).second) << out;
        EXPECT_NE(std::string(out), kReplaceTempName);
    }
}

}  // namespace
