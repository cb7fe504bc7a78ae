// DOS names and paths on the host: case, 8.3 visibility, separators, DOS's
// length limits and confinement to the drive's root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "../support/dos_machine_fixture.h"
#include "machine/dos_files.h"
#include "machine/machine.h"

namespace {

using namespace dos_test;

class NamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = temp.Dir("c");
        outside = temp.Dir("outside");
        WriteHostFile(outside + "/SECRET.TXT", "secret");
        WriteHostFile(root + "/Mixed.Txt", "mixed");
        WriteHostFile(root + "/SUB/INNER.TXT", "inner");
        WriteHostFile(root + "/averylongname.txt", "long");
        WriteHostFile(root + "/has space.txt", "space");
        WriteHostFile(root + "/TWIN.TXT", "upper");
        WriteHostFile(root + "/twin.txt", "lower");
        WriteHostFile(root + "/con.txt", "device");
        ASSERT_EQ(symlink(outside.c_str(), (root + "/OUT").c_str()), 0);
        ASSERT_EQ(symlink((outside + "/SECRET.TXT").c_str(), (root + "/LEAK.TXT").c_str()), 0);
        ASSERT_EQ(symlink((root + "/SUB/INNER.TXT").c_str(), (root + "/ALIAS.TXT").c_str()), 0);
        ASSERT_EQ(symlink("SUB", (root + "/SUBLINK").c_str()), 0);
        BootDrives({Fixed('C', root), Fixed('D', temp.Dir("d"))});
    }

    // The contents of a DOS file, or "<error N>".
    static std::string Contents(const char* path) {
        int h = dos::DosOpen(path, dos::kOpenRead);
        if (h < 0) {
            return "<error " + std::to_string(dos::DosLastError()) + ">";
        }
        char buffer[64] = {};
        int n = dos::DosRead(h, buffer, sizeof buffer - 1);
        EXPECT_EQ(dos::DosClose(h), 0);
        return std::string(buffer, n > 0 ? n : 0);
    }

    TempDir temp;
    std::string root;
    std::string outside;
};

