// cvpack layout through its built binary: the demo's disks from its product
// tree, the packed names and containers the installer looks for, the plan
// of --dry-run, and every refusal leaving the distribution untouched.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../expand/expand_fixture.h"
#include "../support/fat_tools.h"
#include "cvpack_run.h"

namespace expand_test {
namespace {

namespace fs = std::filesystem;

// Runs cvpack layout, and once pack -r, through the shell and compares what lands on disk with the
// product tree. The fixture gives each test a scratch directory in which WriteScript makes
// SETUP.INF, WriteProduct fills tree, and Layout writes to dist; TreeFiles and KindOf then look at
// the files themselves rather than at the tool's report. Layouts into the same dist build on each
// other through a manifest, so the order of calls within a test matters. The ownership cases use a
// directory per case, because each needs an untouched first layout to start from.
const std::string kDemo = std::string(CVSETUP_SOURCE_DIR) + "/examples/demo";

// Puts the text in single quotes without escaping, so it must not contain a single quote itself.
// Paths built from test or case names fall under this rule too.
std::string Q(const std::string& text) {
    return "'" + text + "'";
}

// Every regular file below root, as "DISK1/SUB/NAME" relative paths; the
// layout's own manifest and lock at the top are left out.
std::set<std::string> TreeFiles(const fs::path& root) {
    std::set<std::string> names;
    // A missing root counts as an empty tree; without this check the directory iterator would
    // throw.
    if (!fs::exists(root)) {
        return names;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(entry.path(), root).generic_string();
        // The name is relative to root, so the two exceptions match only at the top: a
        // cvpack-layout.lock inside DISK1 would still be listed. Directories aren't listed either,
        // so an empty disk doesn't show up in the set.
        if (entry.is_regular_file() && name != "cvpack-layout.manifest" &&
            name != "cvpack-layout.lock") {
            names.insert(name);
        }
    }
    return names;
}

// The container kind of a file, as its first bytes say.
std::string KindOf(const std::string& path) {
    Bytes bytes = ReadHost(path);
    // The length is capped at the file's size, so a file shorter than four bytes, or an empty one,
    // is read without running past its end and counts as plain.
    std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(4, bytes.size()));
    return head == "KWAJ" ? "KWAJ" : head == "SZ \x88" ? "SZ" : "plain";
}

// Repeats the line and cuts the last copy, so the result has exactly the given size: Repeated("one
// ", 6) is "one on". Such data packs well. The line must not be empty, or the loop wouldn't end.
Bytes Repeated(const std::string& line, size_t size) {
    std::string text;
    while (text.size() < size) text += line;
    text.resize(size);
    return Text(text);
}

// Gives bytes with no pattern to pack, so cvpack stores such a file plain. The start value is
// fixed, so each run yields the same bytes and a shorter result is the beginning of a longer one.
Bytes Noise(size_t size) {
    Bytes out(size);
    uint32_t state = 12345;
    for (uint8_t& b : out) {
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of this kind of generator repeat after a
        // short period, which a packer could exploit.
        b = static_cast<uint8_t>(state >> 24);
    }
    return out;
}

class CvpackLayout : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, so a missing binary gives one clear
    // message instead of a series of failed runs. The directory carries the test's name, which
    // keeps the tests' files apart.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kCvpack)) << kCvpack << " is not built (build the cvpack target)";
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = ScratchDir(std::string("layout.") + info->name());
    }

    std::string P(const std::string& name) const { return dir + "/" + name; }

    // A script with the lists the installer reads before filestocopy.
    void WriteScript(const std::string& rows) {
        // The script replaces the previous one, so a test can lay out the same tree with other
        // rows. The rows end up in the last section and bring their own line ends. Only disks 1
        // and 2 are named here.
        WriteHost(P("SETUP.INF"), Text("[list sdisks]\n1:A.TXT,\"Disk 1\"\n2:B.TXT,\"Disk 2\"\n"
                                       "[list filestocopy]\n" +
                                       rows));
    }

    // Adds to the tree and overwrites files of the same name, but removes nothing. A test that
    // needs a tree without earlier files must delete it first.
    void WriteProduct(const std::map<std::string, Bytes>& files) {
        for (const auto& [name, bytes] : files) {
            fs::create_directories(fs::path(P("tree/" + name)).parent_path());
            WriteHost(P("tree/" + name), bytes);
        }
    }

    // Each call writes to the same dist, so a second call meets what the first one left there. The
    // options go to the shell unquoted, which lets a caller pass several at once but makes it
    // responsible for quoting patterns.
    ToolRun Layout(const std::string& options = "") {
        return RunCvpack("layout " + Q(P("SETUP.INF")) + " " + Q(P("tree")) + " " + Q(P("dist")) +
                             (options.empty() ? "" : " " + options),
                         dir);
    }

    std::string dir;
};

