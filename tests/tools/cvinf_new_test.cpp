// cvinf new on product trees of several shapes: the script it writes passes
// check --strict, cvpack layout lays it out at the same disk size, and a
// headless installation of the disks gives the tree byte for byte (plus the
// files every installation adds); trees the installer could not install as
// they are are refused, naming the files, and nothing is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cvinf_run.h"

namespace {

namespace fs = std::filesystem;
using cvinf_run::Cvinf;
using cvinf_run::Quote;
using cvinf_run::ReadFile;

// Bytes that do not pack smaller, the same on every run.
std::string Noise(size_t size, uint32_t seed) {
    // The size alone fixes the length; the seed only picks the contents. The tests give each noise
    // file its own seed, so files of equal size still differ and a mix-up between two of them
    // shows in the byte comparison.
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        // The unsigned 32-bit arithmetic wraps on overflow, which is well defined, so a seed gives
        // the same bytes on every platform. The top byte is taken because the low bits of such a
        // generator repeat after short periods. Seed 1 steps to 1103527590, whose top byte is 65,
        // so that file begins with 'A'.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Keys are paths relative to root, with forward slashes. Directories come into being only as
// parents of files, so an empty map creates nothing, not even root. A file already there is
// replaced and others stay, which lets a test add to a tree later.
void WriteTree(const fs::path& root, const std::map<std::string, std::string>& files) {
    for (const auto& [path, bytes] : files) {
        fs::create_directories((root / path).parent_path());
        // Binary mode keeps the "\r\n" endings as given. The stream is a temporary, closed at the
        // end of the statement, so the bytes are on disk before a tool is started.
        std::ofstream(root / path, std::ios::binary) << bytes;
    }
}

// Reads a tree back in the form WriteTree takes, so that two trees compare with ==. Empty
// directories leave no trace in the result, and a root that does not exist makes the iterator
// throw.
std::map<std::string, std::string> TreeBytes(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            out[fs::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
    }
    return out;
}

// The exit code and standard error of one run. Standard output goes to tool.out in the test's
// directory and is not read back.
struct ToolRun {
    int exitCode;
    std::string err;
};

// Runs a built program from dir through the shell, so relative names in the arguments resolve
// there. The arguments are pasted in as they are: a caller must quote whatever the shell would
// change. Each call writes over tool.out and tool.err of the one before. Input comes from
// /dev/null, so a program that reads it meets the end of file instead of hanging the test.
ToolRun Tool(const fs::path& dir, const std::string& tool, const std::string& arguments) {
    std::string command = "cd " + Quote(dir.string()) + " && " +
                          Quote(std::string(CVSETUP_BINARY_DIR) + "/" + tool) + " " + arguments +
                          " > tool.out 2> tool.err < /dev/null";
    int status = std::system(command.c_str());
    // A shell that did not exit normally gives -1, which matches no exit code the tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "tool.err")};
}

// One product tree with the options it is packed under and the place its files must turn up.
struct Shape {
    const char* label;
    std::map<std::string, std::string> files;
    // Passed as text, unchanged, to both cvinf new and cvpack layout. The two must agree, or the
    // disks laid out would not match the rows of the script.
    const char* diskSize;
    int minDisks;  // the script lays the tree out on at least these disks
    std::string dest = "C:\\STARS";   // --dest
    // The directories c and d below the test's directory stand for drives C: and D:, so this must
    // name the same place as dest.
    std::string installed = "c/STARS";  // where it lands, below the test's directory
};

// The parameter is an index into Shapes(), not a shape.
class CvinfNewShape : public ::testing::TestWithParam<int> {};

std::vector<Shape> Shapes() {
    // The flat tree has a lower-case name, data.bin, to show the change to upper case. The nested
    // tree adds up to 53,019 bytes, nearly all of them noise that packing cannot shrink, so it
    // must spread over several disks of 30,000 bytes and the run has to change disks.
    return {
        {"flat",
         {{"LLUM.EXE", Noise(2000, 1)},
          {"LSET.EXE", Noise(900, 2)},
          {"README.TXT", std::string(3000, 'r') + "\r\n"},
          {"data.bin", Noise(3000, 3)}},
         "1.44m",
         1},
        {"nested",
         {{"LLUM.EXE", Noise(4000, 4)},
          {"LSET.EXE", Noise(4000, 5)},
          {"ONE/TOP.DAT", Noise(9000, 6)},
          {"ONE/TWO/MID.DAT", Noise(9000, 7)},
          {"ONE/TWO/THREE/DEEP.DAT", Noise(9000, 8)},
          {"ONE/TWO/THREE/NOTE.TXT", "three levels down\r\n"},
          {"PICS/A.PIC", Noise(9000, 9)},
          {"PICS/B.PIC", Noise(9000, 10)}},
         "30000",
         3},
        // Installed into a drive's root.
        {"root",
         {{"LLUM.EXE", Noise(100, 12)}, {"LSET.EXE", Noise(100, 13)}, {"SUB/A.TXT", "a\r\n"}},
         "1.44m",
         1,
         "D:\\",
         "d"},
    };
}

// Takes one shape through the whole chain: new writes the script, check and show read it, cvpack
// lays out the disks, and cvsetup installs from them. Steps that later ones build on use ASSERT,
// so a failure there ends the test instead of causing a trail of further errors.
TEST_P(CvinfNewShape, ChecksLaysOutAndInstallsTheTree) {
    const Shape shape = Shapes()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(shape.label);
    fs::path dir = cvinf_run::Scratch(std::string("new-") + shape.label);
    WriteTree(dir / "product", shape.files);

    // The name holds % and ^ on purpose, as both have a meaning in a script and must be escaped
    // there. The quotes keep the shell away from the spaces and the backslashes.
    cvinf_run::Run made = Cvinf(dir, "new product --name 'Stars 100% ^1' --dest " +
                                         Quote(shape.dest) + " --disk-size " + shape.diskSize);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.err, "");
    const std::string script = ReadFile(dir / "SETUP.INF");
    // "wrote SETUP.INF: N files on D disks of ..."
    size_t on = made.out.find(" on ");
    ASSERT_NE(on, std::string::npos) << made.out;
    // The offset 4 skips " on " itself, and stoi stops at the first character that is not a digit.
    // The count is taken from the message and then held against the script and the directories
    // made by the layout.
    const int disks = std::stoi(made.out.substr(on + 4));
    EXPECT_GE(disks, shape.minDisks);
    const std::string dest = shape.dest.back() == '\\' ? shape.dest : shape.dest + "\\";
    EXPECT_NE(script.find("DEFAULTDEST  = \"" + dest + "\""), std::string::npos);
    EXPECT_NE(script.find("^3Stars 100%% ^^1 Setup"), std::string::npos);
    // Together with the next check this pins the number of disk rows. With 3 disks there must be a
    // row 3:DISK3,"..\DISK3" and none beginning 4:DISK.
    EXPECT_NE(script.find(std::to_string(disks) + ":DISK" + std::to_string(disks) + ",\"..\\DISK" +
                          std::to_string(disks) + "\""),
              std::string::npos);
    EXPECT_EQ(script.find(std::to_string(disks + 1) + ":DISK"), std::string::npos);

    cvinf_run::Run check = Cvinf(dir, "check SETUP.INF --strict");
    EXPECT_EQ(check.exitCode, 0) << check.err;
    // The name shows as it was given, % and ^ included.
    cvinf_run::Run header = Cvinf(dir, "show SETUP.INF header");
    // The title has 19 characters, and 30 blanks before it is what centring in 80 columns gives,
    // rounded down. Counting the escapes as characters would shift it to the left.
    EXPECT_EQ(cvinf_run::FirstLine(header.out), std::string(30, ' ') + "Stars 100% ^1 Setup")
        << header.out;

    ToolRun layout = Tool(dir, "cvpack",
                          std::string("layout SETUP.INF product dist --disk-size ") + shape.diskSize);
    ASSERT_EQ(layout.exitCode, 0) << layout.err;
    std::string drives;
    // The keys must follow the order in which the installer asks. For 3 disks the file reads: four
    // Enters, insert disk 2, Enter, insert disk 3, Enter, and a last Enter for the closing screen.
    std::string keys = "ENTER ENTER ENTER ENTER\n";
    for (int disk = 1; disk <= disks; ++disk) {
        ASSERT_TRUE(fs::is_directory(dir / "dist" / ("DISK" + std::to_string(disk))));
        // Drive A: gets its disks as one comma-separated list, in disk order, so that "insert A:
        // 2" means the directory DISK2.
        drives += (disk == 1 ? "" : ",") + (dir / "dist" / ("DISK" + std::to_string(disk))).string();
        if (disk > 1)
            keys += "insert A: " + std::to_string(disk) + "\nENTER\n";
    }
    // The layout must make exactly as many disks as new announced, not merely enough of them.
    EXPECT_FALSE(fs::exists(dir / "dist" / ("DISK" + std::to_string(disks + 1))));
    keys += "ENTER\n";
    std::ofstream(dir / "keys") << keys;
    // A copy of the example machine serves as drive C:, so the installation never changes the
    // source tree.
    fs::copy(fs::path(CVSETUP_SOURCE_DIR) / "examples/machine", dir / "c",
             fs::copy_options::recursive);
    // Drive D: starts empty, because the root shape installs into its top directory and the
    // comparison below reads all of it.
    fs::create_directories(dir / "d");
    ToolRun install = Tool(dir, "cvsetup",
                           "--drive " + Quote("A:=" + drives) + " --drive " +
                               Quote("C:=" + (dir / "c").string()) + " --drive " +
                               Quote("D:=" + (dir / "d").string()) +
                               " --env 'PATH=C:\\DOS;C:\\LUMEN' --env COMSPEC=C:\\COMMAND.COM "
                               "--keys keys --screen screen --last-screen last --quiet");
    // An installation that reaches its closing screen ends with 1 here, not 0. The closing screen
    // is checked separately below, since the code alone would not tell how far the run came.
    ASSERT_EQ(install.exitCode, 1) << install.err << ReadFile(dir / "last");
    // The installer clears the screen as it ends; --last-screen keeps the
    // closing screen it waited on.
    EXPECT_EQ(ReadFile(dir / "screen").find_first_not_of(" \n"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "last").find("Ready to Continue in Lumen"), std::string::npos)
        << ReadFile(dir / "last");

    std::map<std::string, std::string> installed = TreeBytes(dir / shape.installed);
    for (const char* added :
         {"SETUP.SUB", "LEARN.BAT", "SU2.BAT", "SU3.BAT", "LLUMHELP.EXE", "LUMHELP.HLP"}) {
        // erase returns 1 only if the file was there. So this checks that the installation added
        // the file and also takes it out, leaving just the product's own files to compare.
        EXPECT_EQ(installed.erase(added), 1u) << added;
    }
    std::map<std::string, std::string> expected;
    for (const auto& [path, bytes] : shape.files) {
        std::string upper = path;
        // Installed names are in upper case, so data.bin is looked for as DATA.BIN. The cast to
        // unsigned char is needed because toupper is undefined for negative values.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        expected[upper] = bytes;
    }
    // Equal sizes, and each expected path found below, leave no room for an extra file.
    EXPECT_EQ(installed.size(), expected.size());
    for (const auto& [path, bytes] : expected) {
        // This has to stop the test: the lookup by [] on the next line would insert an empty entry
        // for a missing path.
        ASSERT_TRUE(installed.count(path)) << path;
        // Compared inside EXPECT_TRUE so that a difference does not print thousands of noise
        // bytes.
        EXPECT_TRUE(installed[path] == bytes) << path << " differs";
    }
}

// The values are indexes into Shapes(). A shape added there is not run until its index is added
// here, and an index past the end would read outside the vector.
INSTANTIATE_TEST_SUITE_P(Shapes, CvinfNewShape, ::testing::Values(0, 1, 2));

// One product or command line that new must turn down, with the exit code and the pieces of the
// message that prove why.
struct Refusal {
    const char* label;
    std::map<std::string, std::string> files;
    // Goes to the shell unquoted, so a backslash is doubled once for C++ and once more for the
    // shell: C:\\\\LUMEN in the source reaches cvinf as C:\LUMEN.
    std::string arguments;  // after "new product"
    // 1 where the product or the place of the script is at fault, 2 where the value of --name or
    // --dest is.
    int exitCode;
    std::vector<std::string> named;  // each in the message
};

TEST(CvinfNew, RefusesWhatTheInstallerCouldNotInstallNamingIt) {
    // Seven names of eight characters, each with a slash, make 63 characters. Any destination put
    // in front takes the directory over the limit of 63.
    const std::string deep = "D1234567/D2345678/D3456789/D4567890/D5678901/D6789012/D7890123/";
    // Several cases sit just past a limit. The name of 31 characters is one over. The long
    // destination has 47 characters as typed and 48 with its closing backslash. The 50,000 bytes
    // of BIG.DAT are noise, so packing cannot bring them under the 40,000 of a disk. The case with
    // read.me and READ.ME needs a file system that tells the two apart.
    const Refusal cases[] = {
        {"too large", {{"LLUM.EXE", "x"}, {"BIG.DAT", Noise(50000, 11)}}, "--disk-size 40000", 1,
         {"product/BIG.DAT", "50,000 bytes", "more than a disk of 40,000 bytes"}},
        {"not 8.3", {{"LLUM.EXE", "x"}, {"Long File Name.txt", "x"}}, "", 1,
         {"product/Long File Name.txt", "not an 8.3 name"}},
        // DOS takes ( and ) in a name, but the script's file name ends there:
        // no filestocopy row can name such a file or directory.
        {"parenthesis in name", {{"LLUM.EXE", "x"}, {"A(B).C", "x"}}, "", 1,
         {"product/A(B).C", "no script row can name it"}},
        {"parenthesis in directory", {{"LLUM.EXE", "x"}, {"OLD)/A.TXT", "x"}}, "", 1,
         {"product/OLD)", "no script row can name it"}},
        {"device name", {{"LLUM.EXE", "x"}, {"AUX.TXT", "x"}}, "", 1,
         {"product/AUX.TXT", "is a DOS device name"}},
        {"case only", {{"read.me", "a"}, {"READ.ME", "b"}}, "", 1,
         {"product/READ.ME and product/read.me differ only in case"}},
        {"packed names", {{"MAP.001", "one"}, {"MAP.002", "two"}}, "", 1,
         {"product/MAP.001 and product/MAP.002", "MAP.00$"}},
        {"plain beside packed", {{"TOOL.EXE", "one"}, {"TOOL.EX$", "two"}}, "", 1,
         {"product/TOOL.EX$ and product/TOOL.EXE", "TOOL.EX$"}},
        {"path too long", {{deep + "FILE.DAT", "x"}}, "--dest C:\\\\ABCDEFGH\\\\ABCDEFGH", 1,
         {"product/" + deep + "FILE.DAT", "whose directory is over the 63 characters"}},
        {"script name", {{"SETUP.INF", "x"}}, "", 1, {"product/SETUP.INF"}},
        {"quote in name", {{"A.TXT", "x"}}, "--name 'say \"hi\"'", 2, {"a \""}},
        {"long name", {{"A.TXT", "x"}}, "--name " + std::string(31, 'n'), 2, {"30 characters"}},
        {"bad destination", {{"A.TXT", "x"}}, "--dest C:\\\\TOO.LONGNAME", 2,
         {"not a path the directory question accepts"}},
        // The directory question takes C:\AUX, but no installation can make it.
        {"device name in destination", {{"A.TXT", "x"}}, "--dest C:\\\\LUMEN\\\\AUX.1", 2,
         {"--dest \"C:\\LUMEN\\AUX.1\"", "\"AUX.1\" is a DOS device name"}},
        {"long destination", {{"A.TXT", "x"}},
         "--dest C:\\\\ABCDEFGH\\\\ABCDEFGH\\\\ABCDEFGH\\\\ABCDEFGH\\\\ABCDEFGH", 2,
         {"longer than the 47 characters"}},
        {"inside the product", {{"A.TXT", "x"}}, "-o product/SETUP.INF", 1, {"inside the product"}},
        {"no file", {}, "", 1, {"product holds no file to install"}},
    };
    for (const Refusal& refusal : cases) {
        SCOPED_TRACE(refusal.label);
        fs::path dir = cvinf_run::Scratch(std::string("refuse-") + refusal.label);
        // Made here because WriteTree creates nothing for the case with no files, which is about
        // an empty product and not a missing one.
        fs::create_directories(dir / "product");
        WriteTree(dir / "product", refusal.files);
        auto before = TreeBytes(dir / "product");
        cvinf_run::Run run = Cvinf(dir, "new product " + refusal.arguments);
        // EXPECT and not ASSERT, so one wrong case does not hide the cases after it.
        EXPECT_EQ(run.exitCode, refusal.exitCode) << run.err;
        for (const std::string& named : refusal.named)
            EXPECT_NE(run.err.find(named), std::string::npos) << named << " in\n" << run.err;
        EXPECT_FALSE(fs::exists(dir / "SETUP.INF"));
        // Catches a script written into the product, which the check before it would miss: "-o
        // product/SETUP.INF" points there.
        EXPECT_EQ(TreeBytes(dir / "product"), before);
    }
}

// The author of a new script has no rows yet: a file the packer refuses is
// named by its path alone. The file is sparse: nothing of it is read.
TEST(CvinfNew, AFileTooLargeToPackIsNamedWithoutARow) {
    fs::path dir = cvinf_run::Scratch("too-large-to-pack");
    WriteTree(dir / "product", {{"LLUM.EXE", "x"}});
    std::ofstream(dir / "product/HUGE.DAT").close();
    // resize_file needs an existing file, hence the empty one made first. The shift is done in
    // uintmax_t because 3 << 30 does not fit in a 32-bit int; it gives the 3221225472 bytes named
    // in the message.
    fs::resize_file(dir / "product/HUGE.DAT", std::uintmax_t{3} << 30);
    cvinf_run::Run run = Cvinf(dir, "new product");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cvinf: new: product/HUGE.DAT: 3221225472 bytes"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("filestocopy row"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "SETUP.INF"));
}

TEST(CvinfNew, ALinkOutOfTheTreeIsRefusedNamingIt) {
    fs::path dir = cvinf_run::Scratch("link-out");
    WriteTree(dir / "product", {{"LLUM.EXE", "x"}});
    // The target lies beside product and not in it, so only the link leads there from inside the
    // tree.
    WriteTree(dir, {{"SECRET.TXT", "outside"}});
    fs::create_symlink(dir / "SECRET.TXT", dir / "product/SECRET.TXT");
    cvinf_run::Run run = Cvinf(dir, "new product");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("product/SECRET.TXT: a link to"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "SETUP.INF"));
}

