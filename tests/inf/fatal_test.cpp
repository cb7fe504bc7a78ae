// FatalExit's screen, the message catalogue and the expansion of messages.
#include "inf/fatal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/inf_fixture.h"
#include "driver/start_up.h"
#include "inf/dispatch.h"
#include "inf/reader.h"
#include "inf/symbols.h"

namespace {

using inf_test::RunWithScript;

const char kScript[] =
    "[macro]\n"
    "DEFAULTDEST=\"C:\\LEARN\"\n"
    "[list sdisks]\n";

struct ExpandCase {
    const char* name;
    const char* source;
    int size;
    const char* expected;
};

TEST(InfFatal, ExpandMessage) {
    static const ExpandCase cases[] = {
        {"plain", "No percent here.", 120, "No percent here."},
        {"double_percent", "100%% sure", 120, "100% sure"},
        {"variable", "[%SECTION] line %NUM.", 120, "[list x] line 42."},
        {"case_insensitive", "%section!", 120, "list x!"},
        {"unset_variable", "<%SFILE>", 120, "<>"},
        // Not a variable: a list, or unknown; the text around it stays.
        {"list_name", "<%SDISKS>", 120, "<>"},
        {"unknown_name", "a %NOSUCH b", 120, "a  b"},
        // The character after '%' starts the name whatever it is.
        {"odd_first_character", "a %-NUM b", 120, "a  b"},
        {"percent_at_end", "ends in %", 120, "ends in "},
        {"macro_variable", "to %DEFAULTDEST.", 120, "to C:\\LEARN."},
        {"cut_to_buffer", "0123456789%SECTION", 14, "0123456789lis"},
        {"size_one", "abc", 1, ""},
    };
    auto outcome = RunWithScript("expand", kScript, [] {
        LoadSetupInf();
        SetVariable("SECTION", "list x");
        SetVariable("NUM", "42");
        std::string failures;
        for (const auto& c : cases) {
            char buffer[kMessageBufferSize];
            std::memset(buffer, 'Z', sizeof buffer);
            ExpandMessage(c.source, buffer, c.size);
            if (std::string(buffer) != c.expected) {
                failures += std::string(c.name) + ": [" + buffer + "] ";
            }
            if (c.size < kMessageBufferSize && buffer[c.size] != 'Z') {
                failures += std::string(c.name) + ": wrote past the buffer ";
            }
        }
        return failures;
    });
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.result, "");
}

TEST(InfFatal, ScreenAfterFatalExit) {
    auto outcome = RunWithScript("fatal_screen", kScript, [] {
        StartUp(StartUpStep::kReadScript);
        // Something on the screen that FatalExit must clear.
        SetColors(4, 2, 1);
        SetCursor(3, 3);
        WriteText("left over");
        FatalError("A plain message", 3);
        return std::string("returned");
    });
    EXPECT_EQ(outcome.exitCode, 3);
    const machine::Cell* cells = machine::ScreenCells();
    for (int row = 0; row < 25; row++) {
        uint8_t expected = row == 22 ? 0x71 : 0x07;  // slot 5 reversed; slot 6
        for (int column = 0; column < 80; column++) {
            ASSERT_EQ(cells[row * 80 + column].attribute, expected) << row << "," << column;
        }
        EXPECT_EQ(outcome.rows[row], row == 22 ? "A plain message" : "") << row;
    }
    EXPECT_EQ(outcome.cursor.row, 20);
    EXPECT_EQ(outcome.cursor.column, 1);
    EXPECT_TRUE(outcome.cursor.visible);
    EXPECT_FALSE(machine::BreakIgnored());
    EXPECT_FALSE(machine::CriticalErrorHandlerInstalled());
}

TEST(InfFatal, Catalogue) {
    const struct {
        const char* name;
        void (*raise)();
        int exitCode;
        const char* row22;
    } cases[] = {
        {"no_memory", [] { FatalNoMemory(); }, 10,
         "Not enough memory (Setup needs at least 128K)."},
        {"syntax", [] { InfSyntaxError(); }, 10, "Error in .INF, [list sdisks], line 4."},
        {"order", [] { InfOrderError(); }, 10,
         "Order of sections in .INF changed, [list sdisks], line 4."},
        {"undefined", [] { InfUndefinedError("SOME"); }, 10,
         "Error in .INF, SOME used before defined, [list sdisks], line 4."},
        {"redefined", [] { InfRedefinedError("OTHER"); }, 10,
         "Error in .INF, OTHER redefined, [list sdisks], line 4."},
        {"unknown_default", [] { FatalError(nullptr, -1); }, 255,
         "Unknown Error (maybe in INF?)\xE2\x97\x99"},
        {"programming_error", [] { FatalError(kMsgTooManyDisks, kExitProgrammingError); }, 0,
         "Programming error - too many disks"},
        {"disk_name",
         [] {
             SetVariable("NUM", "7");
             FatalError(kMsgDiskNameMissing, kExitDiskNameMissing);
         },
         30, "Name for disk 7 missing from SETUP.INF"},
        {"bad_relative",
         [] {
             SetVariable("SECTION", "..\\X\\");
             FatalError(kMsgBadRelativePath, kExitBadRelativePath);
         },
         3, "Bad relative path '..\\X\\'."},
    };
    for (const auto& c : cases) {
        static void (*raise)();
        raise = c.raise;
        auto outcome = RunWithScript(c.name, kScript, [] {
            StartUp(StartUpStep::kReadScript);
            raise();
            return std::string("returned");
        });
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(outcome.rows[22], c.row22) << c.name;
    }
}

