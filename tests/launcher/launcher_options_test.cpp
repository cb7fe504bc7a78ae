// The launcher's command line: options into a machine configuration, its
// own failures as one line and the exit codes 64, 66 and 69, the outcome
// line, and headless runs of the platform's pattern program through the
// launcher binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/video_keys_fixture.h"
#include "launcher/launcher.h"
#include "machine/dos_files.h"

namespace {

// Puts a program name in front, since ParseOptions takes the shape of main's argc and argv and its
// options begin at index 1: {"--keys", "-"} goes in as a count of 3. The vector comes by value, so
// a caller can change its own list and parse it again. No null pointer ends the array, so the
// count is its only bound.
bool Parse(std::vector<const char*> args, launcher::Options* options, std::string* error) {
    args.insert(args.begin(), "cvsetup");
    return launcher::ParseOptions(static_cast<int>(args.size()), args.data(), options, error);
}

// An empty command line must still give a complete configuration: one floppy device, a start
// program on A:, a VGA and 256 KiB of memory (262144 = 256 * 1024).
TEST(LauncherOptions, DefaultsWithoutOptions) {
    launcher::Options options;
    std::string error;
    ASSERT_TRUE(Parse({}, &options, &error)) << error;
    EXPECT_FALSE(options.headless);
    EXPECT_EQ(options.config.floppies, 1);
    EXPECT_EQ(options.config.startPath, std::optional<std::string>("A:\\SETUP.EXE"));
    EXPECT_EQ(options.config.adapter, machine::Adapter::kVga);
    EXPECT_EQ(options.config.memoryBudget, 262144u);
}

// Mixes the two spellings of a value, "--name value" and "--name=value", on one command line. In
// "--drive=C:=c,free=1000,readonly" only the first = ends the option's name; the value keeps its
// own, as "C:=c,free=1000,readonly". Lower case goes in where folding is expected: the drive "a:"
// and the variable "path".
TEST(LauncherOptions, EveryOption) {
    launcher::Options options;
    std::string error;
    ASSERT_TRUE(Parse({"--drive",
                       "a:=d1,d2,insert=2",
                       "--drive=C:=c,free=1000,readonly",
                       "--floppies",
                       "2",
                       "--start",
                       "",
                       "--cwd=C:\\CV",
                       "--env",
                       "path=C:\\LUMEN",
                       "--env",
                       "COMSPEC=C:\\COMMAND.COM",
                       "--adapter",
                       "hercules-plus",
                       "--memory",
                       "131072",
                       "--keys",
                       "-",
                       "--screen",
                       "s.txt",
                       "--screen-attr=a.txt"},
                      &options, &error))
        << error;
    const machine::Config& c = options.config;
    // An assertion, not an expectation: with fewer drives the indexing below would read past the
    // end of the vector.
    ASSERT_EQ(c.drives.size(), 2u);
    EXPECT_EQ(c.drives[0].letter, 'A');
    EXPECT_EQ(c.drives[0].kind, machine::DriveKind::kRemovable);
    EXPECT_EQ(c.drives[0].disks, (std::vector<std::string>{"d1", "d2"}));
    // Disks are numbered from 1, so insert=2 picks "d2", the second in the list.
    EXPECT_EQ(c.drives[0].inserted, 2);
    EXPECT_EQ(c.drives[1].kind, machine::DriveKind::kFixed);
    EXPECT_EQ(c.drives[1].freeBytes, 1000);
    EXPECT_TRUE(c.drives[1].readOnly);
    EXPECT_EQ(c.floppies, 2);
    // An empty --start is a value of its own: it clears the default A:\SETUP.EXE and leaves no
    // start program at all, where leaving the option out keeps the default.
    EXPECT_FALSE(c.startPath.has_value());
    EXPECT_EQ(c.cwd, "C:\\CV");
    ASSERT_EQ(c.environment.size(), 2u);
    // The name is folded to upper case and the value is kept as typed. The variables stay in the
    // order of the command line, so PATH comes before COMSPEC.
    EXPECT_EQ(c.environment[0], (std::pair<std::string, std::string>{"PATH", "C:\\LUMEN"}));
    EXPECT_EQ(c.adapter, machine::Adapter::kHerculesPlus);
    EXPECT_EQ(c.memoryBudget, 131072u);
    // No argument says headless outright; it follows from the others, and the parse without
    // options leaves it false.
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.keysFile, "-");
    EXPECT_EQ(options.screenFile, "s.txt");
    EXPECT_EQ(options.screenAttrFile, "a.txt");
}