// Without -o an existing SETUP.INF stops the run and keeps its contents. Naming the same file with
// -o is what permits the overwrite.
TEST(CvinfNew, NeverWritesOverAFileUnlessToldToAndNotesEmptyDirectories) {
    fs::path dir = cvinf_run::Scratch("over");
    WriteTree(dir / "product", {{"LLUM.EXE", "x"}, {"SUB/A.TXT", "a"}});
    // Two directories, one in the other, both without files. Each must get its own note, the outer
    // one too, although it is not literally empty.
    fs::create_directories(dir / "product/EMPTY/INNER");
    std::ofstream(dir / "SETUP.INF") << "mine";
    cvinf_run::Run refused = Cvinf(dir, "new product");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("SETUP.INF exists"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(dir / "SETUP.INF"), "mine");

    cvinf_run::Run made = Cvinf(dir, "new product -o SETUP.INF");
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(ReadFile(dir / "SETUP.INF"), "mine");
    EXPECT_NE(made.err.find("note: product/EMPTY holds no file"), std::string::npos) << made.err;
    EXPECT_NE(made.err.find("note: product/EMPTY/INNER holds no file"), std::string::npos);
    // The product has no LSET.EXE: the line of SU2.BAT that starts it is named.
    EXPECT_NE(made.err.find("no LSET.EXE"), std::string::npos) << made.err;
    EXPECT_NE(made.err.find("SU2.BAT line 3"), std::string::npos);
    // LLUM.EXE is in the product, so a warning about it would be false.
    EXPECT_EQ(made.err.find("no LLUM.EXE"), std::string::npos);
}

