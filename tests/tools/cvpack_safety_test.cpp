// cvpack against hostile trees and outputs, through its built binary: links
// that lead out of a tree, names that are not 8.3, two sources for one
// name, IN and OUT the same file, devices and FIFOs as OUT, standard input
// and output, several files for info, and the command-line conventions.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "../../tools/cvpack/container_writer.h"
#include "../expand/expand_fixture.h"
#include "cvpack_run.h"

namespace expand_test {
namespace {

namespace fs = std::filesystem;

// Runs cvpack with the arguments (shell words) and, when given, standard
// input from a file.
ToolRun Cvpack(const std::string& arguments, const std::string& scratch,
               const std::string& input = "/dev/null") {
    // With /dev/null as the default a run reads an empty stream at once; RunCvpack given an empty
    // name would leave the test's own standard input attached, and a command that reads it could
    // wait there.
    return RunCvpack(arguments, scratch, input);
}

// Quotes a path as one shell word. The single quotes keep the dollar sign in names such as A.TX$
// and any spaces from being interpreted by the shell, so the path itself must not hold a single
// quote.
std::string Q(const std::string& path) {
    return "'" + path + "'";
}

// Every file below root (links not followed), relative and generic.
std::set<std::string> Listing(const fs::path& root) {
    std::set<std::string> names;
    // A missing root gives the same empty set as an empty directory. Tests that must tell the two
    // apart ask fs::exists as well.
    if (!fs::exists(root)) {
        return names;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The link test has to come first: is_directory follows links, so a link to a directory
        // would otherwise be marked "/" like a real one. Plain files get no mark, which lets a
        // comparison catch a file that became a link or a directory.
        names.insert(fs::relative(entry.path(), root).generic_string() + (entry.is_symlink() ? "@"
                                                                          : entry.is_directory()
                                                                              ? "/"
                                                                              : ""));
    }
    return names;
}

// Builds n bytes of repeating text that depend on n alone, so a test can call it again for the
// expected contents instead of keeping a copy. The line number wraps at 40, which makes long
// samples repeat themselves and pack well; the last line is cut wherever n falls.
Bytes Sample(size_t n) {
    std::string text;
    for (int i = 0; text.size() < n; ++i) {
        text += "Setup copies file " + std::to_string(i % 40) + " to the destination.\r\n";
    }
    text.resize(n);
    return Text(text);
}

// Gives each test a scratch directory named after the test, and resolves short names inside it.
// The same directory usually serves as the scratch of the tool runs, so tool.out and tool.err turn
// up beside the test's own files.
class CvpackSafety : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so an unbuilt binary is
        // reported once per test and not as a series of odd exit codes.
        ASSERT_TRUE(fs::exists(kCvpack)) << kCvpack << " is not built";
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = ScratchDir(std::string("cvpack-safety.") + info->name());
    }

    std::string P(const std::string& name) const { return dir + "/" + name; }

    // Creates the parent directories first, so a name such as "tree/SUB/B.TXT" is enough to build
    // a tree one file at a time.
    void Put(const std::string& name, const Bytes& bytes) {
        fs::create_directories(fs::path(P(name)).parent_path());
        WriteHost(P(name), bytes);
    }

    std::string dir;
};

