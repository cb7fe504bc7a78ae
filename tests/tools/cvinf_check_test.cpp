// cvinf check on small broken scripts: the installer's message after the
// file and line on standard error, a note on what the reader expected and
// found there, and the installer's exit code.
#include <gtest/gtest.h>

#include <string>

#include "cvinf_run.h"

namespace {

using cvinf_run::Cvinf;
using cvinf_run::FirstLine;

// Feeds short scripts to cvinf check and compares its diagnostics, line numbers and exit codes
// with the expected ones. The two large tests are tables: a loop writes each script to a scratch
// directory as SETUP.INF, runs the tool on it and matches standard error, with exit code 10 for
// errors and 0 for warnings, which --strict turns into 1. Many scripts begin with the shared
// kMacro, so its length is part of the line numbers they expect. The remaining tests cover
// includes that multiply, standard input, the default destination, text off the screen, --strict
// and the memory budget.
struct ErrorCase {
    const char* name;
    std::string script;
    std::string firstLine;  // after "SETUP.INF:"
    std::string note;       // a note line, after "SETUP.INF:"
    int exitCode;
};

const std::string kMacro = "[macro]\nDEFAULTDEST = \"C:\\LEARN\\\"\n";

TEST(CvinfCheck, ScriptErrorsWithTheirNotes) {
    // Screens header to netpath1 (0 to 46), then the script's own banner
    // where netless must stand.
    std::string screens;
    const char* names[] = {
        "header",      "footer",      "footer1",      "footer2",       "installing", "timestamperr",
        "nonvital",    "pathtoolong", "helpframe",    "mcopying",      "badmacro",   "insnewdisk",
        "insdiskpath", "nohelp",      "insdiskpath2", "insdisknopath", "badsdisk",   "wrongdisk",
        "badddisk",    "readerr",     "writeerr",     "createerr",     "renameerr",  "createdirerr",
        "readonlyerr", "helppath1",   "helponhelp1",  "virus",         "welcome",    "welcome1",
        "directory",   "proddirhlp",  "quitquery",    "findlum",       "opt1",       "incsetup",
        "lumhell",     "helppath2",   "lumbogus",     "lumconfirm",    "lumpathhlp", "outtaspace",
        "lumen",       "inlumen",     "DOSshell",     "netwhere",      "netpath1"};
    for (const char* name : names) screens += std::string("[screen ") + name + "]\nx\n";
    // kMacro takes lines 1-2; screen k stands on line 3 + 2k; mybanner on 97.
    std::string allScreens = kMacro + screens + "[screen mybanner]\nx\n[screen after]\n";

    const ErrorCase cases[] = {
        {"unknown_command", kMacro + "[screen header]\n{lin 80}\n",
         "4: error: Error in .INF, [screen header], line 4.",
         "4: note: unknown command {lin}; the commands are at, center, clear, color, help, "
         "input, line, box and include",
         10},
        {"order_of_screens", allScreens,
         "99: error: Order of sections in .INF changed, [screen mybanner], line 99.",
         "99: note: expected [screen netless], the 48th screen; found [screen mybanner]", 10},
        {"order_section_start", allScreens,
         "99: error: Order of sections in .INF changed, [screen mybanner], line 99.",
         "97: note: the section begins here (its order is checked where the next one starts)", 10},
        {"order_menu", kMacro + "[menu retry]\n\"Retry\"\n",
         "5: error: Order of sections in .INF changed, [menu retry], line 5.",
         "5: note: expected [menu timestampm], the 1st menu; found [menu retry]", 10},
        {"order_variable", "[macro]\nLISTMORE = \"more\"\n",
         "2: error: Order of sections in .INF changed, [macro], line 2.",
         "2: note: expected DEFAULTDEST, the 1st variable of [macro]; found LISTMORE", 10},
        {"one_list_too_many",
         "[list sdisks]\n[list filestocopy]\n[list netsetup]\n[list ddisks]\n[list remove]\n"
         "[list extra]\n",
         "7: error: Order of sections in .INF changed, [list extra], line 7.",
         "7: note: the installer knows 5 lists and every one of them came before; found "
         "[list extra]",
         10},
        // The missing '}' is found only where the next word stands.
        // More than the form allows before the '}' on the command's line:
        // "white blue" is a foreground, then a word the command has no place for.
        {"extra_before_the_brace", kMacro + "[screen header]\n{line 10 205 high white blue}\n",
         "4: error: Error in .INF, [screen header], line 4.",
         "4: note: the command {line ...} opened here; its form is {line LENGTH [CHARACTER] "
         "[FOREGROUND[, BACKGROUND]]}",
         10},
        {"unclosed_brace", kMacro + "[screen header]\n{at 5 3\n\n\n\n\nHello\n",
         "9: error: Error in .INF, [screen header], line 9.",
         "4: note: the brace opened here ({at ...) was never closed; expected '}'", 10},
        {"command_form", kMacro + "[screen header]\n{box 10}\n",
         "4: error: Error in .INF, [screen header], line 4.",
         "4: note: the command {box ...} opened here; its form is {box WIDTH HEIGHT [STYLE] "
         "[FOREGROUND[, BACKGROUND]]}",
         10},
        {"unknown_section", "[macros]\n", "1: error: Error in .INF, [macros ], line 1.",
         "1: note: unknown section keyword 'macros'; the sections are [macro], [color], "
         "[list NAME], [menu NAME] and [screen NAME]",
         10},
        {"row_disk_number", "[list sdisks]\n:DISK1\n",
         "2: error: Error in .INF, [list sdisks], line 2.",
         "2: note: expected a disk number before ':' (N:NAME)", 10},
        {"row_unclosed_include",
         "[list sdisks]\n1:A\n[list filestocopy]\n{include list sdisks\n2:B\n",
         "5: error: Error in .INF, [list filestocopy], line 5.",
         "4: note: the brace opened here ({include ...) was never closed; expected '}'", 10},
        {"menu_item", kMacro + "[menu timestampm]\nRetry\n",
         "4: error: Error in .INF, [menu timestampm], line 4.",
         "4: note: expected an item: a text in double quotes, then an optional value and *", 10},
        {"macro_equals", "[macro]\nDEFAULTDEST \"C:\\\"\n",
         "2: error: Error in .INF, [macro], line 2.",
         "2: note: expected '=' and a value in double quotes after the variable name", 10},
        // The installer's message row holds 80 characters: a long name cuts
        // its ", line N." off the screen, and the reader's line is told.
        {"message_cut_on_screen", kMacro + "[screen header]\n{help nosuchscreenatallhere}\n",
         "4: error: Error in .INF, nosuchscreenatallhere used before defined, [screen header], line",
         "4: note: expected one of the installer's 48 screen names after help", 10},
        {"help_name", kMacro + "[screen header]\n{help nowhere}\n",
         "4: error: Error in .INF, nowhere used before defined, [screen header], line 4.",
         "4: note: expected one of the installer's 48 screen names after help", 10},
        // A slip of the keyboard in a name: the nearest name the installer knows.
        {"help_typo", kMacro + "[screen header]\n{help helpath1}\n",
         "4: error: Error in .INF, helpath1 used before defined, [screen header], line 4.",
         "4: note: did you mean helppath1?", 10},
        {"include_typo", kMacro + "[screen header]\nx\n[screen footer]\n{include screen haeder}\n",
         "6: error: Error in .INF, haeder used before defined, [screen footer], line 6.",
         "6: note: did you mean header?", 10},
        {"variable_typo", kMacro + "[screen header]\nTo %DEFAULTDST now\n",
         "4: error: Error in .INF, DEFAULTDST used before defined, [screen header], line 4.",
         "4: note: did you mean DEFAULTDEST?", 10},
        {"lone_percent", kMacro + "[screen header]\n50 % done\n",
         // The name " done" ends at the line feed, already counted: line 5.
         "5: error: Error in .INF,  done used before defined, [screen header], line 5.",
         "5: note: expected a variable's name after '%' (%% writes a percent sign)", 10},
        // A [macro] variable used by a screen above its [macro] section.
        {"variable_defined_later", "[screen header]\nTo %DEFAULTDEST now\n" + kMacro,
         "2: error: Error in .INF, DEFAULTDEST used before defined, [screen header], line 2.",
         "2: note: expected a variable defined above this line: the [macro] section that "
         "defines it must come before the screens that use it",
         10},
        {"clear_reversed", kMacro + "[screen header]\n{clear 10 5 9 20}\n",
         "4: error: Error in .INF, [screen header], line 4.",
         "4: note: expected LEFT not past RIGHT and TOP not below BOTTOM in {clear LEFT TOP "
         "RIGHT BOTTOM}",
         10},
        // A blank before the comma: the row has no text, and the text fails as the next row.
        {"row_text_after_a_blank",
         kMacro + "[list sdisks]\n1:D1,\"One\"\n[list filestocopy]\n1:SETUP.EXE ,\"X\"\n",
         "6: error: Error in .INF, [list filestocopy], line 6.",
         "6: note: expected a file name, found a text in quotes (a text follows its name's comma "
         "directly: N:NAME,\"TEXT\")",
         10},
        {"colour_name", kMacro + "[screen header]\n{color purple, blue}\n",
         "4: error: Error in .INF, [screen header], line 4.",
         "4: note: expected a colour: black, blue, green, cyan, red, magenta, yellow or white, "
         "after high for the bright ones",
         10},
        {"colour_number", "[color]\n12 = red\n", "2: error: Error in .INF, [color], line 2.",
         "2: note: expected N = COLOUR[, COLOUR] with N from 1 to 9", 10},
        {"quoted_line_end", "[macro]\nDEFAULTDEST = \"C:\\\n\"\n",
         "3: error: Error in .INF, [macro], line 3.",
         "3: note: expected the closing '\"' on the same line (a text holds no tab or line end)",
         10},
    };
    // firstLine is compared for equality, while the note may stand anywhere after it. That is why
    // order_of_screens and order_section_start can share one script and each look for a different
    // note.
    for (const ErrorCase& c : cases) {
        auto dir = cvinf_run::Scratch(std::string("check-") + c.name);
        std::ofstream(dir / "SETUP.INF", std::ios::binary) << c.script;
        cvinf_run::Run run = Cvinf(dir, "check SETUP.INF");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.err;
        EXPECT_EQ(FirstLine(run.err), "SETUP.INF:" + c.firstLine) << c.name << "\n" << run.err;
        // The line feed on both sides makes this match a whole line, so a note with extra text at
        // its start or end fails.
        EXPECT_NE(run.err.find("\nSETUP.INF:" + c.note + "\n"), std::string::npos) << c.name << "\n"
                                                                                   << run.err;
        EXPECT_NE(run.err.find("note: the script language is described in docs/setup-inf.md"),
                  std::string::npos)
            << c.name;
        EXPECT_EQ(run.out, "") << c.name;
    }
}

// Nested includes multiply. Every screen after the first includes the one before it three times,
// so screen i brings in header 3 to the power i times: 3, 9, 27, and 6561 for helpframe with i =
// 8. The limit of 16000 items is expected to be passed there, in a script of only 20 lines, and
// the error must name the line of the include.
TEST(CvinfCheck, IncludesPastTheLimitNameTheirWork) {
    std::string text = "[screen header]\nx\n";
    const char* names[] = {"header",       "footer",   "footer1",     "footer2",   "installing",
                           "timestamperr", "nonvital", "pathtoolong", "helpframe", "mcopying"};
    for (int i = 1; i < 10; ++i) {
        text += std::string("[screen ") + names[i] + "]\n";
        for (int k = 0; k < 3; ++k) text += std::string("{include screen ") + names[i - 1] + "}";
        text += "\n";
    }
    auto dir = cvinf_run::Scratch("check-includes");
    std::ofstream(dir / "SETUP.INF", std::ios::binary) << text;
    cvinf_run::Run run = Cvinf(dir, "check SETUP.INF");
    EXPECT_EQ(run.exitCode, 10);
    EXPECT_EQ(FirstLine(run.err),
              "SETUP.INF:18: error: Error in .INF, [screen helpframe], line 18.");
    EXPECT_NE(run.err.find("note: this include makes the screen draw more than 16000 items"),
              std::string::npos)
        << run.err;
}

TEST(CvinfCheck, AScriptFromStandardInputIsShownAsStdin) {
    auto dir = cvinf_run::Scratch("check-stdin");
    std::ofstream(dir / "SETUP.INF", std::ios::binary) << "[screen header]\n{lin}\n";
    cvinf_run::Run run = Cvinf(dir, "check -", (dir / "SETUP.INF").string());
    EXPECT_EQ(run.exitCode, 10);
    EXPECT_EQ(FirstLine(run.err), "<stdin>:2: error: Error in .INF, [screen header], line 2.");
}

}  // namespace

