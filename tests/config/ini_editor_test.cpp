// The INI line editor on LUM.INI in D:\LUMEN: the LOAD= and RUN= edits line
// by line, and every failure row with its dialog, retry and giving up.
#include "config/ini_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/flow_machine.h"
#include "driver/finish_setup.h"
#include "driver/install_flow.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"

namespace {

using flow_test::Exists;
using flow_test::FlowMachine;
using flow_test::ReadFile;

// Drive D: on root/d holding LUMEN\LUM.INI with the given bytes (none when
// null).
FlowMachine IniMachine(const std::string& name, const char* lumIni, bool writeProtected = false) {
    FlowMachine setup = flow_test::MakeMachine("ini_" + name);
    setup.AddDrive('D', "d").readOnly = writeProtected;
    std::filesystem::create_directories(setup.Dir("d/LUMEN"));
    if (lumIni != nullptr)
        flow_test::WriteFile(setup.Dir("d/LUMEN/LUM.INI"), lumIni);
    return setup;
}

std::string LumIni(const FlowMachine& setup) {
    return ReadFile(setup.Dir("d/LUMEN/LUM.INI"));
}

bool TempLeft(const FlowMachine& setup) {
    return Exists(setup.Dir("d/LUMEN/CVSETUP.TMP"));
}

int Result = -100;
int KeyIndex = 0;

void EditBody() {
    Result = EditIniFile("D:\\LUMEN\\", "LUM.INI", BlankKeyLine, &IniKeyPairs[KeyIndex], 8);
}

struct LineCase {
    const char* name;
    std::string before;
    int key;  // 0 LOAD=, 1 RUN=
    std::string after;
};

TEST(IniEditor, LinesOfTheLoadAndRunEdits) {
    const std::string x199(199, 'x');
    const LineCase cases[] = {
        {"load_line", "[boot]\r\nload=clock.exe\r\nshell=desk.exe\r\n", 0,
         "[boot]\r\nLOAD=\r\nshell=desk.exe\r\n"},
        {"any_letter_case", "LoAd=a b c\r\n", 0, "LOAD=\r\n"},
        {"comment_kept", "  ;load=x\r\n\t;LOAD=y\r\nload=z\r\n", 0,
         "  ;load=x\r\n\t;LOAD=y\r\nLOAD=\r\n"},
        {"key_inside_a_line", "preload=x\r\nrun=a ;load=b\r\n", 0, "LOAD=\r\nLOAD=\r\n"},
        {"no_key_appends", "a=1\r\nb=2\r\n", 0, "a=1\r\nb=2\r\nLOAD=\r\n"},
        {"two_matches", "load=1\r\nx=2\r\nload=3\r\n", 0, "LOAD=\r\nx=2\r\nLOAD=\r\n"},
        {"run_line", "load=a\r\nrun=b.exe\r\n", 1, "load=a\r\nRUN=\r\n"},
        {"empty_file", "", 1, "RUN=\r\n"},
        {"lone_line_feeds", "a=1\nload=2\n", 0, "a=1\r\nLOAD=\r\n"},
        {"ctrl_z_ends_the_input", "a=1\r\n\x1Aload=x\r\n", 0, "a=1\r\nLOAD=\r\n"},
        // Chunks of 199 characters: a line of 250 is two chunks, copied as
        // they come; a chunk holding the key becomes the replacement line.
        {"long_line", std::string(250, 'y') + "\r\nload=1\r\n", 0,
         std::string(250, 'y') + "\r\nLOAD=\r\n"},
        {"key_in_the_second_chunk", x199 + "load=1\r\n", 0, x199 + "LOAD=\r\n"},
        {"key_in_the_first_chunk", "load=" + std::string(250, 'z') + "\r\n", 0,
         "LOAD=\r\n" + std::string(56, 'z') + "\r\n"},
        // The last line without a line end keeps its value: the appended line
        // starts on a line of its own.
        {"no_final_line_end", "a=1\r\nb=2", 0, "a=1\r\nb=2\r\nLOAD=\r\n"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlowMachine setup = IniMachine(c.name, c.before.c_str());
        Result = -100;
        KeyIndex = c.key;
        auto outcome = flow_test::Run(setup, "", EditBody);
        EXPECT_EQ(outcome.exitCode, 0) << flow_test::Dump(outcome);
        EXPECT_EQ(Result, 0);
        EXPECT_EQ(LumIni(setup), c.after);
        EXPECT_FALSE(TempLeft(setup));
    }
}

TEST(IniEditor, VariablesAfterTheEdit) {
    FlowMachine setup = IniMachine("variables", "load=a\r\n");
    std::string seen;
    auto outcome = flow_test::Run(setup, "", [&seen] {
        SetVariable("DPATH", "C:\\DEST\\");
        SetVariable("SPATH", "A:\\");
        KeyIndex = 0;
        EditBody();
        seen = std::string(GetVariable("DPATH")) + " " + GetVariable("SPATH") + " " +
               GetVariable("SFILE") + " " + GetVariable("DFILE");
    });
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(seen, "C:\\DEST\\ A:\\ LUM.INI CVSETUP.TMP");
}

TEST(IniEditor, AnEarlierTemporaryFileIsReplaced) {
    FlowMachine setup = IniMachine("earlier_temp", "load=a\r\n");
    flow_test::WriteFile(setup.Dir("d/LUMEN/CVSETUP.TMP"),
                         "old contents of the temporary file\r\n");
    KeyIndex = 0;
    flow_test::Run(setup, "", EditBody);
    EXPECT_EQ(Result, 0);
    EXPECT_EQ(LumIni(setup), "LOAD=\r\n");
    EXPECT_FALSE(TempLeft(setup));
}

TEST(IniEditor, AMissingFileGetsBothLines) {
    FlowMachine setup = IniMachine("missing", nullptr);
    auto outcome = flow_test::Run(setup, "", [] {
        SetLumenDir("D:\\LUMEN\\");
        Result = BlankLumenStartLines();
    });
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(Result, 0);
    EXPECT_EQ(LumIni(setup), "LOAD=\r\nRUN=\r\n");
}

TEST(IniEditor, AReadOnlyFileIsReplacedAndStaysReadOnly) {
    FlowMachine setup = IniMachine("read_only", "load=a\r\nrun=b\r\n");
    flow_test::MakeHostReadOnly(setup.Dir("d/LUMEN/LUM.INI"));
    auto outcome = flow_test::Run(setup, "", [] {
        SetLumenDir("D:\\LUMEN\\");
        Result = BlankLumenStartLines();
    });
    EXPECT_EQ(Result, 0) << flow_test::Dump(outcome);
    EXPECT_EQ(LumIni(setup), "LOAD=\r\nRUN=\r\n");
    EXPECT_TRUE(flow_test::HostReadOnly(setup.Dir("d/LUMEN/LUM.INI")));
}

// The read-only attribute is set again only when the edit cleared it: a
// delete of the holding file that fails once, retried, leaves the new file
// writable.
TEST(IniEditor, AWritableFileStaysWritable) {
    FlowMachine setup = IniMachine("stays_writable", "load=a\r\n");
    KeyIndex = 0;
    auto outcome = flow_test::Run(setup, "dump @DIR/dialog ENTER", [] {
        machine::InjectFault(machine::Fault::kDelete, 'D', 1, false, dos::kErrGeneralFailure);
        EditBody();
    });
    EXPECT_EQ(flow_test::DumpedTitle(setup, "dialog"), "WRITEERR D: D:\\LUMEN\\CVSETUP.TMP");
    EXPECT_EQ(Result, 0) << flow_test::Dump(outcome);
    EXPECT_EQ(LumIni(setup), "LOAD=\r\n");
    EXPECT_FALSE(flow_test::HostReadOnly(setup.Dir("d/LUMEN/LUM.INI")));
    EXPECT_FALSE(Exists(setup.Dir("d/LUMEN/LUM.~IN")));
}

// Giving up after the edit cleared a read-only attribute puts the attribute
// back on the file in the target's place: the file as it was found when it
// could not be moved aside or the copy could not be put in place, the
// finished copy when only its holding file could not be deleted.
TEST(IniEditor, GivingUpKeepsAReadOnlyFileReadOnly) {
    struct ReadOnlyCase {
        const char* name;
        machine::Fault fault;
        int nth;
        bool fromThenOn;
        const char* keys;
        const char* title;
        const char* lumIni;
    };
    const ReadOnlyCase cases[] = {
        {"ro_move_aside_give_up", machine::Fault::kRename, 1, true, "DOWN ENTER",
         "RENAMEERR D: D:\\LUMEN\\CVSETUP.TMP", "load=a\r\n"},
        {"ro_move_aside_ctrl_x", machine::Fault::kRename, 1, true, "CTRL+X ENTER",
         "RENAMEERR D: D:\\LUMEN\\CVSETUP.TMP", "load=a\r\n"},
        {"ro_into_place_give_up", machine::Fault::kRename, 2, false, "DOWN ENTER",
         "RENAMEERR D: D:\\LUMEN\\CVSETUP.TMP", "load=a\r\n"},
        {"ro_hold_delete_give_up", machine::Fault::kDelete, 1, true, "DOWN ENTER",
         "WRITEERR D: D:\\LUMEN\\CVSETUP.TMP", "LOAD=\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowMachine setup = IniMachine(c.name, "load=a\r\n");
        flow_test::MakeHostReadOnly(setup.Dir("d/LUMEN/LUM.INI"));
        KeyIndex = 0;
        static const ReadOnlyCase* current;
        current = &c;
        auto outcome = flow_test::Run(setup, std::string("dump @DIR/dialog ") + c.keys, [] {
            machine::InjectFault(current->fault, 'D', current->nth, current->fromThenOn);
            EditBody();
        });
        EXPECT_EQ(flow_test::DumpedTitle(setup, "dialog"), c.title) << flow_test::Dump(outcome);
        EXPECT_EQ(LumIni(setup), c.lumIni);
        EXPECT_TRUE(flow_test::HostReadOnly(setup.Dir("d/LUMEN/LUM.INI")));
    }
}

struct Fault {
    machine::Fault kind = machine::Fault::kOpen;
    int nth = 0;  // 0: none
    bool fromThenOn = false;
};

struct FailureCase {
    const char* name;
    Fault fault;
    const char* keys;      // after the dump of the first dialog
    const char* title;     // that dialog's title row
    int result;            // -1 given up, 0 edited, 2 setup left (exit code)
    const char* lumIni;    // LUM.INI afterwards (null: missing)
    const char* holdLeft;  // its holding file LUM.~IN afterwards (null: missing)
    Fault also = {};       // a second fault
};

const char kBefore[] = "[boot]\r\nload=clock.exe\r\n";
const char kAfter[] = "[boot]\r\nLOAD=\r\n";

// The calls on D: of an edit of an existing file: open 1 the file, create 1
// the copy CVSETUP.TMP, then its reads, writes and close; rename 1 moves
// LUM.INI aside to LUM.~IN, rename 2 puts the copy in place (after a
// failure there, rename 3 puts LUM.~IN back, and when that fails create 2
// makes LUM.INI again from it); delete 1 deletes LUM.~IN.
TEST(IniEditor, FailureRows) {
    using machine::Fault;
    const FailureCase cases[] = {
        {"open_retry", {Fault::kOpen, 1}, "ENTER", "READERR D: D:\\LUMEN\\LUM.INI", 0, kAfter,
         nullptr},
        {"open_give_up", {Fault::kOpen, 1, true}, "DOWN ENTER", "READERR D: D:\\LUMEN\\LUM.INI",
         -1, kBefore, nullptr},
        {"create_retry", {Fault::kCreate, 1}, "ENTER", "CREATEERR D: D:\\LUMEN\\CVSETUP.TMP", 0,
         kAfter, nullptr},
        {"create_give_up", {Fault::kCreate, 1, true}, "DOWN ENTER",
         "CREATEERR D: D:\\LUMEN\\CVSETUP.TMP", -1, kBefore, nullptr},
        {"write_retry", {Fault::kWrite, 1}, "ENTER", "WRITEERR D: D:\\LUMEN\\CVSETUP.TMP", 0,
         kAfter, nullptr},
        {"write_give_up", {Fault::kWrite, 1, true}, "DOWN ENTER",
         "WRITEERR D: D:\\LUMEN\\CVSETUP.TMP", -1, kBefore, nullptr},
        // A failed close of the copy loses what it held: written again.
        {"close_retry", {Fault::kClose, 1}, "ENTER", "WRITEERR D: D:\\LUMEN\\CVSETUP.TMP", 0,
         kAfter, nullptr},
        {"close_give_up", {Fault::kClose, 1, true}, "DOWN ENTER",
         "WRITEERR D: D:\\LUMEN\\CVSETUP.TMP", -1, kBefore, nullptr},
        // A read error is not the end of the input: the target would
        // otherwise be replaced by the lines read before it.
        {"read_retry", {Fault::kRead, 1}, "ENTER", "READERR D: D:\\LUMEN\\LUM.INI", 0, kAfter,
         nullptr},
        {"read_give_up", {Fault::kRead, 1, true}, "DOWN ENTER", "READERR D: D:\\LUMEN\\LUM.INI",
         -1, kBefore, nullptr},
        // LUM.INI cannot be moved aside: it stays as it is.
        {"aside_retry", {Fault::kRename, 1}, "ENTER", "RENAMEERR D: D:\\LUMEN\\CVSETUP.TMP", 0,
         kAfter, nullptr},
        {"aside_give_up", {Fault::kRename, 1, true}, "DOWN ENTER",
         "RENAMEERR D: D:\\LUMEN\\CVSETUP.TMP", -1, kBefore, nullptr},
        // The copy cannot be put in place: LUM.INI is renamed back first.
        {"into_place_retry", {Fault::kRename, 2}, "ENTER", "RENAMEERR D: D:\\LUMEN\\CVSETUP.TMP",
         0, kAfter, nullptr},
        {"into_place_give_up", {Fault::kRename, 2}, "DOWN ENTER",
         "RENAMEERR D: D:\\LUMEN\\CVSETUP.TMP", -1, kBefore, nullptr},
        // Neither the copy nor LUM.INI can be renamed: LUM.INI is made again
        // from its holding file, whatever the user chooses then.
        {"renames_fail_give_up", {Fault::kRename, 2, true}, "DOWN ENTER",
         "RENAMEERR D: D:\\LUMEN\\CVSETUP.TMP", -1, kBefore, nullptr},
        {"renames_fail_quit", {Fault::kRename, 2, true}, "DOWN DOWN ENTER dump @DIR/end ENTER",
         "RENAMEERR D: D:\\LUMEN\\CVSETUP.TMP", 2, kBefore, nullptr},
        {"renames_fail_retry", {Fault::kRename, 2, true}, "ENTER dump @DIR/again DOWN ENTER",
         "RENAMEERR D: D:\\LUMEN\\CVSETUP.TMP", -1, kBefore, nullptr},
        // ... and when that cannot be made either, the holding file keeps it
        // for the next run.
        {"rebuild_fails", {Fault::kRename, 2, true}, "DOWN ENTER",
         "RENAMEERR D: D:\\LUMEN\\CVSETUP.TMP", -1, nullptr, kBefore, {Fault::kCreate, 2, true}},
        // The holding file cannot be deleted: the edit is in place and the
        // next run deletes it.
        {"hold_delete_retry", {Fault::kDelete, 1}, "ENTER", "WRITEERR D: D:\\LUMEN\\CVSETUP.TMP", 0,
         kAfter, nullptr},
        {"hold_delete_give_up", {Fault::kDelete, 1, true}, "DOWN ENTER",
         "WRITEERR D: D:\\LUMEN\\CVSETUP.TMP", 0, kAfter, kBefore},
        // Leaving setup from a dialog of the edit: incsetup, then exit 2.
        {"open_quit", {Fault::kOpen, 1, true}, "DOWN DOWN ENTER dump @DIR/end ENTER",
         "READERR D: D:\\LUMEN\\LUM.INI", 2, kBefore, nullptr},
        {"write_ctrl_x", {Fault::kWrite, 1, true}, "CTRL+X dump @DIR/end ENTER",
         "WRITEERR D: D:\\LUMEN\\CVSETUP.TMP", 2, kBefore, nullptr},
        {"aside_quit", {Fault::kRename, 1, true}, "DOWN DOWN ENTER dump @DIR/end ENTER",
         "RENAMEERR D: D:\\LUMEN\\CVSETUP.TMP", 2, kBefore, nullptr},
        {"into_place_quit", {Fault::kRename, 2}, "DOWN DOWN ENTER dump @DIR/end ENTER",
         "RENAMEERR D: D:\\LUMEN\\CVSETUP.TMP", 2, kBefore, nullptr},
        {"hold_delete_quit", {Fault::kDelete, 1, true}, "DOWN DOWN ENTER dump @DIR/end ENTER",
         "WRITEERR D: D:\\LUMEN\\CVSETUP.TMP", 2, kAfter, kBefore},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlowMachine setup = IniMachine(c.name, kBefore);
        static const FailureCase* current;
        current = &c;
        Result = -100;
        auto outcome = flow_test::Run(setup, std::string("dump @DIR/dialog ") + c.keys, [] {
            SetLumenDir("D:\\LUMEN\\");
            SetFinalScreen(kFinalLumen);
            machine::InjectFault(current->fault.kind, 'D', current->fault.nth,
                                 current->fault.fromThenOn);
            if (current->also.nth != 0)
                machine::InjectFault(current->also.kind, 'D', current->also.nth,
                                     current->also.fromThenOn);
            KeyIndex = 0;
            EditBody();
        });
        EXPECT_EQ(flow_test::DumpedTitle(setup, "dialog"), c.title) << flow_test::Dump(outcome);
        if (c.result == 2) {
            EXPECT_EQ(outcome.exitCode, 2) << flow_test::Dump(outcome);
            EXPECT_EQ(flow_test::DumpedTitle(setup, "end"), "INCSETUP");
            EXPECT_EQ(Result, -100);
        } else {
            EXPECT_EQ(outcome.exitCode, 0) << flow_test::Dump(outcome);
            EXPECT_EQ(Result, c.result);
        }
        const std::string ini = setup.Dir("d/LUMEN/LUM.INI");
        const std::string hold = setup.Dir("d/LUMEN/LUM.~IN");
        EXPECT_EQ(Exists(ini), c.lumIni != nullptr);
        if (c.lumIni != nullptr) {
            EXPECT_EQ(ReadFile(ini), c.lumIni);
        }
        EXPECT_EQ(Exists(hold), c.holdLeft != nullptr);
        if (c.holdLeft != nullptr) {
            EXPECT_EQ(ReadFile(hold), c.holdLeft);
        }
        EXPECT_FALSE(TempLeft(setup));
    }
}

// A holding file that an interrupted run left: the file itself when the
// file is missing (put back, then edited), a stale one when the file is
// there (deleted, the file edited).
TEST(IniEditor, AHoldingFileLeftByAnInterruptedRun) {
    struct LeftCase {
        const char* name;
        const char* lumIni;  // before (null: missing)
        const char* after;
    };
    const LeftCase cases[] = {
        {"held_file_put_back", nullptr, "[boot]\r\nLOAD=\r\nx=held\r\n"},
        {"stale_hold_deleted", "load=current\r\n", "LOAD=\r\n"},
    };
    for (const LeftCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlowMachine setup = IniMachine(c.name, c.lumIni);
        flow_test::WriteFile(setup.Dir("d/LUMEN/LUM.~IN"), "[boot]\r\nload=old\r\nx=held\r\n");
        KeyIndex = 0;
        Result = -100;
        auto outcome = flow_test::Run(setup, "", EditBody);
        EXPECT_EQ(Result, 0) << flow_test::Dump(outcome);
        EXPECT_EQ(LumIni(setup), c.after);
        EXPECT_FALSE(Exists(setup.Dir("d/LUMEN/LUM.~IN")));
        EXPECT_FALSE(TempLeft(setup));
    }
}

// A read error in the middle of a long file: giving up leaves the whole file.
TEST(IniEditor, AReadErrorInTheMiddleLeavesTheWholeFile) {
    std::string big;
    for (int i = 0; i < 2000; i++) big += "line" + std::to_string(i) + "=value\r\n";
    big += "load=last\r\n";
    FlowMachine setup = IniMachine("read_middle", big.c_str());
    KeyIndex = 0;
    auto outcome = flow_test::Run(setup, "dump @DIR/dialog DOWN ENTER", [] {
        machine::InjectFault(machine::Fault::kRead, 'D', 2, true);
        EditBody();
    });
    EXPECT_EQ(flow_test::DumpedTitle(setup, "dialog"), "READERR D: D:\\LUMEN\\LUM.INI");
    EXPECT_EQ(Result, -1) << flow_test::Dump(outcome);
    EXPECT_EQ(LumIni(setup), big);
    EXPECT_FALSE(TempLeft(setup));
}

// Giving up closes the edit's two files and no other.
TEST(IniEditor, GivingUpClosesOnlyItsOwnFiles) {
    FlowMachine setup = IniMachine("own_files", kBefore);
    KeyIndex = 0;
    Result = -100;
    static int otherClosed;
    otherClosed = -100;
    flow_test::Run(setup, "DOWN ENTER", [] {
        dos::DosFile* other = dos::FileOpen("C:\\OTHER.TXT", "w");
        machine::InjectFault(machine::Fault::kCreate, 'D', 1, true);
        EditBody();
        EXPECT_EQ(dos::FilePuts("still open\n", other), 0);
        otherClosed = dos::FileClose(other);
    });
    EXPECT_EQ(Result, -1);
    EXPECT_EQ(otherClosed, 0);
    EXPECT_EQ(ReadFile(setup.C("OTHER.TXT")), "still open\r\n");
    EXPECT_EQ(LumIni(setup), kBefore);
}

// A drive that does not answer the first existence test must not cost the
// file its contents: the open mode is chosen again at each attempt, and an
// existing file is never opened in a truncating mode.
TEST(IniEditor, ADriveThatWasNotReadyKeepsTheFile) {
    FlowMachine setup = flow_test::MakeMachine("ini_not_ready");
    machine::DriveSpec& d = setup.AddDrive('D', "d", machine::DriveKind::kRemovable);
    d.inserted = 0;  // no disk in at first
    flow_test::WriteFile(setup.Dir("d/LUMEN/LUM.INI"), kBefore);
    KeyIndex = 0;
    Result = -100;
    auto outcome = flow_test::Run(setup, "dump @DIR/dialog insert D: 1 ENTER", EditBody);
    EXPECT_EQ(flow_test::DumpedTitle(setup, "dialog"), "READERR D: D:\\LUMEN\\LUM.INI");
    EXPECT_EQ(Result, 0) << flow_test::Dump(outcome);
    EXPECT_EQ(LumIni(setup), kAfter);
}

// The closing screen: Enter on lumen edits both lines and ends with 1; with
// an unwritable LUM.INI it shows incsetup, and Enter ends with 2.
TEST(IniEditor, EnterOnTheLumenScreen) {
    {
        FlowMachine setup = IniMachine("lumen_enter", "load=a\r\nrun=b\r\nx=1\r\n");
        auto outcome = flow_test::Run(setup, "ENTER", [] {
            SetLumenDir("D:\\LUMEN\\");
            SetFinalScreen(kFinalLumen);
            FinishSetup();
        });
        EXPECT_EQ(outcome.exitCode, 1) << flow_test::Dump(outcome);
        EXPECT_EQ(LumIni(setup), "LOAD=\r\nRUN=\r\nx=1\r\n");
    }
    {
        FlowMachine setup = IniMachine("lumen_unwritable", "load=a\r\n", true);
        auto outcome =
            flow_test::Run(setup, "ENTER dump @DIR/dialog DOWN ENTER dump @DIR/after ENTER", [] {
                SetLumenDir("D:\\LUMEN\\");
                SetFinalScreen(kFinalLumen);
                FinishSetup();
            });
        EXPECT_EQ(outcome.exitCode, 2) << flow_test::Dump(outcome);
        EXPECT_EQ(flow_test::DumpedTitle(setup, "dialog"), "CREATEERR D: D:\\LUMEN\\CVSETUP.TMP");
        EXPECT_EQ(script_run::DumpedRows(setup.root, "dialog")[20], "NONVITAL");
        EXPECT_EQ(flow_test::DumpedTitle(setup, "after"), "INCSETUP");
        EXPECT_EQ(LumIni(setup), "load=a\r\n");
    }
}

// The two edits that Enter on the lumen screen commits, with renames that
// keep failing from some call on: LUM.INI is the original or, when only the
// RUN= edit was given up, edited in LOAD= alone; never missing. Renames on
// D: are 1 and 2 for the LOAD= edit, 3 and 4 for the RUN= edit, a put-back
// after each failed rename into place.
TEST(IniEditor, TheClosingEditsWithRenamesThatKeepFailing) {
    struct Case {
        const char* name;
        int fromRename;
        const char* keys;  // after Enter on lumen
        int exitCode;
        const char* lumIni;
    };
    const Case cases[] = {
        {"load_aside_exit", 1, "DOWN DOWN ENTER ENTER", 2, "load=a\r\nrun=b\r\n"},
        {"load_into_place_ignore", 2, "DOWN ENTER ENTER", 2, "load=a\r\nrun=b\r\n"},
        {"load_into_place_exit", 2, "DOWN DOWN ENTER ENTER", 2, "load=a\r\nrun=b\r\n"},
        {"run_into_place_ignore", 4, "DOWN ENTER", 1, "LOAD=\r\nrun=b\r\n"},
        {"run_into_place_exit", 4, "DOWN DOWN ENTER ENTER", 2, "LOAD=\r\nrun=b\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowMachine setup = IniMachine(c.name, "load=a\r\nrun=b\r\n");
        static const Case* current;
        current = &c;
        auto outcome = flow_test::Run(setup, std::string("ENTER ") + c.keys, [] {
            SetLumenDir("D:\\LUMEN\\");
            SetFinalScreen(kFinalLumen);
            machine::InjectFault(machine::Fault::kRename, 'D', current->fromRename, true);
            FinishSetup();
        });
        EXPECT_EQ(outcome.exitCode, c.exitCode) << flow_test::Dump(outcome);
        EXPECT_EQ(LumIni(setup), c.lumIni);
        EXPECT_FALSE(TempLeft(setup));
        EXPECT_FALSE(Exists(setup.Dir("d/LUMEN/LUM.~IN")));
    }
}

TEST(IniEditor, BlankKeyLineOnItsOwn) {
    const struct {
        const char* line;
        int atEnd;
        const char* after;
        int done;
        int atEndAfter;
    } cases[] = {
        {"load=x\n", 0, "LOAD=\n", 1, 0},          {"x=1\n", 0, "x=1\n", 0, 0},
        {" \t;load=x\n", 0, " \t;load=x\n", 0, 0}, {"a;load=x\n", 0, "LOAD=\n", 1, 0},
        {"anything\n", 1, "LOAD=\n", 1, 0},        {"", 0, "", 0, 0},
    };
    for (const auto& c : cases) {
        char line[kIniLineSize];
        std::strcpy(line, c.line);
        int done = 0;
        int atEnd = c.atEnd;
        BlankKeyLine(line, &IniKeyPairs[0], &done, &atEnd);
        EXPECT_STREQ(line, c.after) << c.line;
        EXPECT_EQ(done, c.done) << c.line;
        EXPECT_EQ(atEnd, c.atEndAfter) << c.line;
    }
}

}  // namespace