TEST_F(NamesTest, ResolutionTable) {
    const std::string notFound = "<error 2>";
    const std::string pathNotFound = "<error 3>";
    struct Case {
        const char* path;
        std::string expected;
    } cases[] = {
        {"C:\\MIXED.TXT", "mixed"},  // case-insensitive
        {"c:\\mixed.txt", "mixed"},
        {"C:/SUB/INNER.TXT", "inner"},          // DOS takes '/' too
        {"C:\\\\SUB\\\\INNER.TXT", "inner"},    // repeated separators count as one
        {"C:\\SUB\\..\\MIXED.TXT", "mixed"},    //
        {"C:\\..\\..\\MIXED.TXT", "mixed"},     // ".." at the root stays there
        {"C:\\.\\SUB\\.\\INNER.TXT", "inner"},  //
        {"C:\\TWIN.TXT", "upper"},              // the first in sorted order wins
        {"C:\\AVERYLON.TXT", notFound},         // only 8.3 host names are visible
        {"C:\\averylongname.txt", notFound},    // and a long DOS name is refused
        {"C:\\HAS SPACE.TXT", notFound},        //
        {"C:\\LEAK.TXT", notFound},             // a link out of the root is absent
        {"C:\\OUT\\SECRET.TXT", pathNotFound},  //
        {"C:\\..\\outside\\SECRET.TXT", pathNotFound},
        {"C:\\ALIAS.TXT", "inner"},               // a link inside the root is fine
        {"C:\\SUBLINK\\INNER.TXT", "inner"},      //
        {"D:\\MIXED.TXT", notFound},              // another drive, another root
        {"C:\\SUB\\INNER.TXT\\X", pathNotFound},  // a file is no directory
        {"C:\\A*.TXT", notFound},                 // no wildcards outside find
        {"C:\\NAME.TOOLONG", notFound},           //
        {"C:\\MIXED.", notFound},                 // "MIXED." is MIXED without extension
        {"C:\\CON.TXT", "<error 5>"},             // device names are no files
        {"C:\\SUB\\NUL", "<error 5>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Contents(c.path), c.expected) << c.path;
    }
}

TEST_F(NamesTest, EscapingNamesAreNeverCreatedOutside) {
    int h = dos::DosCreate("C:\\..\\..\\X.TXT", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::DosClose(h), 0);
    EXPECT_TRUE(HostExists(root + "/X.TXT")) << "C:\\..\\..\\X stays on C:";
    EXPECT_FALSE(HostExists(temp.path() + "/X.TXT"));
    // Creating over a link that leads outside fails instead of writing there.
    EXPECT_EQ(dos::DosCreate("C:\\LEAK.TXT", 0), -1);
    EXPECT_EQ(ReadHostFile(outside + "/SECRET.TXT"), "secret");
    EXPECT_EQ(dos::DosMakeDir("C:\\OUT\\NEW"), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrPathNotFound);
    EXPECT_EQ(dos::DosDelete("C:\\LEAK.TXT"), -1);
    EXPECT_TRUE(HostExists(outside + "/SECRET.TXT"));
    // Nor is a link DOS cannot see replaced by a rename onto its name.
    EXPECT_EQ(dos::DosRename("C:\\MIXED.TXT", "C:\\LEAK.TXT"), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrAccessDenied);
    EXPECT_TRUE(HostExists(root + "/Mixed.Txt"));
    EXPECT_EQ(ReadHostFile(root + "/LEAK.TXT"), "secret") << "the link is still there";
}

TEST_F(NamesTest, FindSeesWhatOpenSees) {
    dos::FindData area{};
    ASSERT_EQ(dos::DosFindFirst("C:\\T*.*", 0, &area), 0);
    EXPECT_STREQ(area.name, "TWIN.TXT");
    EXPECT_EQ(dos::DosFindNext(&area), -1) << "names that differ only in case are one entry";
    std::string all;
    for (int r = dos::DosFindFirst("C:\\*.*", dos::kAttrDirectory, &area); r == 0;
         r = dos::DosFindNext(&area)) {
        all += std::string(area.name) + " ";
    }
    // Long names, blanks, a device name and links out of the root are not there.
    EXPECT_EQ(all, "ALIAS.TXT MIXED.TXT SUB SUBLINK TWIN.TXT ");
}

// A name the machine looked up in vain is found as soon as the host makes
// it, in any case, also once the directory has been unchanged long enough
// for its reading to be kept; and gone as soon as the host removes it.
TEST_F(NamesTest, HostChangesBetweenCallsAreSeenAtOnce) {
    auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
    auto found = [](const char* pattern) {
        dos::FindData area{};
        return dos::DosFindFirst(pattern, 0, &area) == 0 ? std::string(area.name) : "";
    };
    settle();
    EXPECT_EQ(Contents("C:\\NEW.TXT"), "<error 2>");
    EXPECT_EQ(found("C:\\N*.TXT"), "");
    WriteHostFile(root + "/new.txt", "new");
    EXPECT_EQ(Contents("C:\\NEW.TXT"), "new");
    EXPECT_EQ(found("C:\\N*.TXT"), "NEW.TXT");
    settle();
    EXPECT_EQ(Contents("C:\\NEW.TXT"), "new");
    ASSERT_EQ(std::rename((root + "/new.txt").c_str(), (root + "/newer.txt").c_str()), 0);
    EXPECT_EQ(Contents("C:\\NEW.TXT"), "<error 2>");
    EXPECT_EQ(Contents("C:\\NEWER.TXT"), "new");
    EXPECT_EQ(found("C:\\N*.TXT"), "NEWER.TXT");
    settle();
    EXPECT_EQ(Contents("C:\\NEWER.TXT"), "new");
    ASSERT_EQ(unlink((root + "/newer.txt").c_str()), 0);
    EXPECT_EQ(Contents("C:\\NEWER.TXT"), "<error 2>");
    EXPECT_EQ(found("C:\\N*.TXT"), "");
    WriteHostFile(root + "/SUB/deep.txt", "deep");
    EXPECT_EQ(Contents("C:\\SUB\\DEEP.TXT"), "deep");
}

// The spelling DOS would create is tried first; when that host entry is not
// visible (a link out of the drive, a dangling link) another spelling of the
// same name still is.
TEST_F(NamesTest, AnInvisibleUpperCaseEntryLeavesOtherSpellingsVisible) {
    WriteHostFile(root + "/esc.txt", "inside");
    ASSERT_EQ(symlink((outside + "/SECRET.TXT").c_str(), (root + "/ESC.TXT").c_str()), 0);
    WriteHostFile(root + "/gone.txt", "here");
    ASSERT_EQ(symlink((root + "/NOWHERE").c_str(), (root + "/GONE.TXT").c_str()), 0);
    EXPECT_EQ(Contents("C:\\ESC.TXT"), "inside");
    EXPECT_EQ(Contents("C:\\GONE.TXT"), "here");
    EXPECT_EQ(Contents("C:\\LEAK.TXT"), "<error 2>");
}

// A search for one name without wildcards finds exactly the entry a
// listing of the whole directory shows under that name, and nothing more.
TEST_F(NamesTest, FindOfOneNameIsTheListingsEntry) {
    WriteHostFile(root + "/esc.txt", "inside");
    ASSERT_EQ(symlink((outside + "/SECRET.TXT").c_str(), (root + "/ESC.TXT").c_str()), 0);
    auto describe = [](const dos::FindData& area) {
        return std::string(area.name) + " " + std::to_string(area.size) + " " +
               std::to_string(area.attribute);
    };
    std::vector<std::string> listed;
    dos::FindData area{};
    for (int r = dos::DosFindFirst("C:\\*.*", dos::kAttrDirectory, &area); r == 0;
         r = dos::DosFindNext(&area)) {
        listed.push_back(describe(area));
    }
    ASSERT_EQ(listed.size(), 6u);
    for (const std::string& entry : listed) {
        std::string name = entry.substr(0, entry.find(' '));
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& asked : {name, lower}) {
            SCOPED_TRACE(asked);
            dos::FindData one{};
            ASSERT_EQ(dos::DosFindFirst(("C:\\" + asked).c_str(), dos::kAttrDirectory, &one), 0);
            EXPECT_EQ(describe(one), entry);
            EXPECT_EQ(dos::DosFindNext(&one), -1);
            EXPECT_EQ(dos::DosLastError(), dos::kErrNoMoreFiles);
        }
    }
    EXPECT_EQ(dos::DosFindFirst("C:\\SUB", 0, &area), -1) << "a directory needs its attribute";
    EXPECT_EQ(dos::DosFindFirst("C:\\LEAK.TXT", 0, &area), -1);
    EXPECT_EQ(dos::DosFindFirst("C:\\CON", 0, &area), -1);
    EXPECT_EQ(dos::DosFindFirst("C:\\SUB\\INNER.TXT", 0, &area), 0);
    EXPECT_STREQ(area.name, "INNER.TXT");
}