TEST_F(CvpackLayout, DemoDisksHoldEveryProductFileUnderTheNamesTheInstallerLooksFor) {
    ToolRun run = RunCvpack("layout " + Q(kDemo + "/SETUP.INF") + " " + Q(kDemo + "/product") +
                                " " + Q(P("dist")) + " --disk-size 360k",
                            dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // disk path -> (container, the product file it holds)
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"DISK1/LLUM.EX$", {"SZ", "LLUM.EXE"}},
        {"DISK1/LSET.EX$", {"SZ", "LSET.EXE"}},
        {"DISK1/LLUM.HL$", {"SZ", "LLUM.HLP"}},
        {"DISK1/LUMTUTOR.DL$", {"SZ", "LUMTUTOR.DLL"}},
        // too small to get smaller: stored plain under its own name
        {"DISK1/LLUM.INI", {"plain", "LLUM.INI"}},
        {"DISK1/README.TX$", {"SZ", "README.TXT"}},
        {"DISK2/LESSONS/LESSON1.DA$", {"SZ", "LESSONS/LESSON1.DAT"}},
        {"DISK2/LESSONS/LESSON2.DA$", {"SZ", "LESSONS/LESSON2.DAT"}},
        {"DISK2/LESSONS/LESSON3.DA$", {"SZ", "LESSONS/LESSON3.DAT"}},
        {"DISK2/LESSONS/LESSON4.DA$", {"SZ", "LESSONS/LESSON4.DAT"}},
        // PICTURES\*.PIC finds them only under their own names
        {"DISK2/PICTURES/DESK.PIC", {"SZ", "PICTURES/DESK.PIC"}},
        {"DISK2/PICTURES/MENUS.PIC", {"SZ", "PICTURES/MENUS.PIC"}},
        {"DISK2/PICTURES/WINDOW.PIC", {"SZ", "PICTURES/WINDOW.PIC"}},
        {"DISK2/PICTURES/PHOTO.PIC", {"plain", "PICTURES/PHOTO.PIC"}},
        {"DISK3/LESSONS/LESSON5.DA$", {"SZ", "LESSONS/LESSON5.DAT"}},
        {"DISK3/LESSONS/LESSON6.DA$", {"SZ", "LESSONS/LESSON6.DAT"}},
        {"DISK3/LESSONS/QUIZ.DA$", {"SZ", "LESSONS/QUIZ.DAT"}},
        {"DISK3/SAMPLES/DIARY.TX$", {"SZ", "SAMPLES/DIARY.TXT"}},
        {"DISK3/SAMPLES/LETTER.TX$", {"SZ", "SAMPLES/LETTER.TXT"}},
        {"DISK3/SAMPLES/SHOPPING.TX$", {"SZ", "SAMPLES/SHOPPING.TXT"}},
        {"DISK3/ORDER.FR$", {"SZ", "ORDER.FRM"}},
        // a whole-directory row keeps the found name: the header restores TXT
        {"DISK3/EXTRAS/KEYS.TX$", {"KWAJ", "EXTRAS/KEYS.TXT"}},
        {"DISK3/EXTRAS/TIPS.TX$", {"KWAJ", "EXTRAS/TIPS.TXT"}},
    };
    // SETUP.INF isn't in the map because it comes from the layout itself and not from a row.
    // Comparing the whole set finds extra files as well as missing ones.
    std::set<std::string> names = {"DISK1/SETUP.INF"};
    for (const auto& entry : expected) names.insert(entry.first);
    EXPECT_EQ(TreeFiles(P("dist")), names);
    // Every file of the product is on a disk.
    std::set<std::string> product;
    // The same table read from the other side: a file added to the demo product without a place in
    // the table fails here, even if the layout ran without complaint.
    for (const auto& entry : expected) product.insert(entry.second.second);
    EXPECT_EQ(TreeFiles(kDemo + "/product"), product);

    EXPECT_EQ(ReadHost(P("dist/DISK1/SETUP.INF")), ReadHost(kDemo + "/SETUP.INF"));
    for (const auto& [stored, what] : expected) {
        SCOPED_TRACE(stored);
        const std::string path = P("dist/" + stored);
        EXPECT_EQ(KindOf(path), what.first);
        Bytes original = ReadHost(kDemo + "/product/" + what.second);
        // A plain file must equal the product file byte for byte. A packed one has to be smaller
        // than its original and is checked by expanding it again, so the test doesn't depend on
        // the packed bytes themselves.
        if (what.first == "plain") {
            EXPECT_EQ(ReadHost(path), original);
            continue;
        }
        EXPECT_LT(fs::file_size(path), original.size());
        ToolRun back = RunCvpack("expand " + Q(path) + " " + Q(P("back.bin")), dir);
        ASSERT_EQ(back.exitCode, 0) << back.err;
        EXPECT_EQ(ReadHost(P("back.bin")), original);
    }
    // The stored name ends in TX$, which has lost the last letter of the extension. For a file of
    // a whole-directory row the KWAJ header must therefore carry the full "TXT".
    run = RunCvpack("info " + Q(P("dist/DISK3/EXTRAS/KEYS.TX$")), dir);
    EXPECT_NE(run.out.find("extension:       \"TXT\""), std::string::npos) << run.out;
}

