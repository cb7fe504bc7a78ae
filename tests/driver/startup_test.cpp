// The start-up inside the machine: where the script is read from, the
// fatal screens of a missing script and of too little memory, and the
// disk-path table built from the netsetup list.
#include <gtest/gtest.h>

#include <string>

#include "../support/inf_fixture.h"
#include "copy/timestamp_check.h"
#include "driver/setup_main.h"
#include "driver/setup_paths.h"
#include "driver/start_up.h"
#include "inf/lists.h"
#include "inf/reader.h"
#include "inf/symbols.h"

namespace {

using inf_test::Outcome;
using inf_test::ScratchDir;
using inf_test::WriteFile;

machine::DriveSpec Drive(char letter, machine::DriveKind kind, const std::string& dir) {
    machine::DriveSpec mapping;
    mapping.letter = letter;
    mapping.kind = kind;
    mapping.disks = {dir};
    return mapping;
}

Outcome RunSetup(const machine::Config& config, const std::string& keys = "") {
    return inf_test::RunIn(
        config,
        [] {
            SetupMain();
            return std::string("returned");
        },
        keys);
}

TEST(StartUp, MissingScript) {
    std::string dir = ScratchDir("startup_missing");
    Outcome outcome = RunSetup(inf_test::DriveC(dir));
    EXPECT_EQ(outcome.exitCode, 8);
    const machine::Cell* cells = machine::ScreenCells();
    for (int row = 0; row < 25; row++) {
        EXPECT_EQ(outcome.rows[row],
                  row == 22 ? "Information file is not in current directory." : "")
            << row;
        for (int column = 0; column < 80; column++) {
            // Row 22 in the reversed colours of slot 5 (white on blue), the
            // rest grey on black.
            ASSERT_EQ(cells[row * 80 + column].attribute, row == 22 ? 0x71 : 0x07)
                << row << "," << column;
        }
    }
    EXPECT_EQ(outcome.cursor.row, 20);
    EXPECT_EQ(outcome.cursor.column, 1);
    EXPECT_TRUE(outcome.cursor.visible);
}

TEST(StartUp, TooLittleMemoryIsReportedBeforeTheMissingFile) {
    std::string dir = ScratchDir("startup_memory");
    Outcome outcome = RunSetup(inf_test::DriveC(dir, 8192));
    EXPECT_EQ(outcome.exitCode, 10);
    EXPECT_EQ(outcome.rows[22], "Not enough memory (Setup needs at least 128K).");
}

struct PlaceCase {
    const char* name;
    const char* start;  // null: a DOS that gives no program path
    const char* cwd;
    const char* sourcePath;
    const char* row22;  // the marker of the script that was read
};

TEST(StartUp, ScriptIsReadFromTheStartDirectory) {
    const std::string longStart = "C:\\" + std::string(140, 'D') + "\\SETUP.EXE";
    const PlaceCase cases[] = {
        {"disk1", "A:\\DISK1\\SETUP.EXE", "C:\\", "A:\\DISK1\\",
         "Error in .INF, [in disk1], line 1."},
        {"root_of_a", "A:\\SETUP.EXE", "C:\\WORK", "A:\\", "Error in .INF, [in root], line 1."},
        {"lower_case", "a:\\disk1\\setup.exe", "C:\\", "A:\\DISK1\\",
         "Error in .INF, [in disk1], line 1."},
        // A drive without a directory is that drive's root.
        {"drive_only", "A:SETUP.EXE", "C:\\WORK", "A:\\", "Error in .INF, [in root], line 1."},
        {"no_program_path", nullptr, "C:\\WORK", "\\", "Error in .INF, [in work], line 1."},
        // Too long for SourcePath: taken as no path at all.
        {"path_too_long", longStart.c_str(), "C:\\WORK", "\\", "Error in .INF, [in work], line 1."},
    };
    std::string a = ScratchDir("startup_a");
    std::string c = ScratchDir("startup_c");
    WriteFile(a + "/SETUP.INF", "[in root]\n");
    WriteFile(a + "/DISK1/SETUP.INF", "[in disk1]\n");
    WriteFile(c + "/WORK/SETUP.INF", "[in work]\n");
    for (const auto& p : cases) {
        machine::Config config;
        config.drives.push_back(Drive('A', machine::DriveKind::kRemovable, a));
        config.drives.push_back(Drive('C', machine::DriveKind::kFixed, c));
        if (p.start != nullptr) {
            config.startPath = std::string(p.start);
        } else {
            config.startPath.reset();
        }
        config.cwd = p.cwd;
        Outcome outcome = RunSetup(config);
        EXPECT_EQ(outcome.exitCode, 10) << p.name << "\n" << inf_test::Dump(outcome);
        EXPECT_EQ(outcome.rows[22], p.row22) << p.name;
        EXPECT_STREQ(SourcePath, p.sourcePath) << p.name;
    }
}

// A script with every fixed section, the netsetup list given.
std::string FullScript(const std::string& netsetup) {
    std::string text = "[macro]\n";
    for (int i = 0; i < kFixedVariableCount; i++) {
        text += std::string(FixedVariableNames[i]) + "=\"x\"\n";
    }
    text += "[list sdisks]\n1:DISK1,\"Disk 1\"\n[list filestocopy]\n1:SETUP.EXE\n";
    text += "[list netsetup]\n" + netsetup;
    text += "[list ddisks]\n1:D,\"Dest\"\n[list remove]\n";
    for (int i = 0; i < kFixedMenuCount; i++) {
        text += std::string("[menu ") + FixedMenuNames[i] + "]\n\"OK\"\n";
    }
    for (int i = 0; i < kFixedScreenCount; i++) {
        text += std::string("[screen ") + FixedScreenNames[i] + "]\n" + FixedScreenNames[i] + "\n";
    }
    return text;
}

// The table as text: the disk numbers with a path, then the last number.
std::string TableText() {
    StartUp(StartUpStep::kDiskPathTable);
    std::string text;
    for (int disk = 0; disk <= DiskPathLast + 1; disk++) {
        if (DiskPathTable[disk] != nullptr) {
            text += std::to_string(disk) + "=" + DiskPathTable[disk] + " ";
        }
    }
    text += "last " + std::to_string(DiskPathLast);
    text += DiskPath(-1) == nullptr && DiskPath(DiskPathLast + 1) == nullptr &&
                    DiskPath(40000) == nullptr
                ? " bounded"
                : " unbounded";
    return text;
}

TEST(StartUp, DiskPathTable) {
    const struct {
        const char* name;
        std::string netsetup;
        const char* expected;
    } cases[] = {
        {"disks_1_and_3", "1:X,\"..\\DISK1\"\n3:Y,\"E:\\NET\\D3\"\n",
         "1=..\\DISK1 3=E:\\NET\\D3 last 25 bounded"},
        {"later_row_replaces", "2:X,\"FIRST\"\n2:Y,\"SECOND\"\n0:Z\n", "2=SECOND last 25 bounded"},
        {"high_disk_raises_last", "30:X,\"P30\"\n", "30=P30 last 30 bounded"},
        {"empty_netsetup", "", "last 25 bounded"},
    };
    for (const auto& c : cases) {
        auto outcome =
            inf_test::RunWithScript(c.name, FullScript(c.netsetup), [] { return TableText(); });
        EXPECT_EQ(outcome.exitCode, 0) << c.name << "\n" << inf_test::Dump(outcome);
        EXPECT_EQ(outcome.result, c.expected) << c.name;
    }
}

TEST(StartUp, ScriptWithoutNetsetupListGetsAnEmptyTable) {
    auto outcome =
        inf_test::RunWithScript("no_netsetup", "[list sdisks]\n1:A\n", [] { return TableText(); });
    EXPECT_EQ(outcome.result, "last 25 bounded");
}

TEST(StartUp, TooManyDisks) {
    auto outcome = inf_test::RunWithScript(
        "too_many_disks", FullScript("32000:X,\"FAR\"\n"),
        [] {
            inf_test::StartUpColors();
            TableText();
            return std::string("returned");
        },
        131072);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.rows[22], "Programming error - too many disks");
}