namespace {

// One script that the tool accepts with a complaint. There is no exit code field because the loop
// expects the same two for every case: 0 from a plain check and 1 with --strict. Only the first
// line of standard error is compared with warning, so a script may cause further ones as long as
// the expected one leads.
struct WarningCase {
    const char* name;
    std::string script;   // after kMacro
    std::string warning;  // the first warning line, after "SETUP.INF:"
};

TEST(CvinfCheck, WarningsForWhatTheInstallerAcceptsButAnAuthorWouldNotWant) {
    const std::string sdisks = "[list sdisks]\n1:DISK1,\"Disk one\"\n";  // lines 3-4
    // Several cases rest on sums worth redoing when a script changes. In past_column_79 sixteen
    // characters start at column 70, so the last lands on 70 + 15 = 85. In past_its_box a box of
    // width 10 at column 10 has its right border on 10 + 10 - 1 = 19. In flag_bits 640 is 512 +
    // 128, or 0x280, and neither bit is among 1 to 64. In input_inherited the include at column 68
    // shifts an input at 5 to 73, and its width of 10 then ends on column 82, past 79.
    const WarningCase cases[] = {
        {"past_column_79", "[screen header]\n{at 70}0123456789abcdef\n",
         "4: warning: text in [screen header] runs past column 79 (to column 85)"},
        {"past_its_box", "[screen header]\n{at 10 2}{box 10 4}\n{at 12}a long text here\n",
         "5: warning: text in [screen header] runs past its box (the box's right border is "
         "column 19)"},
        {"past_the_help_frame",
         "[screen header]\nx\n[screen footer]\nx\n[screen footer1]\nx\n[screen footer2]\nx\n"
         "[screen installing]\nx\n[screen timestamperr]\nx\n[screen nonvital]\nx\n"
         "[screen pathtoolong]\n{help mcopying}\n[screen helpframe]\n{clear 10 5 39 15}\n"
         "[screen mcopying]\n{at 2 1}a help text far too long for its frame\n",
         "22: warning: text in the help page [screen mcopying] runs past the help frame (its "
         "right border is column 39)"},
        {"utf8", "[screen header]\nCaf\xc3\xa9\n",
         "4: warning: UTF-8 sequence in screen text for '\xc3\xa9' (U+00E9): the installer "
         "shows code page 437 text, '\xe2\x94\x9c\xe2\x8c\x90'"},
        {"utf8_in_a_menu", "[menu timestampm]\n\"Weiter \xe2\x80\x93 ok\"\n",
         "3: warning: UTF-8 sequence in a menu item for '\xe2\x80\x93' (U+2013): the installer "
         "shows code page 437 text, '\xce\x93\xc3\x87\xc3\xb4'"},
        {"flag_bits", sdisks + "[list filestocopy]\n1:A.EXE,\"A.EXE\",640\n",
         "6: warning: the flags 640 of A.EXE hold bits the installer does not define (0x280; "
         "the defined bits are 1 to 64)"},
        {"disk_not_named", sdisks + "[list filestocopy]\n2:A.EXE\n",
         "6: warning: disk 2 of A.EXE is not named in sdisks (the disk prompt would end with "
         "exit code 30)"},
        {"ddisks_without_disk_1",
         sdisks + "[list filestocopy]\n[list netsetup]\n[list ddisks]\n2:X,\"Two\"\n",
         "7: warning: ddisks names no disk 1, the destination disk the installer asks for when "
         "it copies to a floppy in the source drive (it would end with exit code 30)"},
        {"not_8_3", sdisks + "[list filestocopy]\n1:TOOLONGNAME.EXE\n",
         "6: warning: the file name TOOLONGNAME.EXE is not an 8.3 name (up to 8 characters, a "
         "dot and up to 3)"},
        // The machine's own name rule: the installer could never see these files.
        {"device_name", sdisks + "[list filestocopy]\n1:AUX.TXT\n",
         "6: warning: the file name AUX.TXT is a DOS device name (the installer cannot see a "
         "file of that name)"},
        {"device_directory", sdisks + "[list filestocopy]\n1:NUL\\A.TXT\n",
         "6: warning: the file name NUL\\A.TXT is a DOS device name (the installer cannot see "
         "a file of that name)"},
        {"name_byte", sdisks + "[list filestocopy]\n1:CAF\xC9.TXT\n",
         "6: warning: the file name CAF\xC9.TXT is not an 8.3 name (up to 8 characters, a dot "
         "and up to 3)"},
        {"dot_without_extension", sdisks + "[list filestocopy]\n1:NAME.\n",
         "6: warning: the file name NAME. is not an 8.3 name (up to 8 characters, a dot and up "
         "to 3)"},
        {"at_outside", "[screen header]\n{at 90 30}x\n",
         "4: warning: the position (column 90, row 30) in [screen header] lies outside the "
         "80x25 screen"},
        // The warning names the line of the {input} command, not the header.
        {"input_outside", "[screen header]\n{at 0 20}{input 70 20 8}\n",
         "4: warning: the input box of [screen header] runs past the screen (column 70, row 20, "
         "width 20, height 8)"},
        {"input_outside_below_text", "[screen header]\nHello\n\n{at 2 2}{input 70 20 3}\n",
         "6: warning: the input box of [screen header] runs past the screen (column 70, row 2, "
         "width 20, height 3)"},
        {"input_set_twice", "[screen header]\n{input 1 10 3}\nx\n{input 70 20 3}\n",
         "6: warning: the input box of [screen header] runs past the screen (column 70, row 4, "
         "width 20, height 3)"},
        // An inherited input box is named at the include that brought it.
        {"input_inherited",
         "[screen header]\n{input 5 10 3}\n[screen footer]\nText\n{at 68}{include screen "
         "header relative}\n",
         "7: warning: the input box of [screen footer] runs past the screen (column 73, row 1, "
         "width 10, height 3)"},
        // The warning names the line of the {help} command, not the header.
        {"help_undefined", "[screen header]\n{help helppath1}\n",
         "4: warning: [screen header] links to help helppath1, which the script does not "
         "define"},
        {"help_undefined_near_a_defined_one", "[screen header]\n{help footer1}\n[screen footer]\nx\n",
         "4: warning: [screen header] links to help footer1, which the script does not define; "
         "did you mean footer?"},
        {"stray_command", "[screen header]\n{at 2 2}Hello {color black, cyan}world\n",
         "4: warning: \"{color\" inside a line of text in [screen header] is shown as text: a "
         "command is read only at the start of a line or right after another command's '}'"},
        {"help_undefined_below_text", "[screen header]\nText\n\n{help helppath1}\n",
         "6: warning: [screen header] links to help helppath1, which the script does not "
         "define"},
    };
    for (const WarningCase& c : cases) {
        auto dir = cvinf_run::Scratch(std::string("warn-") + c.name);
        std::ofstream(dir / "SETUP.INF", std::ios::binary) << kMacro + c.script;
        cvinf_run::Run run = Cvinf(dir, "check SETUP.INF");
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
        EXPECT_EQ(FirstLine(run.err), "SETUP.INF:" + c.warning) << c.name << "\n" << run.err;
        // --strict: the same warnings, and exit code 1.
        cvinf_run::Run strict = Cvinf(dir, "--strict check SETUP.INF");
        // The option stands before the command word here and after it in the tests below, so both
        // orders are exercised.
        EXPECT_EQ(strict.exitCode, 1) << c.name;
        EXPECT_EQ(strict.err, run.err) << c.name;
    }
}

// DEFAULTDEST is the directory question's suggestion: checked as the
// question checks a typed path, and for a directory no installation can make.
TEST(CvinfCheck, ADefaultDestinationTheDirectoryQuestionWouldRefuseIsAWarning) {
    // Each value is written between the quotes of DEFAULTDEST as it stands, and each breaks a
    // different rule: a device name, a character that is not taken, and an extension longer than
    // three characters. The message opens the same way for all of them, so warning holds only a
    // piece of what follows.
    struct Case {
        const char* value;
        const char* warning;  // after "SETUP.INF:2: warning: the value of DEFAULTDEST, VALUE, "
    };
    const Case cases[] = {
        {"C:\\AUX\\", "\"AUX\" is a DOS device name"},
        {"C:\\A B\\", "the directory question does not take \" \" there"},
        {"C:\\TOO.LONGNAME\\", "is not a path the directory question accepts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The values hold backslashes, a colon and in one case a blank, so the case's index names
        // the directory instead. The subtraction gives 0, 1 and 2 only because c is a reference
        // into cases; a copy would have an unrelated address.
        auto dir = cvinf_run::Scratch(std::string("warn-defaultdest-") + std::to_string(&c - cases));
        std::ofstream(dir / "SETUP.INF", std::ios::binary)
            << "[macro]\nDEFAULTDEST = \"" << c.value << "\"\n";
        cvinf_run::Run run = Cvinf(dir, "check SETUP.INF");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::string value = c.value;
        for (size_t at = value.find("\\\\"); at != std::string::npos; at = value.find("\\\\", at + 1))
            value.erase(at, 1);
        const std::string head = "SETUP.INF:2: warning: the value of DEFAULTDEST, " + value + ", ";
        // With position 0, rfind can match only at the very start, so this tests that the line
        // begins with head.
        EXPECT_EQ(FirstLine(run.err).rfind(head, 0), 0u) << run.err;
        EXPECT_NE(FirstLine(run.err).find(c.warning), std::string::npos) << run.err;
    }
    // The demo's own is fine.
    auto dir = cvinf_run::Scratch("warn-defaultdest-fine");
    std::ofstream(dir / "SETUP.INF", std::ios::binary) << kMacro;
    // The comma ties the search to the opening of that warning, where the name is followed by the
    // value. Other messages about this script, which has no lists or screens, may appear without
    // failing the test.
    EXPECT_EQ(Cvinf(dir, "check SETUP.INF").err.find("DEFAULTDEST,"), std::string::npos);
}

// Stopping after the position warning would hide the second one, so the whole of standard error is
// compared, both lines in order. The bytes C3 and A9 are one letter in UTF-8 but two characters in
// code page 437, and the message writes those two in UTF-8 itself, three bytes each.
TEST(CvinfCheck, TextAtAPositionOffTheScreenIsStillCheckedForUtf8) {
    auto dir = cvinf_run::Scratch("warn-offscreen-utf8");
    std::ofstream(dir / "SETUP.INF", std::ios::binary)
        << kMacro + "[screen header]\n{at 90 30}Caf\xc3\xa9\n";
    cvinf_run::Run run = Cvinf(dir, "check SETUP.INF");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err,
              "SETUP.INF:4: warning: the position (column 90, row 30) in [screen header] lies "
              "outside the 80x25 screen\n"
              "SETUP.INF:4: warning: UTF-8 sequence in screen text for '\xc3\xa9' (U+00E9): the "
              "installer shows code page 437 text, '\xe2\x94\x9c\xe2\x8c\x90'\n");
}

// An empty script is accepted: what it lacks is listed on standard output and the exit code stays
// 0, until --strict makes it 1.
TEST(CvinfCheck, StrictFailsOnAnythingMissingAndPassesTheDemo) {
    auto dir = cvinf_run::Scratch("strict");
    std::ofstream(dir / "EMPTY.INF", std::ios::binary) << "";
    cvinf_run::Run empty = Cvinf(dir, "check EMPTY.INF");
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_NE(empty.out.find("missing list sdisks"), std::string::npos) << empty.out;
    EXPECT_EQ(Cvinf(dir, "check --strict EMPTY.INF").exitCode, 1);
    // The demo has to stay free of warnings and missing sections. An edit to its script that
    // causes either one fails this test, since --strict would then end with 1.
    std::string demo = std::string(CVSETUP_SOURCE_DIR) + "/examples/demo/SETUP.INF";
    cvinf_run::Run run = Cvinf(dir, "check --strict " + cvinf_run::Quote(demo));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
}


// The memory the script's records take at start-up, against the budget:
// the demo's records fit the default easily; a budget they fill more than
// 75% of gives a warning (--strict fails); one they pass does not fit (the
// installer's exit code 10, as the installer itself ends there).
TEST(CvinfCheck, MemoryOfTheRecordsAgainstTheBudget) {
    auto dir = cvinf_run::Scratch("memory");
    std::string demo = cvinf_run::Quote(std::string(CVSETUP_SOURCE_DIR) + "/examples/demo/SETUP.INF");
    const std::string line = "memory: the script's records take ";
    // This run with the default budget measures the figure, so the budgets below follow the demo
    // when its script changes.
    cvinf_run::Run first = Cvinf(dir, "check " + demo);
    size_t at = first.out.find(line);
    ASSERT_NE(at, std::string::npos) << first.out;
    const size_t from = at + line.size();
    // Takes the text up to the next blank, commas included: from 12,345 bytes, say, figure is
    // 12,345 and digits becomes 12345. The form with commas is kept because later runs are
    // searched for it; the plain one is needed since stoul would stop at the first comma and
    // return 12.
    const std::string figure = first.out.substr(from, first.out.find(' ', from) - from);
    std::string digits;
    for (char c : figure) {
        if (c != ',')
            digits += c;
    }
    const size_t need = std::stoul(digits);
    // Less than half of 262144 means less than 131072, so the cases with the default budget stay
    // well under the 75% that would bring a warning.
    ASSERT_LT(need, 262144u / 2) << "the demo fits the default budget with room to spare";
    struct Case {
        size_t budget;  // 0: the default
        const char* more;
        int exitCode;
        const char* diagnostic;  // on standard error, "" for none
    };
    // The budgets sit on both sides of each limit. Twice the need is 50% full and silent. need *
    // 100 / 78 is filled to about 78%, just over 75%: a need of 10000 gives 12820, since the
    // division rounds down. A budget equal to the need still fits with a warning, and one byte
    // less ends with 10. The last case adds --strict to a budget that is too small and expects 10,
    // not 1, so the error outranks strict mode.
    const Case cases[] = {
        {0, "", 0, ""},
        {need * 2, "", 0, ""},
        {need * 100 / 78, "", 0, "warning: the script's records take"},
        {need * 100 / 78, " --strict", 1, "warning:"},
        {need, "", 0, "warning:"},  // 100%: it fits, just
        {need - 1, "", 10, "error: the script will not fit"},
        {need / 2, " --strict", 10, "will not fit"},
    };
    for (const Case& c : cases) {
        // A budget of 0 leaves the option out. It is not passed on as a number, because the tool
        // refuses --memory 0, as the last loop checks.
        std::string options = c.budget == 0 ? "" : " --memory=" + std::to_string(c.budget);
        options += c.more;
        cvinf_run::Run run = Cvinf(dir, "check " + demo + options);
        EXPECT_EQ(run.exitCode, c.exitCode) << options << ": " << run.err;
        // The same figure whatever the budget: it is measured, not guessed.
        EXPECT_NE(run.out.find(line + figure + " bytes"), std::string::npos)
            << options << ": " << run.out;
        // An empty string is found in any text, so a case that expects silence needs its own
        // comparison.
        if (*c.diagnostic == '\0') {
            EXPECT_EQ(run.err, "") << options;
        } else {
            EXPECT_NE(run.err.find(c.diagnostic), std::string::npos) << options << ": " << run.err;
        }
    }
    EXPECT_NE(first.out.find("of the budget of 262,144 bytes"), std::string::npos) << first.out;
    // A zero, a word and a negative number are refused with exit code 2, which keeps them apart
    // from 1 for --strict and 10 for a script that does not fit. Both spellings of the option,
    // with a blank and with =, are covered.
    for (const char* bad : {"--memory 0", "--memory lots", "--memory=-5"}) {
        EXPECT_EQ(Cvinf(dir, "check " + demo + " " + bad).exitCode, 2) << bad;
    }
}

}  // namespace