// A table of hostile trees: how each is built, the command, and what must
// hold afterwards. Every refused case writes nothing: neither OUT nor
// anything outside it appears, and the secret and the sources stay as they
// were.
TEST_F(CvpackSafety, HostileTreesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        // A plain function pointer, so the builders in the table must be lambdas without captures.
        // Everything they need comes in through the case's own directory.
        void (*build)(const std::string& dir);
        const char* command;  // "pack" or "expand", with -r
        int exitCode;
        const char* message;  // in the error output
    };
    auto put = [](const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        WriteHost(path, Text(text));
    };
    // A local with static storage can be used in a lambda without being captured. Using put itself
    // in the builders would need a capture, and they would no longer convert to the function
    // pointer in Case.
    static auto putStatic = put;
    const Case cases[] = {
        {"a file link leading outside",
         [](const std::string& d) {
             putStatic(d + "/tree/A.TXT", "a");
             // A relative link target is resolved from the directory that holds the link, so this
             // one names SECRET beside tree: a real, readable file, refused for where it lies and
             // not because it is missing.
             fs::create_symlink("../SECRET/KEY.TXT", d + "/tree/KEY.TXT");
         },
         "pack", 1, "KEY.TXT: a link to"},
        {"a directory link leading outside",
         [](const std::string& d) {
             putStatic(d + "/tree/A.TXT", "a");
             fs::create_directory_symlink("../SECRET", d + "/tree/SUB");
         },
         "pack", 1, "SUB: a link to"},
        {"a link that loops",
         [](const std::string& d) {
             putStatic(d + "/tree/SUB/A.TXT", "a");
             // From tree/SUB the target ".." is tree itself, so tree/SUB/UP/SUB/UP and so on would
             // go on without end if the link were simply followed.
             fs::create_directory_symlink("..", d + "/tree/SUB/UP");
         },
         "pack", 1, "UP: a link to a directory that holds it"},
        {"a dangling link",
         [](const std::string& d) {
             putStatic(d + "/tree/A.TXT", "a");
             fs::create_symlink("NOWHERE.TXT", d + "/tree/B.TXT");
         },
         "pack", 1, "B.TXT: a link to nothing that exists"},
        {"two names for one packed name",
         [](const std::string& d) {
             // The names differ in case alone, so the two files exist side by side only on a host
             // file system that tells case apart. In the packed tree they meet under one name.
             putStatic(d + "/tree/A.TXT", "upper");
             putStatic(d + "/tree/a.txt", "lower");
         },
         "pack", 1, "would both be written as"},
        {"a file name that is not 8.3",
         [](const std::string& d) {
             putStatic(d + "/tree/A.TXT", "a");
             putStatic(d + "/tree/LONGNAME.TEXT", "b");
         },
         "pack", 1, "\"LONGNAME.TEXT\" is not an 8.3 name"},
        {"a directory name that is not 8.3",
         [](const std::string& d) { putStatic(d + "/tree/LONG DIR/A.TXT", "a"); }, "pack", 1,
         "\"LONG DIR\" is not an 8.3 name"},
        {"a file and a directory for one name",
         [](const std::string& d) {
             // Packing turns the file A.B into A.B$, while the directory A.B$ keeps its name. OUT
             // would then need one entry to be a file and a directory at once.
             putStatic(d + "/tree/A.B", "file");
             putStatic(d + "/tree/A.B$/C.TXT", "below");
         },
         "pack", 1, "needs a directory"},
        {"expand: a link leading outside",
         [](const std::string& d) {
             Bytes packed = cvpack::PackSz(reinterpret_cast<const uint8_t*>("abc"), 3);
             fs::create_directories(d + "/tree");
             WriteHost(d + "/tree/A.TX$", packed);
             fs::create_symlink("../SECRET/KEY.TXT", d + "/tree/KEY.TX$");
         },
         "expand", 1, "KEY.TX$: a link to"},
        {"expand: a stored extension of control characters",
         [](const std::string& d) {
             cvpack::KwajOptions kwaj;
             // Three bytes, 0x0A, 0x01 and 0x1B, none of them printable. The expected message
             // spells them as \x0A\x01\x1B, so the test also holds cvpack to escaping such bytes
             // in its error output.
             kwaj.extension = "\n\x01\x1b";
             Bytes packed = cvpack::PackKwaj(reinterpret_cast<const uint8_t*>("abc"), 3, kwaj);
             fs::create_directories(d + "/tree");
             WriteHost(d + "/tree/A.TX$", packed);
         },
         "expand", 1, "the stored extension \"\\x0A\\x01\\x1B\" is not an 8.3 extension"},
        {"expand: a name that is not 8.3",
         [](const std::string& d) { putStatic(d + "/tree/TOO.LONG", "plain"); }, "expand", 1,
         "\"TOO.LONG\" is not an 8.3 name"},
        {"expand: two sources for one name",
         [](const std::string& d) {
             putStatic(d + "/tree/READ.ME", "upper");
             putStatic(d + "/tree/read.me", "lower");
         },
         "expand", 1, "would both be written as"},
    };
    for (const Case& c : cases) {
        // The distance of c from the start of the array is the case's index, giving case0, case1
        // and so on. This works because the loop takes c by reference; a copy would have an
        // unrelated address.
        std::string d = P(std::string("case") + std::to_string(&c - cases));
        fs::create_directories(d);
        // Made before the builder runs, so that the links to ../SECRET have an existing target.
        putStatic(d + "/SECRET/KEY.TXT", "secret");
        c.build(d);
        // The snapshot covers the whole case directory: tree, SECRET and the place where out would
        // appear. The run below uses dir, one level up, as its scratch, so tool.out and tool.err
        // do not disturb the comparison.
        std::set<std::string> before = Listing(d);
        ToolRun run =
            Cvpack(std::string(c.command) + " -r " + Q(d + "/tree") + " " + Q(d + "/out"), dir);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find("nothing written"), std::string::npos) << c.name << ": " << run.err;
        // The set taken before has no out in it, so this one comparison shows both that OUT was
        // not created and that nothing was added or removed beside it.
        EXPECT_EQ(Listing(d), before) << c.name;
        EXPECT_EQ(ReadHost(d + "/SECRET/KEY.TXT"), Text("secret")) << c.name;
    }
}