TEST(LauncherOptions, DriveSpecs) {
    // The kind, disks and inserted columns are compared only in rows with ok set; in the refused
    // rows they are filler. The number of an inserted disk runs from 1 to the count of disks, and
    // 0 stands for an empty drive. Only the word "empty" may ask for that: insert=0 is refused,
    // and so is insert=3 with two disks. A kind that is not written follows from the letter: A:
    // and B: are removable, C: is fixed.
    struct Case {
        const char* text;
        bool ok;
        machine::DriveKind kind;
        size_t disks;
        int inserted;
    } cases[] = {
        {"C:=dir", true, machine::DriveKind::kFixed, 1, 1},
        {"N:=dir,remote", true, machine::DriveKind::kRemote, 1, 1},
        {"A:=dir,removable", true, machine::DriveKind::kRemovable, 1, 1},
        {"A:=dir", true, machine::DriveKind::kRemovable, 1, 1},  // floppy letters
        {"b:=dir", true, machine::DriveKind::kRemovable, 1, 1},
        {"A:=dir,fixed", true, machine::DriveKind::kFixed, 1, 1},
        {"A:=d1,d2,d3", true, machine::DriveKind::kRemovable, 3, 1},
        {"A:=d1,d2,empty", true, machine::DriveKind::kRemovable, 2, 0},
        {"A:=d1,d2,insert=3", false, machine::DriveKind::kRemovable, 0, 0},
        {"A:=d1,insert=0,removable", false, machine::DriveKind::kRemovable, 0, 0},
        {"C:=d1,d2,fixed", false, machine::DriveKind::kFixed, 0, 0},
        {"C:=dir,empty", false, machine::DriveKind::kFixed, 0, 0},
        {"C:=dir,free=lots", false, machine::DriveKind::kFixed, 0, 0},
        {"C:=", false, machine::DriveKind::kFixed, 0, 0},
        {"C:=,fixed", false, machine::DriveKind::kFixed, 0, 0},
        {"1:=dir", false, machine::DriveKind::kFixed, 0, 0},
        {"C=dir", false, machine::DriveKind::kFixed, 0, 0},
    };
    // Calls the machine's own parser without the launcher around it, so the text has no "--drive"
    // in front. Each message carries the row's text, as the line number is the same for all rows.
    for (const Case& c : cases) {
        machine::DriveSpec mapping;
        std::string error;
        bool ok = machine::ParseDriveSpec(c.text, &mapping, &error);
        EXPECT_EQ(ok, c.ok) << c.text << ": " << error;
        if (ok) {
            EXPECT_EQ(mapping.kind, c.kind) << c.text;
            EXPECT_EQ(mapping.disks.size(), c.disks) << c.text;
            EXPECT_EQ(mapping.inserted, c.inserted) << c.text;
        } else {
            // The launcher prints a refusal as a single line on standard error, so the text must
            // hold no line break, and it must not be empty.
            EXPECT_EQ(error.find('\n'), std::string::npos) << c.text;
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
}

// --fault KIND:L:N[+][=CODE], repeatable, kept in the order given.
TEST(LauncherOptions, FaultForms) {
    // A dosError of 0 means that no =CODE was given, which is why 0 is not accepted as a code.
    // "write:c:3=39" reads as the third write on C: (the letter is folded to upper case), that
    // call alone, with DOS error 39; "date:D:12+=5" as the twelfth call and each one after it,
    // with error 5.
    struct Case {
        const char* text;
        machine::Fault kind;
        char letter;
        int nth;
        bool fromThenOn;
        int dosError;
    } cases[] = {
        {"read:A:40", machine::Fault::kRead, 'A', 40, false, 0},
        {"write:c:3=39", machine::Fault::kWrite, 'C', 3, false, 39},
        {"open:A:1+", machine::Fault::kOpen, 'A', 1, true, 0},
        {"date:D:12+=5", machine::Fault::kSetDate, 'D', 12, true, 5},
        {"create:C:2", machine::Fault::kCreate, 'C', 2, false, 0},
        {"seek:C:1", machine::Fault::kSeek, 'C', 1, false, 0},
        {"size:C:1", machine::Fault::kChangeSize, 'C', 1, false, 0},
        {"close:C:7", machine::Fault::kClose, 'C', 7, false, 0},
        {"delete:C:1", machine::Fault::kDelete, 'C', 1, false, 0},
        {"rename:C:1", machine::Fault::kRename, 'C', 1, false, 0},
        {"mkdir:Z:1", machine::Fault::kMakeDir, 'Z', 1, false, 0},
    };
    // Options are made anew for each row, so that the list holds exactly the one fault of that
    // row.
    for (const Case& c : cases) {
        launcher::Options options;
        std::string error;
        ASSERT_TRUE(Parse({"--fault", c.text}, &options, &error)) << c.text << ": " << error;
        ASSERT_EQ(options.faults.size(), 1u) << c.text;
        const machine::InjectedFault& f = options.faults[0];
        EXPECT_EQ(f.kind, c.kind) << c.text;
        EXPECT_EQ(f.letter, c.letter) << c.text;
        EXPECT_EQ(f.nth, c.nth) << c.text;
        EXPECT_EQ(f.fromThenOn, c.fromThenOn) << c.text;
        EXPECT_EQ(f.dosError, c.dosError) << c.text;
    }
    // Two faults in the two spellings keep their order, and FaultText turns each back into the
    // text it was parsed from. In "--fault=write:C:3+=39" the first = ends the option's name and
    // the second starts the code. The launcher's line about a fault that was never reached shows
    // the same form.
    launcher::Options options;
    std::string error;
    ASSERT_TRUE(Parse({"--fault", "read:A:40", "--fault=write:C:3+=39"}, &options, &error))
        << error;
    ASSERT_EQ(options.faults.size(), 2u);
    EXPECT_EQ(launcher::FaultText(options.faults[0]), "read:A:40");
    EXPECT_EQ(launcher::FaultText(options.faults[1]), "write:C:3+=39");
}

// Builds one fault more than the machine holds, numbered from 1, so the one refused can be told by
// its number: with a limit of 32 it is read:A:33. The expected message spells out both numbers, so
// a change of kMaxFaults needs a change here too.
TEST(LauncherOptions, AsManyFaultsAsTheMachineHoldsAndNoMore) {
    std::vector<std::string> texts;
    for (int i = 1; i <= machine::kMaxFaults + 1; ++i) {
        texts.push_back("--fault=read:A:" + std::to_string(i));
    }
    std::vector<const char*> args;
    // The pointers are taken in a second loop, once the list of strings is complete. Growing a
    // vector moves its strings, and a short string can keep its characters inside the object, so a
    // pointer taken earlier could be left dangling.
    for (const std::string& text : texts) {
        args.push_back(text.c_str());
    }
    launcher::Options options;
    std::string error;
    EXPECT_FALSE(Parse(args, &options, &error));
    EXPECT_EQ(error, "--fault read:A:33: more than 32 faults (the machine holds 32)");
    // Dropping the last argument leaves exactly the limit, which is accepted. The same options
    // object is used again, so the count also shows that nothing from the refused parse is added
    // to the new list.
    args.pop_back();
    ASSERT_TRUE(Parse(args, &options, &error)) << error;
    EXPECT_EQ(options.faults.size(), static_cast<size_t>(machine::kMaxFaults));
}

TEST(LauncherOptions, BadOptionsAreOneLineErrors) {
    // The message is compared whole and in its bare form: the "cvsetup: " before it and the "; try
    // '--help'" after it are not part of what ParseOptions returns. The fault rows repeat the
    // argument before the reason, so "read:A:" gives "--fault read:A:: N counts", where one colon
    // belongs to the argument and one to the message. After "--" even "--help" is a plain
    // argument, and is refused as one.
    struct Case {
        std::vector<const char*> args;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"-x"}, "unknown option \"-x\""},
        {{"extra"}, "unexpected argument \"extra\" (cvsetup takes options only)"},
        {{"--", "--help"}, "unexpected argument \"--help\" (cvsetup takes options only)"},
        {{"--drive"}, "--drive needs a value"},
        // A separate value that looks like the next option is not taken.
        {{"--start", "--drive", "A:=x"}, "--start needs a value"},
        {{"--keys", "--quiet"}, "--keys needs a value"},
        {{"--drive", "C:=a", "--drive", "c:=b"}, "--drive C: is given twice"},
        {{"--drive", "C:=a,"}, "--drive C:=a,: an empty part between commas"},
        {{"--drive", "C:=a,,fixed"}, "--drive C:=a,,fixed: an empty part between commas"},
        {{"--version=2"}, "--version takes no value"},
        {{"--quiet=yes"}, "--quiet takes no value"},
        {{"--journal", ""}, "--journal needs a file name"},
        {{"--record=r.txt", "--keys", "k"},
         "--record records a terminal run; it does not go with --keys"},
        {{"--floppies", "3"}, "--floppies takes 1 or 2, not \"3\""},
        {{"--memory", "-5"}, "--memory takes a number of bytes, not \"-5\""},
        {{"--memory", "0"}, "--memory takes a number of bytes, not \"0\""},
        {{"--env", "NOVALUE"}, "--env takes NAME=VALUE, not \"NOVALUE\""},
        {{"--keys", ""}, "--keys needs a file name (- for standard input)"},
        {{"--demo=yes"}, "--demo takes no value"},
        {{"--keep"}, "--keep belongs to --demo"},
        {{"--demo", "--keep=yes"}, "--keep takes no value"},
        {{"--rollback=sometimes"},
         "--rollback takes always or never (--rollback=always), not \"sometimes\""},
        {{"--recover", ""}, "--recover needs a file name"},
        {{"--rollback-dir"}, "--rollback-dir needs a value"},
        {{"--stop-after-change", "0"},
         "--stop-after-change takes a number of changes from 1, not \"0\""},
        {{"--fault", "bogus:A:1"},
         "--fault bogus:A:1: unknown kind \"bogus\" (open, create, read, write, seek, size, close, "
         "delete, rename, mkdir, date)"},
        {{"--fault", "Read:A:1"},
         "--fault Read:A:1: unknown kind \"Read\" (open, create, read, write, seek, size, close, "
         "delete, rename, mkdir, date)"},
        {{"--fault", "read:A"}, "--fault read:A: expected KIND:L:N[+][=CODE]"},
        {{"--fault", "read:AB:1"}, "--fault read:AB:1: expected KIND:L:N[+][=CODE]"},
        {{"--fault", "read:1:1"}, "--fault read:1:1: expected KIND:L:N[+][=CODE]"},
        {{"--fault", "read:A:0"}, "--fault read:A:0: N counts the calls from 1"},
        {{"--fault", "read:A:"}, "--fault read:A:: N counts the calls from 1"},
        {{"--fault", "read:A:+"}, "--fault read:A:+: N counts the calls from 1"},
        {{"--fault", "read:A:2++"}, "--fault read:A:2++: N counts the calls from 1"},
        {{"--fault", "read:A:-1"}, "--fault read:A:-1: N counts the calls from 1"},
        {{"--fault", "write:C:3=0"},
         "--fault write:C:3=0: =CODE takes a DOS error code from 1 to 255"},
        {{"--fault", "write:C:3=256"},
         "--fault write:C:3=256: =CODE takes a DOS error code from 1 to 255"},
        {{"--fault", "write:C:3="},
         "--fault write:C:3=: =CODE takes a DOS error code from 1 to 255"},
        {{"--fault"}, "--fault needs a value"},
    };
    // The first argument is only a label for the output. Many rows share it, and it is the two
    // texts shown by the failed comparison that tell them apart.
    for (const Case& c : cases) {
        launcher::Options options;
        std::string error;
        EXPECT_FALSE(Parse(c.args, &options, &error)) << c.args[0];
        EXPECT_EQ(error, c.message) << c.args[0];
    }
    launcher::Options options;
    std::string error;
    // Kept out of the table because only the beginning of the message is fixed here: rfind with
    // position 0 can match at the start alone, so the result 0 means "begins with".
    EXPECT_FALSE(Parse({"--adapter", "svga"}, &options, &error));
    EXPECT_EQ(error.rfind("--adapter: unknown adapter \"svga\"", 0), 0u) << error;
}

