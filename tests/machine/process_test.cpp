// The process: environment, the program's own path, running and ending,
// the break signal, and the command interpreter with its FORMAT command.
#include <gtest/gtest.h>

#include <string>

#include "../support/dos_machine_fixture.h"
#include "machine/dos_files.h"
#include "machine/dos_keyboard.h"
#include "machine/dos_process.h"
#include "machine/dos_stdio.h"
#include "machine/machine.h"

namespace {

using namespace dos_test;

// Boots an emulated DOS machine over temporary host directories and checks what a program sees of
// its process: environment, start directory, exit code, break flag and child commands. A test
// fills a config, boots with it, then calls the DOS services and compares both their results and
// the host files. Booting comes first because the services act on one machine shared by the whole
// process, and a second boot puts a new configuration in its place. Small free functions serve as
// program bodies handed to the machine's run call, while the FORMAT tests share a fixture that
// boots a floppy drive and a hard disk.
TEST(ProcessTest, EnvironmentAndProgramPath) {
    TempDir temp;
    machine::Config config;
    config.drives = {Fixed('C', temp.Dir("c"))};
    config.environment = {
        {"PATH", "C:\\DOS;C:\\LUMEN"}, {"comspec", "C:\\COMMAND.COM"}, {"PATH", "C:\\LATER"}};
    ASSERT_TRUE(machine::Boot(config, nullptr));
    ASSERT_NE(dos::DosGetEnv("PATH"), nullptr);
    EXPECT_STREQ(dos::DosGetEnv("PATH"), "C:\\LATER") << "a later setting wins";
    EXPECT_STREQ(dos::DosGetEnv("COMSPEC"), "C:\\COMMAND.COM") << "names are upper case";
    EXPECT_STREQ(dos::DosGetEnv("comspec"), "C:\\COMMAND.COM");
    EXPECT_EQ(dos::DosGetEnv("TEMP"), nullptr);
    EXPECT_STREQ(dos::DosProgramPath(), "A:\\SETUP.EXE");
    config.startPath.reset();
    ASSERT_TRUE(machine::Boot(config, nullptr));
    EXPECT_EQ(dos::DosProgramPath(), nullptr) << "a DOS that gives no path";
}

// Each row boots afresh and checks which drive and directory the program starts in. An explicit
// cwd wins, otherwise C:'s root is used, and without a C: the directory part of the start path
// decides: A:\INSTALL\SETUP.EXE starts in INSTALL on drive 0. Drives count from A: as 0, so C: is
// 2.
TEST(ProcessTest, StartDirectoryTable) {
    TempDir temp;
    std::string c = temp.Dir("c");
    temp.Dir("c/SUB");
    std::string a = temp.Dir("a");
    temp.Dir("a/INSTALL");
    struct Case {
        const char* name;
        bool mapC;
        std::string cwd;
        std::string startPath;
        int drive;
        const char* dir;
    } cases[] = {
        {"C: root by default", true, "", "A:\\SETUP.EXE", 2, ""},
        {"the start directory without C:", false, "", "A:\\INSTALL\\SETUP.EXE", 0, "INSTALL"},
        {"--cwd", true, "C:\\SUB", "A:\\SETUP.EXE", 2, "SUB"},
        {"--cwd on A:", true, "A:", "A:\\SETUP.EXE", 0, ""},
    };
    for (const Case& k : cases) {
        machine::Config config;
        config.drives = {Removable('A', {a})};
        if (k.mapC) {
            config.drives.push_back(Fixed('C', c));
        }
        config.cwd = k.cwd;
        config.startPath = k.startPath;
        std::string error;
        ASSERT_TRUE(machine::Boot(config, &error)) << k.name << ": " << error;
        EXPECT_EQ(dos::DosCurrentDrive(), k.drive) << k.name;
        char dir[64];
        // Drive 0 means the current drive here, unlike in DosCurrentDrive, where 0 is A:. The
        // directory comes back without drive letter or leading backslash, so a root is the empty
        // string.
        ASSERT_EQ(dos::DosGetCurrentDir(0, dir, sizeof dir), 0) << k.name;
        EXPECT_STREQ(dir, k.dir) << k.name;
    }
    machine::Config config;
    config.drives = {Fixed('C', c)};
    config.cwd = "C:\\NOWHERE";
    std::string error;
    EXPECT_FALSE(machine::Boot(config, &error));
    EXPECT_NE(error.find("NOWHERE"), std::string::npos);
    // The bad cwd is cleared so that the missing host directory is the only reason left for the
    // boot to fail.
    config.cwd = "";
    config.drives = {Fixed('C', temp.path() + "/missing")};
    EXPECT_FALSE(machine::Boot(config, &error));
    EXPECT_NE(error.find("missing"), std::string::npos);
}

void EndWith42() {
    dos::DosExit(42);
}
void ReturnNormally() {}
void EndWith300() {
    dos::DosExit(300);
}

// Starts at -1, a value ReadBreakState never stores, so a run that did not reach the function
// cannot pass for a 0.
int breakSeen = -1;
// Reads the flag before setting it. Run twice, it sees 0 the second time only if the flag is put
// back at the start of a run.
void ReadBreakState() {
    breakSeen = machine::BreakIgnored() ? 1 : 0;
    dos::DosSetBreakIgnored(true);
}

void OpenAndExit() {
    // Opened in text mode and deliberately left open: the text reaches the host only through the
    // flush at exit, with \n turned into \r\n.
    dos::DosFile* f = dos::FileOpen("C:\\LEFT.TXT", "w");
    EXPECT_EQ(dos::FilePuts("unflushed\n", f), 0);
    dos::DosExit(1);  // the run time flushes and closes at exit
}

void WaitForAKey() {
    dos::DosReadCharRaw();
    // Reached only if a key arrives. Without one the run ends inside the read, and its exit code
    // is kExitKeysExhausted instead of 0.
    dos::DosExit(0);
}

TEST(ProcessTest, RunReturnsTheExitCode) {
    TempDir temp;
    std::string c = temp.Dir("c");
    BootDrives({Fixed('C', c)});
    EXPECT_EQ(machine::Run(EndWith42), 42);
    EXPECT_EQ(machine::Run(ReturnNormally), 0);
    // 300 is 0x12C, so the low byte that remains is 0x2C, or 44.
    EXPECT_EQ(machine::Run(EndWith300), 300 & 0xFF) << "DOS exit codes are a byte";
    EXPECT_EQ(machine::Run(OpenAndExit), 1);
    EXPECT_EQ(ReadHostFile(c + "/LEFT.TXT"), "unflushed\r\n");
    EXPECT_EQ(machine::Run(WaitForAKey), machine::kExitKeysExhausted)
        << "without a frontend no key ever comes";
}

TEST(ProcessTest, BreakSignalIsPerRun) {
    TempDir temp;
    BootDrives({Fixed('C', temp.Dir("c"))});
    machine::Run(ReadBreakState);
    EXPECT_EQ(breakSeen, 0) << "the default at the start of a run";
    // The flag set by the program outlives its run; it is the next run's start that clears it.
    EXPECT_TRUE(machine::BreakIgnored());
    machine::Run(ReadBreakState);
    EXPECT_EQ(breakSeen, 0);
    dos::DosSetBreakIgnored(false);
    EXPECT_FALSE(machine::BreakIgnored());
}

// Boots a floppy in A: and a hard disk C: holding an interpreter and FORMAT.COM. Both files are
// plain text, since they only have to exist at their paths for a command to be accepted.
class FormatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        c = temp.Dir("c");
        floppy = temp.Dir("floppy");
        WriteHostFile(c + "/COMMAND.COM", "interpreter");
        WriteHostFile(c + "/DOS/FORMAT.COM", "format");
        WriteHostFile(floppy + "/OLD.TXT", "keep me");
        machine::Config config;
        config.drives = {Removable('A', {floppy}, 0), Fixed('C', c)};
        config.environment = {{"COMSPEC", "C:\\COMMAND.COM"}, {"PATH", "C:\\DOS"}};
        std::string error;
        ASSERT_TRUE(machine::Boot(config, &error)) << error;
    }
    TempDir temp;
    std::string c, floppy;
};