TEST_F(CvpackSafety, LinksInsideTheTreeAreFollowed) {
    Put("tree/A.TXT", Sample(300));
    Put("tree/SUB/B.TXT", Sample(500));
    fs::create_symlink("A.TXT", P("tree/C.TXT"));
    fs::create_directory_symlink("SUB", P("tree/LINKED"));
    ToolRun run = Cvpack("pack -r " + Q(P("tree")) + " " + Q(P("dist")), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The links arrive as ordinary entries: C.TX$ has no "@" and LINKED ends in "/", so each is a
    // real file or directory with contents of its own in OUT.
    std::set<std::string> expected = {"A.TX$",        "C.TX$", "LINKED/",
                                      "LINKED/B.TX$", "SUB/",  "SUB/B.TX$"};
    EXPECT_EQ(Listing(P("dist")), expected);
    run = Cvpack("expand -r " + Q(P("dist")) + " " + Q(P("back")), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The expanded files are looked up under the packed spelling, C.TX$, because that is the name
    // they keep after this round trip.
    EXPECT_EQ(ReadHost(P("back/C.TX$")), Sample(300));
    EXPECT_EQ(ReadHost(P("back/LINKED/B.TX$")), Sample(500));
}

TEST_F(CvpackSafety, LayoutFollowsLinksOnlyInsideTheProductTree) {
    // Both listed files belong on disk 1, and C.TXT will be a link to A.TXT within the product
    // tree, so the layout has to read through the link to fill DISK1/C.TX$.
    WriteHost(P("SETUP.INF"), Text("[list sdisks]\n1:A.TXT,\"Disk 1\"\n"
                                   "[list filestocopy]\n1:A.TXT\n1:C.TXT\n"));
    Put("tree/A.TXT", Sample(3000));
    fs::create_symlink("A.TXT", P("tree/C.TXT"));
    ToolRun run =
        Cvpack("layout " + Q(P("SETUP.INF")) + " " + Q(P("tree")) + " " + Q(P("dist")), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(P("dist/DISK1/C.TX$"))) << run.err;

    Put("SECRET/KEY.TXT", Text("secret"));
    // Neither KEY.TXT nor SUB is listed in SETUP.INF, yet the layout must fail: links leading
    // outside are refused wherever they lie in the product tree, and both are reported in one run.
    fs::create_symlink("../SECRET/KEY.TXT", P("tree/KEY.TXT"));
    fs::create_directory_symlink("../SECRET", P("tree/SUB"));
    // Clears the result of the successful run, so that the last check can tell whether the refused
    // run wrote anything.
    fs::remove_all(P("dist"));
    run = Cvpack("layout " + Q(P("SETUP.INF")) + " " + Q(P("tree")) + " " + Q(P("dist")), dir);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("KEY.TXT: a link to"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("SUB: a link to"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(P("dist")));
}

TEST_F(CvpackSafety, TreesNeverWriteIntoTheirSourceOrThroughLinksInOut) {
    // A.B and A.B$ in one tree packed onto itself: the original A.B$ would
    // be overwritten by the packed A.B.
    Put("tree/A.B", Text("plain"));
    Put("tree/A.B$", Text("the original"));
    ToolRun run = Cvpack("pack -r " + Q(P("tree")) + " " + Q(P("tree")), dir);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("lies inside"), std::string::npos) << run.err;
    EXPECT_EQ(ReadHost(P("tree/A.B$")), Text("the original"));
    EXPECT_EQ(Listing(P("tree")), (std::set<std::string>{"A.B", "A.B$"}));
    // OUT below the source is refused as well, and the directory tree/OUT must not be left behind
    // by the attempt.
    run = Cvpack("pack -r " + Q(P("tree")) + " " + Q(P("tree/OUT")), dir);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_FALSE(fs::exists(P("tree/OUT")));

    // OUT holds a link to a directory elsewhere: nothing goes through it.
    fs::create_directories(P("elsewhere"));
    fs::create_directories(P("dist"));
    Put("tree2/A.B", Text("plain"));
    fs::create_directory_symlink(P("elsewhere"), P("tree2-out"));
    fs::create_directories(P("out3"));
    // The source has a real SUB while OUT already has a link of that name. Writing out3/SUB/A.TX$
    // would in truth put a file into elsewhere, which must stay empty.
    fs::create_directory_symlink(P("elsewhere"), P("out3/SUB"));
    Put("tree3/SUB/A.TXT", Text("below"));
    run = Cvpack("pack -r " + Q(P("tree3")) + " " + Q(P("out3")), dir);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("leads through a link"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(P("elsewhere")));
}

TEST_F(CvpackSafety, ContainerThatIsALinkIsExpandedFromItsFile) {
    // The temporary from Sample lives until the end of the full expression, so its data pointer
    // stays valid during PackSz. The length is passed separately and must match the sample's size.
    Put("REAL.TX$", cvpack::PackSz(Sample(4000).data(), 4000));
    fs::create_symlink("REAL.TX$", P("LINK.TX$"));
    ToolRun run = Cvpack("expand " + Q(P("LINK.TX$")) + " " + Q(P("OUT.TXT")), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadHost(P("OUT.TXT")), Sample(4000));
    run = Cvpack("info " + Q(P("LINK.TX$")), dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("SZ container"), std::string::npos) << run.out;
}

TEST_F(CvpackSafety, PackingAFileOntoItselfIsRefused) {
    Put("SETUP.EXE", Sample(2000));
    // The alias reaches SETUP.EXE under a different name, so a comparison of the two path strings
    // would not notice that IN and OUT are one file.
    fs::create_symlink("SETUP.EXE", P("ALIAS.EXE"));
    for (const char* out : {"SETUP.EXE", "ALIAS.EXE"}) {
        for (const char* command : {"pack", "expand"}) {
            ToolRun run =
                Cvpack(std::string(command) + " " + Q(P("SETUP.EXE")) + " " + Q(P(out)), dir);
            EXPECT_EQ(run.exitCode, 1) << command << " " << out;
            EXPECT_NE(run.err.find("are the same file"), std::string::npos) << run.err;
            // Checked after each of the four combinations, since a run that truncated OUT before
            // comparing it with IN would already have destroyed the source.
            EXPECT_EQ(ReadHost(P("SETUP.EXE")), Sample(2000)) << command << " " << out;
        }
    }
    // The alias must still be a link; a run that replaced OUT by renaming a new file over it would
    // leave a regular file here.
    EXPECT_TRUE(fs::is_symlink(P("ALIAS.EXE")));
}

TEST_F(CvpackSafety, NamesThatAreNot83AreRefusedInEveryMode) {
    Put("GOOD.TXT", Sample(100));
    Put("GOOD.TX$", cvpack::PackSz(Sample(100).data(), 100));
    Put("tree/LONGNAME.TEXT", Sample(100));
    Put("dist/LONGNAME1.TX$", cvpack::PackSz(Sample(100).data(), 100));
    struct Case {
        std::string arguments;
        std::string written;  // must not exist afterwards
    };
    // The names break the 8.3 rule in different ways: "long-name" and "LONGNAME1" have nine
    // characters before the dot, "text" and "TEXT" have four after it, and the values for --name
    // and --ext hold a dot and an asterisk. The last two cases find the bad name inside the source
    // tree, the others on the command line.
    const Case cases[] = {
        {"pack " + Q(P("GOOD.TXT")) + " " + Q(P("long-name.pak")), P("long-name.pak")},
        {"expand " + Q(P("GOOD.TX$")) + " " + Q(P("manual.text")), P("manual.text")},
        {"pack --name=A.B " + Q(P("GOOD.TXT")) + " " + Q(P("NAMED.TX$")), P("NAMED.TX$")},
        {"pack --ext=A*B " + Q(P("GOOD.TXT")) + " " + Q(P("EXT.TX$")), P("EXT.TX$")},
        {"pack -r " + Q(P("tree")) + " " + Q(P("out1")), P("out1")},
        {"expand -r " + Q(P("dist")) + " " + Q(P("out2")), P("out2")},
    };
    for (const Case& c : cases) {
        ToolRun run = Cvpack(c.arguments, dir);
        EXPECT_EQ(run.exitCode, 1) << c.arguments << ": " << run.err;
        EXPECT_NE(run.err.find("8.3"), std::string::npos) << c.arguments << ": " << run.err;
        EXPECT_NE(run.err.find("nothing written"), std::string::npos)
            << c.arguments << ": " << run.err;
        EXPECT_FALSE(fs::exists(c.written)) << c.arguments;
    }
    // Lower case is the same 8.3 name.
    ToolRun run = Cvpack("pack " + Q(P("GOOD.TXT")) + " " + Q(P("good.tx$")), dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

// pack -r refuses, before anything is written, every file of a tree whose
// name the installer could not see (the machine's rule), as layout does.
TEST_F(CvpackSafety, TreeNamesTheInstallerCannotSeeAreRefused) {
    struct Case {
        std::string file;  // below tree/
        std::string message;
    };
    // The list covers device names with and without an extension, in lower case, and as a
    // directory in the middle of a path. In "CAF\xC9.TXT" the dot ends the hex escape, so the name
    // holds the single byte 0xC9.
    const Case cases[] = {
        {"AUX.TXT", "\"AUX.TXT\" is a DOS device name"},
        {"NUL", "\"NUL\" is a DOS device name"},
        {"CON.TXT", "\"CON.TXT\" is a DOS device name"},
        {"com1", "\"com1\" is a DOS device name"},  // named as listed
        {"SUB/LPT2/A.TXT", "\"LPT2\" is a DOS device name"},
        {"CAF\xC9.TXT", "is not an 8.3 name"},
        {"NAME.", "\"NAME.\" is not an 8.3 name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The tree is rebuilt for each case so that one bad name is tested at a time. GOOD.TXT
        // goes in beside it: if cvpack wrote files before checking all the names, out would appear
        // because of it.
        fs::remove_all(P("tree"));
        Put("tree/GOOD.TXT", Sample(100));
        Put("tree/" + c.file, Sample(100));
        ToolRun run = Cvpack("pack -r " + Q(P("tree")) + " " + Q(P("out")), dir);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(P("out")));
    }
    // One file: an OUT the installer could not see is refused too.
    Put("DATA.TXT", Sample(100));
    ToolRun run = Cvpack("pack " + Q(P("DATA.TXT")) + " " + Q(P("aux.tx$")), dir);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("\"aux.tx$\" is a DOS device name"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(P("aux.tx$")));
}

TEST_F(CvpackSafety, DevicesAndFifosAreWrittenDirectly) {
    // The sample is larger than the 65536 bytes a Linux pipe holds by default, so the expanding
    // run cannot finish unless the reader drains the FIFO while cvpack is still writing.
    Put("DATA.TX$", cvpack::PackSz(Sample(70000).data(), 70000));
    Put("DATA.TXT", Sample(70000));
    // A FIFO: a reader on the other end gets the expanded bytes, and the
    // FIFO is still one afterwards.
    ASSERT_EQ(mkfifo(P("PIPE").c_str(), 0600), 0);
    for (const char* command : {"expand", "pack"}) {
        Bytes received;
        // The reader needs a thread of its own: opening a FIFO for reading waits for a writer, and
        // Cvpack below blocks this thread until the tool has exited.
        std::thread reader([&] {
            int fd = open(P("PIPE").c_str(), O_RDONLY);
            uint8_t chunk[4096];
            ssize_t got;
            // The read returns 0 once the last writer has closed the FIFO, which is how the loop
            // learns that the output is complete.
            while (fd >= 0 && (got = read(fd, chunk, sizeof chunk)) > 0) {
                received.insert(received.end(), chunk, chunk + got);
            }
            close(fd);
        });
        std::string in = std::string(command) == "expand" ? P("DATA.TX$") : P("DATA.TXT");
        ToolRun run = Cvpack(std::string(command) + " " + Q(in) + " " + Q(P("PIPE")), dir);
        // A reader still waiting for a writer (cvpack failed before opening
        // the FIFO) is let go with an empty stream instead of hanging.
        int release = open(P("PIPE").c_str(), O_WRONLY | O_NONBLOCK);
        // With no reader left, as after a run that went through, the non-blocking open fails and
        // there is nothing to release.
        if (release >= 0) {
            close(release);
        }
        // The join must come before received is looked at; it is what makes the vector readable
        // here without a lock.
        reader.join();
        EXPECT_EQ(run.exitCode, 0) << command << ": " << run.err;
        if (std::string(command) == "expand") {
            EXPECT_TRUE(received == Sample(70000)) << received.size();
        } else {
            // DATA.TX$ was made from the same bytes by PackSz, so the packed stream sent through
            // the FIFO must match it byte for byte. The plain comparison keeps a failure from
            // printing the whole buffer.
            EXPECT_TRUE(received == ReadHost(P("DATA.TX$"))) << received.size();
        }
        struct stat st;
        // The lstat call looks at the name itself and not at a link's target, so a FIFO replaced
        // by a regular file or a link would show up in the mode.
        ASSERT_EQ(lstat(P("PIPE").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << command;
    }
    // A character device: a null device made here, where that is allowed.
    if (mknod(P("NULLDEV").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        // Creating a device node usually needs privileges. The skip leaves the test at this point,
        // so the check for leftover temporary files below runs only where the node could be made.
        GTEST_SKIP() << "no device node can be made here; the FIFO cases ran";
    }
    ToolRun run = Cvpack("expand " + Q(P("DATA.TX$")) + " " + Q(P("NULLDEV")), dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    struct stat st;
    ASSERT_EQ(lstat(P("NULLDEV").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    std::set<std::string> left = Listing(dir);
    // The names are searched for the suffix of the temporary files, because output to a device or
    // FIFO is to go straight to it with no file staged beside it.
    for (const std::string& name : left) {
        EXPECT_EQ(name.find("cvpack-tmp"), std::string::npos) << name;
    }
}

TEST_F(CvpackSafety, DashIsStandardInputAndOutput) {
    Put("DATA.TXT", Sample(9000));
    ToolRun run = Cvpack("pack - " + Q(P("VIA.TX$")), dir, P("DATA.TXT"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = Cvpack("expand " + Q(P("VIA.TX$")) + " -", dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Text(run.out) == Sample(9000)) << run.out.size();
    // Standard input to standard output, both ways.
    run = Cvpack("pack --kwaj --length - -", dir, P("DATA.TXT"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The string was filled from a byte range, so zero bytes inside the packed stream are kept and
    // the container reaches the file whole.
    WriteHost(P("PIPED.TX$"), Text(run.out));
    run = Cvpack("expand - -", dir, P("PIPED.TX$"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Text(run.out) == Sample(9000));
    run = Cvpack("info -", dir, P("PIPED.TX$"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("KWAJ container"), std::string::npos) << run.out;
    // Standard input has no name to store.
    run = Cvpack("pack --name - " + Q(P("X.TX$")), dir, P("DATA.TXT"));
    // Exit code 2 stands for a command line that makes no sense, as opposed to 1 for files or
    // names that are refused.
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_FALSE(fs::exists(P("X.TX$")));
}

TEST_F(CvpackSafety, InfoChecksEachStreamAgainstItsStatedLength) {
    Put("GOOD.TX$", cvpack::PackSz(Sample(5000).data(), 5000));
    Bytes shortStream = cvpack::PackSz(Sample(5000).data(), 5000);
    // The stated length is little-endian from offset 8. For 5000, which is 0x1388, the bytes are
    // 0x88 0x13; 0x89 0x13 gives 0x1389, or 5001, one more than the stream delivers.
    shortStream[8] = 0x89;  // states 5001 bytes
    shortStream[9] = 0x13;
    Put("SHORT.TX$", shortStream);
    Bytes longStream = cvpack::PackSz(Sample(5000).data(), 5000);
    // Only the low byte changes: 0x1387 is 4999, one less than the stream delivers.
    longStream[8] = 0x87;  // states 4999 bytes
    Put("LONG.TX$", longStream);
    Put("PLAIN.TXT", Sample(10));
    ToolRun run = Cvpack("info " + Q(P("GOOD.TX$")) + " " + Q(P("PLAIN.TXT")), dir);
    // A file that is not a container is reported as such and does not count as an error.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("ends at the stated length"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("not a container"), std::string::npos) << run.out;
    run =
        Cvpack("info " + Q(P("GOOD.TX$")) + " " + Q(P("SHORT.TX$")) + " " + Q(P("LONG.TX$")), dir);
    // One bad stream is enough for exit code 1, but the remaining files are still examined: the
    // good one is described on standard output and both bad ones are named on standard error.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("GOOD.TX$: SZ container"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("SHORT.TX$: the stream ends before its stated length"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("LONG.TX$: the stream goes on past its stated length"),
              std::string::npos)
        << run.err;
    // Info writes nothing beside the files.
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"GOOD.TX$", "LONG.TX$", "PLAIN.TXT", "SHORT.TX$",
                                                   "tool.err", "tool.out"}));
}

TEST_F(CvpackSafety, StreamFarPastItsStatedLengthStopsAtOnce) {
    // 4 KB of header and stream, then holes up to 1.5 GB: the stream would
    // expand to more than 2 GB of spaces. It stops past the stated 10 bytes.
    Bytes head = cvpack::PackSz(Sample(10).data(), 10);
    head.resize(4096, 0x00);
    Put("SPARSE.TX$", head);
    // Growing the file adds a hole that reads as zeros, so the huge input takes hardly any disk
    // space on file systems with sparse files.
    fs::resize_file(P("SPARSE.TX$"), 1500000000);
    ToolRun run = Cvpack("expand " + Q(P("SPARSE.TX$")) + " " + Q(P("OUT.TXT")), dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("result -12"), std::string::npos) << run.err;
    // The run fails after expansion has begun, so this also checks that no partial output remains
    // under the name OUT.
    EXPECT_FALSE(fs::exists(P("OUT.TXT")));
}

TEST_F(CvpackSafety, CommandLineConventions) {
    Put("DATA.TXT", Sample(3000));
    Put("-DASH.TXT", Sample(30));
    struct Case {
        std::string arguments;
        std::string output;
    };
    // Options may stand before the command, between the paths or after them, and take a value
    // after "=". Each form writes its own file, so a missing output points to the form that
    // failed.
    const Case forms[] = {
        {"pack --name=DATA --ext=TXT " + Q(P("DATA.TXT")) + " " + Q(P("A.TX$")), P("A.TX$")},
        {"pack " + Q(P("DATA.TXT")) + " " + Q(P("B.TX$")) + " --kwaj --length", P("B.TX$")},
        {"--kwaj pack " + Q(P("DATA.TXT")) + " --length " + Q(P("C.TX$")), P("C.TX$")},
        {"pack -- " + Q(P("-DASH.TXT")) + " " + Q(P("-DASH.TX$")), P("-DASH.TX$")},
    };
    for (const Case& c : forms) {
        ToolRun run = Cvpack(c.arguments, dir);
        EXPECT_EQ(run.exitCode, 0) << c.arguments << ": " << run.err;
        EXPECT_TRUE(fs::exists(c.output)) << c.arguments;
    }
    ToolRun run = Cvpack("info " + Q(P("C.TX$")), dir);
    // C.TX$ was made with --kwaj ahead of the command and --length between the paths. Finding the
    // container type and the length 3000 shows that both options took effect and were not merely
    // accepted.
    EXPECT_NE(run.out.find("KWAJ container"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("expanded length: 3000"), std::string::npos) << run.out;
    run = Cvpack("info " + Q(P("A.TX$")), dir);
    EXPECT_NE(run.out.find("name:            DATA"), std::string::npos) << run.out;

    run = Cvpack("--version", dir);
    EXPECT_EQ(run.exitCode, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(run.out.rfind("cvpack ", 0), 0u) << run.out;
    run = Cvpack("--help", dir);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("Exit code: 0"), std::string::npos) << run.out;
    // In order: an unknown option, a value for an option that takes none, an unknown command, and
    // no command at all.
    for (const std::string& bad :
         {std::string("pack --bogus x y"), std::string("pack --length=3 x y"), std::string("frob"),
          std::string("")}) {
        run = Cvpack(bad, dir);
        EXPECT_EQ(run.exitCode, 2) << bad;
        // Exactly one newline means that the complaint and the hint share a single line, with no
        // usage text after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << bad << ": " << run.err;
        EXPECT_NE(run.err.find("; try '--help'\n"), std::string::npos) << bad << ": " << run.err;
    }
}

TEST_F(CvpackSafety, VerboseReportsSizesAndTheRatio) {
    Put("DATA.TXT", Sample(20000));
    ToolRun run = Cvpack("pack -v " + Q(P("DATA.TXT")) + " " + Q(P("DATA.TX$")), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The packed size depends on how well the sample compresses, so it is taken from the file on
    // disk and not written down as a number.
    std::string packedSize = std::to_string(fs::file_size(P("DATA.TX$")));
    EXPECT_NE(run.err.find("(20000 bytes)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(" + packedSize + " bytes)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("% of the original"), std::string::npos) << run.err;
    run = Cvpack("expand " + Q(P("DATA.TX$")) + " " + Q(P("BACK.TXT")) + " -v", dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("(20000 bytes)"), std::string::npos) << run.err;
    // The report goes to standard error even with -v, which leaves standard output free for data
    // when OUT is "-".
    EXPECT_TRUE(run.out.empty());
}

}  // namespace
}  // namespace expand_test

namespace expand_test {
namespace {

// A plain file that expand copies is a file of its own: the staged input is
// a hard link to IN, and OUT must never become another name of IN's storage
// (a later change to OUT would change IN).
TEST_F(CvpackSafety, PlainFileExpandedIsACopyNotAnotherNameOfItsInput) {
    Put("PLAIN.TXT", Text("plain text"));
    Put("tree/SUB/A.TXT", Text("below"));
    ToolRun run = Cvpack("expand " + Q(P("PLAIN.TXT")) + " " + Q(P("OUT.TXT")), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = Cvpack("expand -r " + Q(P("tree")) + " " + Q(P("out")), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    struct {
        const char* in;
        const char* out;
        const char* text;
    } pairs[] = {{"PLAIN.TXT", "OUT.TXT", "plain text"},
                 {"tree/SUB/A.TXT", "out/SUB/A.TXT", "below"}};
    for (const auto& pair : pairs) {
        EXPECT_EQ(ReadHost(P(pair.out)), Text(pair.text)) << pair.out;
        // A count of 2 would mean that the staged link was left behind or that OUT shares its
        // storage with IN.
        EXPECT_EQ(fs::hard_link_count(P(pair.in)), 1u) << pair.in;
        WriteHost(P(pair.out), Text("changed"));
        EXPECT_EQ(ReadHost(P(pair.in)), Text(pair.text)) << pair.in;
    }
}

// The temporary file an output goes through is created under a fresh name:
// a link (or a file) already lying under the name OUT plus a suffix is
// neither written through nor lost, and OUT gets the mode of a plain create.
TEST_F(CvpackSafety, TemporaryOutputNeverWritesThroughAnExistingName) {
    Put("elsewhere/VICTIM", Text("precious"));
    Put("IN.TXT", Sample(3000));
    Put("tree/A.TXT", Sample(3000));
    fs::create_directories(P("out"));
    // The planted names are each OUT plus the suffix, one for the single-file run and one for the
    // file that the tree run writes into out.
    for (const char* link : {"OUT.TX$.cvpack-tmp", "out/A.TX$.cvpack-tmp"}) {
        fs::create_symlink(P("elsewhere/VICTIM"), P(link));
    }
    ToolRun run = Cvpack("pack " + Q(P("IN.TXT")) + " " + Q(P("OUT.TX$")), dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    run = Cvpack("pack -r " + Q(P("tree")) + " " + Q(P("out")), dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadHost(P("elsewhere/VICTIM")), Text("precious"));
    EXPECT_TRUE(fs::is_symlink(P("OUT.TX$.cvpack-tmp")));
    EXPECT_TRUE(fs::is_symlink(P("out/A.TX$.cvpack-tmp")));
    // Packing must still succeed with the plain name taken, and the result must equal what PackSz
    // makes of the same bytes.
    EXPECT_EQ(ReadHost(P("OUT.TX$")), cvpack::PackSz(Sample(3000).data(), 3000));
    EXPECT_EQ(ReadHost(P("out/A.TX$")), cvpack::PackSz(Sample(3000).data(), 3000));
    // The mask can be read only by setting it, so it is cleared and put back at once. The tool
    // inherits the same mask; with 022, for example, the expected mode is 0666 & ~022, which is
    // 0644.
    mode_t mask = umask(0);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(P("OUT.TX$").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    // No temporary is left behind.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(P("out"))) {
        names.insert(entry.path().filename().string());
    }
    // Two entries may remain: the packed file and the link planted above. A third would be a
    // temporary that the run failed to remove or rename.
    EXPECT_EQ(names, (std::set<std::string>{"A.TX$", "A.TX$.cvpack-tmp"}));
}

}  // namespace
}  // namespace expand_test