// A value joined by = may begin with dashes, as "--odd" does, while a separate one that looks like
// an option is refused. A "--" with nothing after it is accepted.
TEST(LauncherOptions, ConventionsOfValuesAndTheEndOfOptions) {
    launcher::Options options;
    std::string error;
    ASSERT_TRUE(Parse(
        {"--start=--odd", "--journal", "j.txt", "--record=r.txt", "--quiet", "--version", "--"},
        &options, &error))
        << error;
    EXPECT_EQ(options.config.startPath, std::optional<std::string>("--odd"));
    EXPECT_EQ(options.journalFile, "j.txt");
    EXPECT_EQ(options.recordFile, "r.txt");
    EXPECT_TRUE(options.quiet);
    EXPECT_TRUE(options.version);
    // A lone "-" and an empty string are both taken as separate values, although the first begins
    // with a dash. The options object still holds "--odd" from the parse before, so the empty
    // --start has to replace it.
    ASSERT_TRUE(Parse({"--keys", "-", "--start", ""}, &options, &error)) << error;
    EXPECT_EQ(options.keysFile, "-");
    EXPECT_FALSE(options.config.startPath.has_value());
}

// Each of the launcher's own failures: its code, and one line on stderr
// (a usage error's line ends with the pointer to --help).
TEST(LauncherBinary, OwnFailuresHaveTheirOwnCodesAndOneLine) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files. This directory holds the bad inputs; the one named c is a plain directory to
    // map as a working drive.
    std::string dir = pio_test::ScratchDir("launcher-codes-" + std::to_string(getpid()));
    std::string c = pio_test::ScratchDir("c");
    std::filesystem::create_directories(dir + "/keysdir");
    pio_test::WriteFile(dir + "/keys.txt", "ENTER\n");
    pio_test::WriteFile(dir + "/bad.txt", "ENTER\n\"unclosed\n");
    // One byte over the limit, and nothing but spaces, so the size is the only thing to complain
    // of. The /dev/zero row tries the same limit on an input that never ends, where the launcher
    // must stop reading by itself.
    pio_test::WriteFile(dir + "/big.txt", std::string(launcher::kMaxKeyScriptBytes + 1, ' '));
    // mkfifo fails when the name exists, so a FIFO left by an earlier run in the same directory
    // has to go first.
    std::filesystem::remove(dir + "/unread.fifo");
    // A FIFO that nobody reads. A plain open for writing would wait here until a reader came; the
    // row that names it as --screen expects exit code 66 instead.
    ASSERT_EQ(mkfifo((dir + "/unread.fifo").c_str(), 0600), 0);
    // A file that is no disk image, and a 360K floppy image (the boot
    // sector's parameter block, an empty FAT and root).
    pio_test::WriteFile(dir + "/JUNK.IMG", std::string(2048, 'j'));
    // 368640 bytes are 360 * 1024. The image starts as all zeros, and only the parts that make it
    // a disk are filled in below.
    std::string floppy(368640, '\0');
    // Unsigned, because a value such as 0xEB does not fit a signed char, and a braced list refuses
    // a constant that would be narrowed.
    const unsigned char bpb[] = {0xEB, 0x3C, 0x90, 'T', 'E', 'S', 'T', ' ',  ' ',  ' ',  ' ', 0x00,
                                 0x02, 2,    1,    0,   2,   112, 0,   0xD0, 0x02, 0xFD, 2,   0};
    std::memcpy(floppy.data(), bpb, sizeof bpb);
    // The boot sector's signature takes the last two bytes of the first 512.
    floppy[510] = '\x55';
    floppy[511] = '\xAA';
    // The two copies of the FAT begin at bytes 512 and 1536, which are sectors 1 and 3. Both get
    // the same first three bytes; the rest stays zero, and a zero entry is a free cluster.
    for (size_t fat : {512u, 1536u}) {
        floppy[fat] = '\xFD';
        floppy[fat + 1] = '\xFF';
        floppy[fat + 2] = '\xFF';
    }
    pio_test::WriteFile(dir + "/DISK.IMG", floppy);
    // The program's own path is left out of args and added by the loop. Only the beginning of the
    // error line is given, because what follows may hold a scratch path or a reason from the
    // system. The codes sort the failures: 64 for a command line or key script that cannot be
    // used, 66 for a drive, start program, directory or output file that cannot be, 69 for a run
    // that needs a terminal and has none.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string start;
    } cases[] = {
        {{"--frobnicate"}, 64, "cvsetup: unknown option \"--frobnicate\"; try '--help'"},
        {{"--adapter"}, 64, "cvsetup: --adapter needs a value; try '--help'"},
        {{"--start", "--drive", "C:=" + c}, 64, "cvsetup: --start needs a value; try '--help'"},
        {{"--drive", "C:=" + c, "--drive", "C:=" + dir},
         64,
         "cvsetup: --drive C: is given twice; try '--help'"},
        {{"--drive", "C:=" + c + ","}, 64, "cvsetup: --drive C:="},
        {{"--keys", "/nonexistent/keys.txt"}, 64, "cvsetup: cannot read the key script"},
        {{"--keys", dir + "/keysdir"}, 64, "cvsetup: the key script "},
        {{"--keys", "/dev/zero"}, 64, "cvsetup: the key script /dev/zero is larger than 1 MiB"},
        {{"--keys", dir + "/big.txt"}, 64, "cvsetup: the key script "},
        {{"--drive", "C:=" + c, "--keys", dir + "/bad.txt"},
         64,
         "cvsetup: key script line 2: text not closed by \"; try '--help'"},
        {{"--fault", "bogus:A:1"}, 64, "cvsetup: --fault bogus:A:1: unknown kind \"bogus\""},
        {{"--drive", "C:=/nonexistent/pio/dir"}, 66, "cvsetup: drive C: directory /nonexistent"},
        {{"--drive", "A:=" + c + ",/nonexistent/disk2"},
         66,
         "cvsetup: drive A: directory /nonexistent/disk2"},
        {{"--drive", "C:=" + dir + "/JUNK.IMG"},
         66,
         "cvsetup: drive C: unusable disk image " + dir + "/JUNK.IMG: "},
        {{"--drive", "A:=" + dir + "/DISK.IMG", "--drive", "C:=" + dir + "/DISK.IMG,fixed"},
         66,
         "cvsetup: drive C: image is in use"},
        {{"--drive", "C:=" + dir + "/DISK.IMG,free=1000"},
         66,
         "cvsetup: drive C: free= cannot be given for a disk image"},
        {{"--drive", "A:=" + c, "--drive", "B:=" + dir},
         66,
         "cvsetup: with one floppy device, map A: or B: but not both"},
        {{"--drive", "C:=" + c, "--start", "SETUP.EXE", "--keys", dir + "/keys.txt"},
         66,
         "cvsetup: --start SETUP.EXE: the program's path needs its drive letter"},
        {{"--drive", "C:=" + c, "--cwd", "Q:\\", "--keys", dir + "/keys.txt"},
         66,
         "cvsetup: --cwd Q:\\: no such drive"},
        {{"--drive", "C:=" + c, "--keys", dir + "/keys.txt", "--screen", "/nonexistent/s.txt"},
         66,
         "cvsetup: cannot write /nonexistent/s.txt"},
        {{"--drive", "C:=" + c, "--keys", dir + "/keys.txt", "--journal", dir + "/keysdir"},
         66,
         "cvsetup: cannot write "},
        {{"--drive", "C:=" + c, "--keys", dir + "/keys.txt", "--screen", dir + "/unread.fifo"},
         66,
         "cvsetup: cannot write "},
        {{"--drive", "C:=" + c, "--record", "/nonexistent/r.keys"},
         66,
         "cvsetup: cannot write /nonexistent/r.keys"},
        {{"--drive", "C:=" + c}, 69, "cvsetup: no terminal"},
        {{"--drive", "C:=" + c, "--record", dir + "/r.keys"}, 69, "cvsetup: no terminal"},
    };
    for (const Case& k : cases) {
        std::vector<std::string> args = k.args;
        args.insert(args.begin(), pio_test::LauncherPath());
        // The two rows with code 69 have nothing wrong in their arguments; they count on the
        // program being started without a terminal.
        pio_test::ProcessResult result = pio_test::RunProgram(args);
        EXPECT_EQ(result.exitCode, k.code) << k.start;
        EXPECT_EQ(result.err.rfind(k.start, 0), 0u) << result.err;
        // This has to come before the check of the line break. On an empty text size() - 1 wraps
        // round to the largest value, which is also what find returns for "not found", so the
        // comparison below would pass with nothing printed.
        ASSERT_FALSE(result.err.empty()) << k.start;
        // The first line break must also be the last character, which means one line and a
        // complete one.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        // The pointer to --help is checked both ways: it must be there for code 64, and must not
        // be there for the others, where the command line was understood.
        bool usage = k.code == launcher::kExitUsage;
        EXPECT_EQ(result.err.find("; try '--help'\n") != std::string::npos, usage) << result.err;
    }
}