TEST_F(NamesTest, DeviceNamesAreNeitherSeenNorMade) {
    dos::FindData area{};
    EXPECT_EQ(dos::DosFindFirst("C:\\CO*.*", 0, &area), -1);
    EXPECT_EQ(dos::DosCreate("C:\\PRN", 0), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrAccessDenied);
    EXPECT_EQ(dos::DosMakeDir("C:\\AUX.DIR"), -1);
    EXPECT_FALSE(HostExists(root + "/PRN"));
}

TEST_F(NamesTest, ExistingHostNameKeepsItsCase) {
    int h = dos::DosOpen("C:\\MIXED.TXT", dos::kOpenWrite);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::DosWrite(h, "M", 1), 1);
    EXPECT_EQ(dos::DosClose(h), 0);
    EXPECT_EQ(ReadHostFile(root + "/Mixed.Txt"), "Mixed");
    EXPECT_FALSE(HostExists(root + "/MIXED.TXT"));
}

TEST_F(NamesTest, DosLengthLimits) {
    // Directories nest while their path fits DOS's 64-byte current directory.
    std::string path = "C:";
    int made = 0;
    while (true) {
        std::string next = path + "\\DIRNAME" + std::to_string(made % 10);
        if (dos::DosMakeDir(next.c_str()) != 0) {
            break;
        }
        path = next;
        ++made;
    }
    EXPECT_EQ(made, 7) << "7 levels of 9 characters fill 63 bytes";
    EXPECT_EQ(dos::DosChangeDir(path.c_str()), 0);
    // Exactly 63 characters of directory fit; 64 do not.
    std::string six = "C:\\DIRNAME0\\DIRNAME1\\DIRNAME2\\DIRNAME3\\DIRNAME4\\DIRNAME5";
    EXPECT_EQ(dos::DosMakeDir((six + "\\BBBBBBBB.BB").c_str()), -1);
    ASSERT_EQ(dos::DosMakeDir((six + "\\BBBBBBB.B").c_str()), 0);
    EXPECT_EQ(dos::DosChangeDir((six + "\\BBBBBBB.B").c_str()), 0);
    char cwd[64];
    ASSERT_EQ(dos::DosGetCurrentDir(0, cwd, sizeof cwd), 0);
    EXPECT_EQ(std::string(cwd).size(), 63u);
    int h = dos::DosCreate("F.TXT", 0);
    EXPECT_GE(h, 0);
    EXPECT_EQ(dos::DosClose(h), 0);
    std::string tooLong(200, 'A');
    EXPECT_EQ(dos::DosOpen(("C:\\" + tooLong).c_str(), dos::kOpenRead), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrPathNotFound);
}