// The script is written beside its place first; a file already there under
// that name is the user's, and is never written over.
TEST(CvinfNew, NeverWritesOverAFileWhereItStagesTheScript) {
    fs::path dir = cvinf_run::Scratch("staging-name");
    WriteTree(dir / "product", {{"LLUM.EXE", "x"}, {"LSET.EXE", "y"}});
    // This is the name under which new stages SETUP.INF. Finding it taken must end the run before
    // either file is touched.
    std::ofstream(dir / "SETUP.INF.cvinf-new") << "mine";
    cvinf_run::Run run = Cvinf(dir, "new product");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("SETUP.INF.cvinf-new exists"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir / "SETUP.INF.cvinf-new"), "mine");
    EXPECT_FALSE(fs::exists(dir / "SETUP.INF"));
}

TEST(CvinfNew, WarnsOfProductFilesEveryInstallationWritesOver) {
    fs::path dir = cvinf_run::Scratch("written-over");
    // LEARN.BAT and LUMHELP.HLP lie at the top, where the installation puts its own files of those
    // names. SUB/SU2.BAT shares only the name, not the place, so it must not be warned of.
    WriteTree(dir / "product", {{"LLUM.EXE", "x"}, {"LSET.EXE", "y"}, {"LEARN.BAT", "mine"},
                                {"LUMHELP.HLP", "h"}, {"SUB/SU2.BAT", "kept: not in the top"}});
    cvinf_run::Run made = Cvinf(dir, "new product");
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(made.err.find("LEARN.BAT is written over by every installation"), std::string::npos)
        << made.err;
    EXPECT_NE(made.err.find("LUMHELP.HLP is written over"), std::string::npos);
    EXPECT_EQ(made.err.find("SU2.BAT is written over"), std::string::npos);
}

