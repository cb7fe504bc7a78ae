// The key-script language: every token kind, comments, events, ahead lines
// and the one-line errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/key_script.h"

namespace {

using key_script::Item;
using key_script::ItemKind;

// A failed parse is reported with its script and message but does not end the test, so callers
// that index the result check its size first where it matters.
std::vector<Item> Parse(const std::string& text) {
    std::vector<Item> items;
    std::string error;
    EXPECT_TRUE(key_script::ParseKeyScript(text, &items, &error)) << text << ": " << error;
    return items;
}

// Fits only scripts made of plain keys; an event or ahead item fails the check. Quoted text counts
// as one key item per character.
std::vector<int> Keys(const std::vector<Item>& items) {
    std::vector<int> keys;
    for (const Item& item : items) {
        EXPECT_EQ(item.kind, ItemKind::kKey);
        keys.push_back(item.key);
    }
    return keys;
}

TEST(ScriptParse, KeyNames) {
    struct Case {
        const char* name;
        int code;
    } cases[] = {
        {"ENTER", 0x000D},  {"ESC", 0x001B},    {"TAB", 0x0009},   {"BKSP", 0x0008},
        {"SPACE", 0x0020},  {"UP", 0x4800},     {"DOWN", 0x5000},  {"LEFT", 0x4B00},
        {"RIGHT", 0x4D00},  {"HOME", 0x4700},   {"END", 0x4F00},   {"PGUP", 0x4900},
        {"PGDN", 0x5100},   {"INS", 0x5200},    {"DEL", 0x5300},   {"F1", 0x3B00},
        {"F2", 0x3C00},     {"F9", 0x4300},     {"F10", 0x4400},   {"CTRL+A", 0x0001},
        {"CTRL+X", 0x0018}, {"CTRL+Z", 0x001A}, {"enter", 0x000D}, {"ctrl+x", 0x0018},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_script::KeyCodeForName(c.name), c.code) << c.name;
    }
    // F11 and F12 act on the host in the terminal map, and here the function keys stop at F10. F01
    // shows that a leading zero is refused. The answer -1 cannot be mistaken for a key, as the
    // codes are not negative.
    for (const char* bad : {"F0", "F11", "F01", "CTRL+1", "CTRL+", "RETURN", ""}) {
        EXPECT_EQ(key_script::KeyCodeForName(bad), -1) << bad;
    }
}

TEST(ScriptParse, KeysTextAndComments) {
    // After C++ has read its own escapes, the third script line is "C:\\CV" ENTER, whose doubled
    // backslash gives one key. The CR before the newline and the tab between tokens must pass as
    // blanks.
    std::vector<Item> items = Parse(
        "# a comment line\n"
        "F1 ESC   # keys, then a comment\n"
        "\"C:\\\\CV\" ENTER\r\n"
        "  \"say \\\"hi\\\"\"\tCTRL+X\n");
    EXPECT_EQ(Keys(items), (std::vector<int>{0x3B00, 0x1B, 'C', ':', '\\', 'C', 'V', 0x0D, 's', 'a',
                                             'y', ' ', '"', 'h', 'i', '"', 0x18}));
    EXPECT_EQ(items[0].line, 2);
    EXPECT_EQ(items.back().line, 4);
}

TEST(ScriptParse, LoneBackslashStaysItself) {
    // Deliberate: DOS paths read naturally ("C:\LUMEN"); only \" and \\ escape.
    EXPECT_EQ(Keys(Parse("\"C:\\LUMEN\"")),
              (std::vector<int>{'C', ':', '\\', 'L', 'U', 'M', 'E', 'N'}));
}

// The text is five bytes but three characters, and gives three keys: each two-byte e acute becomes
// the single code 0x82.
TEST(ScriptParse, TextInUtf8BecomesCodePage437) {
    EXPECT_EQ(Keys(Parse("\"\xc3\xa9t\xc3\xa9\"")), (std::vector<int>{0x82, 't', 0x82}));
}

TEST(ScriptParse, Events) {
    // Event words and drive letters are taken in either case, and the drive is stored as a
    // capital. "CLOSE A" shows that the colon may be left out; quotes let a file name hold a
    // space.
    std::vector<Item> items =
        Parse("insert a: 2\neject B:\ndump shot.txt\ndump \"two words.txt\"\nopen a:\nCLOSE A\n");
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].kind, ItemKind::kInsert);
    EXPECT_EQ(items[0].drive, 'A');
    EXPECT_EQ(items[0].disk, 2);
    EXPECT_EQ(items[1].kind, ItemKind::kEject);
    EXPECT_EQ(items[1].drive, 'B');
    EXPECT_EQ(items[2].kind, ItemKind::kDump);
    EXPECT_EQ(items[2].file, "shot.txt");
    EXPECT_EQ(items[3].file, "two words.txt");
    EXPECT_EQ(items[4].kind, ItemKind::kOpenDoor);
    EXPECT_EQ(items[4].drive, 'A');
    EXPECT_EQ(items[5].kind, ItemKind::kCloseDoor);
    EXPECT_EQ(items[5].drive, 'A');
}

TEST(ScriptParse, AheadTakesTheRestOfItsLine) {
    // The ENTER before the word stays an ordinary key. What follows, up to the comment, goes into
    // one item's keys list, and the newline ends it, so ESC is ordinary again: three items, not
    // five.
    std::vector<Item> items = Parse("ENTER ahead CTRL+X \"ab\" # note\nESC\n");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].key, 0x0D);
    EXPECT_EQ(items[1].kind, ItemKind::kAhead);
    EXPECT_EQ(items[1].keys, (std::vector<uint16_t>{0x18, 'a', 'b'}));
    EXPECT_EQ(items[2].key, 0x1B);
}

// No items is a success, not an error, and the same holds for a script of comments and blank
// lines.
TEST(ScriptParse, EmptyScriptIsFine) {
    EXPECT_TRUE(Parse("").empty());
    EXPECT_TRUE(Parse("# nothing\n\n   \n").empty());
}

TEST(ScriptParse, ErrorsNameTheLine) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"ENTER\nFOO\n", "key script line 2: unknown key \"FOO\""},
        {"\"open", "key script line 1: text not closed by \""},
        {"\n\ninsert A:\n", "key script line 3: insert needs a disk number from 1 (insert A: 2)"},
        {"insert A: 0", "key script line 1: insert needs a disk number from 1 (insert A: 2)"},
        {"insert 1: 2", "key script line 1: \"1:\" is not a drive (A: to Z:)"},
        {"eject", "key script line 1: eject needs a drive (eject A:)"},
        {"dump", "key script line 1: dump needs a file name"},
        {"open", "key script line 1: open needs a drive (open A:)"},
        {"close 7:", "key script line 1: \"7:\" is not a drive (A: to Z:)"},
        {"ahead\nENTER", "key script line 1: ahead needs keys on its line"},
        {"ahead ENTER BOGUS", "key script line 1: unknown key \"BOGUS\""},
        {"\"\xe2\x82\xac\"", "key script line 1: text has a character code page 437 lacks"},
    };
    for (const Case& c : cases) {
        // Fresh items and error for each row, so a message left from the row before cannot satisfy
        // the comparison.
        std::vector<Item> items;
        std::string error;
        EXPECT_FALSE(key_script::ParseKeyScript(c.script, &items, &error)) << c.script;
        EXPECT_EQ(error, c.message) << c.script;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

}  // namespace