TEST_F(NamesTest, AFileNameWithATrailingSeparatorNamesNoFile) {
    // "NAME.EXT\" asks for a directory: a file of that name is never opened,
    // replaced, deleted or renamed through it.
    unsigned attribute = 0;
    struct Case {
        const char* what;
        int result;
    } cases[] = {
        {"open", dos::DosOpen("C:\\MIXED.TXT\\", dos::kOpenRead)},
        {"create", dos::DosCreate("C:\\MIXED.TXT\\", 0)},
        {"create new", dos::DosCreate("C:\\NEW.TXT\\", 0)},
        {"delete", dos::DosDelete("C:\\MIXED.TXT\\")},
        {"get attributes", dos::DosGetAttributes("C:\\MIXED.TXT\\", &attribute)},
        {"set attributes", dos::DosSetAttributes("C:\\MIXED.TXT\\", dos::kAttrReadOnly)},
        {"rename from", dos::DosRename("C:\\MIXED.TXT\\", "C:\\OTHER.TXT")},
        {"rename to", dos::DosRename("C:\\MIXED.TXT", "C:\\OTHER.TXT\\")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, -1) << c.what;
    }
    EXPECT_EQ(dos::DosAccess("C:\\MIXED.TXT\\", dos::kAccessExists), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrFileNotFound);
    EXPECT_EQ(ReadHostFile(root + "/Mixed.Txt"), "mixed");
    EXPECT_FALSE(HostExists(root + "/NEW.TXT"));
    EXPECT_FALSE(HostExists(root + "/OTHER.TXT"));
    EXPECT_EQ(dos::DosDelete("C:\\MIXED.TXT\\"), -1);
    EXPECT_EQ(dos::DosLastError(), dos::kErrPathNotFound);
    // A directory may be named with its separator.
    EXPECT_EQ(dos::DosGetAttributes("C:\\SUB\\", &attribute), 0);
    EXPECT_EQ(attribute, unsigned{dos::kAttrDirectory});
    EXPECT_EQ(dos::DosRename("C:\\SUB\\", "C:\\SUB2\\"), 0);
    EXPECT_TRUE(HostExists(root + "/SUB2/INNER.TXT"));
}

TEST_F(NamesTest, DriveRelativePaths) {
    ASSERT_EQ(dos::DosChangeDir("C:\\SUB"), 0);
    EXPECT_EQ(Contents("C:INNER.TXT"), "inner");
    EXPECT_EQ(Contents("INNER.TXT"), "inner");
    EXPECT_EQ(Contents("..\\MIXED.TXT"), "mixed");
    EXPECT_EQ(Contents("\\MIXED.TXT"), "mixed");
    EXPECT_EQ(Contents(""), "<error 2>");
}

}  // namespace