TEST_F(FormatTest, FormatPutsANewBlankDiskIn) {
    EXPECT_EQ(dos::DosRunCommand("C:\\COMMAND.COM", "C:\\DOS\\FORMAT A:"), 0);
    EXPECT_EQ(machine::DiskCount('A'), 2);
    EXPECT_EQ(machine::InsertedDiskNumber('A'), 2);
    // The new disk is a host directory beside the first one, named after it with a running number,
    // which is why the old disk's files survive.
    std::string fresh = machine::DriveHostDirectory('A');
    EXPECT_EQ(fresh, floppy + "-format-1");
    EXPECT_TRUE(HostExists(fresh));
    dos::FindData area{};
    EXPECT_EQ(dos::DosFindFirst("A:\\*.*", 0, &area), -1) << "a blank disk";
    EXPECT_EQ(dos::DosLastError(), dos::kErrNoMoreFiles);
    EXPECT_EQ(ReadHostFile(floppy + "/OLD.TXT"), "keep me") << "no host file is touched";
    ASSERT_FALSE(machine::Journal().empty());
    EXPECT_EQ(machine::Journal().back().change, machine::Change::kFormatted);
    EXPECT_EQ(machine::Journal().back().hostPath, fresh);
    // Again: another new disk.
    EXPECT_EQ(dos::DosRunCommand("C:\\COMMAND.COM", "  c:\\dos\\format   a:  "), 0);
    EXPECT_EQ(machine::DriveHostDirectory('A'), floppy + "-format-2");
}

