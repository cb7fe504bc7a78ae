// The parts of the installation flow on their own: the version file, the
// tree search, the help-program check and its three texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/flow_machine.h"
#include "../support/help_image.h"
#include "driver/help_patch.h"
#include "driver/install_flow.h"
#include "driver/setup_paths.h"

namespace {

using flow_test::FlowMachine;

// Zero bytes with the major number at offset 515 and the minor at 516. A size of 516 ends at
// offset 515, so the minor byte has no place and neither number is stored. A negative argument
// becomes a high byte: -1 is stored as 0xFF.
std::string VersionFile(int major, int minor, size_t size = 600) {
    std::string bytes(size, '\0');
    if (size > 516) {
        bytes[515] = static_cast<char>(major);
        bytes[516] = static_cast<char>(minor);
    }
    return bytes;
}

// The bodies given to Run are lambdas without captures, so they hand their outcome back through
// this variable. Tests clear it before a run, otherwise a body that stopped early could pass on an
// old value.
std::string Result;

// The rows pin the accepted range: 3 and 9 pass as major while 2 and 10 fail, and minor 99 passes
// while 100 fails. A refused file gives a null directory and sets both numbers to -1. The minor is
// compared as a number, so 3.10 has minor 10, not 1.
TEST(FlowParts, ReadLumenVersion) {
    const struct {
        const char* name;
        std::string file;  // empty: no file
        const char* expected;
    } cases[] = {
        {"three", VersionFile(3, 10), "C:\\LUMEN\\ 3.10"},
        {"four", VersionFile(4, 0), "C:\\LUMEN\\ 4.0"},
        {"nine_99", VersionFile(9, 99), "C:\\LUMEN\\ 9.99"},
        {"two", VersionFile(2, 0), "none -1.-1"},
        {"ten", VersionFile(10, 0), "none -1.-1"},
        {"minor_100", VersionFile(3, 100), "none -1.-1"},
        {"minor_negative", VersionFile(3, -1), "none -1.-1"},
        {"major_negative", VersionFile(-3, 0), "none -1.-1"},
        {"too_short", VersionFile(3, 0, 516), "none -1.-1"},
        {"missing", "", "none -1.-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowMachine setup = flow_test::MakeMachine(std::string("version_") + c.name);
        // Made for the missing row too, which then tests an absent file in a directory that
        // exists.
        std::filesystem::create_directories(setup.C("LUMEN"));
        if (!c.file.empty())
            flow_test::WriteFile(setup.C("LUMEN/LUMVER.EXE"), c.file);
        Result.clear();
        flow_test::Run(setup, "", [] {
            TakeFixedValues();
            const char* found = ReadLumenVersion("C:\\LUMEN\\");
            // Null is turned into text first, because building a std::string from a null pointer
            // is undefined.
            Result = std::string(found ? found : "none") + " " + std::to_string(LumenMajor()) +
                     "." + std::to_string(LumenMinor());
        });
        EXPECT_EQ(Result, c.expected);
    }
}

TEST(FlowParts, ReadLumenVersionWithoutADirectorySearchesThePath) {
    FlowMachine setup = flow_test::MakeMachine("version_path");
    flow_test::WriteFile(setup.C("WIN/LUMVER.EXE"), VersionFile(3, 1));
    // C:\DOS exists but has no version file, so the search has to move on to the second PATH
    // entry. The result ends in a backslash although the PATH entry does not.
    std::filesystem::create_directories(setup.C("DOS"));
    setup.config.environment.push_back({"PATH", "C:\\DOS;C:\\WIN"});
    Result.clear();
    flow_test::Run(setup, "", [] {
        TakeFixedValues();
        const char* found = ReadLumenVersion("");
        Result = std::string(found ? found : "none") + " " + std::to_string(LumenMajor());
    });
    EXPECT_EQ(Result, "C:\\WIN\\ 3");
}

std::string SearchResult(FlowMachine& setup, const char* name) {
    // Static, so that the captureless lambda can read it; it is assigned separately because an
    // initializer would run on the first call only.
    static const char* searched;
    searched = name;
    Result.clear();
    flow_test::Run(setup, "", [] {
        bool found = SearchTreeForFile("C:\\", searched);
        // FoundDir is read only after a hit; after a miss the fixed text stands in the result.
        Result = found ? std::string(FoundDir()) : std::string("not found");
    });
    return Result;
}

TEST(FlowParts, SearchTreeForFile) {
    FlowMachine setup = flow_test::MakeMachine("search_tree");
    std::filesystem::create_directories(setup.C("AAA/SUB/DEEPER"));
    std::filesystem::create_directories(setup.C("AAA/OTHER"));
    flow_test::WriteFile(setup.C("AAA/SUB/README.TXT"), "x");
    flow_test::WriteFile(setup.C("LUMEN/LUMVER.EXE"), "x");
    flow_test::WriteFile(setup.C("ZED/Q/R/LUMVER.EXE"), "x");
    flow_test::WriteFile(setup.C("ZED/Q/R/NOTE.DAT"), "x");
    // Descending into C:\AAA\SUB\ does not abandon the listing of C:\ .
    EXPECT_EQ(SearchResult(setup, "LUMVER.EXE"), "C:\\LUMEN\\");
    EXPECT_EQ(SearchResult(setup, "NOTE.DAT"), "C:\\ZED\\Q\\R\\");
    EXPECT_EQ(SearchResult(setup, "README.TXT"), "C:\\AAA\\SUB\\");
    // A short name ending in '*' gets ".*".
    EXPECT_EQ(SearchResult(setup, "LUMVE*"), "C:\\LUMEN\\");
    EXPECT_EQ(SearchResult(setup, "MISSING.EXE"), "not found");
    // The start directory itself is tried first.
    flow_test::WriteFile(setup.C("LUMVER.EXE"), "x");
    EXPECT_EQ(SearchResult(setup, "LUMVER.EXE"), "C:\\");
}

// A tree deeper than a DOS path can name (DOS takes 63 characters of
// directory, the search buffers 143): the search refuses those paths
// and never writes past its buffers.
TEST(FlowParts, SearchTreeForFileStopsAtTheLongestPath) {
    FlowMachine setup = flow_test::MakeMachine("search_deep");
    std::string deep = setup.C("");
    std::string dosPath = "C:\\";
    // A level adds the nine characters of DIRECTRY and a backslash. Twenty levels give 3 + 20 * 9
    // = 183 characters, beyond both limits. Level 4 is the fifth directory, at 3 + 5 * 9 = 48
    // characters, which still fits in 63.
    for (int level = 0; level < 20; level++) {
        deep += "DIRECTRY/";
        dosPath += "DIRECTRY\\";
        std::filesystem::create_directories(deep);
        if (level == 4)
            flow_test::WriteFile(deep + "SHALLOW.DAT", "x");
    }
    flow_test::WriteFile(deep + "DEEP.DAT", "x");
    EXPECT_EQ(SearchResult(setup, "DEEP.DAT"), "not found");
    // The first 48 characters of dosPath are the directory made at level 4. Finding it shows that
    // the refused deeper paths do not spoil hits higher up.
    EXPECT_EQ(SearchResult(setup, "SHALLOW.DAT"), dosPath.substr(0, 3 + 5 * 9));
}

// The expected text is the result, a space, then the help path, name and directory joined by bars.
struct CheckCase {
    const char* name;
    help_image::Layout layout;
    bool present;
    const char* expected;
};

TEST(FlowParts, CheckHelpProgramAndItsTexts) {
    help_image::Layout other;
    other.description = "Corvane Help 2.0";
    help_image::Layout shortName;
    shortName.moduleName = "LH";
    const CheckCase cases[] = {
        {"patched", help_image::Layout{}, true, "1 C:\\DEST\\LLUMHELP.EXE|LLUMHELP.EXE|"},
        {"other_description", other, true, "1 LUMHELP.EXE|LUMHELP.EXE|C:\\DEST\\"},
        {"short_module_name", shortName, true, "0 |OLD.NAME|OLD.DIR"},
        {"missing", help_image::Layout{}, false, "0 OLD.PATH|OLD.NAME|OLD.DIR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowMachine setup = flow_test::MakeMachine(std::string("check_") + c.name);
        std::filesystem::create_directories(setup.C("DEST"));
        if (c.present)
            flow_test::WriteFile(setup.C("DEST/LLUMHELP.EXE"), help_image::Build(c.layout).bytes);
        Result.clear();
        flow_test::Run(setup, "", [] {
            TakeFixedValues();
            SetDestPath("C:\\DEST\\");
            // Marker texts, so that the result shows which of the three CheckHelpProgram replaced.
            SetSubHelpTexts("OLD.PATH", "OLD.NAME", "OLD.DIR");
            int result = CheckHelpProgram();
            Result = std::to_string(result) + " " + SubHelpPath() + "|" + SubHelpName() + "|" +
                     SubHelpDir();
        });
        EXPECT_EQ(Result, c.expected);
    }
}

// A help program's text too long for its buffer (it goes into the hand-over
// batch file) is left empty, never cut into a shorter name; so is a Lumen
// directory too long for a path buffer.
TEST(FlowParts, TextsTooLongAreRefusedNotCut) {
    const std::string longest(kPathBufferSize - 1, 'P');
    const std::string tooLong(kPathBufferSize, 'P');
    SetSubHelpTexts(longest.c_str(), tooLong.c_str(), "C:\\DEST\\");
    EXPECT_EQ(SubHelpPath(), longest);
    EXPECT_STREQ(SubHelpName(), "");
    EXPECT_STREQ(SubHelpDir(), "C:\\DEST\\");
    SetLumenDir(longest.c_str());
    SetLumenCoreDir(tooLong.c_str());
    EXPECT_EQ(LumenDir(), longest);
    EXPECT_STREQ(LumenCoreDir(), "");
    ResetHelpPatch();
    ResetInstallFlow();
}

// Adding does nothing when a backslash is already there and turns an empty path into "\".
// Stripping leaves "C:\" and "\" alone, since without the backslash they would no longer name a
// root.
TEST(FlowParts, BackslashHelpers) {
    const struct {
        const char* path;
        const char* added;
        const char* stripped;
    } cases[] = {
        {"C:\\LUMEN", "C:\\LUMEN\\", "C:\\LUMEN"},
        {"C:\\LUMEN\\", "C:\\LUMEN\\", "C:\\LUMEN"},
        {"C:\\", "C:\\", "C:\\"},
        {"C:", "C:\\", "C:"},
        {"", "\\", ""},
        {"\\", "\\", ""},
    };
    for (const auto& c : cases) {
        // Both helpers edit in place, so the path is copied to a writable buffer of the full size,
        // and copied again before the second helper.
        char path[kPathBufferSize];
        std::strcpy(path, c.path);
        AddBackslash(path);
        EXPECT_STREQ(path, c.added) << c.path;
        std::strcpy(path, c.path);
        StripBackslash(path);
        EXPECT_STREQ(path, c.stripped) << c.path;
    }
    char full[kPathBufferSize];
    // kPathBufferSize - 1 letters and the terminator fill the buffer; one more character would
    // push the terminator out of it.
    std::memset(full, 'A', kPathBufferSize - 1);
    full[kPathBufferSize - 1] = '\0';
    AddBackslash(full);  // no room: left as it is
    EXPECT_EQ(std::strlen(full), static_cast<size_t>(kPathBufferSize - 1));
}

}  // namespace
