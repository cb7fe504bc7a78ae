// JoinPath, PackedName, FileFindFirst / FileFindNext and FindOnPath on a
// small machine.
#include "copy/path_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../support/dos_machine_fixture.h"
#include "driver/setup_main.h"
#include "machine/dos_files.h"
#include "machine/machine.h"

namespace {

using namespace dos_test;

TEST(JoinPath, JoinsWithoutSeparatorInOneSharedBuffer) {
    ResetProgramData();
    char* first = JoinPath("A:", "SETUP.INF");
    EXPECT_STREQ(first, "A:SETUP.INF");
    char* second = JoinPath("C:\\LUM\\", "LUM.INI");
    EXPECT_STREQ(second, "C:\\LUM\\LUM.INI");
    EXPECT_EQ(first, second);  // the second call overwrites the first result
    EXPECT_STREQ(JoinPath("", ""), "");
}

// A refused join yields an empty string, neither null nor a shortened path. The longest accepted
// result is 143 characters, which takes 144 bytes with its terminator.
TEST(JoinPath, TooLongIsRefusedNotCut) {
    const std::string directory = "C:\\" + std::string(130, 'D') + "\\";  // 134 characters
    EXPECT_STREQ(JoinPath(directory.c_str(), "NAME.TXT"), (directory + "NAME.TXT").c_str());
    EXPECT_EQ(std::strlen(JoinPath(directory.c_str(), "NAME1234.TXT")), 0u);  // 146: refused
    // 143 characters still fit; 144 do not.
    EXPECT_EQ(std::strlen(JoinPath(directory.c_str(), std::string(9, 'N').c_str())), 143u);
    EXPECT_EQ(std::strlen(JoinPath(directory.c_str(), std::string(10, 'N').c_str())), 0u);
}

TEST(PackedName, Examples) {
    const std::pair<const char*, const char*> cases[] = {
        {"SETUP.EXE", "SETUP.EX$"},
        {"README", "README.$"},
        {"A.B", "A.B$"},
        {"AB.CD", "AB.CD$"},
        {"X.TXT", "X.TX$"},
        {"NAME.", "NAME.$"},
        {"SUB\\FILE.TXT", "SUB\\FILE.TX$"},
        {"SUB\\README", "SUB\\README.$"},
        // Only the file name is packed: a dotted directory is left alone.
        {"SUB.DIR\\README", "SUB.DIR\\README.$"},
        {"SUB.D\\A.TXT", "SUB.D\\A.TX$"},
        {"C:\\DISK1\\SETUP.EXE", "C:\\DISK1\\SETUP.EX$"},
        // Deliberate: an over-long extension gets both '$' (its last and its
        // third character), as the disks are laid out.
        {"A.LONG", "A.LO$$"},
        // The first '.' of the name counts: A.B.C keeps ".B.C" and ends in '$'.
        {"A.B.C", "A.B.$"},
        {"", ".$"},
    };
    for (const auto& [name, packed] : cases) {
        char out[kPathBufferSize];
        EXPECT_EQ(PackedName(name, out, sizeof out), 1) << name;
        EXPECT_STREQ(out, packed) << name;
    }
}

// The size argument includes the terminator, so a packed name of n characters needs n + 1 bytes. A
// refusal returns 0 and leaves an empty string in the buffer.
TEST(PackedName, ResultThatDoesNotFitIsRefused) {
    char out[10];
    EXPECT_EQ(PackedName("SETUP.EXE", out, sizeof out), 1);  // same length: 9 + terminator
    EXPECT_STREQ(out, "SETUP.EX$");
    // There is no '.', so ".$" is added and 8 + 2 characters need 11 bytes. The buffer still holds
    // SETUP.EX$ from the call before, so the empty string afterwards shows that a refusal clears
    // it.
    EXPECT_EQ(PackedName("READMEXX", out, sizeof out), 0);  // 10 characters would not fit
    EXPECT_STREQ(out, "");
    // A.B$ needs 5 bytes. The array is larger, but the function has to go by the size it is told:
    // 4 is one short, 5 is exactly enough.
    EXPECT_EQ(PackedName("A.B", out, 4), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(PackedName("A.B", out, 5), 1);
    EXPECT_STREQ(out, "A.B$");
}

// SetUp only builds the host tree behind drive C:. Each test calls Boot itself, because the
// environment and the current directory differ from test to test.
class FindFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramData();
        c = temp.Dir("c");
        // Each file is as many bytes long as its name, so ONE.TXT has 7. A test can then check a
        // record's size against the name in the same record.
        for (const char* name : {"ONE.TXT", "TWO.TXT", "THREE.DOC"}) {
            WriteHostFile(c + "/DATA/" + name, std::string(std::strlen(name), 'x'));
        }
        temp.Dir("c/DATA/SUB");
        WriteHostFile(c + "/DOS/FORMAT.COM", "format");
        WriteHostFile(c + "/TOOLS/EDIT.EXE", "edit");
        // HERE.BAT exists both here and in the root, so a search of the current directory can be
        // tested from either place.
        WriteHostFile(c + "/WORK/HERE.BAT", "here");
        WriteHostFile(c + "/HERE.BAT", "root");
    }

    // Builds a new configuration on the same host directory at each call, so one test may boot
    // several times with different settings. It returns void because ASSERT_TRUE requires that of
    // the function it is used in.
    void Boot(std::vector<std::pair<std::string, std::string>> environment,
              std::string cwd = "C:\\") {
        machine::Config config;
        config.drives = {Fixed('C', c)};
        config.startPath = std::string("C:\\SETUP.EXE");
        config.cwd = std::move(cwd);
        config.environment = std::move(environment);
        std::string error;
        ASSERT_TRUE(machine::Boot(config, &error)) << error;
    }