TEST_F(FormatTest, FormatFromTheCurrentDirectoryOrPath) {
    EXPECT_EQ(dos::DosRunCommand("C:\\COMMAND.COM", "FORMAT A:"), 0) << "found along PATH";
    // A drive letter without a backslash means C:'s current directory, and PATH is not searched
    // for it. The same line therefore fails in the root and works after the change to C:\DOS.
    EXPECT_EQ(dos::DosRunCommand("C:\\COMMAND.COM", "C:FORMAT A:"), 1) << "not in C:'s root";
    ASSERT_EQ(dos::DosChangeDir("C:\\DOS"), 0);
    EXPECT_EQ(dos::DosRunCommand("C:\\COMMAND.COM", "C:FORMAT A:"), 0);
    // B: is the one device's other letter: its disk is the same device's.
    EXPECT_EQ(dos::DosRunCommand("C:\\COMMAND.COM", "C:\\DOS\\FORMAT B:"), 0);
    // One original disk plus three successful formats; the refused command added none.
    EXPECT_EQ(machine::DiskCount('A'), 4);
}

// Code 1 marks a line that is not accepted as FORMAT with a single drive argument, code 4 a FORMAT
// whose target cannot be formatted. The rows with shell characters show that the line is not
// handed to a host shell.
TEST_F(FormatTest, EverythingElseIsABadCommand) {
    testing::internal::CaptureStdout();
    struct Case {
        const char* line;
        int code;
    } cases[] = {
        {"DIR", 1},
        {"", 1},
        {"C:\\DOS\\FORMAT", 1},
        {"C:\\DOS\\FORMAT A: /S", 1},
        {"C:\\NODOS\\FORMAT A:", 1},
        {"C:\\DOSFORMAT A:", 1},
        {"C:\\DOS\\FORMAT A: & rm -rf /", 1},
        {"echo hi > /tmp/x; C:\\DOS\\FORMAT A:", 1},
        {"C:\\DOS\\DISKCOPY A:", 1},
        {"C:\\DOS\\FORMAT C:", 4},  // a fixed disk is not formatted
        {"C:\\DOS\\FORMAT Q:", 4},
        {"C:\\DOS\\FORMAT AB", 4},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(dos::DosRunCommand("C:\\COMMAND.COM", k.line), k.code) << k.line;
    }
    EXPECT_EQ(machine::DiskCount('A'), 1);
    // This also ends the capture. A failed row above prints its message to stdout, so it would
    // make this check fail as well.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Here -1 means that the interpreter itself could not be started and the reason is in
    // DosLastError, whereas 1 and 4 are exit codes of a command that ran.
    EXPECT_EQ(dos::DosRunCommand("C:\\NOCOMMAND.COM", "C:\\DOS\\FORMAT A:"), -1)
        << "no interpreter there";
    EXPECT_EQ(dos::DosLastError(), dos::kErrFileNotFound);
    EXPECT_EQ(dos::DosRunCommand("/bin/sh", "C:\\DOS\\FORMAT A:"), -1) << "never a host program";
    EXPECT_EQ(machine::DiskCount('A'), 1);
}

// Boots again over the fixture's machine with A: read-only. No PATH is set this time, so the
// command names FORMAT by its full path. The attempt ends with code 4, adds no disk and counts as
// one critical error.
TEST_F(FormatTest, WriteProtectedDriveIsNotFormatted) {
    machine::DriveSpec a = Removable('A', {floppy});
    a.readOnly = true;
    machine::Config config;
    config.drives = {a, Fixed('C', c)};
    config.environment = {{"COMSPEC", "C:\\COMMAND.COM"}};
    ASSERT_TRUE(machine::Boot(config, nullptr));
    EXPECT_EQ(dos::DosRunCommand("C:\\COMMAND.COM", "C:\\DOS\\FORMAT A:"), 4);
    EXPECT_EQ(machine::DiskCount('A'), 1);
    EXPECT_EQ(machine::CriticalErrorCount(), 1);
}

}  // namespace