// An output named by a FIFO whose reader stops at the first end of file, as
// cat does: the launcher opens it once, before the run, and closes it once,
// after writing. A close before the run ends such a reader, and the open
// at the end then waits for ever for another (the closes are counted, so
// the test does not depend on how fast the run is).
TEST(LauncherBinary, AFifoAsOutputGetsTheWholeTextAndTheRunEnds) {
    std::string dir = pio_test::ScratchDir("launcher-fifo-" + std::to_string(getpid()));
    // CTRL+X twice makes the pattern program leave with exit code 0, so the run ends by itself and
    // the screen is written.
    pio_test::WriteFile(dir + "/keys.txt", "CTRL+X CTRL+X\n");
    const std::string fifo = dir + "/screen.fifo";
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Without O_NONBLOCK this open would wait for a writer, and the launcher that is to be the
    // writer has not been started yet.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // there before the run
    ASSERT_GE(reader, 0);
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is set before the fork, so no close can be missed. IN_CLOSE_WRITE is raised only
    // for descriptors that were open for writing; the test's own reading end does not count.
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_CLOSE_WRITE), 0);
    const std::vector<std::string> args = {
        pio_test::PatternPath(), "--drive",  "C:=" + dir, "--keys",
        dir + "/keys.txt",       "--screen", fifo,        "--quiet"};
    pid_t pid = fork();
    // The child gives up its standard streams, and setsid takes it out of the session of the
    // test's terminal, so the launcher cannot fall back on that terminal.
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        setsid();
        // An ignored signal stays ignored across exec, and so would make the alarm useless; the
        // default action ends the process. The pending alarm itself also lives on in the new
        // program.
        signal(SIGALRM, SIG_DFL);
        alarm(10);  // a launcher that waits for ever is ended, and the test fails
        // execv wants a list of non-const pointers ended by a null. They point into the child's
        // own copy of args, which stays in place until the exec.
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit ends the child without running the exit handlers or
        // flushing the stream buffers it has copied from the test process.
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    std::string got;
    // Plays the part of cat: it reads until the first end of file and never opens the FIFO again.
    // On Linux a FIFO that has had no writer yet reports nothing to poll, so the loop sleeps until
    // the launcher opens it. The limit of 20 seconds is longer than the child's alarm of 10, so a
    // launcher that hangs is ended before the test gives up. The variable open hides the function
    // of that name inside the loop.
    for (bool open = true; open;) {
        pollfd ready{reader, POLLIN, 0};
        if (poll(&ready, 1, 20000) <= 0) {
            break;
        }
        char buffer[4096];
        ssize_t n = read(reader, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            open = false;  // the writer closed it: the reader is done
        } else if (errno != EAGAIN && errno != EINTR) {
            break;
        }
    }
    // Closed before the wait: with no reader left, a launcher that is still writing gets an error
    // and does not block on a full FIFO while the test waits for it.
    close(reader);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status has a meaning only for a process that ended by itself. One ended by the
    // alarm stops the test here, with the signal's number in the message.
    ASSERT_TRUE(WIFEXITED(status)) << "the launcher did not end (signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    int closes = 0;
    // The bytes are read below as inotify_event records, so the buffer needs the alignment of that
    // type.
    alignas(inotify_event) char events[4096];
    // The child has been waited for, so its closes are already in the queue. The descriptor does
    // not block, and the read fails once the queue is empty, which ends the loop.
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            closes += (event->mask & IN_CLOSE_WRITE) != 0;
            // The records vary in length: a fixed part, then len bytes of name. Stepping by the
            // fixed part alone would land inside a name where there is one.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    EXPECT_EQ(closes, 1) << "the FIFO is closed once, after the text is written";
    // 25 line ends are the 25 rows of the screen, so the text came through whole. The two
    // characters looked for next are the corner and the first edge of a box.
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 25) << got;
    EXPECT_NE(got.find("\u250C\u2500"), std::string::npos) << got;
}

