// Find first / find next: DOS wildcard rules, the attribute mask, sorted
// entries, the shared and private transfer areas.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../support/dos_machine_fixture.h"
#include "machine/dos_files.h"
#include "machine/machine.h"

namespace {

using namespace dos_test;

class FindTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = temp.Dir("c");
        for (const char* name : {"ABC.TXT", "AXC.DOC", "AC.TXT", "ABCD.TXT", "NOEXT", "FORMAT.COM",
                                 "PRICE.TX$", "readme.txt", "long_filename.txt", "ZETA.TX"}) {
            WriteHostFile(root + "/" + name, "12345");
        }
        temp.Dir("c/SUBDIR");
        WriteHostFile(root + "/SUBDIR/INSIDE.TXT", "x");
        chmod((root + "/ABC.TXT").c_str(), 0444);
        BootDrives({Fixed('C', root)});
    }

    // Every name a search finds, in order, through a private area.
    static std::string FindAll(const char* pattern, unsigned attributes) {
        dos::FindData area{};
        std::string names;
        for (int r = dos::DosFindFirst(pattern, attributes, &area); r == 0;
             r = dos::DosFindNext(&area)) {
            names += names.empty() ? "" : " ";
            names += area.name;
        }
        return names;
    }

    TempDir temp;
    std::string root;
};

TEST_F(FindTest, WildcardTable) {
    struct Case {
        const char* pattern;
        unsigned attributes;
        const char* expected;
    } cases[] = {
        {"C:\\*.*", 0,
         "ABC.TXT ABCD.TXT AC.TXT AXC.DOC FORMAT.COM NOEXT PRICE.TX$ README.TXT ZETA.TX"},
        {"C:\\FORMAT.*", 0, "FORMAT.COM"},
        {"C:\\A?C.*", 0, "ABC.TXT AXC.DOC"},    // '?' needs a character before a non-blank
        {"C:\\ABC?.*", 0, "ABC.TXT ABCD.TXT"},  // but matches the blank padding at the end
        {"C:\\*.TX$", 0, "PRICE.TX$"},
        {"C:\\*.TX", 0, "ZETA.TX"},
        {"C:\\*", 0, "NOEXT"},       // '*' fills only its own part: no extension
        {"C:\\*.", 0, "NOEXT"},      // a final dot: no extension
        {"C:\\NOEXT.", 0, "NOEXT"},  //
        {"C:\\FORMAT.", 0, ""},      //
        {"C:\\A*XYZ.T*", 0, "ABC.TXT ABCD.TXT AC.TXT"},  // after '*' the part is ignored
        {"C:\\*.*", dos::kAttrDirectory,
         "ABC.TXT ABCD.TXT AC.TXT AXC.DOC FORMAT.COM NOEXT PRICE.TX$ README.TXT SUBDIR ZETA.TX"},
        {"C:\\SUB*.*", 0, ""},  // directories need the directory bit
        {"C:\\SUBDIR\\*.*", dos::kAttrDirectory, ". .. INSIDE.TXT"},
        {"c:\\subdir\\inside.txt", 0, "INSIDE.TXT"},
        {"C:\\*.*", dos::kAttrVolume, ""},  // no volume labels
        {"C:\\NONE.*", 0, ""},
        {"C:\\", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindAll(c.pattern, c.attributes), c.expected) << c.pattern;
    }
}

TEST_F(FindTest, EntryDetails) {
    dos::FindData area{};
    ASSERT_EQ(dos::DosFindFirst("C:\\ABC.TXT", 0, &area), 0);
    EXPECT_EQ(area.attribute, dos::kAttrArchive | dos::kAttrReadOnly);
    EXPECT_EQ(area.size, 5u);
    EXPECT_GE(area.date >> 9, 40) << "a date of this century";
    ASSERT_EQ(dos::DosFindFirst("C:\\SUB*.*", dos::kAttrDirectory, &area), 0);
    EXPECT_EQ(area.attribute, dos::kAttrDirectory);
    EXPECT_EQ(area.size, 0u);
}