TEST_F(CvpackLayout, DryRunPrintsThePlanAndWritesNothing) {
    // Three kinds of result in one plan: a text that packs, noise that stays plain, and a wildcard
    // row on the second disk whose file is found in SUB.
    WriteScript("1:A.TXT\n1:NOISE.BIN\n2:SUB\\*.TX$,\"*.TXT\",1\n");
    WriteProduct({{"A.TXT", Repeated("a line of text\r\n", 3000)},
                  {"NOISE.BIN", Noise(2000)},
                  {"SUB/ONE.TXT", Repeated("one ", 800)}});
    ToolRun run = Layout("--dry-run");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Even the directory dist must not appear, so the plan can't have been made by laying out and
    // deleting again in place.
    EXPECT_FALSE(fs::exists(P("dist")));
    for (const char* line :
         {"DISK1\n", "SETUP.INF ", "A.TX$ ", "NOISE.BIN ", "DISK2\n", "SUB\\ONE.TX$ "}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
    EXPECT_NE(run.out.find("packed SZ"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("plain             2000"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" of 3000"), std::string::npos) << run.out;
}

TEST_F(CvpackLayout, OptionsChooseTheContainersAndThePlainFiles) {
    WriteScript("1:A.TXT\n1:B.DAT\n2:SUB\\\n");
    WriteProduct({{"A.TXT", Repeated("alpha ", 4000)},
                  {"B.DAT", Repeated("beta ", 4000)},
                  {"SUB/C.TXT", Repeated("gamma ", 4000)},
                  {"SUB/N.BIN", Noise(3000)}});
    struct Case {
        const char* options;
        std::map<std::string, std::string> kinds;  // disk path -> container
    };
    const Case cases[] = {
        {"",
         {{"DISK1/A.TX$", "SZ"},
          {"DISK1/B.DA$", "SZ"},
          {"DISK2/SUB/C.TX$", "KWAJ"},
          {"DISK2/SUB/N.BIN", "plain"}}},
        {"--kwaj",
         {{"DISK1/A.TX$", "KWAJ"},
          {"DISK1/B.DA$", "KWAJ"},
          {"DISK2/SUB/C.TX$", "KWAJ"},
          {"DISK2/SUB/N.BIN", "plain"}}},
        {"--plain '*.TXT'",
         {{"DISK1/A.TXT", "plain"},
          {"DISK1/B.DA$", "SZ"},
          {"DISK2/SUB/C.TXT", "plain"},
          {"DISK2/SUB/N.BIN", "plain"}}},
        {"--plain 'SUB\\*.*' --plain B.DAT",
         {{"DISK1/A.TX$", "SZ"},
          {"DISK1/B.DAT", "plain"},
          {"DISK2/SUB/C.TXT", "plain"},
          {"DISK2/SUB/N.BIN", "plain"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ToolRun run = Layout(c.options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The rounds share one dist, so the exact set also proves the clean-up: the third round
        // stores A.TXT and must have removed the A.TX$ of the second.
        std::set<std::string> names = {"DISK1/SETUP.INF"};
        for (const auto& [name, kind] : c.kinds) {
            names.insert(name);
            EXPECT_EQ(KindOf(P("dist/" + name)), kind) << name;
        }
        // A second layout replaces the disks of the first.
        EXPECT_EQ(TreeFiles(P("dist")), names);
    }
}

// Files too large for the plan to hold in memory go through its staging
// directory: laid out the same, packed or plain, and expanded back whole.
TEST_F(CvpackLayout, LargeFilesAreLaidOutThroughTheStagingDirectory) {
    WriteScript("1:BIG.TXT\n2:NOISE.BIN\n2:SMALL.TXT\n");
    // Disk 2 receives a large file and a small one, so both ways through the plan meet on one
    // disk. BIG.TXT packs and NOISE.BIN doesn't, which covers packed and plain storage for the
    // large sizes.
    const std::map<std::string, Bytes> product = {{"BIG.TXT", Repeated("a long text ", 600000)},
                                                  {"NOISE.BIN", Noise(400000)},
                                                  {"SMALL.TXT", Repeated("short ", 3000)}};
    WriteProduct(product);
    ToolRun run = Layout();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(KindOf(P("dist/DISK1/BIG.TX$")), "SZ");
    EXPECT_EQ(KindOf(P("dist/DISK2/NOISE.BIN")), "plain");
    EXPECT_EQ(ReadHost(P("dist/DISK2/NOISE.BIN")), product.at("NOISE.BIN"));
    for (const auto& [packed, name] :
         {std::pair<std::string, std::string>{"DISK1/BIG.TX$", "BIG.TXT"},
          {"DISK2/SMALL.TX$", "SMALL.TXT"}}) {
        ToolRun back = RunCvpack("expand " + Q(P("dist/" + packed)) + " " + Q(P("BACK.TXT")), dir);
        ASSERT_EQ(back.exitCode, 0) << back.err;
        EXPECT_EQ(ReadHost(P("BACK.TXT")), product.at(name)) << name;
    }
    // The manifest knows them: a second layout replaces the disks.
    run = Layout();
    // If the manifest recorded a large file wrongly, this second run would take it for a changed
    // or foreign file and end with exit code 1.
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST_F(CvpackLayout, SetupInfIsNeverPacked) {
    // A script that also lays out a file named SETUP.INF (another product's
    // script, say) on disk 2: the installer reads scripts plain.
    WriteScript("2:OTHER\\SETUP.INF\n");
    // The content is one line over and over and would pack well. That it is still stored plain
    // therefore comes from its name, not from a failure to get smaller.
    WriteProduct({{"OTHER/SETUP.INF", Repeated("[list sdisks]\n", 5000)}});
    ToolRun run = Layout();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(KindOf(P("dist/DISK1/SETUP.INF")), "plain");
    EXPECT_EQ(ReadHost(P("dist/DISK2/OTHER/SETUP.INF")), Repeated("[list sdisks]\n", 5000));
    EXPECT_EQ(TreeFiles(P("dist")),
              (std::set<std::string>{"DISK1/SETUP.INF", "DISK2/OTHER/SETUP.INF"}));
}

// pack -r, the other way to make a distribution from a tree, keeps the
// script plain too (any letter case), and packs the rest.
TEST_F(CvpackLayout, PackingATreeKeepsSetupInfPlain) {
    // The script is given in small letters at the top and in capitals in SUB; both must stay
    // plain, and the first is written as SETUP.INF. LLUM.EXE is the counter-check that this run
    // does pack other files.
    WriteProduct({{"setup.inf", Repeated("[list sdisks]\r\n", 4000)},
                  {"LLUM.EXE", Repeated("code ", 4000)},
                  {"SUB/SETUP.INF", Repeated("[macro]\r\n", 3000)}});
    ToolRun run = RunCvpack("pack -r " + Q(P("tree")) + " " + Q(P("dist")), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(TreeFiles(P("dist")),
              (std::set<std::string>{"SETUP.INF", "LLUM.EX$", "SUB/SETUP.INF"}));
    EXPECT_EQ(ReadHost(P("dist/SETUP.INF")), Repeated("[list sdisks]\r\n", 4000));
    EXPECT_EQ(ReadHost(P("dist/SUB/SETUP.INF")), Repeated("[macro]\r\n", 3000));
    EXPECT_EQ(KindOf(P("dist/LLUM.EX$")), "SZ");
}

TEST_F(CvpackLayout, RefusalsNameTheRowAndWriteNothing) {
    const std::map<std::string, Bytes> product = {{"A.TXT", Repeated("text ", 2000)},
                                                  {"BIG.BIN", Noise(5000)},
                                                  {"SUB/X.TXT", Repeated("x", 100)}};
    struct Case {
        const char* name;
        std::string rows;
        const char* options;
        const char* message;
    };
    // Each message is searched for as a part of standard error, so it holds just the words that
    // matter. In the overflow case the 5,000 bytes of BIG.BIN are noise and can't shrink; counted
    // in whole clusters they take 5,120, over the limit of 4,096.
    const Case cases[] = {
        {"missing file", "1:A.TXT\n2:B.TXT\n", "",
         "filestocopy row 2 (2:B.TXT): the product tree has no file B.TXT"},
        {"missing file with flags", "1:A.TXT\n2:B.TXT,,8\n", "",
         "filestocopy row 2 (2:B.TXT,,8): the product tree has no file B.TXT"},
        {"missing in a sub-directory", "1:SUB\\Y.TXT\n", "", "row 1 (1:SUB\\Y.TXT)"},
        {"disk overflows", "1:A.TXT\n2:BIG.BIN\n", "--disk-size 4096",
         "filestocopy row 2 (2:BIG.BIN): disk 2 holds BIG.BIN, 5,000 bytes, over 4,096 (5,120 "
         "with its clusters and directories)"},
        {"name not 8.3", "1:LONGERNAME.TXT\n", "", "\"LONGERNAME.TXT\" is not an 8.3 name"},
        {"directory not 8.3", "1:SUBDIRECTORY\\A.TXT\n", "", "\"SUBDIRECTORY\" is not an 8.3 name"},
        {"new name not 8.3", "1:A.TXT,\"A.TEXT\",1\n", "",
         "the new name \"A.TEXT\" is not an 8.3 name"},
        {"bad wildcard rename", "1:SUB\\*.TX$,\"X.TXT\",1\n", "", "not a wildcard rename"},
        {"long wildcard rename", "1:SUB\\*.TX$,\"*.LONG\",1\n", "", "not a wildcard rename"},
        {"wildcard without a match", "1:*.DOC\n", "", "no file of the product tree matches *.DOC"},
        {"row without a disk", "A.TXT\n", "", "needs a disk number from 1"},
        {"the script on disk 1", "1:SETUP.INF\n", "", "SETUP.INF on disk 1 is the script itself"},
        {"script error", "1:A.TXT,\"A\",\n2:B.TXT\n", "", "the installer ends with exit code 10"},
    };
    WriteProduct(product);
    // The product tree needs a SETUP.INF of its own for the case "the script on disk 1". Without
    // it the row could be refused as a missing file, and the clash with the script would go
    // untested.
    WriteProduct({{"SETUP.INF", Text("x")}});
    // Disks of an earlier layout stay as they were.
    fs::create_directories(P("dist/DISK1"));
    WriteHost(P("dist/DISK1/OLD.TXT"), Text("old"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteScript(c.rows);
        ToolRun run = Layout(c.options);
        // A layout that is refused because of its rows or disks ends with 1; exit code 2 is kept
        // for errors in the command line, as UsageErrors checks.
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
        EXPECT_EQ(TreeFiles(P("dist")), std::set<std::string>{"DISK1/OLD.TXT"});
        // Counts the direct entries of dist, among them a manifest or lock that TreeFiles would
        // leave out. Only the DISK1 made above may be there.
        EXPECT_EQ(std::distance(fs::directory_iterator(P("dist")), fs::directory_iterator()), 1)
            << "no staging directory left behind";
    }
}

// A named floppy size counts whole clusters and the root directory's fixed
// number of entries: 111 files and SETUP.INF fill the 112 entries of a 360k
// root, one more file is refused; 360 one-byte files take 360 clusters of
// 1,024 bytes and their directory 12 more, more than a 360k disk's 362,496
// free bytes, while a 720k disk holds them.
TEST_F(CvpackLayout, FloppySizesCountClustersAndRootEntries) {
    std::map<std::string, Bytes> files;
    for (int i = 0; i < 112; ++i) files["F" + std::to_string(i) + ".TXT"] = Text("x");
    WriteProduct(files);
    std::string rows;
    // Only F0 to F110 get a row although the tree holds F0 to F111. With SETUP.INF that makes 112
    // root entries, just what a 360k disk has; the row for F111 is added further down and tips it
    // over.
    for (int i = 0; i < 111; ++i) rows += "1:F" + std::to_string(i) + ".TXT\n";
    WriteScript(rows);
    ToolRun run = Layout("--disk-size 360k --dry-run");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    WriteScript(rows + "1:F111.TXT\n");
    run = Layout("--disk-size 360k --dry-run");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("filestocopy row 112 (1:F111.TXT): disk 1 holds SETUP.INF, F0.TXT, "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("112 of 112 root entries), and F111.TXT (1 byte) does not fit: one "
                           "root entry more than the 112"),
              std::string::npos)
        << run.err;
    std::map<std::string, Bytes> sub;
    for (int i = 0; i < 360; ++i) sub["SUB/G" + std::to_string(i) + ".TXT"] = Text("y");
    // The F files are still in the tree, but they don't matter now: the only row left is
    // SUB\*.TXT. The files lie in a sub-directory, so this time the clusters run out and not the
    // root entries.
    WriteProduct(sub);
    WriteScript("1:SUB\\*.TXT\n");
    run = Layout("--disk-size 360k --dry-run");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("disk 1 holds SETUP.INF, SUB\\G0.TXT"), std::string::npos) << run.err;
    // 362,496 bytes are 354 clusters of 1,024. The message gives the sum at the first file that
    // doesn't fit, 355 clusters or 363,520 bytes, and not the total for the whole directory.
    EXPECT_NE(run.err.find("(1 byte) does not fit: 363,520 bytes, over 362,496"), std::string::npos)
        << run.err;
    run = Layout("--disk-size 720k --dry-run");
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

// A file the installer cannot see is never laid out: the machine's name
// rule refuses device names (with any extension), a dot with no extension
// and bytes of 0x80 or above; the row is named and nothing is written.
TEST_F(CvpackLayout, NamesTheInstallerCannotSeeAreRefusedNamingTheRow) {
    struct Case {
        std::string product;  // the tree's file
        std::string row;      // the filestocopy row
        std::string message;
    };
    // The row con.txt is reported as CON.TXT, so the check works on the name in capitals.
    // SUB\PRN\A.TXT is refused for a directory in the path, and the last case for the new name
    // alone, since A.TXT itself is fine.
    const Case cases[] = {
        {"AUX.TXT", "1:AUX.TXT", "(1:AUX.TXT): \"AUX.TXT\" is a DOS device name"},
        {"NUL", "1:NUL", "(1:NUL): \"NUL\" is a DOS device name"},
        {"CON.TXT", "1:CON.TXT", "(1:CON.TXT): \"CON.TXT\" is a DOS device name"},
        {"con.txt", "1:con.txt", "(1:CON.TXT): \"CON.TXT\" is a DOS device name"},
        {"SUB/PRN/A.TXT", "1:SUB\\PRN\\A.TXT", "\"PRN\" is a DOS device name"},
        {"CAF\xC9.TXT", "1:CAF\xC9.TXT", "\"CAF\xC9.TXT\" is not an 8.3 name"},
        {"NAME.", "1:NAME.", "(1:NAME.): \"NAME.\" is not an 8.3 name"},
        {"A.TXT", "1:A.TXT,\"LPT1.TXT\",1", "the new name \"LPT1.TXT\" is a DOS device name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // WriteProduct only adds files, so the tree is emptied for each case. This way the file
        // under test is the only one there, and no earlier name can satisfy the row.
        fs::remove_all(P("tree"));
        WriteScript(c.row + "\n");
        WriteProduct({{c.product, Text("the product's file")}});
        ToolRun run = Layout();
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("filestocopy row 1 "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
        // Layouts in this test are refused without exception, so dist is never created, not even
        // by an earlier case of the loop.
        EXPECT_FALSE(fs::exists(P("dist")));
    }
}

TEST_F(CvpackLayout, UsageErrors) {
    WriteScript("1:A.TXT\n");
    WriteProduct({{"A.TXT", Text("a")}});
    // These runs end with exit code 2 before a disk is written. The cases cover the number of
    // arguments, the values of options, an unknown option, and inputs that are missing or of the
    // wrong kind.
    const std::pair<std::string, const char*> cases[] = {
        {"layout", "takes SETUP.INF, PRODUCT and DIST"},
        {"layout " + Q(P("SETUP.INF")) + " " + Q(P("tree")), "takes SETUP.INF, PRODUCT and DIST"},
        {"layout " + Q(P("SETUP.INF")) + " " + Q(P("tree")) + " " + Q(P("dist")) +
             " --disk-size 2.88m",
         "--disk-size takes"},
        {"layout " + Q(P("SETUP.INF")) + " " + Q(P("tree")) + " " + Q(P("dist")) + " --plain",
         "--plain needs a value"},
        {"layout " + Q(P("SETUP.INF")) + " " + Q(P("tree")) + " " + Q(P("dist")) + " --bogus",
         "unknown option"},
        // A missing script is a usage error, as a missing input is in every tool.
        {"layout " + Q(P("missing.inf")) + " " + Q(P("tree")) + " " + Q(P("dist")),
         "missing.inf: No such file or directory; try '--help'"},
        {"layout " + Q(P("tree")) + " " + Q(P("tree")) + " " + Q(P("dist")),
         "tree: it is a directory; try '--help'"},
        {"layout " + Q(P("SETUP.INF")) + " " + Q(P("none")) + " " + Q(P("dist")),
         "not a directory"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments);
        ToolRun run = RunCvpack(arguments, dir);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(P("dist")));
    }
    // The other commands' conventions: --opt=value, options anywhere, "--".
    const std::string script = Q(P("SETUP.INF"));
    const std::string tree = Q(P("tree"));
    const std::string dist = Q(P("dist"));
    // The accepted forms all carry --dry-run, so dist stays absent and one check serves both
    // outcomes. A switch that takes no value refuses --dry-run=yes, and --disk-size= counts as a
    // missing value.
    const std::pair<std::string, int> forms[] = {
        {"layout --disk-size=360k --dry-run " + script + " " + tree + " " + dist, 0},
        {"--dry-run layout " + script + " " + tree + " " + dist + " --plain=A.TXT", 0},
        {"layout --dry-run -- " + script + " " + tree + " " + dist, 0},
        {"layout --dry-run=yes " + script + " " + tree + " " + dist, 2},
        {"layout --disk-size= " + script + " " + tree + " " + dist, 2},
        // after "--", "--plain" is the name of DIST
        {"layout --dry-run " + script + " " + tree + " -- --plain", 0},
    };
    for (const auto& [arguments, code] : forms) {
        SCOPED_TRACE(arguments);
        ToolRun run = RunCvpack(arguments, dir);
        EXPECT_EQ(run.exitCode, code) << run.err;
        EXPECT_FALSE(fs::exists(P("dist")));
    }
    ToolRun layoutHelp = RunCvpack("layout --help", dir);
    EXPECT_EQ(layoutHelp.exitCode, 0);
    EXPECT_NE(layoutHelp.out.find("--disk-size"), std::string::npos) << layoutHelp.out;
    ToolRun help = RunCvpack("--help", dir);
    EXPECT_NE(help.out.find("cvpack layout SETUP.INF PRODUCT DIST"), std::string::npos);
}

namespace owned {

// Each case starts from a two-disk layout of its own (a script with
// sdisks 1 to 3, a tree of four files, the manifest), changes something,
// lays out again and checks what is left.
struct Case {
    const char* name;
    // Runs after the first layout and before the script is rewritten and the trees are recorded.
    // It may be null when the case needs no change.
    std::function<void(const std::string& dir)> change;  // before the second layout
    std::string rows;                                    // "" : the first layout's rows
    std::string options;                                 // of the second layout
    // A path below the case's directory: "tree" is the product tree itself, "." the directory that
    // holds it.
    std::string dist;                                    // "" : dir/dist
    // A code other than 0 also makes the loop demand that dist holds the same files as before the
    // second layout.
    int exitCode;
    std::vector<std::string> messages;  // each in standard error
    // For what the general checks can't see, such as file contents; null when they are enough.
    std::function<void(const std::string& dir)> check;
};

// WriteHost with the directories above the file.
void Put(const std::string& path, const Bytes& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    WriteHost(path, bytes);
}

// One file on each of three disks, so that a later script can drop a whole disk and leave the
// others as they were.
const char kRows[] = "1:A.TXT\n2:B.TXT\n3:C.TXT\n";

// The length counts: the fixed lines have 84 bytes and kRows 24, which gives the 108 bytes for
// SETUP.INF in the messages about a full disk. The head names disks 1 to 3 whatever the rows say,
// so a row for disk 4 has no name to refer to.
std::string Script(const std::string& rows) {
    return "[list sdisks]\n1:A.TXT,\"Disk 1\"\n2:B.TXT,\"Disk 2\"\n3:C.TXT,\"Disk 3\"\n"
           "[list filestocopy]\n" +
           rows;
}

}  // namespace owned

TEST_F(CvpackLayout, WritesOnlyWhatItOwns) {
    using owned::Case;
    using owned::Put;
    // fs::exists follows links and says false for a link whose target is gone. A case that asks
    // about the link itself uses symlink_status instead.
    auto has = [](const std::string& path) { return fs::exists(path); };
    // The cases fall into groups: files in dist that the manifest doesn't vouch for, with and
    // without --force; links and a damaged manifest; places where DIST may not lie; disks that are
    // too small or have no name; and names that clash once packed. The lambdas that capture by
    // reference use has, so the table must stay in the same scope.
    const Case cases[] = {
        {"a foreign file is refused and kept",
         [](const std::string& d) { Put(d + "/dist/DISK1/NOTES.TXT", Text("mine")); },
         "",
         "",
         "",
         1,
         {"dist/DISK1/NOTES.TXT: a file no manifest lists\n"
          "cvpack: layout: 1 entry foreign (--force removes it); nothing written\n"},
         [&](const std::string& d) {
             EXPECT_EQ(ReadHost(d + "/dist/DISK1/NOTES.TXT"), Text("mine"));
             // The third disk is looked at as well, because a layout that removed old disks before
             // it found the foreign file would already have lost it.
             EXPECT_TRUE(has(d + "/dist/DISK3/C.TXT"));
         }},
        {"a listed file changed since is refused",
         [](const std::string& d) { Put(d + "/dist/DISK2/B.TXT", Text("edited")); },
         "",
         "",
         "",
         1,
         {"dist/DISK2/B.TXT: changed since the layout that wrote it"},
         [](const std::string& d) {
             EXPECT_EQ(ReadHost(d + "/dist/DISK2/B.TXT"), Text("edited"));
         }},
        {"a stale disk of an earlier layout is removed",
         nullptr,
         "1:A.TXT\n2:B.TXT\n",
         "",
         "",
         0,
         {"removed"},
         [&](const std::string& d) {
             EXPECT_FALSE(has(d + "/dist/DISK3"));
             EXPECT_TRUE(has(d + "/dist/DISK2/B.TXT"));
             Bytes bytes = ReadHost(d + "/dist/cvpack-layout.manifest");
             std::string manifest(bytes.begin(), bytes.end());
             // The new manifest must forget the removed disk. If it still listed DISK3, a later
             // layout could claim files there that it didn't write.
             EXPECT_EQ(manifest.find("DISK3"), std::string::npos) << manifest;
         }},
        {"a disk no manifest lists is left alone",
         [](const std::string& d) { Put(d + "/dist/DISK7/KEEP.TXT", Text("k")); },
         "",
         "",
         "",
         0,
         {},
         [&](const std::string& d) { EXPECT_TRUE(has(d + "/dist/DISK7/KEEP.TXT")); }},
        {"without the manifest every file is foreign",
         [](const std::string& d) { fs::remove(d + "/dist/cvpack-layout.manifest"); },
         "",
         "",
         "",
         1,
         {"dist/DISK1/SETUP.INF: a file no manifest lists", "dist/DISK3: a directory no",
          "entries foreign (--force removes them); nothing written\n"},
         [&](const std::string& d) { EXPECT_TRUE(has(d + "/dist/DISK3/C.TXT")); }},
        {"--force replaces and names what it removed",
         [](const std::string& d) {
             Put(d + "/dist/DISK1/NOTES.TXT", Text("mine"));
             Put(d + "/dist/DISK2/B.TXT", Text("edited"));
         },
         "",
         "--force",
         "",
         0,
         {"--force: removed "},
         [&](const std::string& d) {
             EXPECT_FALSE(has(d + "/dist/DISK1/NOTES.TXT"));
             // The tree's file has 12 bytes and doesn't get smaller, so it is stored plain under
             // its own name and can be compared directly.
             EXPECT_EQ(ReadHost(d + "/dist/DISK2/B.TXT"), ReadHost(d + "/tree/B.TXT"));
         }},
        // A link in a disk is the foreign entry, named as it stands in the
        // disk (not as the path it leads to); what it leads to is kept.
        {"a link in a disk is refused naming the link",
         [](const std::string& d) {
             Put(d + "/outside/KEEP.TXT", Text("outside"));
             // create_symlink fails if the path exists, so the listed file has to go first. The
             // link then stands under a name the manifest knows, and must still count as foreign.
             fs::remove(d + "/dist/DISK2/B.TXT");
             fs::create_symlink(d + "/outside/KEEP.TXT", d + "/dist/DISK2/B.TXT");
         },
         "",
         "",
         "",
         1,
         {"dist/DISK2/B.TXT: a file no manifest lists"},
         [&](const std::string& d) {
             // Shows that a refusal leaves the target outside dist alone; the next case asks the
             // same of --force, which does remove the link.
             EXPECT_EQ(ReadHost(d + "/outside/KEEP.TXT"), Text("outside"));
         }},
        {"--force removes a link in a disk, not what it leads to",
         [](const std::string& d) {
             Put(d + "/outside/KEEP.TXT", Text("outside"));
             fs::create_symlink(d + "/outside/KEEP.TXT", d + "/dist/DISK1/LINK.TXT");
         },
         "",
         "--force",
         "",
         0,
         {"dist/DISK1/LINK.TXT: a file no manifest lists"},
         [&](const std::string& d) {
             // With plain exists a link left behind with a lost target would look removed.
             // symlink_status looks at the link itself and tells the two apart.
             EXPECT_FALSE(fs::exists(fs::symlink_status(d + "/dist/DISK1/LINK.TXT")));
             EXPECT_EQ(ReadHost(d + "/outside/KEEP.TXT"), Text("outside"));
         }},
        {"a manifest that is not one is refused",
         [](const std::string& d) { Put(d + "/dist/cvpack-layout.manifest", Text("mine\n")); },
         "",
         "",
         "",
         1,
         {"cvpack-layout.manifest is not a manifest cvpack layout wrote"},
         nullptr},
        {"--force replaces a manifest that is not one",
         [](const std::string& d) { Put(d + "/dist/cvpack-layout.manifest", Text("mine\n")); },
         "",
         "--force",
         "",
         0,
         {"it is replaced", "--force: removed "},
         [&](const std::string& d) {
             Bytes bytes = ReadHost(d + "/dist/cvpack-layout.manifest");
             EXPECT_EQ(std::string(bytes.begin(), bytes.end()).rfind("# cvpack layout manifest", 0),
                       0u);
         }},
        {"DIST is the product tree", nullptr, "", "", "tree", 1, {"is the product tree"}, nullptr},
        {"DIST inside the product tree",
         nullptr,
         "",
         "",
         "tree/dist",
         1,
         {"lies inside the product tree"},
         [&](const std::string& d) { EXPECT_FALSE(has(d + "/tree/dist")); }},
        {"DIST holding the product tree",
         nullptr,
         "",
         "",
         ".",
         1,
         {"holds the product tree"},
         nullptr},
        {"a full disk names what it holds",
         nullptr,
         "",
         "--disk-size 100",
         "",
         1,
         {"disk 1 holds SETUP.INF, 108 bytes, over 100"},
         nullptr},
        {"a full disk names the file that does not fit",
         nullptr,
         "",
         "--disk-size 600",
         "",
         1,
         {"filestocopy row 1 (1:A.TXT): disk 1 holds SETUP.INF, 108 bytes",
          "and A.TXT (12 bytes) "
          "does not fit: 1,024 bytes, over 600"},
         nullptr},
        {"a row on a disk sdisks does not name",
         nullptr,
         "1:A.TXT\n4:B.TXT\n",
         "",
         "",
         1,
         {"filestocopy row 2 (4:B.TXT): sdisks names no disk 4",
          "\"Name for disk 4 missing from SETUP.INF\" (exit code 30)"},
         nullptr},
        {"a plain file the installer would find under the packed name of another",
         [](const std::string& d) {
             // MAP.001 packs and is stored as MAP.00$, while the noise in MAP.002 stays plain.
             // Since the last letter gives way to $, the packed name looked for first is the same
             // for both, and a search for MAP.002 would end at the wrong file.
             Put(d + "/tree/MAP.001", Repeated("a map line ", 3000));
             Put(d + "/tree/MAP.002", Noise(100));
         },
         "1:MAP.001\n1:MAP.002\n",
         "",
         "",
         1,
         {"MAP.002 is stored plain on disk 1, where the installer looks for it as MAP.00$ first "
          "and would find MAP.001"},
         nullptr},
        // A wildcard row finds its files by listing the disk, not packed name first.
        {"a plain file a wildcard row finds beside a packed one",
         [](const std::string& d) {
             // The same two files as in the case before, but MAP.002 now comes from a wildcard
             // row, and the layout is accepted with both files side by side on disk 1.
             Put(d + "/tree/MAP.001", Repeated("a map line ", 3000));
             Put(d + "/tree/MAP.002", Noise(100));
         },
         "1:MAP.001\n1:*.002\n",
         "",
         "",
         0,
         {},
         [&](const std::string& d) {
             EXPECT_TRUE(has(d + "/dist/DISK1/MAP.00$"));
             EXPECT_TRUE(has(d + "/dist/DISK1/MAP.002"));
         }},
        {"two files with one packed name",
         [](const std::string& d) {
             // Here both files pack, so both would need the name MAP.00$ on the same disk; one
             // would overwrite the other.
             Put(d + "/tree/MAP.001", Repeated("a map line ", 3000));
             Put(d + "/tree/MAP.002", Repeated("another map ", 3000));
         },
         "1:MAP.001\n1:MAP.002\n",
         "",
         "",
         1,
         {"MAP.002 would be stored as MAP.00$", "MAP.001"},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name becomes part of a path that Q quotes, so names must differ from each
        // other and contain no single quote.
        std::string d = ScratchDir(std::string("layout.owned/") + c.name);
        for (const char* name : {"A.TXT", "B.TXT", "C.TXT"})
            Put(d + "/tree/" + name, Text(std::string(name) + " text\r\n"));
        Put(d + "/SETUP.INF", Text(owned::Script(owned::kRows)));
        auto layout = [&](const std::string& dist, const std::string& options) {
            return RunCvpack("layout " + Q(d + "/SETUP.INF") + " " + Q(d + "/tree") + " " +
                                 Q(d + "/" + dist) + " " + options,
                             d);
        };
        // The first layout is the same for each case and must succeed, since it writes the disks
        // and the manifest that the second one is measured against.
        ToolRun first = layout("dist", "");
        ASSERT_EQ(first.exitCode, 0) << first.err;
        ASSERT_TRUE(fs::exists(d + "/dist/cvpack-layout.manifest"));
        if (c.change)
            c.change(d);
        if (!c.rows.empty())
            Put(d + "/SETUP.INF", Text(owned::Script(c.rows)));
        // Recorded after the case's own change and the new script, so what the case did isn't
        // mistaken for something the second layout did.
        std::set<std::string> treeBefore = TreeFiles(d + "/tree");
        std::set<std::string> distBefore = TreeFiles(d + "/dist");
        ToolRun second = layout(c.dist.empty() ? "dist" : c.dist, c.options);
        EXPECT_EQ(second.exitCode, c.exitCode) << second.err;
        // Messages are looked for on standard error even when the layout succeeds, because the
        // notes about removed entries go there too.
        for (const std::string& message : c.messages)
            EXPECT_NE(second.err.find(message), std::string::npos) << message << "\n" << second.err;
        // The product tree must come out of each case with the same files, also with --force and
        // when DIST is the tree, lies in it or holds it.
        EXPECT_EQ(TreeFiles(d + "/tree"), treeBefore);
        if (c.exitCode != 0) {
            EXPECT_EQ(TreeFiles(d + "/dist"), distBefore) << "a refusal writes nothing";
        }
        if (c.check)
            c.check(d);
    }
}

TEST_F(CvpackLayout, ASecondLayoutIntoTheSameDistIsRefusedWhileOneHoldsTheLock) {
    WriteScript("1:A.TXT\n");
    WriteProduct({{"A.TXT", Text("a")}});
    // The lock file lies inside dist, so the directory has to exist before the test can take the
    // lock in place of a running layout.
    fs::create_directories(P("dist"));
    int fd = ::open(P("dist/cvpack-layout.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // An flock belongs to the opened file, so cvpack, which opens the lock file itself, finds it
    // taken although the test is its parent process.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ToolRun run = Layout();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("another cvpack layout is writing"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(P("dist/DISK1")));
    ::close(fd);
    // Closing the descriptor released the lock, but the lock file is still in dist. That the
    // layout now succeeds shows that the held lock matters and not the file's presence.
    run = Layout();
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

// --images: each disk a freshly formatted floppy that fsck.fat finds sound,
// with its own label, holding exactly what the directory layout holds, the
// entries in sorted order; the same layout twice gives the same bytes.
TEST_F(CvpackLayout, ImagesHoldWhatTheDirectoriesHold) {
    REQUIRE_FAT_TOOLS();
    for (const char* size : {"360k", "720k", "1.2m", "1.44m"}) {
        SCOPED_TRACE(size);
        std::string args = Q(kDemo + "/SETUP.INF") + " " + Q(kDemo + "/product") + " ";
        // Directories and images are made from the same script and product for each size, in
        // places of their own. The directory layout, tested above, then serves as the measure for
        // what the images must hold.
        std::string dirs = P(std::string("dirs-") + size);
        std::string images = P(std::string("images-") + size);
        ASSERT_EQ(RunCvpack("layout " + args + Q(dirs) + " --disk-size " + size, dir).exitCode, 0);
        ToolRun run =
            RunCvpack("layout " + args + Q(images) + " --disk-size " + size + " --images", dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(TreeFiles(images),
                  (std::set<std::string>{"DISK1.IMG", "DISK2.IMG", "DISK3.IMG"}));
        std::set<std::string> labels;
        for (int disk = 1; disk <= 3; ++disk) {
            std::string name = "DISK" + std::to_string(disk);
            std::string img = images + "/" + name + ".IMG";
            // With -n fsck.fat only reports and changes nothing, so the image compared and read
            // further down is still the one cvpack wrote.
            dos_test::ToolRun fsck = dos_test::RunTool("fsck.fat -n " + dos_test::Quote(img));
            EXPECT_EQ(fsck.exit, 0) << name << "\n" << fsck.output;
            dos_test::ToolRun label =
                dos_test::RunTool("mlabel -s -i " + dos_test::Quote(img) + " ::");
            labels.insert(label.output);
            // The label with its disk number, such as LEARNING L1, fills the 11 characters a FAT
            // volume label can have; a longer name would leave no room for the number.
            EXPECT_NE(label.output.find("LEARNING L" + std::to_string(disk)), std::string::npos)
                << label.output;
            std::string out = P(std::string("out-") + size + "/" + name);
            fs::create_directories(out);
            // The pattern is quoted so that mcopy and not the shell expands it. The copy lands in
            // a directory per size and disk, which makes it comparable file by file with the
            // directory layout.
            dos_test::ToolRun copy = dos_test::RunTool("mcopy -s -n -m -i " + dos_test::Quote(img) +
                                                       " '::*' " + dos_test::Quote(out));
            EXPECT_EQ(copy.exit, 0) << copy.output;
            EXPECT_EQ(TreeFiles(out), TreeFiles(dirs + "/" + name));
            for (const std::string& file : TreeFiles(dirs + "/" + name)) {
                // The comparison is made inside EXPECT_TRUE so that a difference prints the file's
                // name and not the bytes of both files.
                EXPECT_TRUE(ReadHost(out + "/" + file) == ReadHost(dirs + "/" + name + "/" + file))
                    << file;
            }
            // Sorted entries: mdir lists them in their on-disk order.
            dos_test::ToolRun listing =
                dos_test::RunTool("mdir -b -i " + dos_test::Quote(img) + " ::");
            std::string previous;
            size_t start = 0;
            for (size_t end = listing.output.find('\n'); end != std::string::npos;
                 start = end + 1, end = listing.output.find('\n', start)) {
                std::string line = listing.output.substr(start, end - start);
                // The names must rise strictly, so a repeated entry fails as well as one out of
                // order. The first line is compared with an empty string, which sorts before it.
                EXPECT_LT(previous, line);
                previous = line;
            }
        }
        EXPECT_EQ(labels.size(), 3u) << "each disk has its own label";
        // Deterministic: a second layout writes the same images.
        std::string again = P(std::string("again-") + size);
        // The repeat goes to a fresh directory, so it can't pass by keeping the first images.
        // Comparing whole images also catches a time or serial number that changes from run to
        // run.
        ASSERT_EQ(RunCvpack("layout " + args + Q(again) + " --disk-size " + size + " --images", dir)
                      .exitCode,
                  0);
        for (int disk = 1; disk <= 3; ++disk) {
            std::string name = "/DISK" + std::to_string(disk) + ".IMG";
            EXPECT_TRUE(ReadHost(again + name) == ReadHost(images + name)) << name;
        }
    }
}

// 111 files and SETUP.INF just fill the 112 root entries of a 360k disk. On an image the volume
// label takes one of them, so the same script fits as directories and is refused with --images.
TEST_F(CvpackLayout, ImagesCountTheLabelAgainstTheRoot) {
    std::map<std::string, Bytes> files;
    for (int i = 0; i < 111; ++i) files["F" + std::to_string(i) + ".TXT"] = Text("x");
    WriteProduct(files);
    std::string rows;
    for (int i = 0; i < 111; ++i) rows += "1:F" + std::to_string(i) + ".TXT\n";
    WriteScript(rows);
    EXPECT_EQ(Layout("--disk-size 360k --dry-run").exitCode, 0);
    ToolRun run = Layout("--disk-size 360k --dry-run --images");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("one root entry more than the 111"), std::string::npos) << run.err;
    // A size given as a number of bytes limits a directory layout but describes no floppy format
    // to build an image from, so the two options together are a usage error with exit code 2.
    run = Layout("--disk-size 100000 --images");
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("--images takes a --disk-size of 360k"), std::string::npos) << run.err;
}

// An image layout replaces an earlier directory layout of the same DIST
// (and the other way round), as the manifest lists it; an image no
// manifest lists is foreign and refused.
TEST_F(CvpackLayout, ImagesReplaceOnlyWhatALayoutWrote) {
    WriteProduct({{"A.TXT", Text("a")}, {"B.TXT", Text("b")}});
    WriteScript("1:A.TXT\n2:B.TXT\n");
    // The layouts alternate between directories and images in one dist without --force. Each
    // succeeds only because the manifest of the one before lists what has to be removed.
    ASSERT_EQ(Layout("--disk-size 360k").exitCode, 0);
    ToolRun run = Layout("--disk-size 360k --images");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(TreeFiles(P("dist")), (std::set<std::string>{"DISK1.IMG", "DISK2.IMG"}));
    run = Layout("--disk-size 360k");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(P("dist/DISK1/SETUP.INF")));
    EXPECT_TRUE(fs::is_directory(P("dist/DISK2")));
    EXPECT_FALSE(fs::exists(P("dist/DISK1.IMG")));
    EXPECT_FALSE(fs::exists(P("dist/DISK2.IMG")));
    ASSERT_EQ(Layout("--disk-size 360k --images").exitCode, 0);
    // Changes an image the manifest does list, so the refusal rests on its content and not on its
    // name.
    WriteHost(P("dist/DISK2.IMG"), Text("changed by hand"));
    run = Layout("--disk-size 360k --images");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("DISK2.IMG: changed since the layout that wrote it"), std::string::npos)
        << run.err;
    EXPECT_TRUE(ReadHost(P("dist/DISK2.IMG")) == Text("changed by hand")) << "nothing written";
}

}  // namespace
}  // namespace expand_test