TEST(LauncherBinary, VersionPrintsTheVersion) {
    // No drive is mapped and no terminal is given, yet the exit code is 0: the version is printed
    // without either. The expected text is built from kVersion, so a new version needs no change
    // here.
    pio_test::ProcessResult result = pio_test::RunProgram({pio_test::LauncherPath(), "--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, std::string("cvsetup ") + launcher::kVersion + "\n");
    EXPECT_TRUE(result.err.empty());
}

TEST(LauncherBinary, HelpDocumentsEveryOption) {
    pio_test::ProcessResult result = pio_test::RunProgram({pio_test::LauncherPath(), "--help"});
    EXPECT_EQ(result.exitCode, 0);
    // Each entry must appear somewhere in the help exactly as written. Those with a number have
    // two spaces after it, so they also fix the layout of the list of exit codes. The entries
    // without dashes are words of the key script, names of keys and parts of longer explanations.
    for (const char* word : {"--drive",
                             "--floppies",
                             "--start",
                             "--cwd",
                             "--env",
                             "--adapter",
                             "--memory",
                             "--keys",
                             "--screen",
                             "--screen-attr",
                             "--demo",
                             "--keep",
                             "--help",
                             "--version",
                             "--quiet",
                             "--record",
                             "--journal",
                             "--fault KIND:L:N[+][=CODE]",
                             "open, create, read, write, seek, size",
                             "ahead",
                             "insert",
                             "eject",
                             "open L:",
                             "close L:",
                             "dump",
                             "CTRL+A",
                             "F11",
                             "64  a usage",
                             "66  a machine",
                             "69  no usable terminal",
                             "99  a headless run",
                             "\"--\" ends"}) {
        EXPECT_NE(result.out.find(word), std::string::npos) << word;
    }
}

TEST(LauncherBinary, HeadlessRunOutOfKeysExits99WithTheScreen) {
    std::string dir = pio_test::ScratchDir("launcher-" + std::to_string(getpid()));
    // Three keys: F1, UP and a quoted x, since the text from # to the end of the line is a
    // comment. The program takes all three and waits for a fourth, and there the run ends with 99.
    pio_test::WriteFile(dir + "/keys.txt", "F1 # help\nUP \"x\"\n");
    pio_test::ProcessResult result = pio_test::RunProgram(
        {pio_test::PatternPath(), "--drive", "C:=" + dir, "--keys", dir + "/keys.txt", "--screen",
         dir + "/screen.txt", "--screen-attr", dir + "/attr.txt"});
    EXPECT_EQ(result.exitCode, 99) << result.err;
    EXPECT_EQ(result.err,
              "cvplatform-pattern: exit 99: the key script ended while the program waited for a "
              "key\n");
    std::string screen = pio_test::ReadFile(dir + "/screen.txt");
    // The third key has the code 0x0078, where 0x78 is the letter x. The list in the next check
    // runs from the newest key to the oldest: 0078 for x, 4800 for UP and 3B00 for F1, the last
    // two with the scan code in the high byte.
    EXPECT_NE(screen.find("key #3 0x0078"), std::string::npos) << screen;
    EXPECT_NE(screen.find("0078 4800 3B00"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\u250C\u2500"), std::string::npos) << screen;
    std::string attr = pio_test::ReadFile(dir + "/attr.txt");
    // 25 rows of 80 cells with three characters each make 6000: two digits and a separator, as in
    // "17 ". The total leaves no room for further characters at the ends of rows.
    EXPECT_EQ(attr.size(), 25u * 80 * 3);
    EXPECT_EQ(attr.substr(0, 3), "17 ");
}

TEST(LauncherBinary, ExitCodeIsTheProgramsOwn) {
    std::string dir = pio_test::ScratchDir("launcher-" + std::to_string(getpid()));
    // These keys let the program end of its own accord, so the 0 is the program's own code and not
    // one of the launcher's.
    pio_test::WriteFile(dir + "/keys.txt", "CTRL+X CTRL+X\n");
    pio_test::ProcessResult result = pio_test::RunProgram(
        {pio_test::PatternPath(), "--drive", "C:=" + dir, "--keys", dir + "/keys.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "cvplatform-pattern: exit 0\n");
    // --quiet: no outcome line, whatever the end.
    for (const char* keys : {"CTRL+X CTRL+X\n", "F1\n"}) {
        // Overwrites the script of the turn before. The first one lets the program finish, the
        // second runs out after F1.
        pio_test::WriteFile(dir + "/keys.txt", keys);
        result = pio_test::RunProgram({pio_test::PatternPath(), "--drive", "C:=" + dir, "--keys",
                                       dir + "/keys.txt", "--quiet"});
        EXPECT_TRUE(result.err.empty()) << keys << result.err;
    }
    // Looks at the last turn only, whose script ran out: --quiet takes away the line and leaves
    // the code. Putting the two scripts in another order would break this check.
    EXPECT_EQ(result.exitCode, 99);
}

// A fault the run reached fails its call (the pattern program's F2 cannot
// create its log); one it never reached is said on standard error; neither
// changes the exit code.
TEST(LauncherBinary, FaultsFailTheirCallsAndOnesNeverReachedAreSaid) {
    std::string dir = pio_test::ScratchDir("launcher-fault-" + std::to_string(getpid()));
    pio_test::WriteFile(dir + "/keys.txt", "F2 CTRL+X CTRL+X\n");
    // A log from an earlier repeat would make the check for its absence fail, whatever the fault
    // did.
    std::filesystem::remove(dir + "/PATTERN.LOG");
    // Of the three faults only create:C:1 is met. No drive A: is mapped, so its fortieth read
    // cannot come, and with the create refused the run does not get to a second write on C:.
    pio_test::ProcessResult result = pio_test::RunProgram(
        {pio_test::PatternPath(), "--drive", "C:=" + dir, "--keys", dir + "/keys.txt", "--quiet",
         "--fault", "create:C:1", "--fault", "read:A:40", "--fault", "write:C:2+=39"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The faults that were not reached are listed in the order of the command line and in the form
    // that FaultText gives. --quiet holds back the outcome line but not these.
    EXPECT_EQ(result.err,
              "cvplatform-pattern: fault read:A:40 was never reached\n"
              "cvplatform-pattern: fault write:C:2+=39 was never reached\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/PATTERN.LOG")) << "the create failed";
    // Without the fault the log is made, and nothing is said.
    result = pio_test::RunProgram(
        {pio_test::PatternPath(), "--drive", "C:=" + dir, "--keys", dir + "/keys.txt", "--quiet"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.err.empty()) << result.err;
    EXPECT_TRUE(std::filesystem::exists(dir + "/PATTERN.LOG"));
}

// The examples directory is copied into a new sandbox: demo becomes dist, whose disk folders are
// the disks of A:, and machine becomes the directory of C:. The folders are named DISK1 and disk2
// on purpose: either case is recognised, and each name is kept as it is on the host.
TEST(LauncherDemo, SandboxMapsTheDistributionAndTheMachine) {
    std::string examples = pio_test::ScratchDir("demo-examples-" + std::to_string(getpid()));
    std::filesystem::create_directories(examples + "/demo/DISK1");
    std::filesystem::create_directories(examples + "/demo/disk2");
    std::filesystem::create_directories(examples + "/machine/LUMEN");
    pio_test::WriteFile(examples + "/demo/DISK1/SETUP.INF", "x");
    pio_test::WriteFile(examples + "/machine/LUMEN/LUM.INI", "[lumen]\n");
    launcher::Options options;
    std::string sandbox;
    std::string error;
    ASSERT_TRUE(launcher::PrepareDemo(examples, &options, &sandbox, &error)) << error;
    const machine::Config& c = options.config;
    ASSERT_EQ(c.drives.size(), 2u);
    EXPECT_EQ(c.drives[0].letter, 'A');
    EXPECT_EQ(c.drives[0].kind, machine::DriveKind::kRemovable);
    ASSERT_EQ(c.drives[0].disks.size(), 2u);
    EXPECT_EQ(c.drives[0].disks[0], sandbox + "/dist/DISK1");
    EXPECT_EQ(c.drives[0].disks[1], sandbox + "/dist/disk2");
    EXPECT_EQ(c.drives[1].letter, 'C');
    // Both files are read by their place in the sandbox, so the checks prove that the contents
    // were copied and not only that the paths were set.
    EXPECT_EQ(pio_test::ReadFile(c.drives[1].disks[0] + "/LUMEN/LUM.INI"), "[lumen]\n");
    EXPECT_EQ(pio_test::ReadFile(sandbox + "/dist/DISK1/SETUP.INF"), "x");
    EXPECT_EQ(c.environment.size(), 2u);
    // PrepareDemo leaves the sandbox in place for the run to use, so whoever calls it alone has to
    // remove it.
    std::filesystem::remove_all(sandbox);
}

// When demo has no disk folders, the copied dist directory is itself the only disk of A:. An
// examples directory that does not exist makes the preparation fail.
TEST(LauncherDemo, WithoutDiskFoldersTheDistributionIsDiskOne) {
    std::string examples = pio_test::ScratchDir("demo-flat-" + std::to_string(getpid()));
    std::filesystem::create_directories(examples + "/demo");
    std::filesystem::create_directories(examples + "/machine");
    pio_test::WriteFile(examples + "/demo/SETUP.INF", "x");
    launcher::Options options;
    std::string sandbox;
    std::string error;
    ASSERT_TRUE(launcher::PrepareDemo(examples, &options, &sandbox, &error)) << error;
    ASSERT_EQ(options.config.drives[0].disks.size(), 1u);
    EXPECT_EQ(options.config.drives[0].disks[0], sandbox + "/dist");
    std::filesystem::remove_all(sandbox);
    EXPECT_FALSE(launcher::PrepareDemo("/nonexistent/examples", &options, &sandbox, &error));
}

TEST(LauncherDemo, ReportNamesTheSandboxAndEveryChange) {
    std::string c = pio_test::ScratchDir("demo-report-" + std::to_string(getpid()));
    std::filesystem::remove_all(c + "/CV");  // left by an earlier repeat of this test
    machine::Config config;
    machine::DriveSpec drive;
    drive.letter = 'C';
    drive.disks = {c};
    config.drives = {drive};
    std::string error;
    // DemoReport takes no machine as an argument; the list of changes it prints comes from the
    // machine started here, so the boot has to come first. The drive is given only a letter and a
    // directory, and its other fields keep their defaults.
    ASSERT_TRUE(machine::Boot(config, &error)) << error;
    // The journal first, the summary after it, so that it stays in view.
    EXPECT_EQ(launcher::DemoReport("/tmp/box", 2),
              "What the run changed:\n  nothing\n"
              "The demo ran in /tmp/box (A: /tmp/box/dist, C: /tmp/box/machine); exit code 2.\n");
    // A third argument puts the reason in brackets after the exit code; without one the sentence
    // ends at the number. The directories of A: and C: in the summary are made from the sandbox's
    // name, not from the started drive, whose directory is the scratch one.
    EXPECT_EQ(launcher::DemoReport("/tmp/box", 1, "closing screen lumen"),
              "What the run changed:\n  nothing\n"
              "The demo ran in /tmp/box (A: /tmp/box/dist, C: /tmp/box/machine); exit code 1 "
              "(closing screen lumen).\n");
    // A real change, made through the DOS call so that the machine records it; 0 is success. From
    // here on the report no longer says "nothing".
    ASSERT_EQ(dos::DosMakeDir("C:\\CV"), 0);
    // The fourth argument is text of its own that goes between the list of changes and the
    // summary. A null reason leaves out the brackets, as in the first call.
    std::string report = launcher::DemoReport("/tmp/box", 1, nullptr, "undone C:\\CV\n");
    EXPECT_EQ(report.rfind("What the run changed:\nmade directory C:\\CV (host " + c +
                               "/CV)\nundone C:\\CV\nThe demo ran in /tmp/box",
                           0),
              0u)
        << report;
    EXPECT_EQ(launcher::DemoSandboxLine("/tmp/box", true, ""), "The sandbox is kept in /tmp/box\n");
    EXPECT_EQ(launcher::DemoSandboxLine("/tmp/box", false, ""),
              "The sandbox has been removed (--keep keeps it).\n");
}

// --demo run on a stand-in examples directory (a script, a machine
// directory, keys that leave at once), the sandbox made below it; with keep,
// --keep too.
pio_test::ProcessResult RunDemo(const std::string& examples, bool keep) {
    std::filesystem::create_directories(examples + "/demo");
    std::filesystem::create_directories(examples + "/machine");
    pio_test::WriteFile(examples + "/demo/SETUP.INF", "x");
    pio_test::WriteFile(examples + "/keys.txt", "CTRL+X CTRL+X\n");
    // The launcher inherits these from the test process: the first says where the examples are,
    // the second where temporary directories are made. Both name the same directory, so a test can
    // find the sandbox by listing it.
    setenv("CVSETUP_EXAMPLES", examples.c_str(), 1);
    setenv("TMPDIR", examples.c_str(), 1);
    std::vector<std::string> args = {pio_test::PatternPath(), "--demo"};
    if (keep)
        args.push_back("--keep");
    args.insert(args.end(), {"--keys", examples + "/keys.txt"});
    pio_test::ProcessResult result = pio_test::RunProgram(args);
    unsetenv("CVSETUP_EXAMPLES");
    unsetenv("TMPDIR");
    return result;
}

TEST(LauncherDemo, RunPrintsTheReportAfterTheRun) {
    std::string examples = pio_test::ScratchDir("demo-run-" + std::to_string(getpid()));
    pio_test::ProcessResult result = RunDemo(examples, true);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The journal, the summary, and last the kept sandbox.
    ASSERT_EQ(
        result.out.rfind(
            "What the run changed:\n  nothing\nThe demo ran in " + examples + "/cvsetup-demo-", 0),
        0u)
        << result.out;
    const std::string kept = "The sandbox is kept in ";
    // Searches from the end, because the line about the sandbox is the last one. What follows the
    // words, up to the end of the output, is then the path and its line break.
    size_t at = result.out.rfind(kept);
    ASSERT_NE(at, std::string::npos) << result.out;
    std::string sandbox = result.out.substr(at + kept.size());
    ASSERT_FALSE(sandbox.empty());
    EXPECT_EQ(sandbox.back(), '\n') << "the kept directory is the last line";
    // With the final line break gone there must be no other, or something was printed after the
    // path.
    sandbox.pop_back();
    EXPECT_EQ(sandbox.find('\n'), std::string::npos) << result.out;
    EXPECT_EQ(sandbox.rfind(examples + "/cvsetup-demo-", 0), 0u) << sandbox;
    // Since --keep was given, the sandbox still exists after the launcher has ended and still
    // holds the copied distribution.
    EXPECT_TRUE(std::filesystem::is_regular_file(sandbox + "/dist/SETUP.INF")) << sandbox;
    EXPECT_NE(result.out.find("The demo ran in " + sandbox + " (A: "), std::string::npos);
    // The summary and the line about the sandbox follow each other directly, with nothing printed
    // between them.
    EXPECT_NE(result.out.find("exit code 0.\n" + kept), std::string::npos) << result.out;
}

}  // namespace

TEST(LauncherDemo, TheSandboxIsRemovedAtTheEndUnlessKept) {
    // A directory name of its own, so that the sandbox which the test with --keep leaves behind
    // cannot be taken for one left by this run.
    std::string examples = pio_test::ScratchDir("demo-removed-" + std::to_string(getpid()));
    pio_test::ProcessResult result = RunDemo(examples, false);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("exit code 0.\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("The sandbox has been removed (--keep keeps it).\n"),
              std::string::npos)
        << result.out;
    // TMPDIR pointed at this directory during the run, so a sandbox that had not been removed
    // would be listed here. The words in the output alone would not prove that it is gone.
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        EXPECT_NE(entry.path().filename().string().rfind("cvsetup-demo-", 0), 0u)
            << entry.path() << " left behind";
    }
}
