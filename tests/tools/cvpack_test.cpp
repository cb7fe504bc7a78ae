// The cvpack tool through its built binary: packed names for a tree, the
// way back, broken containers, plain files, header reports, usage errors.
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "../expand/expand_fixture.h"
#include "cvpack_run.h"

namespace expand_test {
namespace {

namespace fs = std::filesystem;

// Paths come back relative to root with '/' separators, so a nested file reads "SUB/FILE.TXT".
// Directories are left out, so an empty one goes unnoticed by a comparison. A missing root throws,
// which fails the calling test.
std::set<std::string> TreeFiles(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            names.insert(fs::relative(entry.path(), root).generic_string());
        }
    }
    return names;
}

// Deterministic: the same n gives the same bytes, so tests call it again for the expected contents
// instead of keeping a copy. The line number wraps at 50, which makes the text repeat every 2340
// bytes (10 lines of 46 and 40 of 47) and so compress well. The last line is cut wherever n falls.
Bytes SampleText(size_t n) {
    std::string text;
    for (int i = 0; text.size() < n; ++i) {
        text += "Line " + std::to_string(i % 50) + ": the files of the product are copied.\r\n";
    }
    text.resize(n);
    return Text(text);
}

class Cvpack : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so a missing binary gives this
        // one message instead of a string of failed runs.
        ASSERT_TRUE(fs::exists(kCvpack)) << kCvpack << " is not built (build the cvpack target)";
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The directory is named after the running test, so tests can reuse names such as
        // README.TXT without meeting each other's files.
        dir = ScratchDir(std::string("cvpack.") + info->name());
    }

    // The path is returned unquoted. Callers put single quotes around it in a command line, so
    // name must not contain one.
    std::string P(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

TEST_F(Cvpack, PackingATreeWritesThePackedNames) {
    // The names cover each form of extension: three letters lose the last to '$', shorter ones
    // have '$' appended, none at all gives "README.$", and lower case is raised. The empty
    // notes.txt must pack without an error too.
    const std::pair<const char*, Bytes> files[] = {
        {"SETUP.EXE", SampleText(5000)},
        {"README", SampleText(100)},
        {"A.B", Text("ab")},
        {"AB.CD", SampleText(4097)},
        {"notes.txt", Text("")},
        {"SUB/FILE.TXT", SampleText(70000)},
    };
    fs::create_directories(P("tree/SUB"));
    for (const auto& [name, bytes] : files) {
        WriteHost(P("tree/") + name, bytes);
    }
    ToolRun run = RunCvpack("pack -r '" + P("tree") + "' '" + P("dist") + "'", dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::set<std::string> expected = {"SETUP.EX$", "README.$",  "A.B$",
                                      "AB.CD$",    "NOTES.TX$", "SUB/FILE.TX$"};
    EXPECT_EQ(TreeFiles(P("dist")), expected);

    // Back again: names whose '$' is unambiguous come back; the rest keep
    // their packed name, since an "SZ " header stores no extension.
    run = RunCvpack("expand -r '" + P("dist") + "' '" + P("back") + "'", dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // One letter before '$' can only come from a one-letter extension, so "A.B$" returns to "A.B".
    // Two letters are ambiguous: "AB.CD$" could stand for AB.CD or for a three-letter extension
    // starting with CD, so it stays.
    std::set<std::string> back = {"SETUP.EX$", "README",    "A.B",
                                  "AB.CD$",    "NOTES.TX$", "SUB/FILE.TX$"};
    EXPECT_EQ(TreeFiles(P("back")), back);
    // The name stays packed but the contents must be the expanded ones.
    EXPECT_EQ(ReadHost(P("back/SUB/FILE.TX$")), SampleText(70000));
    EXPECT_EQ(ReadHost(P("back/README")), SampleText(100));
}

TEST_F(Cvpack, StoredExtensionsRestoreTheNames) {
    fs::create_directories(P("tree/SUB"));
    WriteHost(P("tree/SETUP.EXE"), SampleText(3000));
    WriteHost(P("tree/SUB/FILE.TXT"), SampleText(300));
    WriteHost(P("tree/README"), SampleText(30));
    // With --ext the header carries the extension, so expand has no need to guess from the '$'
    // name, and SETUP.EX$ becomes SETUP.EXE again.
    ToolRun run = RunCvpack("pack -r --ext --length '" + P("tree") + "' '" + P("dist") + "'", dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = RunCvpack("expand -r '" + P("dist") + "' '" + P("back") + "'", dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::set<std::string> expected = {"SETUP.EXE", "SUB/FILE.TXT", "README"};
    EXPECT_EQ(TreeFiles(P("back")), expected);
    EXPECT_EQ(ReadHost(P("back/SETUP.EXE")), SampleText(3000));
}

TEST_F(Cvpack, TwoFilesForOnePackedNameAreRefused) {
    fs::create_directories(P("tree"));
    // Both names map to A.TX$ once upper-cased. The test needs a case-sensitive file system;
    // elsewhere the second write would replace the first and there would be no clash.
    WriteHost(P("tree/A.TXT"), Text("upper"));
    WriteHost(P("tree/a.txt"), Text("lower"));
    ToolRun run = RunCvpack("pack -r '" + P("tree") + "' '" + P("dist") + "'", dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("would both be written as"), std::string::npos) << run.err;
    // Refused before anything is written.
    EXPECT_FALSE(fs::exists(P("dist")));
}

TEST_F(Cvpack, SingleFileRoundTripAndRatio) {
    Bytes text = SampleText(200000);
    WriteHost(P("MANUAL.TXT"), text);
    // The packed and the expanded file keep the original's time, which the
    // installer passes on to the installed file.
    const fs::file_time_type when = fs::last_write_time(P("MANUAL.TXT")) - std::chrono::hours(300);
    // Moving the time 300 hours back keeps a freshly written output from matching by chance.
    fs::last_write_time(P("MANUAL.TXT"), when);
    // The empty option stands for the default format. The output names are the same on each pass,
    // so later passes also cover writing over existing files.
    for (const char* option : {"", "--sz", "--kwaj", "--kwaj --length --name --ext"}) {
        ToolRun run = RunCvpack(
            std::string("pack ") + option + " '" + P("MANUAL.TXT") + "' '" + P("MANUAL.TX$") + "'",
            dir);
        ASSERT_EQ(run.exitCode, 0) << option << ": " << run.err;
        // For 200000 bytes the packed file must stay below 120000, header included.
        EXPECT_LT(fs::file_size(P("MANUAL.TX$")), text.size() * 6 / 10) << option;
        run = RunCvpack("expand '" + P("MANUAL.TX$") + "' '" + P("OUT.TXT") + "'", dir);
        ASSERT_EQ(run.exitCode, 0) << option << ": " << run.err;
        EXPECT_TRUE(ReadHost(P("OUT.TXT")) == text) << option;
        // The time travels in two steps: pack takes it from the original, and expand takes it from
        // the packed file.
        EXPECT_EQ(fs::last_write_time(P("MANUAL.TX$")), when) << option;
        EXPECT_EQ(fs::last_write_time(P("OUT.TXT")), when) << option;
    }
}

TEST_F(Cvpack, BrokenContainerFailsWithNoOutput) {
    // "SZ " promising 1000 bytes over a stream of 999 literals.
    Bytes file = B({0x53, 0x5A, 0x20, 0x88, 0xF0, 0x27, 0x33, 0xD1, 0xE8, 0x03, 0x00, 0x00});
    // The stated length is E8 03 00 00, low byte first, which is 0x3E8 or 1000. A flag byte of
    // 0xFF announces eight literals, so one goes in before i = 0, 8, 16 and so on. The 125th flag
    // byte is followed by just seven literals, and the stream ends one byte short of the promise.
    for (int i = 0; i < 999; ++i) {
        if (i % 8 == 0) {
            file.push_back(0xFF);
        }
        file.push_back('x');
    }
    struct Case {
        const char* name;
        Bytes file;
        const char* code;
    };
    // The second case matches the magic in seven bytes and differs in the eighth. It must be
    // reported as broken, not copied through like a plain file. The KWAJ case ends right after its
    // 14-byte header, so the method is refused with no data behind it.
    const Case cases[] = {
        {"length mismatch", file, "-12"},
        {"bad eighth magic byte", B({0x53, 0x5A, 0x20, 0x88, 0xF0, 0x27, 0x33, 0x00, 1, 0, 0, 0}),
         "-18"},
        {"KWAJ method 3", B({0x4B, 0x57, 0x41, 0x4A, 0x88, 0xF0, 0x27, 0xD1, 3, 0, 14, 0, 0, 0}),
         "-2"},
    };
    for (const Case& c : cases) {
        WriteHost(P("BROKEN.EX$"), c.file);
        // Cleared before the run, so that the existence check below speaks for this case alone.
        // Removing a file that is not there is no error.
        fs::remove(P("BROKEN.EXE"));
        ToolRun run = RunCvpack("expand '" + P("BROKEN.EX$") + "' '" + P("BROKEN.EXE") + "'", dir);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_NE(run.err.find(std::string("result ") + c.code), std::string::npos)
            << c.name << ": " << run.err;
        // One newline means the failure is reported as a single line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
        EXPECT_FALSE(fs::exists(P("BROKEN.EXE"))) << c.name;
        // An OUT that was there before is left as it was.
        WriteHost(P("OLD.EXE"), Text("old contents"));
        run = RunCvpack("expand '" + P("BROKEN.EX$") + "' '" + P("OLD.EXE") + "'", dir);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(ReadHost(P("OLD.EXE")), Text("old contents")) << c.name;
        fs::remove(P("OLD.EXE"));
    }
    // Nothing of the tool's scratch work is left beside the output.
    std::set<std::string> left = TreeFiles(dir);
    left.erase("tool.out");
    left.erase("tool.err");
    EXPECT_EQ(left, std::set<std::string>{"BROKEN.EX$"});
}

TEST_F(Cvpack, PlainFileIsCopiedUnchanged) {
    Bytes plain = Text("not packed at all\r\n");
    WriteHost(P("PLAIN.TXT"), plain);
    // Input without a container's magic is not an error for expand: it exits with 0 and passes the
    // bytes on.
    ToolRun run = RunCvpack("expand '" + P("PLAIN.TXT") + "' '" + P("COPY.TXT") + "'", dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadHost(P("COPY.TXT")), plain);
}

TEST_F(Cvpack, InfoShowsTheHeader) {
    WriteHost(P("README.TXT"), SampleText(1234));
    ToolRun run = RunCvpack(
        "pack --name --ext --length '" + P("README.TXT") + "' '" + P("README.TX$") + "'", dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = RunCvpack("info '" + P("README.TX$") + "'", dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("KWAJ container"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("expanded length: 1234"), std::string::npos) << run.out;
    // The name is shown without its extension, which is reported separately in quotes, as checked
    // next.
    EXPECT_NE(run.out.find("name:            README"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"TXT\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("0x0019"), std::string::npos) << run.out;

    // Without options pack writes an "SZ " container, and the output name is used as given.
    run = RunCvpack("pack '" + P("README.TXT") + "' '" + P("README.SZ") + "'", dir);
    run = RunCvpack("info '" + P("README.SZ") + "'", dir);
    EXPECT_NE(run.out.find("SZ container"), std::string::npos) << run.out;
    run = RunCvpack("info '" + P("README.TXT") + "'", dir);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("not a container"), std::string::npos) << run.out;

    // The whole "SZ " magic and a cut length: broken, as the installer sees it.
    WriteHost(P("CUT.SZ"), Bytes({0x53, 0x5A, 0x20, 0x88, 0xF0, 0x27, 0x33, 0xD1, 5, 0}));
    // The file holds the 8 magic bytes and 2 of the 4 length bytes. Damaged content exits with 1,
    // whereas a missing input exits with 2.
    run = RunCvpack("info '" + P("CUT.SZ") + "'", dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("broken container (result -3)"), std::string::npos) << run.err;
}

// What info calls broken, expand fails on, and the other way round.
TEST_F(Cvpack, InfoAgreesWithExpandAboutEveryContainer) {
    Bytes sz = B({0x53, 0x5A, 0x20, 0x88, 0xF0, 0x27, 0x33, 0xD1});
    // Appends the length low byte first, then the stream, to a copy of the magic, so sz itself
    // stays unchanged between calls. For 0x80000000 the four bytes are 00 00 00 80.
    auto withLength = [&](uint32_t length, const Bytes& stream) {
        Bytes file = sz;
        for (int i = 0; i < 4; ++i) {
            file.push_back(static_cast<uint8_t>(length >> (8 * i)));
        }
        file.insert(file.end(), stream.begin(), stream.end());
        return file;
    };
    // One flag byte and eight literals: this expands to exactly 8 bytes, which makes 9 too long a
    // promise and 7 too short.
    const Bytes hello = B({0xFF, 'H', 'E', 'L', 'L', 'O', '!', '!', '!'});
    const Bytes sz12 = withLength(8, hello);
    struct Case {
        const char* name;
        Bytes file;
        int exitCode;
    };
    const Case cases[] = {
        {"the stated length", withLength(8, hello), 0},
        {"shorter than stated", withLength(9, hello), 1},
        {"longer than stated", withLength(7, hello), 1},
        {"no length stated", B({0x4B, 0x57, 0x41, 0x4A, 0x88, 0xF0, 0x27, 0xD1, 2,   0,   14, 0,
                                0,    0,    0xFF, 'a',  'b',  'c',  'd',  'e',  'f', 'g', 'h'}),
         0},
        // The installer's expander cannot deliver 2^31 bytes or more.
        {"2^31 stated", withLength(0x80000000u, hello), 1},
        {"3 GiB stated", withLength(0xC0000000u, hello), 1},
        // The magic whole, the length cut after two of its four bytes.
        {"cut header", Bytes(sz12.begin(), sz12.begin() + 10), 1},
        {"KWAJ method 3", B({0x4B, 0x57, 0x41, 0x4A, 0x88, 0xF0, 0x27, 0xD1, 3, 0, 14, 0, 0, 0}),
         1},
        {"not a container", Text("plain text"), 0},
    };
    for (const Case& c : cases) {
        // Both commands read the same file and must give the same exit code. OUT.DAT must exist
        // exactly when that code is 0, which includes the plain text, since expand copies it.
        WriteHost(P("IN.PAK"), c.file);
        ToolRun info = RunCvpack("info '" + P("IN.PAK") + "'", dir);
        ToolRun expand = RunCvpack("expand '" + P("IN.PAK") + "' '" + P("OUT.DAT") + "'", dir);
        EXPECT_EQ(info.exitCode, c.exitCode) << c.name << ": " << info.out << info.err;
        EXPECT_EQ(expand.exitCode, c.exitCode) << c.name << ": " << expand.err;
        EXPECT_EQ(fs::exists(P("OUT.DAT")), c.exitCode == 0) << c.name;
        // A leftover from a successful case would make the next failing case look as if it had
        // written output.
        fs::remove(P("OUT.DAT"));
    }
}

// A file the installer could not expand is refused before anything is
// written, at once (a sparse file: nothing of it is read).
TEST_F(Cvpack, PackRefusesFilesOf2To31BytesOrMore) {
    // 2^31 is the smallest size refused. The shifts are done in uintmax_t because the values do
    // not fit a 32-bit int.
    for (uintmax_t size : {uintmax_t{1} << 31, uintmax_t{3} << 30}) {
        { std::ofstream(P("BIG.BIN"), std::ios::binary | std::ios::trunc); }
        // Growing the empty file sets its size without writing data.
        fs::resize_file(P("BIG.BIN"), size);
        for (const char* how : {"", "--kwaj --length "}) {
            ToolRun run = RunCvpack(
                std::string("pack ") + how + "'" + P("BIG.BIN") + "' '" + P("BIG.BI$") + "'", dir);
            EXPECT_EQ(run.exitCode, 1) << size;
            EXPECT_NE(run.err.find("32-bit"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
            EXPECT_FALSE(fs::exists(P("BIG.BI$"))) << size;
        }
        fs::create_directories(P("tree"));
        // A rename moves the file into the tree without copying gigabytes. The next size starts
        // again with a new BIG.BIN.
        fs::rename(P("BIG.BIN"), P("tree/BIG.BIN"));
        ToolRun run = RunCvpack("pack -r '" + P("tree") + "' '" + P("dist") + "'", dir);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("32-bit"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(P("dist"))) << "nothing written";
        fs::remove_all(P("tree"));
    }
    fs::remove(P("BIG.BIN"));
}

TEST_F(Cvpack, UsageErrorsExit2WithOneLine) {
    WriteHost(P("X.TXT"), Text("x"));
    // X.TXT exists, so the cases using it fail on the arguments themselves and not on a missing
    // input.
    const std::string x = "'" + P("X.TXT") + "'";
    const std::string cases[] = {
        "",
        "frobnicate",
        "pack " + x,
        "pack --bogus " + x + " " + x,
        "pack --sz --length " + x + " '" + P("Y") + "'",
        "pack --name=TOOLONGNAME " + x + " '" + P("Y") + "'",
        "expand --kwaj " + x + " '" + P("Y") + "'",
        "info",
        "info '" + P("MISSING") + "'",
        "pack -r " + x + " '" + P("Y") + "'",
    };
    // Exit code 2 sets a wrong command line apart from exit code 1, which the other tests expect
    // for refused or broken files.
    for (const std::string& arguments : cases) {
        ToolRun run = RunCvpack(arguments, dir);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1)
            << arguments << ": " << run.err;
    }
    // Asking for help is a success, and the text goes to standard output.
    ToolRun help = RunCvpack("--help", dir);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("cvpack pack"), std::string::npos);
}

}  // namespace
}  // namespace expand_test