TEST_F(FindTest, ErrorsAndTheSharedArea) {
    EXPECT_EQ(dos::DosFindFirst("C:\\NOPE\\*.*", 0, nullptr), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrPathNotFound);
    EXPECT_EQ(dos::DosFindFirst("C:\\NONE.*", 0, nullptr), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrNoMoreFiles);
    EXPECT_EQ(dos::DosFindFirst("Q:\\*.*", 0, nullptr), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrPathNotFound);

    ASSERT_EQ(dos::DosFindFirst("C:\\A*.*", 0, nullptr), 0);
    EXPECT_STREQ(dos::DosSharedTransferArea()->name, "ABC.TXT");
    // A private search does not disturb the shared one.
    dos::FindData mine{};
    ASSERT_EQ(dos::DosFindFirst("C:\\Z*.*", 0, &mine), 0);
    EXPECT_STREQ(mine.name, "ZETA.TX");
    ASSERT_EQ(dos::DosFindNext(nullptr), 0);
    EXPECT_STREQ(dos::DosSharedTransferArea()->name, "ABCD.TXT");
    EXPECT_EQ(dos::DosFindNext(&mine), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrNoMoreFiles);
    dos::FindData blank{};
    EXPECT_EQ(dos::DosFindNext(&blank), -1) << "an area that holds no search";
    // A new machine has no search going on, not even in the shared area.
    ASSERT_EQ(dos::DosFindFirst("C:\\A*.*", 0, nullptr), 0);
    BootDrives({Fixed('C', root)});
    EXPECT_EQ(dos::DosFindNext(nullptr), -1);
    EXPECT_EQ(dos::DosSharedTransferArea()->name[0], '\0');
}

TEST_F(FindTest, RelativePatterns) {
    ASSERT_EQ(dos::DosChangeDir("C:\\SUBDIR"), 0);
    EXPECT_EQ(FindAll("*.TXT", 0), "INSIDE.TXT");
    EXPECT_EQ(FindAll("C:*.TXT", 0), "INSIDE.TXT");
    EXPECT_EQ(FindAll("..\\Z*.*", 0), "ZETA.TX");
}

// A depth-first walk as a drive search makes it: one area per level, each
// a fresh local, every directory listed with its own search.
void Walk(const std::string& dir, std::string* seen) {
    dos::FindData area{};
    std::string pattern = dir + "*.*";
    for (int r = dos::DosFindFirst(pattern.c_str(), dos::kAttrDirectory, &area); r == 0;
         r = dos::DosFindNext(&area)) {
        if (area.attribute & dos::kAttrDirectory && area.name[0] != '.') {
            *seen += dir + area.name + " ";
            Walk(dir + area.name + "\\", seen);
        }
    }
}

TEST(FindSearches, AnOuterSearchOutlivesManyInnerOnes) {
    TempDir temp;
    std::string root = temp.Dir("w");
    temp.Dir("w/A");
    temp.Dir("w/B");
    temp.Dir("w/C/DEEP");
    for (int i = 0; i < 70; ++i) {
        temp.Dir("w/A/S" + std::to_string(i));
    }
    BootDrives({Fixed('C', root)});
    std::string seen;
    Walk("C:\\", &seen);
    EXPECT_NE(seen.find("C:\\A\\S69 "), std::string::npos) << seen;
    EXPECT_NE(seen.find("C:\\B "), std::string::npos) << "the root's search went on\n" << seen;
    EXPECT_NE(seen.find("C:\\C\\DEEP "), std::string::npos) << seen;
    // Many searches left unfinished at once: the ones still in use go on.
    dos::FindData outer{};
    ASSERT_EQ(dos::DosFindFirst("C:\\A\\S*", dos::kAttrDirectory, &outer), 0);
    for (int i = 0; i < 60; ++i) {
        dos::FindData abandoned{};
        ASSERT_EQ(dos::DosFindFirst("C:\\A\\*.*", dos::kAttrDirectory, &abandoned), 0);
        ASSERT_EQ(dos::DosFindNext(&outer), 0) << i;
    }
}

}  // namespace
