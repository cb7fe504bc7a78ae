// The character reader and the token readers on small scripts.
#include "inf/reader.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/inf_fixture.h"
#include "inf/symbols.h"

namespace {

using inf_test::RunWithScript;

// Opens SETUP.INF holding bytes and returns what ops recorded.
std::string Read(const std::string& test, const std::string& bytes, std::string (*ops)()) {
    auto outcome = RunWithScript(test, bytes, [ops] {
        // A failed open is returned as text, so it appears as a mismatch in the caller's
        // comparison.
        if (!InfOpen("SETUP.INF", 5, 18, 6, 48))
            return std::string("not opened");
        std::string trace = ops();
        InfClose();
        return trace;
    });
    // Checked here for every caller, so the tests themselves compare only the recorded text.
    EXPECT_EQ(outcome.exitCode, 0) << test << "\n" << inf_test::Dump(outcome);
    return outcome.result;
}

// Every character up to the end of the file, with the line reached.
std::string AllChars() {
    std::string text;
    // An int is needed to tell the byte 0xFF, delivered as 255, from the end marker -1.
    int c;
    while ((c = InfGetChar()) != -1) text += static_cast<char>(c);
    // The count starts at 1 and grows with every line feed, including those of comment lines that
    // were not delivered.
    return text + "|line " + std::to_string(InfLineNumber());
}

// Turns the end marker into the text "EOF", so that a trace shows it apart from any single
// character.
std::string Next() {
    int c = InfGetChar();
    return c == -1 ? std::string("EOF") : std::string(1, static_cast<char>(c));
}

struct CharCase {
    const char* name;
    std::string bytes;
    // The form AllChars produces: the delivered text, then "|line " and the final line number.
    std::string expected;
};

TEST(InfReader, CommentsAndLines) {
    const CharCase cases[] = {
        // The first byte of the file is never the start of a line.
        {"semicolon_first_byte", ";a\n;b\nc", ";a\nc|line 3"},
        {"comment_after_line_feed", "x\n;comment\ny", "x\ny|line 3"},
        {"blanks_before_semicolon", "x\n  ;y\n", "x\n  ;y\n|line 3"},
        {"semicolon_inside_line", "a;b\n", "a;b\n|line 2"},
        {"comment_lines_counted", "a\n;c1\n;c2\nb\n", "a\nb\n|line 5"},
        {"comment_at_end_of_file", "a\n;no line feed", "a\n|line 2"},
        {"cr_delivered", "a\r\nb", "a\r\nb|line 2"},
        {"empty_file", "", "|line 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.name, c.bytes, AllChars), c.expected) << c.name;
    }
}

// Bytes above 127 must arrive as 128 to 255 on both sides of a block refill. If they were
// sign-extended, 0xFF would become -1 and end the loop early.
TEST(InfReader, HighBytesAtBlockBoundary) {
    std::string bytes(kInfBlockSize - 1, 'a');
    bytes += '\xFF';  // last byte of the first block
    bytes += '\x80';  // first byte of the second block
    bytes += '\xFF';
    bytes += "z";
    std::string text = Read("high_bytes_block", bytes, [] {
        std::string all;
        int c;
        int count = 0;
        while ((c = InfGetChar()) != -1) {
            if (c > 255 || c < 0)
                return std::string("bad value");
            // Recording starts with the last byte of the first block, so the trace holds just the
            // four bytes of interest: 0xFF, 0x80, 0xFF and 'z' (122).
            if (count >= kInfBlockSize - 1)
                all += std::to_string(c) + " ";
            count++;
        }
        return all + "count " + std::to_string(count);
    });
    // The count is 16,383 filler bytes plus those four, which also shows that no byte is lost or
    // repeated at the refill.
    EXPECT_EQ(text, "255 128 255 122 count 16387");
}

// Here the refill itself delivers 0xFF as its first byte, which must not be mistaken for the end
// of the file. The count is 16,384 + 1.
TEST(InfReader, FirstByteOfSecondBlockIsFF) {
    std::string bytes(kInfBlockSize, 'b');
    bytes += '\xFF';
    std::string text = Read("ff_first_of_block", bytes, [] {
        int c;
        int count = 0;
        int last = 0;
        while ((c = InfGetChar()) != -1) {
            last = c;
            count++;
        }
        return std::to_string(count) + " " + std::to_string(last);
    });
    EXPECT_EQ(text, "16385 255");
}

TEST(InfReader, EndOfFileIsSticky) {
    EXPECT_EQ(Read("eof_sticky", "a",
                   [] {
                       std::string t = Next();
                       t += Next();
                       t += Next();
                       // Pushing back after the end returns the end again, not the 'a' read before
                       // it.
                       InfUngetChar();
                       return t + Next();
                   }),
              "aEOFEOFEOF");
}

// Expected order: 'a', the same 'a' after the pushback, 'b', then the end. The reader remembers
// one character, so a second pushback in a row cannot step further back.
TEST(InfReader, PushbackIsOneLevel) {
    EXPECT_EQ(Read("pushback", "ab",
                   [] {
                       std::string t = Next();
                       InfUngetChar();
                       InfUngetChar();  // twice has the effect of once
                       t += Next();
                       t += Next();
                       return t + Next();
                   }),
              "aabEOF");
}

// Each ops function reads a token and then one more character, so expected shows both the result
// and where the reader stopped.
struct TokenCase {
    const char* name;
    std::string bytes;
    std::string (*ops)();
    std::string expected;
};

std::string SkipThenNext() {
    // The result is stored before Next runs, because the operands of + may be evaluated in either
    // order and both calls move the reader. The helpers below do the same.
    int r = InfSkipBlanks();
    return std::to_string(r) + " " + Next();
}
std::string NumberThenNext() {
    // -1 means that no digit was found; the character that stopped the search stays unread.
    int n = InfReadNumber();
    return std::to_string(n) + " " + Next();
}
std::string PrefixThenNext() {
    // The result is the number before ':', 0 when there is no prefix, or -1 when the colon has no
    // usable number. MaxDiskNumber starts at 1 and is only ever raised.
    int n = InfReadDiskPrefix();
    return std::to_string(n) + " " + Next() + " max " + std::to_string(MaxDiskNumber);
}
std::string FileNameThenNext() {
    // The limit passed to the reader leaves out the terminating zero, so the buffer is one larger.
    // The same holds for the buffers below.
    char name[145];
    int n = InfReadFileName(name, 144);
    return std::to_string(n) + " " + name + " " + Next();
}
std::string QuotedThenNext() {
    // Kept small so that a short case can exceed it. In quoted_cut ten characters are stored and
    // the rest is consumed up to the closing quote, leaving 'z' next.
    char text[11];
    int n = InfReadQuoted(text, 10);
    return std::to_string(n) + " [" + text + "] " + Next();
}
std::string WordThenNext() {
    char word[81];
    int n = InfReadWord(word, 80);
    return std::to_string(n) + " " + word + " " + Next();
}
std::string TwoWords() {
    char first[81];
    char second[81];
    int n1 = InfReadWord(first, 80);
    int n2 = InfReadWord(second, 80);
    // Only the last stored letter of the first word is printed, enough to show that the second
    // word starts with that same letter.
    return std::to_string(n1) + " " + std::to_string(n2) + " " + first[79] + " " + second;
}
std::string MatchThenNext() {
    // A match consumes the character and a failed one leaves it: on "xz" the first call takes 'x',
    // the second refuses 'z', and Next still delivers it.
    bool a = InfMatch('x');
    bool b = InfMatch('y');
    return std::string(a ? "1" : "0") + (b ? "1" : "0") + " " + Next();
}
std::string SkipLineEndThenNext() {
    // Skips blanks and the line end but stops before any other character, as with 'Y'. A zero byte
    // is skipped as well.
    InfSkipLineEnd();
    return Next();
}

// Numbers wrap at 16 bits: 40000 - 65536 = -25536. InfReadNumber returns that as it is, while the
// disk prefix reader answers -1 for a negative number. For InfSkipBlanks, 44 means that a comma
// was among the skipped characters, 32 that there were only blanks, and -1 that the end was
// reached.
TEST(InfReader, TokenReaders) {
    // 75 + 10 = 85 letters, five more than InfReadWord is allowed to store. The 80th is 'f', so
    // the second call returns "fghijk", six letters.
    const std::string letters85 = std::string(75, 'a') + "bcdefghijk";
    const TokenCase cases[] = {
        {"skip_plain", "  \t\r\n x", SkipThenNext, "32 x"},
        {"skip_comma", " , x", SkipThenNext, "44 x"},
        {"skip_to_eof", " , \n", SkipThenNext, "-1 EOF"},
        // VT is a blank for words but not for InfSkipBlanks.
        {"skip_stops_at_vt", " \x0bx", SkipThenNext, "32 \x0b"},
        {"number_then_letter", "12a", NumberThenNext, "12 a"},
        {"number_none", "a", NumberThenNext, "-1 a"},
        {"number_after_commas", " ,, 7,", NumberThenNext, "7 ,"},
        {"number_wraps_16_bit", "40000", NumberThenNext, "-25536 EOF"},
        {"number_32768", "32768 ", NumberThenNext, "-32768  "},
        {"prefix_number", "3:FILE", PrefixThenNext, "3 F max 3"},
        {"prefix_none", "FILE", PrefixThenNext, "0 F max 1"},
        {"prefix_colon_only", ":FILE", PrefixThenNext, "-1 F max 1"},
        // Digits without ':' are lost.
        {"prefix_digits_lost", "12FILE", PrefixThenNext, "0 F max 1"},
        {"prefix_not_raised_by_smaller", "0:X", PrefixThenNext, "0 X max 1"},
        // A number that wraps negative is no disk.
        {"prefix_wraps_negative", "40000:FILE", PrefixThenNext, "-1 F max 1"},
        {"prefix_65535", "65535:FILE", PrefixThenNext, "-1 F max 1"},
        {"filename_comma", "setup.exe,", FileNameThenNext, "9 SETUP.EXE ,"},
        {"filename_plus", "a+b", FileNameThenNext, "1 A +"},
        {"filename_after_blanks", " ,sub\\file.txt\"", FileNameThenNext, "12 SUB\\FILE.TXT \""},
        {"filename_high_bytes", "\x82x.y ", FileNameThenNext, "4 \x82X.Y  "},
        {"filename_empty", "[x", FileNameThenNext, "0  ["},
        {"quoted_plain", "\"abc\"x", QuotedThenNext, "3 [abc] x"},
        {"quoted_not_quote", " , x\"", QuotedThenNext, "0 [] x"},
        {"quoted_eof_inside", "\"abc", QuotedThenNext, "0 [] EOF"},
        {"quoted_cut", "\"0123456789ABC\"z", QuotedThenNext, "10 [0123456789] z"},
        {"quoted_24_and_255", "\"\x18\xff\"", QuotedThenNext, "2 [\x18\xff] EOF"},
        {"quoted_empty", "\"\",", QuotedThenNext, "0 [] ,"},
        {"word_plain", "  Hello_1 x", WordThenNext, "7 Hello_1  "},
        {"word_cr_inside", "ab\rcd=", WordThenNext, "4 abcd ="},
        {"word_empty", "=x", WordThenNext, "0  ="},
        {"word_skips_vt", "\x0bw;", WordThenNext, "1 w ;"},
        // The 80th letter is delivered again, then letters 81 to 85.
        {"word_over_long", letters85 + " ", TwoWords, "80 6 f fghijk"},
        {"match", "xz", MatchThenNext, "10 z"},
        {"skip_line_end", "  \t\r\nX", SkipLineEndThenNext, "X"},
        {"skip_line_end_stops", "  Y\n", SkipLineEndThenNext, "Y"},
        {"skip_line_end_zero", std::string(" \0Z", 3), SkipLineEndThenNext, "Z"},
        {"skip_line_end_eof", "  ", SkipLineEndThenNext, "EOF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.name, c.bytes, c.ops), c.expected) << c.name;
    }
}

TEST(InfReader, ControlCharacterInQuotedStringIsSyntaxError) {
    const struct {
        const char* name;
        std::string bytes;
        const char* row22;
    } cases[] = {
        {"quoted_tab", "\n\"a\tb\"", "Error in .INF, [test], line 2."},
        // The line feed inside the string has already been counted.
        {"quoted_line_feed", "\"a\nb\"", "Error in .INF, [test], line 2."},
        {"quoted_cr_lf", "\"abc\r\n\"", "Error in .INF, [test], line 1."},
    };
    for (const auto& c : cases) {
        auto outcome = RunWithScript(c.name, c.bytes, [] {
            inf_test::StartUpColors();
            InfOpen("SETUP.INF", 5, 18, 6, 48);
            // The message takes its section name from this variable. LoadSetupInf does not run
            // here, so the test sets it by hand.
            SetVariable("SECTION", "test");
            char text[81];
            InfReadQuoted(text, 80);
            return std::string("returned");
        });
        EXPECT_EQ(outcome.exitCode, 10) << c.name;
        EXPECT_EQ(outcome.rows[22], c.row22) << c.name;
    }
}

// The scratch directory gets no script. InfOpen must report this through its result and leave the
// decision to the caller, without ending the run.
TEST(InfReader, MissingFileIsNotOpened) {
    std::string dir = inf_test::ScratchDir("missing_file");
    auto outcome = inf_test::RunIn(inf_test::DriveC(dir), [] {
        return std::string(InfOpen("SETUP.INF", 5, 18, 6, 48) ? "opened" : "not opened");
    });
    EXPECT_EQ(outcome.result, "not opened");
}

// The script is empty, so whatever is registered afterwards comes from InfOpen itself.
TEST(InfReader, OpenRegistersBuiltinsAndResetsColors) {
    auto outcome = RunWithScript("builtins", "", [] {
        // Changes one foreground first, so that the 255 found after opening proves a reset and not
        // just an untouched start value.
        SetNumberedColor(3, ColorPair{4, NumberedColors[3].background});
        InfOpen("SETUP.INF", 5, 18, 6, 48);
        std::string t = std::to_string(VariableCount) + " " + std::to_string(MaxDiskNumber);
        for (int i = 0; i < 8; i++) {
            int kind = -1;
            // The symbol table must give the very pointer held in Variables at the same index, so
            // a value set through one is seen through the other.
            void* v = FindSymbol(BuiltinVariableNames[i], &kind);
            t += std::string(" ") + (v == Variables[i] && kind == kSymbolVariable ? "ok" : "bad");
            // "-" marks a variable that is registered but has no value yet, which is expected of
            // all eight.
            t += VariableValueAt(i) == nullptr ? "-" : "+";
        }
        t += " " + std::to_string(NumberedColors[3].foreground);
        InfClose();
        return t;
    });
    EXPECT_EQ(outcome.result, "8 1 ok- ok- ok- ok- ok- ok- ok- ok- 255");
}

}  // namespace
