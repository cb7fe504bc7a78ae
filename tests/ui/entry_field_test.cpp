// The entry field: replace-first, upper-casing, the path filter and check,
// sideways scrolling with its marks, the full field, the keys that beep and
// those that do not, help, leaving setup, and the sizes of its buffers.
#include "ui/entry_field.h"

#include <cstring>
#include <string>

#include "../support/dialog_fixture.h"
#include "ui/screen.h"
#include "ui/screen_display.h"

namespace {

using dialog_test::AttributeAt;
using dialog_test::CellText;
using dialog_test::Dump;
using dialog_test::kFieldColors;
using dialog_test::Outcome;
using dialog_test::RunDialog;
using dialog_test::Script;

// The {input} of DirectoryScript lands on this same column and row, so FieldCells can read that
// field too. Moving one means moving the other.
constexpr int16_t kColumn = 20;
constexpr int16_t kRow = 12;

// The field's arguments and its result, shared with the run's body.
struct FieldCall {
    std::string initialText;
    bool initialIsBuffer = false;  // the result buffer proposes the text
    int16_t maxLength = 47;
    int16_t replaceFirst = 1;
    int16_t width = 10;
};
// RunDialog calls its body without arguments, so RunField leaves them here and RunFieldBody puts
// what came out beside them.
FieldCall call;
std::string result;
bool returned = false;

void RunFieldBody() {
    static char buffer[kPathBufferSize];
    // The buffer is static and would otherwise still hold the text of the run before.
    std::memset(buffer, 0, sizeof buffer);
    const char* initial = call.initialText.c_str();
    // With one buffer for proposal and result, typing overwrites the proposal, so the field has no
    // untouched copy to return to after it refuses a path.
    if (call.initialIsBuffer) {
        std::strcpy(buffer, initial);
        initial = buffer;
    }
    EditPathField(initial, buffer, sizeof buffer, call.maxLength, call.replaceFirst, kColumn, kRow,
                  call.width);
    // This is reached only once the field has taken the text. If the keys run out or the program
    // ends first, result stays empty and returned false, as RunField set them.
    result = buffer;
    returned = true;
}

Outcome RunField(const std::string& name, const FieldCall& field, const std::string& keys,
                 const Script& script = Script()) {
    call = field;
    result.clear();
    returned = false;
    return RunDialog(name, script, keys, RunFieldBody);
}

// The field's cells, trailing blanks kept.
std::string FieldCells(int16_t width) {
    return CellText(kRow, kColumn, width);
}

TEST(EntryField, ReplaceFirstErasesTheProposalOnTheFirstCharacter) {
    FieldCall field;
    field.initialText = "C:\\PRODUCT";
    Outcome outcome = RunField("replace_first", field, "\"d\"");
    // The script ends while the field still waits for a key, which leaves the half-edited screen
    // to be examined. Exit code 0 would mean that the field had been accepted.
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    EXPECT_EQ(FieldCells(10), "D         ");
    // The marks stand one blank cell away from the field on either side: columns 18 and 31 for ten
    // cells starting at 20. Both are blank here because the whole text fits.
    EXPECT_EQ(CellText(kRow, kColumn - 2, 1), " ");
    EXPECT_EQ(CellText(kRow, kColumn + 11, 1), " ");
    EXPECT_EQ(outcome.cursor.column, kColumn + 1);
    EXPECT_EQ(outcome.beeps, 0);
}

TEST(EntryField, ACursorKeyFirstKeepsTheProposal) {
    FieldCall field;
    field.initialText = "C:\\PRODUCT";
    // LEFT as the first key ends replace-first although it is 1, so the x goes in before the T.
    // PRODUCXT has eight characters, still short enough for CheckPathEntry.
    Outcome outcome = RunField("left_then_type", field, "LEFT \"x\" ENTER");
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(result, "C:\\PRODUCXT\\");
}

// The cursor stands behind the tenth character and needs a cell of its own, so the view starts at
// index 1: nine characters, then the cursor in the tenth cell.
TEST(EntryField, TheProposalOpensScrolledSoTheCursorIsInTheLastColumn) {
    FieldCall field;
    field.initialText = "C:\\PRODUCT";  // as long as the field
    Outcome outcome = RunField("proposal_view", field, "");
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    EXPECT_EQ(FieldCells(10), ":\\PRODUCT ");
    EXPECT_EQ(CellText(kRow, kColumn - 2, 1), "<");
    EXPECT_EQ(outcome.cursor.column, kColumn + 9);
    for (int column = kColumn; column < kColumn + 10; ++column) {
        EXPECT_EQ(AttributeAt(kRow, column), kFieldColors) << "column " << column;
    }
    // The marks are drawn in the colours around the field.
    EXPECT_EQ(AttributeAt(kRow, kColumn - 2), 0x17);
}

TEST(EntryField, TypingIsUpperCasedAndTheAcceptedPathGetsABackslash) {
    FieldCall field;
    field.width = 30;
    // The backslash is escaped twice: C++ turns the four into two, and the key script turns those
    // into the one that is typed.
    Outcome outcome = RunField("upper_case", field, "\"c:\\\\apps\" ENTER");
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(result, "C:\\APPS\\");
    EXPECT_EQ(outcome.beeps, 0);
}

TEST(EntryField, RefusedCharactersBeep) {
    struct Case {
        const char* name;
        const char* keys;
        const char* text;
        int beeps;
    };
    // A refused character costs one beep and leaves the text as it was. The colon passes only as
    // the second character, so "cd:" stops at CD. In the row of eleven marks the backslash is not
    // typed: it quotes the quotation mark for the key script.
    const Case cases[] = {
        {"colon_after_the_drive", "\"c:\"", "C:", 0},
        {"colon_first", "\":\"", "", 1},
        {"colon_third", "\"cd:\"", "CD", 1},
        {"star_question_space", "\"c:\\\\*?\" SPACE", "C:\\", 3},
        {"other_refused_marks", "\"\\\"+,/;<=>[]|\"", "", 11},
        {"allowed_punctuation", "\"a-_.~!@#$%^&()'{}`\"", "A-_.~!@#$%^&()'{}`", 0},
        {"control_and_unassigned_keys", "TAB INS F2 CTRL+A", "", 4},
    };
    for (const Case& c : cases) {
        FieldCall field;
        field.width = 30;
        Outcome outcome = RunField(c.name, field, c.keys);
        EXPECT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << c.name << "\n" << Dump(outcome);
        std::string expected = c.text;
        // FieldCells keeps trailing blanks, so the expected text is padded to the width of the
        // field.
        expected.resize(30, ' ');
        EXPECT_EQ(FieldCells(30), expected) << c.name;
        EXPECT_EQ(outcome.beeps, c.beeps) << c.name;
    }
}

TEST(EntryField, PathCharAllowed) {
    struct Case {
        int character;
        int position;
        int allowed;
    };
    // Positions count from 0, so the colon is allowed at 1 and refused at 0 and 2. The function
    // sees one character at a time; whether the whole makes a path is left to CheckPathEntry.
    const Case cases[] = {
        {'A', 0, 1}, {'\\', 2, 1}, {'.', 5, 1}, {'-', 4, 1},  {'_', 4, 1},
        {'~', 4, 1}, {':', 1, 1},  {':', 0, 0}, {':', 2, 0},  {' ', 3, 0},
        {'"', 3, 0}, {'*', 3, 0},  {'+', 3, 0}, {',', 3, 0},  {'/', 3, 0},
        {';', 3, 0}, {'<', 3, 0},  {'=', 3, 0}, {'>', 3, 0},  {'?', 3, 0},
        {'[', 3, 0}, {']', 3, 0},  {'|', 3, 0}, {0x7F, 3, 0}, {0x1F, 3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathCharAllowed(c.character, c.position) != 0, c.allowed != 0)
            << "character " << c.character << " at " << c.position;
    }
}

TEST(EntryField, CheckPathEntry) {
    struct Case {
        const char* text;
        int accepted;
        const char* after;  // the buffer afterwards
    };
    const Case cases[] = {
        {"C:\\", 1, "C:\\"},
        {"C:\\DIR\\SUB.EXT", 1, "C:\\DIR\\SUB.EXT\\"},
        {"C:\\DIR\\", 1, "C:\\DIR\\"},
        {"c:\\LEARN", 1, "C:\\LEARN\\"},
        {"C:\\ABCDEFGH.ABC", 1, "C:\\ABCDEFGH.ABC\\"},
        {"C:\\DIR.", 1, "C:\\DIR.\\"},
        {"C:\\DIRECTORY", 0, "C:\\DIRECTORY"},
        {"C:\\A.B.C", 0, "C:\\A.B.C"},
        {"C:\\\\X", 0, "C:\\\\X"},
        {"C:\\.X", 0, "C:\\.X"},
        {"C:", 0, "C:"},
        {"C:\\DIR.EXTN", 0, "C:\\DIR.EXTN"},
        {"C:\\A:B", 0, "C:\\A:B"},
        {"C:\\A\\\\", 0, "C:\\A\\\\"},
        {"1:\\A", 0, "1:\\A"},
        {"CD\\A", 0, "CD\\A"},
        {"", 0, ""},
        {"d:\\x", 1, "D:\\x\\"},  // only the drive letter is upper-cased here
    };
    for (const Case& c : cases) {
        char buffer[kPathBufferSize] = {};
        std::strcpy(buffer, c.text);
        EXPECT_EQ(CheckPathEntry(buffer) != 0, c.accepted != 0) << c.text;
        EXPECT_STREQ(buffer, c.after) << c.text;
    }
}

// "C:\" and nine-character components up to length characters.
std::string LongPath(size_t length) {
    // Backslashes fall on indexes 2, 11, 20 and so on, those that leave 2 when divided by 9, with
    // eight A between them: a name of the longest length allowed. A shorter LongPath is therefore
    // the beginning of a longer one, which the tests below rely on. The resize matters only for
    // lengths under 3.
    std::string path = "C:\\";
    while (path.size() < length) path += (path.size() % 9 == 2) ? '\\' : 'A';
    path.resize(length);
    return path;
}

TEST(EntryField, CheckPathEntryNeverWritesPastAPathBuffer) {
    // A path that would leave no room for its backslash and terminator is
    // refused instead of overrunning the 144-byte buffer.
    struct Case {
        size_t length;
        int accepted;
    };
    // The backslash and the terminator need two bytes: 142 + 2 fills the 144 exactly, while 143 +
    // 2 would be one too many.
    const Case cases[] = {{141, 1}, {142, 1}, {143, 0}};
    for (const Case& c : cases) {
        // The guard follows the buffer directly, as char arrays need no padding between them, so a
        // write past the end changes one of its G.
        struct {
            char buffer[kPathBufferSize];
            char guard[8];
        } memory;
        std::memset(&memory, 'G', sizeof memory);
        const std::string path = LongPath(c.length);
        // A path that already ended in a backslash would have none appended, and the case would
        // test nothing.
        ASSERT_NE(path.back(), '\\') << c.length;
        std::memcpy(memory.buffer, path.c_str(), path.size() + 1);
        EXPECT_EQ(CheckPathEntry(memory.buffer) != 0, c.accepted != 0) << c.length;
        EXPECT_EQ(std::string(memory.guard, 8), "GGGGGGGG") << c.length;
        if (c.accepted) {
            EXPECT_EQ(std::string(memory.buffer), path + "\\") << c.length;
        }
    }
}

TEST(EntryField, CheckPathEntryRefusesAPathEndingInABackslashThatDoesNotFit) {
    // 143 characters and the terminator fill a path buffer; a 144th (the
    // field holds two bytes more) would leave SourcePath unable to take it.
    const size_t lengths[] = {143, 144};
    for (size_t length : lengths) {
        std::string path = LongPath(length - 1) + "\\";
        // The 144 characters and their terminator need 145 bytes, so this buffer has the field's
        // spare bytes on top. The refusal must come from the length of the path, not from the
        // space available here.
        char buffer[kPathBufferSize + kFieldSpare] = {};
        std::memcpy(buffer, path.c_str(), path.size() + 1);
        EXPECT_EQ(CheckPathEntry(buffer) != 0, length == 143) << length;
        EXPECT_EQ(std::string(buffer), path) << length;
    }
}

TEST(EntryField, APathBufferWithMaxLength144HoldsTheAppendedBackslash) {
    // The disk prompts ask for maxLength 144 in a 144-byte buffer: the field
    // keeps two bytes spare, so the longest text it takes still has room for
    // the backslash and the terminator.
    FieldCall field;
    // The field cuts the 143 characters to 142, because two of the 144 bytes stay spare and that
    // limit is reached before maxLength. The B is refused with a beep, and ENTER appends the
    // backslash: 143 characters and a terminator, exactly the buffer.
    field.initialText = LongPath(143);
    field.initialIsBuffer = true;
    field.maxLength = 144;
    field.replaceFirst = 0;
    field.width = 40;
    Outcome outcome = RunField("path_144", field, "\"B\" ENTER");
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(result, LongPath(142) + "\\");
    EXPECT_EQ(outcome.beeps, 1);  // the field is full at 142 characters
}

TEST(EntryField, ScrollsSidewaysWithMarks) {
    FieldCall field;
    field.initialText = "C:\\ABCDEFGH\\IJKLMNOP\\QRSTU.VWX";  // 30 characters
    field.width = 20;
    field.replaceFirst = 0;
    const std::string opened = dialog_test::ScratchDir("scroll_dump") + "/opened.txt";
    // The dump is taken when the key script reaches it, before HOME, so one run shows both views:
    // the opened one from the file and the one after HOME from the final screen. With 30
    // characters and the cursor in the last of 20 cells, the opened view starts at index 30 - 19 =
    // 11.
    Outcome outcome = RunField("scroll", field, "dump " + opened + " HOME");
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    std::ifstream dumped(opened);
    std::string rows[kConsoleRows];
    for (std::string& row : rows) std::getline(dumped, row);
    // Opened: the last 19 characters, the cursor after them in the last column.
    EXPECT_EQ(rows[kRow], std::string(18, ' ') + "< " + "\\IJKLMNOP\\QRSTU.VWX") << rows[kRow];
    // After Home: the start, '>' shown, '<' blank, the cursor on the first cell.
    EXPECT_EQ(FieldCells(20), "C:\\ABCDEFGH\\IJKLMNOP");
    EXPECT_EQ(CellText(kRow, kColumn - 2, 1), " ");
    EXPECT_EQ(CellText(kRow, kColumn + 21, 1), ">");
    EXPECT_EQ(outcome.cursor.column, kColumn);
}

TEST(EntryField, OpenedScrolledTheCursorIsInTheLastColumn) {
    FieldCall field;
    field.initialText = "C:\\ABCDEFGH\\IJKLMNOP\\QRSTU.VWX";
    field.width = 20;
    Outcome outcome = RunField("scroll_open", field, "");
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    EXPECT_EQ(FieldCells(20), "\\IJKLMNOP\\QRSTU.VWX ");
    EXPECT_EQ(CellText(kRow, kColumn - 2, 1), "<");
    EXPECT_EQ(CellText(kRow, kColumn + 21, 1), " ");
    EXPECT_EQ(outcome.cursor.column, kColumn + 19);
}

TEST(EntryField, MovingLeftPastTheMarginScrollsBack) {
    FieldCall field;
    field.initialText = "C:\\ABCDEFGH\\IJKLMNOP\\QRSTU.VWX";
    field.width = 20;
    field.replaceFirst = 0;
    // The eighth step left puts the cursor at 22, column 11 of the view, left
    // of m1 = 12: the view moves so that the cursor stands at m2 = 16.
    Outcome outcome = RunField("scroll_left", field, "LEFT LEFT LEFT LEFT LEFT LEFT LEFT LEFT");
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    // The seventh step still leaves the cursor at 23 - 11 = 12, on the margin, so nothing moves.
    // After the eighth the view starts at 22 - 16 = 6, the D, and reaches index 25. Text is now
    // hidden on both sides, so both marks show.
    EXPECT_EQ(FieldCells(20), "DEFGH\\IJKLMNOP\\QRSTU");
    EXPECT_EQ(outcome.cursor.column, kColumn + 16);
    EXPECT_EQ(CellText(kRow, kColumn - 2, 1), "<");
    EXPECT_EQ(CellText(kRow, kColumn + 21, 1), ">");
}

TEST(EntryField, TheCharacterPastMaxLengthIsRefused) {
    FieldCall field;
    field.initialText = LongPath(46);
    field.replaceFirst = 0;
    field.width = 50;
    Outcome outcome = RunField("max_length", field, "\"B\" \"C\" ENTER");
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    // The B is the 47th character and fits, the C would be the 48th and beeps. The backslash added
    // on acceptance does not count towards maxLength, so the result has 48.
    EXPECT_EQ(result, LongPath(46) + "B\\");
    EXPECT_EQ(outcome.beeps, 1);
}

TEST(EntryField, DeletingKeys) {
    struct Case {
        const char* name;
        const char* initial;
        const char* keys;
        const char* text;  // in the field afterwards
        int beeps;
    };
    // replaceFirst is 0 in these cases, so the first key edits the text. DEL with nothing under
    // the cursor is silent, while a backspace or an arrow that cannot move beeps. In the last case
    // the colon passes because the C inserted before it has moved the cursor to position 1.
    const Case cases[] = {
        {"del_at_the_end_is_silent", "C:\\AB", "DEL", "C:\\AB", 0},
        {"backspace_at_the_start_beeps", "C:\\AB", "HOME BKSP", "C:\\AB", 1},
        {"backspace_removes_before_the_cursor", "C:\\AB", "BKSP", "C:\\A", 0},
        {"del_removes_under_the_cursor", "C:\\ABC", "LEFT LEFT DEL", "C:\\AC", 0},
        {"backspace_in_the_middle", "C:\\ABC", "LEFT BKSP", "C:\\AC", 0},
        {"left_at_the_start_beeps", "C:\\", "HOME LEFT", "C:\\", 1},
        {"right_at_the_end_beeps", "C:\\", "RIGHT", "C:\\", 1},
        {"end_then_type", "C:\\AB", "HOME END \"C\"", "C:\\ABC", 0},
        {"home_then_type_inserts", "\\AB", "HOME \"C:\"", "C:\\AB", 0},
    };
    for (const Case& c : cases) {
        FieldCall field;
        field.initialText = c.initial;
        field.replaceFirst = 0;
        field.width = 30;
        Outcome outcome = RunField(c.name, field, c.keys);
        EXPECT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << c.name << "\n" << Dump(outcome);
        std::string expected = c.text;
        expected.resize(30, ' ');
        EXPECT_EQ(FieldCells(30), expected) << c.name;
        EXPECT_EQ(outcome.beeps, c.beeps) << c.name;
    }
}

TEST(EntryField, ARefusedPathStartsAgainFromTheProposal) {
    struct Case {
        const char* name;
        bool initialIsBuffer;
        const char* shown;
    };
    // A separate proposal comes back; a result buffer that proposed the text
    // keeps the refused text.
    const Case cases[] = {{"separate_proposal", false, "C:\\LEARN"},
                          {"buffer_as_proposal", true, "C:\\LEARN.A.B"}};
    for (const Case& c : cases) {
        FieldCall field;
        field.initialText = "C:\\LEARN";
        field.initialIsBuffer = c.initialIsBuffer;
        field.replaceFirst = 0;
        field.width = 30;
        // The typed text makes C:\LEARN.A.B, refused for its second dot. The field beeps once and
        // goes on waiting instead of returning, so the run ends for lack of keys.
        Outcome outcome = RunField(c.name, field, "\".a.b\" ENTER");
        EXPECT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << c.name << "\n" << Dump(outcome);
        EXPECT_FALSE(returned) << c.name;
        std::string expected = c.shown;
        expected.resize(30, ' ');
        EXPECT_EQ(FieldCells(30), expected) << c.name;
        EXPECT_EQ(outcome.beeps, 1) << c.name;
    }
}

TEST(EntryField, TheCursorShowsWhileTypingAndHidesAfter) {
    FieldCall field;
    field.initialText = "C:\\LEARN";
    Outcome typing = RunField("cursor_typing", field, "");
    ASSERT_EQ(typing.exitCode, machine::kExitKeysExhausted) << Dump(typing);
    EXPECT_TRUE(typing.cursor.visible);
    Outcome done = RunField("cursor_done", field, "ENTER");
    ASSERT_EQ(done.exitCode, 0) << Dump(done);
    EXPECT_EQ(result, "C:\\LEARN\\");
    EXPECT_FALSE(done.cursor.visible);
}

TEST(EntryField, WidthZeroEndsWithTheUnknownError) {
    FieldCall field;
    field.width = 0;
    Outcome outcome = RunField("width_0", field, "ENTER");
    EXPECT_EQ(outcome.exitCode, 40) << Dump(outcome);
    // Only the first 29 characters, the length of this message, are compared.
    EXPECT_EQ(outcome.rows[22].substr(0, 29), "Unknown Error (maybe in INF?)");
}

Script DirectoryScript() {
    Script script;
    script.screens["helpframe"] = "{clear 20 3 59 10}{at 20 3}{box 40 8 1}\n";
    script.screens["helppath1"] = "{at 2 2}Type the directory for the lessons\n";
    script.screens["directory"] =
        "{help helppath1}\n{at 0 10}Where should Setup put the files?\n{at 0 12}{input 20 30 1}\n";
    script.screens["incsetup"] = "{at 0 3}Setup was not completed.\n";
    return script;
}

void DirectoryBody() {
    Screen* directory = Screens[30];
    ShowScreen(directory);
    static char buffer[kPathBufferSize];
    std::strcpy(buffer, "C:\\LEARN");
    EditPathField(buffer, buffer, sizeof buffer, 47, 0, directory->inputColumn, directory->inputRow,
                  directory->inputWidth);
    result = buffer;
    returned = true;
}

TEST(EntryField, F1OpensHelpAndEscShowsTheFieldAgain) {
    const std::string helpDump = dialog_test::ScratchDir("field_help_dump") + "/help.txt";
    returned = false;
    Outcome outcome = RunDialog("field_help", DirectoryScript(),
                                "LEFT LEFT F1 dump " + helpDump + " ESC", DirectoryBody);
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    std::ifstream dumped(helpDump);
    std::string help((std::istreambuf_iterator<char>(dumped)), std::istreambuf_iterator<char>());
    EXPECT_NE(help.find("Type the directory for the lessons"), std::string::npos) << help;
    // The help box covers columns 20 to 59 of rows 3 to 10 and so part of this prompt. Finding the
    // row whole shows that the screen was drawn again, not just the field.
    EXPECT_EQ(outcome.rows[10], "Where should Setup put the files?") << Dump(outcome);
    EXPECT_EQ(FieldCells(30), std::string("C:\\LEARN") + std::string(22, ' '));
    EXPECT_EQ(AttributeAt(kRow, kColumn), kFieldColors);
    EXPECT_EQ(outcome.cursor.row, kRow);
    // Two steps left from the end of the eight characters give 6, and help must not lose that
    // position.
    EXPECT_EQ(outcome.cursor.column, kColumn + 6);
    EXPECT_TRUE(outcome.cursor.visible);
}

TEST(EntryField, CtrlXLeavesThroughTheClosingScreenWithTheCursorHidden) {
    returned = false;
    Outcome outcome = RunDialog("field_ctrl_x", DirectoryScript(), "\"X\" CTRL+X", DirectoryBody);
    // The closing screen waits for a key of its own and the script has none left, so the run stops
    // there with that screen still showing.
    EXPECT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    EXPECT_FALSE(returned);
    EXPECT_EQ(outcome.rows[3], "Setup was not completed.") << Dump(outcome);
    EXPECT_FALSE(outcome.cursor.visible);
}

// Where the field lies for the tests of its placement.
int16_t placeColumn = 0;
int16_t placeWidth = 0;

void PlacedFieldBody() {
    static char buffer[kPathBufferSize];
    // The text has 16 characters, more than the widths used below, so its beginning is scrolled
    // out of view and the left mark is due.
    std::strcpy(buffer, "C:\\LEARN\\LESSONS");
    EditPathField(buffer, buffer, sizeof buffer, 47, 0, placeColumn, kRow, placeWidth);
    result = buffer;
}

TEST(EntryField, MarksOutsideTheDisplayAreLeftOut) {
    struct Case {
        const char* name;
        int16_t column;
        int16_t width;
        int markColumn;  // the mark inside the display, -1 none
        const char* mark;
    };
    // The mark belongs two columns left of the field, at -2, -1 and 0 in these cases. Written by
    // plain offset, the first two would land at the end of the row above, which is why that row is
    // checked as well.
    const Case cases[] = {
        {"at_column_0", 0, 10, -1, ""},
        {"at_column_1", 1, 10, -1, ""},
        {"at_column_2", 2, 10, 0, "<"},
    };
    for (const Case& c : cases) {
        placeColumn = c.column;
        placeWidth = c.width;
        Outcome outcome = RunDialog(c.name, Script(), "", PlacedFieldBody);
        ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << c.name << "\n" << Dump(outcome);
        // Nothing wraps round to the end of the row.
        EXPECT_EQ(CellText(kRow, 70, 10), std::string(10, ' ')) << c.name;
        EXPECT_EQ(CellText(kRow - 1, 70, 10), std::string(10, ' ')) << c.name;
        if (c.markColumn >= 0) {
            EXPECT_EQ(CellText(kRow, c.markColumn, 1), c.mark) << c.name;
        }
    }
}

TEST(EntryField, AFieldNeverRunsPastTheEndOfItsRow) {
    placeColumn = 75;
    placeWidth = 10;  // five columns are left on the row
    Outcome outcome = RunDialog("row_end", Script(), "\"X\" ENTER", PlacedFieldBody);
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(result, "C:\\LEARN\\LESSONSX\\");
    // Five cells remain from column 75, so the width of 10 is cut to 5. With the X the text has 17
    // characters and the view starts at index 14: N, S, X, then two blanks, the first for the
    // cursor. The backslash is added on acceptance and not drawn.
    EXPECT_EQ(CellText(kRow, 75, 5), "NSX  ");
    EXPECT_EQ(CellText(kRow, 73, 1), "<");
    EXPECT_EQ(CellText(kRow + 1, 0, 10), std::string(10, ' '));
}

TEST(EntryField, AOneColumnFieldNeverDrawsLeftOfItself) {
    // Backspace in a one-column field leaves the cursor left of the view for a
    // moment; the redraw starts at the field's first column all the same.
    placeColumn = 20;
    placeWidth = 1;
    Outcome outcome = RunDialog("one_column", Script(), "BKSP BKSP LEFT BKSP", PlacedFieldBody);
    ASSERT_EQ(outcome.exitCode, machine::kExitKeysExhausted) << Dump(outcome);
    // The two backspaces leave C:\LEARN\LESSO, LEFT puts the cursor on the O, and the last
    // backspace removes the S before it. The one cell then shows the O under the cursor, with the
    // left mark two columns away and no right mark, as nothing follows the O.
    EXPECT_EQ(CellText(kRow, 18, 5), "< O  ");
    EXPECT_EQ(AttributeAt(kRow, 19), 0x17);
    EXPECT_EQ(outcome.beeps, 0);
}

TEST(EntryField, KeysTypedBeforeTheFieldOpensAreDiscarded) {
    // ReadKey takes the first ENTER, and by then x and BKSP are already waiting. If the field kept
    // them, the x would erase the proposal and BKSP empty the field, so the last ENTER would be
    // refused with a beep instead of returning C:\LEARN\.
    Outcome outcome = RunDialog("drain", Script(), "ENTER ahead \"x\" BKSP\nENTER", [] {
        ReadKey();
        static char buffer[kPathBufferSize];
        EditPathField("C:\\LEARN", buffer, sizeof buffer, 47, 1, 20, 12, 30);
        result = buffer;
    });
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(result, "C:\\LEARN\\");
    EXPECT_EQ(outcome.beeps, 0);
}

TEST(EntryField, APlainFieldTakesAnyPrintableText) {
    Outcome outcome = RunDialog("plain", Script(), "\"a b*?\" HOME DEL ENTER", [] {
        static char buffer[20];
        // With 0 and two null pointers as last arguments the field keeps lower case, takes blanks,
        // * and ?, and returns the text without a check or a backslash. HOME and DEL remove the a.
        // The limit of 18 leaves two of the 20 bytes spare.
        EditField("", buffer, sizeof buffer, 18, 0, 10, 5, 8, 0, nullptr, nullptr);
        result = buffer;
    });
    ASSERT_EQ(outcome.exitCode, 0) << Dump(outcome);
    EXPECT_EQ(result, " b*?");
    EXPECT_EQ(outcome.beeps, 0);
}

}  // namespace