// A frontend that, the first time the screen changes while a fatal error is
// being reported, has the program enter a fatal routine again: a failure
// inside the report.
class ReenteringFrontend : public machine::Frontend {
  public:
    explicit ReenteringFrontend(void (*reenter)()) : reenter_(reenter) {}
    int WaitKey() override { return -1; }
    int PollKey() override { return -1; }
    void ScreenChanged() override {
        if (FatalInProgress() && !entered) {
            entered = true;
            reenter_();
        }
    }
    bool entered = false;

  private:
    void (*reenter_)();
};

void ReportThenReenter() {
    inf_test::StartUpColors();
    InfOpen("SETUP.INF", kInfListCount, kInfVariableCount, kInfMenuCount, kInfScreenCount);
    FatalError("first", 3);
}

// On re-entry a fatal routine draws nothing more and still ends the process,
// with the first error's code; nothing after an error call runs. The screen
// parser cases once went on past their errors: a 300-character line wrote
// past its stack buffer, an undefined included screen was followed as null.
TEST(InfFatal, ReentryEndsTheProcessWithTheFirstCode) {
    struct Case {
        const char* name;
        const char* script;
        void (*reenter)();
    };
    static const std::string longLine(300, 'x');
    static const std::string longLineScript = "[screen welcome]\n" + longLine + "\n";
    const Case cases[] = {
        {"fatal_error", kScript, [] { FatalError("second", 4); }},
        {"fatal_exit", kScript, [] { FatalExit("third", 5); }},
        {"no_memory", kScript, [] { FatalNoMemory(); }},
        {"syntax", kScript, [] { InfSyntaxError(); }},
        {"undefined", kScript, [] { InfUndefinedError("NOSUCH"); }},
        {"screen", kScript, [] { FatalScreen(nullptr, 6); }},
        {"long_screen_line", longLineScript.c_str(), [] { InfParseSections(); }},
        {"undefined_included_screen", "[screen welcome]\ninclude screen nosuch\n",
         [] { InfParseSections(); }},
    };
    for (const Case& c : cases) {
        std::string dir = inf_test::ScratchDir(std::string("reentry_") + c.name);
        inf_test::WriteFile(dir + "/SETUP.INF", c.script);
        std::string error;
        ASSERT_TRUE(machine::Boot(inf_test::DriveC(dir), &error)) << error;
        ReenteringFrontend frontend(c.reenter);
        EXPECT_EQ(machine::Run(ReportThenReenter, &frontend), 3) << c.name;
        EXPECT_TRUE(frontend.entered) << c.name;
        std::string screen = machine::ScreenText();
        EXPECT_EQ(screen.find("second"), std::string::npos) << c.name;
        EXPECT_EQ(screen.find("third"), std::string::npos) << c.name;
        EXPECT_EQ(screen.find("Error in"), std::string::npos) << c.name;
    }
}

// A script error in a screen line of 300 characters ends the program with
// the syntax message: the line is never written past its buffer.
TEST(InfFatal, OverlongScreenLineIsASyntaxError) {
    auto outcome =
        RunWithScript("long_screen_line", "[screen welcome]\n" + std::string(300, 'x') + "\n", [] {
            StartUp(StartUpStep::kReadScript);
            return std::string("returned");
        });
    EXPECT_EQ(outcome.exitCode, 10);
    EXPECT_EQ(outcome.rows[22], "Error in .INF, [screen welcome], line 2.");
}

TEST(InfFatal, LongSectionIsCut) {
    // keyword, a blank and an 80-character name: 161 characters of SECTION.
    std::string name(80, 'n');
    auto outcome = RunWithScript("long_section", "[screen " + name + "]\n", [] {
        StartUp(StartUpStep::kReadScript);
        return std::string("returned");
    });
    EXPECT_EQ(outcome.exitCode, 10);
    // The 80th letter of the name is read again by the screen parser, which
    // then misses its ']': a syntax error whose message is cut.
    EXPECT_EQ(outcome.rows[22].substr(0, 60), ("Error in .INF, [screen " + name).substr(0, 60));
}

