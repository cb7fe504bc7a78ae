// The copy error dialog: the screen and DRIVE of each kind, the menu that the
// kind and the file's vitality select, and what each position does.
#include "copy/copy_error.h"

#include <cstring>
#include <string>

#include "copy_fixture.h"

namespace {

using copy_test::DumpedTitle;
using copy_test::MakeSetup;

struct ErrorCase {
    const char* name;
    int16_t kind;
    bool nonVital;
    const char* keys;      // after the dump of the dialog
    const char* title;     // row 1 of the dialog
    bool nonVitalShown;    // NONVITAL on row 20
    const char* menuItem;  // the text of the first menu item
    int expected;          // the returned position, or -1 when setup ends
};

const ErrorCase kCases[] = {
    {"read_vital_retry", 0, false, "ENTER", "READERR A: A:\\DIST\\F.TXT", false, "Retry", 0},
    {"read_vital_quit", 0, false, "DOWN ENTER ENTER", "READERR A: A:\\DIST\\F.TXT", false, "Retry",
     -1},
    {"read_nonvital_ignore", 0, true, "DOWN ENTER", "READERR A: A:\\DIST\\F.TXT", true, "Retry", 1},
    {"read_nonvital_quit", 0, true, "DOWN DOWN ENTER ENTER", "READERR A: A:\\DIST\\F.TXT", true,
     "Retry", -1},
    {"write_vital", 1, false, "ENTER", "WRITEERR C: C:\\DEST\\G.TXT", false, "Retry", 0},
    {"create_nonvital_ignore", 2, true, "DOWN ENTER", "CREATEERR C: C:\\DEST\\G.TXT", true, "Retry",
     1},
    {"rename_vital", 3, false, "ENTER", "RENAMEERR C:", false, "Retry", 0},
    {"createdir_vital_quit", 4, false, "DOWN ENTER ENTER", "CREATEDIRERR C: C:\\DEST\\", false,
     "Retry", -1},
    // The read-only and time-stamp menus are the same for every file.
    {"readonly_give_up", 5, false, "DOWN ENTER", "READONLYERR C: C:\\DEST\\G.TXT", false, "Replace",
     1},
    {"readonly_nonvital_retry", 5, true, "ENTER", "READONLYERR C: C:\\DEST\\G.TXT", false,
     "Replace", 0},
    {"readonly_quit", 5, false, "DOWN DOWN ENTER ENTER", "READONLYERR C: C:\\DEST\\G.TXT", false,
     "Replace", -1},
    {"timestamp_keep", 6, false, "ENTER", "TIMESTAMPERR C: C:\\DEST\\G.TXT", false, "Keep", 0},
    {"timestamp_replace", 6, false, "DOWN ENTER", "TIMESTAMPERR C: C:\\DEST\\G.TXT", false, "Keep",
     1},
    {"timestamp_quit", 6, true, "DOWN DOWN ENTER ENTER", "TIMESTAMPERR C: C:\\DEST\\G.TXT", false,
     "Keep", -1},
};

const ErrorCase* Current = nullptr;
int Result = -100;

void ErrorBody() {
    SetSourcePath("A:\\DIST\\");
    SetDestPath("C:\\DEST\\");
    SetVariable("SPATH", SourcePath);
    SetVariable("DPATH", DestPath);
    SetVariable("SFILE", "F.TXT");
    SetVariable("DFILE", "G.TXT");
    Result = CopyError(Current->kind, Current->nonVital);
}

TEST(CopyError, EachKindShowsItsScreenAndMenuAndReadsThePosition) {
    for (const ErrorCase& c : kCases) {
        SCOPED_TRACE(c.name);
        copy_test::CopyMachine setup = MakeSetup(std::string("error_") + c.name);
        Current = &c;
        Result = -100;
        copy_test::Outcome outcome =
            copy_test::Run(setup, std::string("dump @DIR/dialog ") + c.keys, ErrorBody);
        auto rows = script_run::DumpedRows(setup.root, "dialog");
        EXPECT_EQ(rows[1], c.title);
        EXPECT_EQ(rows[20] == "NONVITAL", c.nonVitalShown) << rows[20];
        EXPECT_NE(rows[4].find(c.menuItem), std::string::npos) << script_run::Dump(rows);
        if (c.expected < 0) {
            EXPECT_EQ(outcome.exitCode, 2) << copy_test::Dump(outcome);
            EXPECT_EQ(Result, -100);
        } else {
            EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
            EXPECT_EQ(Result, c.expected);
            // The dialog leaves a cleared screen for its caller to redraw.
            EXPECT_EQ(outcome.rows[1], "");
        }
    }
}

TEST(CopyError, OnADriveNamesThatDrive) {
    // A file on C: while SourcePath is on A:: DRIVE is the file's drive.
    struct Case {
        int16_t kind;
        char drive;
        const char* title;
    };
    const Case cases[] = {{0, 'C', "READERR C: A:\\DIST\\F.TXT"},
                          {1, 'D', "WRITEERR D: C:\\DEST\\G.TXT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        copy_test::CopyMachine setup = MakeSetup(std::string("error_on_drive_") + c.drive);
        static const Case* current;
        current = &c;
        copy_test::Outcome outcome = copy_test::Run(setup, "dump @DIR/dialog ENTER", [] {
            SetSourcePath("A:\\DIST\\");
            SetDestPath("C:\\DEST\\");
            SetVariable("SPATH", SourcePath);
            SetVariable("DPATH", DestPath);
            SetVariable("SFILE", "F.TXT");
            SetVariable("DFILE", "G.TXT");
            Result = CopyErrorOnDrive(current->kind, false, current->drive);
        });
        EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
        EXPECT_EQ(DumpedTitle(setup, "dialog"), c.title);
        EXPECT_EQ(Result, 0);
    }
}

}  // namespace

namespace {

TEST(CopyError, TheMenuStartsOnItsDefaultAndHigherPositionsComeBack) {
    // A fourth item, the default: Enter alone chooses it, and its position
    // is the caller's to read (the copy engine takes it as giving up).
    copy_test::Script script = copy_test::CopyScript();
    script.menus["retryorignore"] = "]\n\"Retry\"\n\"Ignore\"\n\"Exit Setup\"\n\"Later\" *\n";
    script.menus["retry"] = "]\n\"Retry\"\n\"Exit Setup\" *\n";
    struct Case {
        const char* name;
        bool nonVital;
        int expected;  // -1 when setup ends
    };
    const Case cases[] = {{"nonvital_fourth", true, 3}, {"vital_default_quits", false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copy_test::CopyMachine setup = MakeSetup(std::string("error_default_") + c.name, script);
        static ErrorCase current;
        current = ErrorCase{c.name, 0, c.nonVital, "", "", false, "", c.expected};
        Current = &current;
        Result = -100;
        copy_test::Outcome outcome = copy_test::Run(setup, "ENTER ENTER", ErrorBody);
        if (c.expected < 0) {
            EXPECT_EQ(outcome.exitCode, 2) << copy_test::Dump(outcome);
            EXPECT_EQ(Result, -100);
        } else {
            EXPECT_EQ(outcome.exitCode, 0) << copy_test::Dump(outcome);
            EXPECT_EQ(Result, c.expected);
        }
    }
}

}  // namespace