// The parser cannot give a netsetup row a disk outside the table, so the
// rows are altered after reading to reach the check.
TEST(StartUp, BadDiskNumber) {
    const struct {
        const char* name;
        int16_t disk;
    } cases[] = {{"below_zero", -2}, {"above_the_highest", 26}};
    for (const auto& c : cases) {
        static int16_t disk;
        disk = c.disk;
        auto outcome = inf_test::RunWithScript(c.name, FullScript("1:X,\"P1\"\n2:Y,\"P2\"\n"), [] {
            StartUp(StartUpStep::kReadScript);
            Lists[2]->first->next->disk = disk;
            BuildDiskPathTable();
            return std::string("returned");
        });
        EXPECT_EQ(outcome.exitCode, 0) << c.name;
        EXPECT_EQ(outcome.rows[22], "Programming error - bad disk number") << c.name;
    }
}

TEST(StartUp, CompleteScriptReachesTheClosingScreen) {
    std::string dir = ScratchDir("startup_complete");
    WriteFile(dir + "/SETUP.INF", FullScript("1:X,\"..\\D1\"\n"));
    // Ctrl+X at the installation's first question, then Enter on incsetup.
    Outcome outcome = RunSetup(inf_test::DriveC(dir), "CTRL+X ENTER\n");
    EXPECT_EQ(outcome.exitCode, 2) << inf_test::Dump(outcome);
    EXPECT_STREQ(SourcePath, "C:\\");
    EXPECT_STREQ(DiskPath(1), "..\\D1");
    EXPECT_TRUE(TimeStampCheckOn);
}

TEST(StartUp, WhileTheClosingScreenWaits) {
    std::string dir = ScratchDir("startup_waiting");
    WriteFile(dir + "/SETUP.INF", FullScript(""));
    // Ctrl+X at the installation's first question; then the run stops where
    // the closing screen waits for a key.
    Outcome outcome = RunSetup(inf_test::DriveC(dir), "CTRL+X\n");
    EXPECT_EQ(outcome.exitCode, machine::kExitKeysExhausted);
    EXPECT_TRUE(machine::BreakIgnored());
    EXPECT_TRUE(machine::CriticalErrorHandlerInstalled());
    EXPECT_TRUE(TimeStampCheckOn);
    EXPECT_EQ(outcome.rows[0], "incsetup");
}

}  // namespace