// check --product and cvpack layout give the same warnings as new, from the
// rows the script holds: here a product whose LSET.EXE is gone since, and
// a file every installation writes over.
TEST(CvinfNew, CheckWithTheProductAndLayoutWarnOfWhatTheHandOverNeeds) {
    fs::path dir = cvinf_run::Scratch("product-warnings");
    WriteTree(dir / "product", {{"LLUM.EXE", "x"}, {"LSET.EXE", "y"}, {"SU3.BAT", "mine"}});
    ASSERT_EQ(Cvinf(dir, "new product").exitCode, 0);
    // Removed after the script was written, so the script still has a row for a file the product
    // has lost.
    fs::remove(dir / "product/LSET.EXE");
    WriteTree(dir / "other", {{"LLUM.EXE", "x"}, {"SU3.BAT", "mine"}});

    cvinf_run::Run check = Cvinf(dir, "check SETUP.INF --product product");
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.err.find("SETUP.INF: warning: cvpack layout would refuse it: filestocopy row 2 "
                             "(1:LSET.EXE): the product tree has no file LSET.EXE"),
              std::string::npos)
        << check.err;
    EXPECT_NE(check.err.find("SETUP.INF: warning: the product installs no LSET.EXE in the "
                             "destination directory, which SU2.BAT line 3 starts"),
              std::string::npos)
        << check.err;
    EXPECT_NE(check.err.find("SETUP.INF: warning: the product's SU3.BAT is written over"),
              std::string::npos);
    // The same warnings that left the exit code at 0 make it 1 under --strict. Without --product
    // the script alone has nothing to warn of, as the next line shows.
    EXPECT_EQ(Cvinf(dir, "check SETUP.INF --product product --strict").exitCode, 1);
    EXPECT_EQ(Cvinf(dir, "check SETUP.INF --strict").exitCode, 0);

    // The file must be back before the layout, which would otherwise refuse the row. Only the
    // warning about SU3.BAT is then left to appear.
    WriteTree(dir / "product", {{"LSET.EXE", "y"}});
    ToolRun layout = Tool(dir, "cvpack", "layout SETUP.INF product dist");
    EXPECT_EQ(layout.exitCode, 0) << layout.err;
    EXPECT_NE(layout.err.find("cvpack: layout: warning: the product's SU3.BAT is written over"),
              std::string::npos)
        << layout.err;
    EXPECT_EQ(layout.err.find("no LSET.EXE"), std::string::npos) << layout.err;
}

}  // namespace