    TempDir temp;
    std::string c;
};

TEST_F(FindFixture, FindFirstAndNextFillTheRecord) {
    Boot({});
    FileFindRecord record{};
    std::vector<std::string> names;
    for (int r = FileFindFirst("C:\\DATA\\*.TXT", 0, &record); r == 0; r = FileFindNext(&record)) {
        names.push_back(record.name);
        EXPECT_EQ(record.size, std::strlen(record.name)) << record.name;
        EXPECT_NE(record.date, 0) << record.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
    // Attribute 0 finds ordinary files only: the directory SUB is not listed.
    ASSERT_EQ(FileFindFirst("C:\\DATA\\*.*", 0, &record), 0);
    EXPECT_STREQ(record.name, "ONE.TXT");
    ASSERT_EQ(FileFindNext(&record), 0);
    // THREE.DOC comes before TWO.TXT although it was created after it: matches are expected in
    // name order, not creation order.
    EXPECT_STREQ(record.name, "THREE.DOC");
}

TEST_F(FindFixture, NoMatchLeavesTheRecordAlone) {
    Boot({});
    FileFindRecord record{};
    // A recognisable fill makes any write to the record show up in the byte comparison, even a
    // write of zeros.
    std::memset(&record, 0x5A, sizeof record);
    FileFindRecord before = record;
    EXPECT_EQ(FileFindFirst("C:\\DATA\\*.EXE", 0, &record), dos::kErrNoMoreFiles);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    // A missing directory only has to fail; the exact code is left open, unlike the plain no-match
    // above.
    EXPECT_NE(FileFindFirst("C:\\NOWHERE\\*.*", 0, &record), 0);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST_F(FindFixture, NewSearchAbandonsTheOldOne) {
    Boot({});
    FileFindRecord record{};
    ASSERT_EQ(FileFindFirst("C:\\DATA\\*.TXT", 0, &record), 0);
    ASSERT_EQ(FileFindFirst("C:\\DOS\\*.*", 0, &record), 0);
    EXPECT_STREQ(record.name, "FORMAT.COM");
    // TWO.TXT was still pending in the first search. Getting it here would mean that the old
    // search had survived.
    EXPECT_EQ(FileFindNext(&record), dos::kErrNoMoreFiles);
}

// FindOnPath returns the directory, with a trailing backslash, in which the file was found, not
// the full file name. The current directory is searched even when PATH is not set.
TEST_F(FindFixture, FindOnPathCases) {
    struct Case {
        const char* name;
        const char* path;  // null: no PATH variable
        const char* cwd;
        const char* file;
        const char* expected;  // null: not found
    } cases[] = {
        {"current_directory", "C:\\DOS", "C:\\WORK", "HERE.BAT", "C:\\WORK\\"},
        {"current_root", nullptr, "C:\\", "HERE.BAT", "C:\\"},
        {"second_entry_wildcard", "C:\\TOOLS;C:\\DOS", "C:\\", "FORMAT.*", "C:\\DOS\\"},
        {"trailing_backslash", "C:\\TOOLS\\;C:\\DOS", "C:\\", "EDIT.EXE", "C:\\TOOLS\\"},
        {"empty_entries", ";;C:\\DOS;", "C:\\", "FORMAT.COM", "C:\\DOS\\"},
        {"not_found", "C:\\TOOLS;C:\\DOS", "C:\\", "FDISK.*", nullptr},
        {"no_path", nullptr, "C:\\WORK", "FORMAT.*", nullptr},
        {"missing_directory", "C:\\GONE;C:\\DOS", "C:\\", "FORMAT.COM", "C:\\DOS\\"},
    };
    for (const auto& k : cases) {
        // A null path leaves this list empty, so the machine has no PATH variable at all, which
        // differs from an empty one.
        std::vector<std::pair<std::string, std::string>> environment;
        if (k.path != nullptr)
            environment.emplace_back("PATH", k.path);
        Boot(environment, k.cwd);
        const char* found = FindOnPath(k.file);
        if (k.expected == nullptr) {
            EXPECT_EQ(found, nullptr) << k.name;
        } else {
            ASSERT_NE(found, nullptr) << k.name;
            EXPECT_STREQ(found, k.expected) << k.name;
        }
    }
}

TEST_F(FindFixture, FindOnPathSkipsEntriesTooLongForTheBuffer) {
    // 3 + 140 = 143 characters, already the longest string JoinPath returns, before a backslash
    // and a file name are added. The search must go on to the next entry.
    const std::string longEntry = "C:\\" + std::string(140, 'L');
    Boot({{"PATH", longEntry + ";C:\\DOS"}});
    const char* found = FindOnPath("FORMAT.COM");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, "C:\\DOS\\");
}

// FindOnPath looks for a wildcard in the middle of a running search. Had it used the same search
// state, FileFindNext could not go on to TWO.TXT.
TEST_F(FindFixture, FindOnPathLeavesTheSharedSearchAlone) {
    Boot({{"PATH", "C:\\DOS"}});
    FileFindRecord record{};
    ASSERT_EQ(FileFindFirst("C:\\DATA\\*.TXT", 0, &record), 0);
    ASSERT_NE(FindOnPath("FORMAT.*"), nullptr);
    ASSERT_EQ(FileFindNext(&record), 0);
    EXPECT_STREQ(record.name, "TWO.TXT");
}

}  // namespace
