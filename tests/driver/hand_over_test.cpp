// The hand-over files byte for byte, the backups, and the failures that end
// the installation on incsetup.
#include "driver/hand_over.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/flow_machine.h"
#include "driver/help_patch.h"
#include "driver/install_flow.h"
#include "driver/setup_paths.h"

namespace {

using flow_test::Exists;
using flow_test::FlowMachine;
using flow_test::ReadFile;

// dest ends in a backslash, as DestPath does, while destHost names the same directory below the
// machine's root, without a drive letter. patched selects which help texts HandOverBody sets
// before the files are written.
struct HandOverCase {
    const char* name;
    const char* dest;      // DestPath
    const char* destHost;  // its host directory under the area
    const char* lumen;     // LumenDir
    bool patched;
};

// -100 is neither of the results tested, 0 and 1, so a body that never reached WriteHandOverFiles
// is noticed. Tests set it again before a run.
int Result = -100;
// HandOverBody takes no arguments and finds its case here. It points at a local of the running
// test, so it must be set before Run and not be used after that test returns.
const HandOverCase* Current = nullptr;
std::string LumenAfter;

// The two INI files are the sources of LUM.BAK and DESKMGR.BAK. They go to C:\LUMEN whatever
// c.lumen says, so a case with another Lumen directory starts without them.
FlowMachine HandOverMachine(const HandOverCase& c) {
    FlowMachine setup = flow_test::MakeMachine(std::string("handover_") + c.name);
    setup.AddDrive('D', "d");
    std::filesystem::create_directories(setup.Dir(c.destHost));
    flow_test::WriteFile(setup.C("LUMEN/LUM.INI"), "[boot]\r\nload=x\r\n");
    flow_test::WriteFile(setup.C("LUMEN/DESKMGR.INI"), "[desk]\r\n");
    return setup;
}

void HandOverBody() {
    SetDestPath(Current->dest);
    SetLumenDir(Current->lumen);
    SetLumenCoreDir("C:\\SHARED");
    std::string d = Current->dest;
    if (d.size() > 3)
        d.pop_back();
    if (Current->patched) {
        SetSubHelpTexts((std::string(Current->dest) + "LLUMHELP.EXE").c_str(), "LLUMHELP.EXE", "");
    } else {
        SetSubHelpTexts("LUMHELP.EXE", "LUMHELP.EXE", Current->dest);
    }
    Result = WriteHandOverFiles();
    LumenAfter = std::string(LumenDir()) + " " + LumenCoreDir() + " " + DestPath;
}

// SU2.BAT starts SU3.BAT without CALL, so control does not come back to it, and SU3.BAT can then
// delete SU2.BAT. The CHDIR before it matters, because SU3.BAT is named without a directory.
TEST(HandOver, TheFourFilesByteForByte) {
    const HandOverCase c = {"apps", "C:\\APPS\\", "c/APPS", "C:\\LUMEN\\", true};
    FlowMachine setup = HandOverMachine(c);
    Current = &c;
    Result = -100;
    auto outcome = flow_test::Run(setup, "", HandOverBody);
    EXPECT_EQ(outcome.exitCode, 0) << flow_test::Dump(outcome);
    EXPECT_EQ(Result, 1);
    EXPECT_EQ(ReadFile(setup.C("APPS/SETUP.SUB")),
              "C:\\APPS\r\nC:\\LUMEN\r\nC:\\APPS\\LLUMHELP.EXE\r\nLLUMHELP.EXE\r\n\r\nC:\r\n");
    EXPECT_EQ(ReadFile(setup.C("APPS/LEARN.BAT")),
              "ECHO OFF\r\nCLS\r\nECHO Loading Learning Lumen...\r\n"
              "C:\\LUMEN\\LUM.COM C:\\APPS\\LLUM.EXE /DOSSTART\r\n");
    EXPECT_EQ(ReadFile(setup.C("APPS/SU2.BAT")),
              "ECHO OFF\r\nCLS\r\nC:\\LUMEN\\LUM.COM C:\\APPS\\LSET.EXE SETUP.SUB\r\n"
              "DEL C:\\APPS\\LSET.EXE\r\nC:\r\nCHDIR \\APPS\r\nSU3.BAT\r\n");
    EXPECT_EQ(ReadFile(setup.C("APPS/SU3.BAT")), "DEL C:\\APPS\\SU2.BAT\r\n");
    EXPECT_EQ(ReadFile(setup.C("LUMEN/LUM.BAK")), "[boot]\r\nload=x\r\n");
    EXPECT_EQ(ReadFile(setup.C("LUMEN/DESKMGR.BAK")), "[desk]\r\n");
    // LumenDir and LumenCoreDir end in a backslash afterwards; DestPath too.
    EXPECT_EQ(LumenAfter, "C:\\LUMEN\\ C:\\SHARED\\ C:\\APPS\\");
}

TEST(HandOver, ADestinationAtADriveRoot) {
    const HandOverCase c = {"root", "D:\\", "d", "C:\\LUMEN\\", false};
    FlowMachine setup = HandOverMachine(c);
    Current = &c;
    Result = -100;
    flow_test::Run(setup, "", HandOverBody);
    EXPECT_EQ(Result, 1);
    // D keeps its backslash at a root: the doubled backslash is as written.
    EXPECT_EQ(ReadFile(setup.Dir("d/SU2.BAT")),
              "ECHO OFF\r\nCLS\r\nC:\\LUMEN\\LUM.COM D:\\\\LSET.EXE SETUP.SUB\r\n"
              "DEL D:\\\\LSET.EXE\r\nD:\r\nCHDIR \\\r\nSU3.BAT\r\n");
    // Unpatched: SETUP.SUB names Lumen's own help program, line 5 is D.
    EXPECT_EQ(ReadFile(setup.Dir("d/SETUP.SUB")),
              "D:\\\r\nC:\\LUMEN\r\nLUMHELP.EXE\r\nLUMHELP.EXE\r\nD:\\\r\nC:\r\n");
    EXPECT_EQ(ReadFile(setup.Dir("d/SU3.BAT")), "DEL D:\\\\SU2.BAT\r\n");
}

// Unpatched, line 5 names the destination as D, like line 1: without its
// trailing backslash.
TEST(HandOver, AnUnpatchedHelpProgramNamesTheDestinationAsLineOne) {
    const HandOverCase c = {"unpatched", "C:\\APPS\\", "c/APPS", "C:\\LUMEN\\", false};
    FlowMachine setup = HandOverMachine(c);
    Current = &c;
    Result = -100;
    flow_test::Run(setup, "", HandOverBody);
    EXPECT_EQ(Result, 1);
    EXPECT_EQ(ReadFile(setup.C("APPS/SETUP.SUB")),
              "C:\\APPS\r\nC:\\LUMEN\r\nLUMHELP.EXE\r\nLUMHELP.EXE\r\nC:\\APPS\r\nC:\r\n");
    EXPECT_EQ(LumenAfter, "C:\\LUMEN\\ C:\\SHARED\\ C:\\APPS\\");
}

// In a batch file %1 stands for the first argument and %% for one percent sign, so C:\LU%1 has to
// be written C:\LU%%1 to reach the command unchanged. SETUP.SUB is not a batch file, and doubling
// there would name another directory.
TEST(HandOver, APercentInABatchFilePathIsDoubled) {
    const HandOverCase c = {"percent", "C:\\A%B\\", "c/A%B", "C:\\LU%1\\", true};
    FlowMachine setup = HandOverMachine(c);
    // This directory has no LUM.INI and no DESKMGR.INI, yet the result is 1: backups without a
    // source do not fail the hand-over.
    std::filesystem::create_directories(setup.C("LU%1"));
    Current = &c;
    Result = -100;
    flow_test::Run(setup, "", HandOverBody);
    EXPECT_EQ(Result, 1);
    EXPECT_EQ(ReadFile(setup.C("A%B/LEARN.BAT")),
              "ECHO OFF\r\nCLS\r\nECHO Loading Learning Lumen...\r\n"
              "C:\\LU%%1\\LUM.COM C:\\A%%B\\LLUM.EXE /DOSSTART\r\n");
    EXPECT_EQ(ReadFile(setup.C("A%B/SU2.BAT")),
              "ECHO OFF\r\nCLS\r\nC:\\LU%%1\\LUM.COM C:\\A%%B\\LSET.EXE SETUP.SUB\r\n"
              "DEL C:\\A%%B\\LSET.EXE\r\nC:\r\nCHDIR \\A%%B\r\nSU3.BAT\r\n");
    EXPECT_EQ(ReadFile(setup.C("A%B/SU3.BAT")), "DEL C:\\A%%B\\SU2.BAT\r\n");
    // SETUP.SUB keeps the paths as they are.
    EXPECT_EQ(ReadFile(setup.C("A%B/SETUP.SUB")).substr(0, 17), "C:\\A%B\r\nC:\\LU%1\r\n");
}

// Pins the order of work: SETUP.SUB, LEARN.BAT and SU2.BAT come before SU3.BAT, and the backups
// come last. The failure returns 0 and leaves the three earlier files in place.
TEST(HandOver, AReadOnlySu3StopsBeforeTheBackups) {
    const HandOverCase c = {"readonly_su3", "C:\\APPS\\", "c/APPS", "C:\\LUMEN\\", true};
    FlowMachine setup = HandOverMachine(c);
    flow_test::WriteFile(setup.C("APPS/SU3.BAT"), "old\r\n");
    flow_test::MakeHostReadOnly(setup.C("APPS/SU3.BAT"));
    Current = &c;
    Result = -100;
    flow_test::Run(setup, "", HandOverBody);
    EXPECT_EQ(Result, 0);
    EXPECT_TRUE(Exists(setup.C("APPS/SETUP.SUB")));
    EXPECT_TRUE(Exists(setup.C("APPS/LEARN.BAT")));
    EXPECT_TRUE(Exists(setup.C("APPS/SU2.BAT")));
    EXPECT_EQ(ReadFile(setup.C("APPS/SU3.BAT")), "old\r\n");
    EXPECT_FALSE(Exists(setup.C("LUMEN/LUM.BAK")));
    EXPECT_FALSE(Exists(setup.C("LUMEN/DESKMGR.BAK")));
}

// A file that cannot be written whole is a failure, not a cut batch file
// behind a run that reports success.
TEST(HandOver, AWriteThatFailsIsAFailure) {
    // The destination is on D: and Lumen on C:, so the fault set for drive D meets the hand-over
    // files and not the backups.
    const HandOverCase c = {"write_fails", "D:\\APPS\\", "d/APPS", "C:\\LUMEN\\", true};
    for (int nth = 1; nth <= 4; nth++) {
        SCOPED_TRACE(nth);
        FlowMachine setup = HandOverMachine(c);
        Current = &c;
        Result = -100;
        // Static for the captureless lambda, and assigned on its own line because a static
        // initializer would keep the 1 of the first round.
        static int failing;
        failing = nth;
        flow_test::Run(setup, "", [] {
            machine::InjectFault(machine::Fault::kWrite, 'D', failing);
            HandOverBody();
        });
        EXPECT_EQ(Result, 0);
        const char* names[] = {"SETUP.SUB", "LEARN.BAT", "SU2.BAT", "SU3.BAT"};
        // names counts from 0, so index nth is the file after the nth. With nth 2 these are
        // SU2.BAT and SU3.BAT; with nth 4 none is left, and the result and the absent backup carry
        // the test.
        for (int i = nth; i < 4; i++) EXPECT_FALSE(Exists(setup.Dir("d/APPS/") + names[i]));
        EXPECT_FALSE(Exists(setup.C("LUMEN/LUM.BAK")));
    }
}

// Over an earlier installation: a file that cannot be written whole, or put
// in place, leaves the earlier one as it was (never cut, never missing),
// the files before it are the new ones, and no backup is made. On D:, each
// file is created (create k), written and closed (write k, close k), then
// the earlier file renamed aside (rename 2k - 1) and the new one into place
// (rename 2k).
TEST(HandOver, AFailureLeavesTheEarlierFile) {
    const HandOverCase c = {"earlier", "D:\\APPS\\", "d/APPS", "C:\\LUMEN\\", true};
    const char* names[] = {"SETUP.SUB", "LEARN.BAT", "SU2.BAT", "SU3.BAT"};
    struct FaultCase {
        machine::Fault fault;
        int nth;
        int file;  // the file it hits, 0 to 3
    };
    const FaultCase faults[] = {
        {machine::Fault::kWrite, 1, 0},  {machine::Fault::kWrite, 2, 1},
        {machine::Fault::kClose, 1, 0},  {machine::Fault::kClose, 4, 3},
        {machine::Fault::kCreate, 2, 1}, {machine::Fault::kRename, 1, 0},
        {machine::Fault::kRename, 2, 0}, {machine::Fault::kRename, 5, 2},
        {machine::Fault::kRename, 8, 3},
    };
    for (const FaultCase& f : faults) {
        SCOPED_TRACE(std::string(machine::FaultKindName(f.fault)) + " " + std::to_string(f.nth));
        FlowMachine setup = HandOverMachine(c);
        for (const char* name : names)
            flow_test::WriteFile(setup.Dir("d/APPS/") + name, std::string("earlier ") + name);
        Current = &c;
        Result = -100;
        static const FaultCase* failing;
        failing = &f;
        flow_test::Run(setup, "", [] {
            machine::ClearFaults();  // calls counted from here
            machine::InjectFault(failing->fault, 'D', failing->nth);
            HandOverBody();
        });
        EXPECT_EQ(Result, 0);
        for (int i = 0; i < 4; i++) {
            const std::string bytes = ReadFile(setup.Dir("d/APPS/") + names[i]);
            if (i < f.file) {
                EXPECT_NE(bytes, std::string("earlier ") + names[i]) << names[i];
            } else {
                EXPECT_EQ(bytes, std::string("earlier ") + names[i]) << names[i];
            }
        }
        EXPECT_FALSE(Exists(setup.Dir("d/APPS/CVSETUP.TMP")));
        EXPECT_FALSE(Exists(setup.C("LUMEN/LUM.BAK")));
    }
}

// A file that an interrupted run left under its holding name (SETUP.~SU)
// is put back, then replaced by the new file like any earlier one.
TEST(HandOver, AHoldingFileLeftByAnInterruptedRunIsUsed) {
    const HandOverCase c = {"held", "C:\\APPS\\", "c/APPS", "C:\\LUMEN\\", true};
    FlowMachine setup = HandOverMachine(c);
    flow_test::WriteFile(setup.C("APPS/SETUP.~SU"), "held\r\n");
    Current = &c;
    Result = -100;
    flow_test::Run(setup, "", HandOverBody);
    EXPECT_EQ(Result, 1);
    EXPECT_EQ(ReadFile(setup.C("APPS/SETUP.SUB")).substr(0, 9), "C:\\APPS\r\n");
    EXPECT_FALSE(Exists(setup.C("APPS/SETUP.~SU")));
}

}  // namespace
