// SplitPath on the forms of DOS paths.
#include <gtest/gtest.h>

#include <string>

#include "copy/path_utils.h"

namespace {

// A row holds a path and the four parts expected from it. Joined in the order drive, directory,
// baseName, extension, the parts give the path back, so separators and the dot belong to a part. A
// part that is absent is "", not null, because EXPECT_STREQ tells the two apart.
struct SplitCase {
    const char* path;
    const char* drive;
    const char* directory;
    const char* baseName;
    const char* extension;
};

TEST(SplitPath, Parts) {
    const SplitCase cases[] = {
        {"A:\\DISK1\\SETUP.EXE", "A:", "\\DISK1\\", "SETUP", ".EXE"},
        {"A:\\SETUP.EXE", "A:", "\\", "SETUP", ".EXE"},
        {"C:\\LUM\\SYSTEM\\", "C:", "\\LUM\\SYSTEM\\", "", ""},
        {"C:FILE.TXT", "C:", "", "FILE", ".TXT"},
        {"SUB/DIR/NAME", "", "SUB/DIR/", "NAME", ""},
        {"README", "", "", "README", ""},
        {"A.B.C", "", "", "A.B", ".C"},
        {"NAME.", "", "", "NAME", "."},
        {"C:\\DIR.X\\FILE", "C:", "\\DIR.X\\", "FILE", ""},
        {"", "", "", "", ""},
        {"X:", "X:", "", "", ""},
    };
    for (const auto& c : cases) {
        // Reset for each row, so a part SplitPath left unset fails as null instead of passing on
        // the previous row's pointer.
        char* drive = nullptr;
        char* directory = nullptr;
        char* baseName = nullptr;
        char* extension = nullptr;
        EXPECT_EQ(SplitPath(c.path, &drive, &directory, &baseName, &extension), 1) << c.path;
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(directory, c.directory) << c.path;
        EXPECT_STREQ(baseName, c.baseName) << c.path;
        EXPECT_STREQ(extension, c.extension) << c.path;
    }
}

TEST(SplitPath, OutPointersAreOptionalAndBuffersShared) {
    char* directory = nullptr;
    EXPECT_EQ(SplitPath("A:\\ONE\\X.Y", nullptr, &directory, nullptr, nullptr), 1);
    EXPECT_STREQ(directory, "\\ONE\\");
    char* again = nullptr;
    EXPECT_EQ(SplitPath("B:\\TWO\\Z", nullptr, &again, nullptr, nullptr), 1);
    // One shared buffer, overwritten by the next call.
    EXPECT_EQ(again, directory);
    EXPECT_STREQ(directory, "\\TWO\\");
}

TEST(SplitPath, OverLongPartsAreCut) {
    // 300 and 200 characters overrun both part buffers, while the extension stays short and must
    // survive.
    std::string path = "C:\\" + std::string(300, 'D') + "\\" + std::string(200, 'N') + ".EXT";
    char* directory = nullptr;
    char* baseName = nullptr;
    char* extension = nullptr;
    EXPECT_EQ(SplitPath(path.c_str(), nullptr, &directory, &baseName, &extension), 0);
    // The backslash and kSplitPartSize - 2 letters leave one byte for the terminator; the closing
    // backslash is lost in the cut.
    EXPECT_EQ(std::string(directory), "\\" + std::string(kSplitPartSize - 2, 'D'));
    EXPECT_EQ(std::string(baseName), std::string(kSplitPartSize - 1, 'N'));
    EXPECT_STREQ(extension, ".EXT");
}

}  // namespace