TEST(InfFatal, LongValuesAreCutToTheBuffer) {
    auto outcome = RunWithScript("long_values", kScript, [] {
        LoadSetupInf();
        SetVariable("SECTION", std::string(161, 'S').c_str());
        SetVariable("SFILE", std::string(160, 'F').c_str());
        SetVariable("NUM", "9");
        char buffer[kMessageBufferSize + 8];
        std::memset(buffer, 'Z', sizeof buffer);
        ExpandMessage(kMsgUndefined, buffer, kMessageBufferSize);
        std::string t = std::to_string(std::strlen(buffer)) + " " +
                        std::string(buffer).substr(0, 17) + " " + buffer[kMessageBufferSize];
        return t;
    });
    EXPECT_EQ(outcome.result, "119 Error in .INF, FF Z");
}

TEST(InfFatal, LongUndefinedNameOnScreen) {
    std::string name(160, 'Q');
    auto outcome = RunWithScript("long_sfile", "[list sdisks]\n{include list " + name + "}\n", [] {
        StartUp(StartUpStep::kReadScript);
        return std::string("returned");
    });
    EXPECT_EQ(outcome.exitCode, 10);
    EXPECT_EQ(outcome.rows[22].substr(0, 40), "Error in .INF, " + std::string(25, 'Q'));
}

}  // namespace

namespace {

TEST(InfFatal, ExpandMessageMarkedUp) {
    static const ExpandCase cases[] = {
        {"plain", "No percent here.", 120, "No percent here."},
        // Each '%' and '^' that stands for itself comes out doubled.
        {"double_percent", "100%% sure", 120, "100%% sure"},
        {"value_codes", "'%SECTION'", 120, "'C:\\A%%005\\^^1'"},
        {"other_value", "line %NUM.", 120, "line 7."},
        {"unknown_name", "a %NOSUCH b", 120, "a  b"},
        // A pair that does not fit is left out whole, and the text ends there.
        {"cut_before_pair", "ab%SECTION", 8, "abC:\\A"},
        {"cut_after_pair", "ab%SECTION", 9, "abC:\\A%%"},
    };
    auto outcome = RunWithScript("expand_marked_up", kScript, [] {
        LoadSetupInf();
        SetVariable("SECTION", "C:\\A%005\\^1");
        SetVariable("NUM", "7");
        std::string failures;
        for (const auto& c : cases) {
            char buffer[kMessageBufferSize];
            std::memset(buffer, 'Z', sizeof buffer);
            ExpandMessageMarkedUp(c.source, buffer, c.size);
            if (std::string(buffer) != c.expected)
                failures += std::string(c.name) + ": [" + buffer + "] ";
            if (c.size < kMessageBufferSize && buffer[c.size] != 'Z')
                failures += std::string(c.name) + ": wrote past the buffer ";
        }
        return failures;
    });
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.result, "");
}

// A value put into a fatal message is printed as it stands: a typed path
// holding "%005" or "^1" shows those characters and changes no colour.
TEST(InfFatal, TypedValuesInAMessageArePrintedAsTheyStand) {
    const struct {
        const char* name;
        const char* section;
        const char* message;
        int exitCode;
        std::string row22;
    } cases[] = {
        {"variable_code", "C:\\A%005\\", kMsgBadRelativePath, 3,
         "Bad relative path 'C:\\A%005\\'."},
        {"colour_code", "C:\\^1RED^^\\", kMsgBadFullPath, 30, "Bad full path 'C:\\^1RED^^\\'."},
        {"percent_at_end", "50%", kMsgBadRelativePath, 3, "Bad relative path '50%'."},
        {"message_double_percent", "x", "%%005 and %SECTION", 3, "%005 and x"},
        // 19 characters of text, then as many whole pairs as fit: 50 of them.
        {"long_value_of_codes", nullptr, kMsgBadRelativePath, 3,
         "Bad relative path '" + std::string(50, '%')},
    };
    for (const auto& c : cases) {
        static const char* section;
        static const char* message;
        static int code;
        section = c.section;
        message = c.message;
        code = c.exitCode;
        auto outcome = RunWithScript(std::string("typed_") + c.name, kScript, [] {
            StartUp(StartUpStep::kReadScript);
            SetNumberedColor(1, ColorPair{4, 2});
            SetVariable("DPATH", "EXPANDED");
            std::string longValue(130, '%');
            SetVariable("SECTION", section != nullptr ? section : longValue.c_str());
            FatalError(message, code);
            return std::string("returned");
        });
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(outcome.rows[22], c.row22) << c.name;
        const machine::Cell* cells = machine::ScreenCells();
        for (int column = 0; column < 80; column++) {
            ASSERT_EQ(cells[22 * 80 + column].attribute, 0x71) << c.name << " column " << column;
        }
    }
}

}  // namespace
