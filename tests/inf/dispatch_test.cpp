// The section dispatcher, the order rules, [macro] and the symbol table.
#include "inf/dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/inf_fixture.h"
#include "driver/start_up.h"
#include "inf/fatal.h"
#include "inf/lists.h"
#include "inf/reader.h"
#include "inf/symbols.h"

namespace {

using inf_test::RunWithScript;

// The [macro] section with the first count fixed variables.
std::string Macros(int count) {
    std::string text = "[macro]\n";
    for (int i = 0; i < count; i++) {
        // Names are taken from the front of the table because [macro] accepts them only in the
        // table's order. Values are v0, v1 and so on, so a mixed-up variable shows in the result.
        text += std::string(FixedVariableNames[i]) + " = \"v" + std::to_string(i) + "\"\n";
    }
    return text;
}

// Reads the script with the start-up's colours; the body's result follows.
inf_test::Outcome Load(const std::string& test, const std::string& script,
                       std::string (*after)() = nullptr) {
    // A fatal error in StartUp ends the simulated process, so the body never runs and the outcome
    // carries an exit code and a screen instead of a result. The body is a plain function pointer,
    // so the lambdas passed to Load cannot capture anything.
    return RunWithScript(test, script, [after] {
        StartUp(StartUpStep::kReadScript);
        return after != nullptr ? after() : std::string("loaded");
    });
}

// One bad script and what must be left behind: the process's exit code and the full text of screen
// row 22, where fatal messages appear. The script is a std::string so that a case can be put
// together from Macros or long runs of newlines.
struct ErrorCase {
    const char* name;
    std::string script;
    int exitCode;
    const char* row22;
};

// Two kinds of failure share exit code 10: a syntax error and a break of the section order. The
// line number in the message tells where the reader stood when it gave up, so adding or removing a
// line in a script changes the expected text.
TEST(InfDispatch, ScriptErrors) {
    const ErrorCase cases[] = {
        {"macro_missing_equals", "[macro]\nDEFAULTDEST=\"C:\\APP\"\nLISTMORE \"x\"\n", 10,
         "Error in .INF, [macro], line 3."},
        {"macro_missing_bracket", "[macro\nDEFAULTDEST=\"a\"\n", 10,
         "Error in .INF, [macro], line 2."},
        // The keyword as written.
        {"macro_keyword_as_written", "[MaCrO]\nDEFAULTDEST \"a\"\n", 10,
         "Error in .INF, [MaCrO], line 2."},
        {"macro_order", "[macro]\nLISTMORE=\"more\"\n", 10,
         "Order of sections in .INF changed, [macro], line 2."},
        // An unquoted value is empty; 'C' is then read as a name and ':' fails.
        {"macro_unquoted_value", "[macro]\nDEFAULTDEST=C:\\APP\n", 10,
         "Error in .INF, [macro], line 2."},
        {"macro_bad_name_character", "[macro]\nDEFAULT-DEST=\"a\"\n", 10,
         "Error in .INF, [macro], line 2."},
        {"macro_name_at_eof", "[macro]\nDEFAULTDEST", 10, "Error in .INF, [macro], line 2."},
        {"macro_too_many", Macros(18) + "EXTRA=\"x\"\n", 10,
         "Order of sections in .INF changed, [macro], line 20."},
        {"unknown_keyword", "\n[foo bar]\n", 10, "Error in .INF, [foo bar], line 2."},
        // Checked after the body: the line where the next section starts.
        {"screen_order", "[macro]\n\n[list sdisks]\n1:A\n[Screen Welcome]\nText\n[screen header]\n",
         10, "Order of sections in .INF changed, [Screen Welcome], line 7."},
        {"list_order", "[list filestocopy]\n\n\n", 10,
         "Order of sections in .INF changed, [list filestocopy], line 4."},
        {"menu_order", "[menu retry]\n\"Retry\"\n", 10,
         "Order of sections in .INF changed, [menu retry], line 3."},
        // The comment lines count.
        {"comment_lines_counted", "[macro]\n;one\n;two\nDEFAULTDEST \"a\"\n", 10,
         "Error in .INF, [macro], line 4."},
        // The line count is not 16 bits wide: no negative or wrapped line.
        {"line_beyond_32767", std::string(40000, '\n') + "[macro\n", 10,
         "Error in .INF, [macro], line 40002."},
        {"line_beyond_65535", std::string(70000, '\n') + "[macro\n", 10,
         "Error in .INF, [macro], line 70002."},
    };
    for (const auto& c : cases) {
        // No body is passed, so a script accepted by mistake would give "loaded" and fail the exit
        // code check below.
        auto outcome = Load(c.name, c.script);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name << "\n" << inf_test::Dump(outcome);
        EXPECT_EQ(outcome.rows[22], c.row22) << c.name;
    }
}

// Ending early is no error: only the order of what is present counts. Two of the macro variables
// and the first twelve screens are enough, and the twelfth must be stored at index 11 under the
// name INSNEWDISK.
TEST(InfDispatch, ScreensInOrderMissingTheLastParse) {
    std::string script = Macros(2);
    for (int i = 0; i < 12; i++) script += std::string("[screen ") + FixedScreenNames[i] + "]\n";
    auto outcome = Load("screens_in_order", script, [] {
        return std::to_string(ScreenCount) + " " +
               (RequireSymbol("INSNEWDISK", kSymbolScreen) == Screens[11] ? "same" : "other");
    });
    EXPECT_EQ(outcome.exitCode, 0) << inf_test::Dump(outcome);
    EXPECT_EQ(outcome.result, "12 same");
}

// Once every fixed screen has been read, no further name is acceptable, whatever it is. The
// expected line number follows from kFixedScreenCount, so it must change whenever a fixed screen
// is added or removed.
TEST(InfDispatch, ScreenAfterTheLastIsOrderError) {
    std::string script;
    for (int i = 0; i < kFixedScreenCount; i++) {
        script += std::string("[screen ") + FixedScreenNames[i] + "]\n";
    }
    script += "[screen extra]\n";
    auto outcome = Load("screen_after_last", script);
    EXPECT_EQ(outcome.exitCode, 10);
    EXPECT_EQ(outcome.rows[22], "Order of sections in .INF changed, [screen extra], line 50.");
}

// One line may hold several definitions, and a second [macro] section carries on in the order
// where the first stopped. Names match in either case.
TEST(InfDispatch, MacroDefinitions) {
    std::string script =
        "text before the first header is skipped\n"
        "[macro]\n"
        "DEFAULTDEST=\"C:\\LEARN\", LISTMORE = \"more...\"\n"
        "[macro]\n"
        "exitandhelp=\"\"\n";
    auto outcome = Load("macro_definitions", script, [] {
        // An empty value must come back as an empty string, distinct from an unset variable. The
        // pointer is tested before use because building a std::string from null is undefined.
        const char* third = GetVariable("EXITANDHELP");
        return std::string(GetVariable("defaultdest")) + "|" + GetVariable("LISTMORE") + "|" +
               (third != nullptr ? "[" + std::string(third) + "]" : "null") + "|" +
               std::to_string(VariableCount) + "|" + VariableValueAt(9);
    });
    EXPECT_EQ(outcome.exitCode, 0) << inf_test::Dump(outcome);
    // The count is 8 built-in variables plus the 3 defined here, which is 11. Built-ins come
    // first, so index 9 is 8 + 1, the second macro variable, LISTMORE.
    EXPECT_EQ(outcome.result, "C:\\LEARN|more...|[]|11|more...");
}

TEST(InfDispatch, LookupsIgnoreCase) {
    auto outcome = Load("lookups_ignore_case", "[list sdisks]\n1:A,\"Disk 1\"\n", [] {
        // Starting at -1 shows whether FindSymbol really wrote the kind, since a list is expected
        // to give 0.
        int k1 = -1, k2 = -1, k3 = -1;
        void* a = FindSymbol("SDISKS", &k1);
        void* b = FindSymbol("sdisks", &k2);
        void* c = FindSymbol("SDisks", &k3);
        bool same = a != nullptr && a == b && b == c && a == Lists[0];
        return std::string(same ? "same" : "differ") + " " + std::to_string(k1) +
               std::to_string(k2) + std::to_string(k3) +
               (FindSymbol("sdisk", nullptr) == nullptr ? " absent" : " found");
    });
    EXPECT_EQ(outcome.result, "same 000 absent");
}

// Covers access by name, by position among the fixed variables and by position in the whole table,
// which must all reach the same records.
TEST(InfDispatch, VariablesSetAndGet) {
    auto outcome = Load("variables_set_get", Macros(4), [] {
        std::string t = GetVariable("SFILE") == nullptr ? "none" : "some";
        SetVariable("sfile", "A.TXT");
        t += std::string(" ") + GetVariable("SFILE");
        // A value set from itself survives the replacement.
        SetVariable("SFILE", GetVariable("SFILE"));
        t += std::string(" ") + GetVariable("SFILE");
        // Fixed positions start after the 8 built-in variables, so fixed variable 3 is MISSINGFILE
        // and sits at index 8 + 3 = 11 of the whole table.
        SetFixedVariable(3, "LUM.COM");
        t += std::string(" ") + GetVariable("MISSINGFILE") + " " + VariableValueAt(11);
        // Setting null clears the variable, so it reads as null again rather than as an empty
        // string.
        SetVariable("SFILE", nullptr);
        t += GetVariable("SFILE") == nullptr ? " cleared" : " kept";
        // With 8 built-in and 4 macro variables the valid indexes are 0 to 11, so 12 and -1 lie
        // just outside and must give null.
        t += VariableValueAt(12) == nullptr && VariableValueAt(-1) == nullptr ? " bounds" : " !";
        return t;
    });
    EXPECT_EQ(outcome.result, "none A.TXT A.TXT LUM.COM LUM.COM cleared bounds");
}

// A saved value comes back exactly, an absent one as absent, and one longer
// than the record holds as absent: never cut.
TEST(InfDispatch, SavedVariablesComeBackWholeOrNotAtAll) {
    auto outcome = Load("saved_variables", Macros(4), [] {
        std::string t;
        // The record needs one byte for the terminator, so kSavedValueSize - 1 characters is the
        // longest value that fits and kSavedValueSize is the first that does not.
        const std::string longest(kSavedValueSize - 1, 'L');
        const std::string tooLong(kSavedValueSize, 'X');
        struct Case {
            const char* value;
            const char* expected;
        };
        const Case cases[] = {
            {"C:\\DEST\\", "C:\\DEST\\"},       {nullptr, nullptr},         {"", ""},
            {longest.c_str(), longest.c_str()}, {tooLong.c_str(), nullptr},
        };
        for (const Case& c : cases) {
            SetVariable("DPATH", c.value);
            SavedVariable byName = SaveVariable("DPATH");
            SavedVariable byIndex = SaveVariableAt(5);  // DPATH
            // The value as it is then: the next SetVariable frees the text.
            auto value = [](const char* text) {
                // Null and the empty string get different spellings, "(none)" and "[]", so a
                // restore that confuses the two is noticed.
                return text == nullptr ? std::string("(none)") : "[" + std::string(text) + "]";
            };
            const std::string expected = value(c.expected);
            // Overwriting the variable first makes a restore that does nothing fail. For the
            // overlong value the restore must therefore clear "changed", not leave it standing.
            SetVariable("DPATH", "changed");
            RestoreVariable("DPATH", byName);
            t += value(GetVariable("DPATH")) == expected ? "+" : "-";
            SetVariable("DPATH", "changed");
            RestoreVariableAt(5, byIndex);
            t += value(VariableValueAt(5)) == expected ? "+" : "-";
        }
        return t;
    });
    // Five values, each restored by name and then by index, give ten marks. The place of a minus
    // names the culprit: the ninth, for example, is the overlong value restored by name.
    EXPECT_EQ(outcome.result, "++++++++++");
}

// Macros(4) defines fixed variables 0 to 3, so 4 is the first one missing. Setting it must end the
// process with the default message, not write past the defined records.
TEST(InfDispatch, SetFixedVariableBeyondDefined) {
    auto outcome = Load("fixed_beyond", Macros(4), [] {
        inf_test::StartUpColors();
        SetFixedVariable(4, "x");
        return std::string("returned");
    });
    EXPECT_EQ(outcome.exitCode, 255);
    EXPECT_EQ(outcome.rows[22], "Unknown Error (maybe in INF?)\xE2\x97\x99");
}

// The requested name is put into SECTION and the script's own badmacro screen is shown. This must
// happen both for a name that does not exist and for one that exists as another kind, here a
// variable asked for as a screen.
TEST(InfDispatch, RequireSymbolShowsBadmacro) {
    std::string script = Macros(1);
    // The order rules require the ten screens that come before badmacro in the fixed list, even
    // though their bodies are empty.
    for (int i = 0; i < 10; i++) script += std::string("[screen ") + FixedScreenNames[i] + "]\n";
    script += "[screen badmacro]\nMissing '%SECTION' here\n";
    const struct {
        const char* name;
        int kind;
    } cases[] = {{"NoSuchThing", kSymbolScreen}, {"DEFAULTDEST", kSymbolScreen}};
    for (const auto& c : cases) {
        // Static variables carry the case into the lambda, which cannot capture because Load takes
        // a plain function pointer. They are set again on each pass before the machine runs.
        static const char* asked;
        static int kind;
        asked = c.name;
        kind = c.kind;
        auto outcome = Load(std::string("badmacro_") + c.name, script, [] {
            RequireSymbol(asked, kind);
            return std::string("returned");
        });
        EXPECT_EQ(outcome.exitCode, 255) << c.name;
        EXPECT_EQ(outcome.rows[22], std::string("Missing '") + c.name + "' here") << c.name;
    }
}

// Reporting a missing symbol itself needs the symbol BADMACRO. If that lookup failed through the
// same route it would report itself without end, so it must fall back to the default text.
TEST(InfDispatch, RequireSymbolWithoutBadmacroDoesNotRecurse) {
    // badmacro missing, or not a screen: the default text and 255.
    std::string (*bodies[])() = {
        [] {
            SetVariable("NOSUCH", "x");
            return std::string("returned");
        },
        [] {
            static int notAScreen;
            // The name exists now, but as a list, so the report must check the kind as well as the
            // presence before treating the data as a screen.
            DefineSymbol("BADMACRO", &notAScreen, kSymbolList);
            RequireSymbol("NOSUCH", kSymbolMenu);
            return std::string("returned");
        },
    };
    const char* names[] = {"no_badmacro", "badmacro_not_screen", "badmacro_starts_with_box"};
    std::string withBox = Macros(1);
    for (int i = 0; i < 10; i++) withBox += std::string("[screen ") + FixedScreenNames[i] + "]\n";
    // Here badmacro is a proper screen, but its first item is a box and not text, and the default
    // message is expected for it too.
    withBox += "[screen badmacro]\n{box 20 3}\nMissing %SECTION\n";
    const std::string scripts[] = {Macros(1), Macros(1), withBox};
    for (int i = 0; i < 3; i++) {
        // The two bodies alternate over three scripts: the first runs with no badmacro and again
        // with the boxed one, the second only with the list defined under that name.
        auto outcome = Load(names[i], scripts[i], bodies[i % 2]);
        EXPECT_EQ(outcome.exitCode, 255) << names[i];
        EXPECT_EQ(outcome.rows[22], "Unknown Error (maybe in INF?)\xE2\x97\x99") << names[i];
    }
}

// Nothing has opened or read a script here, so even a built-in name such as SPATH cannot be found.
// The process must still end in an orderly way with 255.
TEST(InfDispatch, RequireSymbolBeforeTheScriptIsRead) {
    auto outcome = inf_test::RunIn(inf_test::DriveC(inf_test::ScratchDir("before_script")), [] {
        GetVariable("SPATH");
        return std::string("returned");
    });
    EXPECT_EQ(outcome.exitCode, 255);
}

TEST(InfDispatch, RedefinedAsAnotherKind) {
    auto outcome = Load("redefined", "[list sdisks]\n", [] {
        SetVariable("SECTION", "list sdisks");
        // SPATH is already a variable although the script has no [macro] section, so defining it
        // as a list is a clash of kinds, which is fatal even with null data.
        DefineSymbol("SPATH", nullptr, kSymbolList);
        return std::string("returned");
    });
    EXPECT_EQ(outcome.exitCode, 10);
    EXPECT_EQ(outcome.rows[22], "Error in .INF, SPATH redefined, [list sdisks], line 2.");
}

TEST(InfDispatch, ChainIsSorted) {
    auto outcome = Load("chain_sorted", Macros(18), [] {
        // Reusing an entry of the same kind replaces its value.
        Variable* v = static_cast<Variable*>(RequireSymbol("CORESYS", kSymbolVariable));
        // The same record is passed back under a name in other case, so the entry must be reused
        // without a redefinition error and the comparison with Variables below still holds.
        DefineSymbol("coresys", v, kSymbolVariable);
        std::string t;
        // All 26 variables are looked up: indexes 0 to 7 are the built-in names and 8 to 25 the 18
        // fixed ones, so index 10 is fixed name 2. Names that lead to the wrong record or kind are
        // collected in the result.
        for (int i = 0; i < 26; i++) {
            int kind = -1;
            const char* name = i < 8 ? BuiltinVariableNames[i] : FixedVariableNames[i - 8];
            if (FindSymbol(name, &kind) != Variables[i] || kind != kSymbolVariable)
                t += name;
        }
        return t.empty() ? std::string("all found") : t;
    });
    EXPECT_EQ(outcome.result, "all found");
}

}  // namespace
