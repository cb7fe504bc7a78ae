// [list NAME] rows, includes and FlattenList.
#include "inf/lists.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/inf_fixture.h"
#include "driver/start_up.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "machine/dos_memory.h"

namespace {

using inf_test::RunWithScript;

// Puts a row into one comparable string, disk:name,text,number. A null text becomes a bare dash
// and any other text is put in quotes, so a missing text cannot be mistaken for one that is
// present: 2:FILE,-,8 against 2:FILE,"Disk two",0.
std::string RowText(const InfListRow* row) {
    return std::to_string(row->disk) + ":" + row->name + "," +
           (row->text != nullptr ? "\"" + std::string(row->text) + "\"" : std::string("-")) + "," +
           std::to_string(row->number);
}

// The flattened rows of list index, separated by blanks.
std::string FlatRows(int index) {
    // An index past the lists read gives its own words, because a list without rows already gives
    // the empty string.
    if (index >= ListCount)
        return "no list";
    // The array ends with a null pointer instead of carrying a count, and the caller frees it with
    // NearFree once the text is built.
    InfListRow** rows = FlattenList(Lists[index]);
    std::string text;
    for (int i = 0; rows[i] != nullptr; i++) text += (i > 0 ? " " : "") + RowText(rows[i]);
    dos::NearFree(rows);
    return text;
}

// Runs start-up as far as reading the script, then calls after, whose string the tests find in
// outcome.result. Since after is a plain function pointer, the lambdas passed here cannot capture
// anything; they reach the parsed script through globals such as Lists and MaxDiskNumber.
inf_test::Outcome Load(const std::string& test, const std::string& script, std::string (*after)()) {
    return RunWithScript(test, script, [after] {
        StartUp(StartUpStep::kReadScript);
        return after();
    });
}

// Shared by two tests: expected is the flattened rows in RowForms, but the message on screen row
// 22 in RowErrors.
struct RowCase {
    const char* name;
    std::string body;  // the rows of [list sdisks]
    std::string expected;
};

TEST(InfLists, RowForms) {
    // These cases pin the defaults: no disk prefix gives 0, no text or an empty one gives null, no
    // number gives 0, and a lower-case name comes out in upper case.
    const RowCase cases[] = {
        {"plain_name", "setup.exe\n", "0:SETUP.EXE,-,0"},
        {"disk_name_text_number", "2:SETUP.EX$,\"SETUP.EXE\",4\n", "2:SETUP.EX$,\"SETUP.EXE\",4"},
        {"disk_name_text", "2:FILE,\"Disk two\"\n", "2:FILE,\"Disk two\",0"},
        {"empty_text_then_number", "2:FILE,,8\n", "2:FILE,-,8"},
        {"blank_then_number", "2:FILE, 8\n", "2:FILE,-,8"},
        {"blanks_after_commas", "2:FILE, \"T\", 16\n", "2:FILE,\"T\",16"},
        // The place of the number holds no digits.
        {"empty_text_at_end", "2:FILE,\"\"", "2:FILE,-,-1"},
        {"rows_on_one_line", "1:A 2:B ,3:C\n", "1:A,-,0 2:B,-,0 3:C,-,0"},
        // A comma right after a name starts the text: "3" is the number.
        {"comma_after_name", "1:A,3 2:B\n", "1:A,-,3 2:B,-,0"},
        {"crlf_lines", "1:A,\"x\"\r\n2:B\r\n", "1:A,\"x\",0 2:B,-,0"},
        {"empty_list", "\n\n", ""},
        {"high_bytes_in_text", "1:A,\"\x82t\xe9\"\n", "1:A,\"\x82t\xe9\",0"},
    };
    for (const auto& c : cases) {
        auto outcome = Load(c.name, "[list sdisks]\n" + c.body, [] { return FlatRows(0); });
        EXPECT_EQ(outcome.exitCode, 0) << c.name << "\n" << inf_test::Dump(outcome);
        EXPECT_EQ(outcome.result, c.expected) << c.name;
    }
}

TEST(InfLists, RowErrors) {
    const RowCase cases[] = {
        // The quoted text after the blank is read as the next row's name.
        {"blank_before_comma", "\n2:SETUP.EXE ,\"Q\"\n", "Error in .INF, [list sdisks], line 3."},
        // The 3 is taken as the number; ':' then starts a row without digits.
        {"number_takes_next_disk", "2:FILE,\"Q\",\n3:OTHER\n",
         "Error in .INF, [list sdisks], line 3."},
        {"colon_without_digits", ":FILE\n", "Error in .INF, [list sdisks], line 2."},
        {"disk_wraps_negative", "40000:FILE\n", "Error in .INF, [list sdisks], line 2."},
        {"include_misspelt", "{inclde list x}\n", "Error in .INF, [list sdisks], line 2."},
        {"include_not_list", "{include menu x}\n", "Error in .INF, [list sdisks], line 2."},
        {"include_undefined", "{include list nothing}\n",
         "Error in .INF, nothing used before defined, [list sdisks], line 2."},
        {"name_missing", "1:\n", "Error in .INF, [list sdisks], line 3."},
        {"tab_in_text", "1:A,\"a\tb\"\n", "Error in .INF, [list sdisks], line 2."},
    };
    for (const auto& c : cases) {
        auto outcome =
            Load(c.name, "[list sdisks]\n" + c.body, [] { return std::string("loaded"); });
        // A script error ends the run with code 10, so the string "loaded" is never the expected
        // outcome here.
        EXPECT_EQ(outcome.exitCode, 10) << c.name;
        EXPECT_EQ(outcome.rows[22], c.expected) << c.name;
    }
}

TEST(InfLists, IncludeWithoutClosingBrace) {
    auto outcome =
        Load("include_no_brace", "[list sdisks]\n[list filestocopy]\n{include list sdisks\n",
             [] { return std::string("loaded"); });
    EXPECT_EQ(outcome.exitCode, 10);
    EXPECT_EQ(outcome.rows[22], "Error in .INF, [list filestocopy], line 4.");
}

TEST(InfLists, HeaderWithoutBracket) {
    auto outcome = Load("header_without_bracket", "[list sdisks x\n1:A\n",
                        [] { return std::string("loaded"); });
    EXPECT_EQ(outcome.exitCode, 10);
    EXPECT_EQ(outcome.rows[22], "Error in .INF, [list sdisks], line 1.");
}

// The message repeats the name as the include spells it, SDISKX, although the later header has it
// in lower case.
TEST(InfLists, IncludeUsedBeforeDefined) {
    // A list defined later in the file is not there yet.
    const std::string script =
        "[list sdisks]\n"
        "1:DISK1,\"Disk 1\"\n"
        "[list filestocopy]\n"
        "{include list SDISKX}\n"
        "[list sdiskx]\n";
    auto outcome = Load("include_before_defined", script, [] { return std::string("loaded"); });
    EXPECT_EQ(outcome.exitCode, 10);
    EXPECT_EQ(outcome.rows[22],
              "Error in .INF, SDISKX used before defined, [list filestocopy], line 4.");
}

// Also covers blanks inside the braces, keyword and list name in mixed case, a comma after the
// closing brace, and an include of a list that itself has an include. Rows reached twice appear
// twice.
TEST(InfLists, IncludesFlattenInPlace) {
    const std::string script =
        "[list sdisks]\n"
        "1:A\n2:B\n3:C\n"
        "[list filestocopy]\n"
        "4:FIRST\n"
        "{ include  LIST  SDisks }\n"
        "5:SECOND\n"
        "[list netsetup]\n"
        "{include list filestocopy}, 6:LAST {include list sdisks}\n";
    // Lists follows the order of the sections: 0 is sdisks, 1 filestocopy, 2 netsetup. The include
    // is the second row of filestocopy, after 4:FIRST.
    auto outcome = Load("includes_flatten", script, [] {
        // The include row itself carries no data.
        const InfListRow* include = Lists[1]->first->next;
        // The row points at the included list itself, not at a copy of its rows.
        std::string t = include->include == Lists[0] && include->disk == -1 &&
                                include->name[0] == '\0' && include->text == nullptr
                            ? "row ok|"
                            : "row bad|";
        return t + FlatRows(1) + "|" + FlatRows(2);
    });
    EXPECT_EQ(outcome.exitCode, 0) << inf_test::Dump(outcome);
    EXPECT_EQ(
        outcome.result,
        "row ok|4:FIRST,-,0 1:A,-,0 2:B,-,0 3:C,-,0 5:SECOND,-,0|"
        "4:FIRST,-,0 1:A,-,0 2:B,-,0 3:C,-,0 5:SECOND,-,0 6:LAST,-,0 1:A,-,0 2:B,-,0 3:C,-,0");
}

TEST(InfLists, KindOtherThanZeroReadsNoRows) {
    // The number after the list name is its kind. With kind 1 the lines up to the next header are
    // passed over, so even the stray brace is no error; kind 0 reads rows as usual.
    const std::string script =
        "[list sdisks 1]\n"
        "1:A,\"x\"\n"
        "this is not a row: {\n"
        "[list filestocopy 0]\n"
        "2:B\n";
    // The kind is kept in the list's first row, yet flattening gives no rows: the part between the
    // first two bars is empty, not "no list".
    auto outcome = Load("kind_other_than_zero", script, [] {
        return std::to_string(Lists[0]->first->kind) + "|" + FlatRows(0) + "|" + FlatRows(1) + "|" +
               std::to_string(MaxDiskNumber);
    });
    EXPECT_EQ(outcome.exitCode, 0) << inf_test::Dump(outcome);
    EXPECT_EQ(outcome.result, "1||2:B,-,0|2");
}

TEST(InfLists, MaxDiskNumberIsTheHighestPrefix) {
    // The highest number stands in the middle of the first list, so neither the last row (9) nor
    // the last row of a list (7) can pass for the maximum.
    auto outcome =
        Load("max_disk_number", "[list sdisks]\n3:A\n12:B\n7:C\n[list filestocopy]\n9:D\n",
             [] { return std::to_string(MaxDiskNumber); });
    EXPECT_EQ(outcome.result, "12");
}

TEST(InfLists, FlattenHasNoRowLimit) {
    std::string script = "[list sdisks]\n";
    for (int i = 0; i < 300; i++) script += "1:F" + std::to_string(i) + "\n";
    script += "[list filestocopy]\n{include list sdisks}\n{include list sdisks}\n";
    // 300 rows included twice make 600, so index 599 is F299 from the second include.
    auto outcome = Load("flatten_no_limit", script, [] {
        InfListRow** rows = FlattenList(Lists[1]);
        int count = 0;
        while (rows[count] != nullptr) count++;
        std::string t = std::to_string(count) + " " + rows[0]->name + " " + rows[599]->name;
        dos::NearFree(rows);
        // A null list still gives an allocated array, holding just the terminator, which has to be
        // freed too.
        InfListRow** none = FlattenList(nullptr);
        t += none[0] == nullptr ? " empty" : " rows";
        dos::NearFree(none);
        return t;
    });
    EXPECT_EQ(outcome.result, "600 F0 F299 empty");
}

// Lists that each include the one before, empty, 400 times: flattening the
// third would visit 160,400 rows although none of them holds data. The
// visits are counted while the list is read, and the row that takes them
// past 16,000 is the script error of its section.
TEST(InfLists, IncludeVisitsAreBounded) {
    // An include costs one visit for its own row plus the visits of the list it names. The 400
    // includes of the empty sdisks cost 1 each, so one include of filestocopy costs 401; 39 of
    // them make 15,639 and still fit.
    std::string includes;
    for (int i = 0; i < 400; i++) includes += "{include list filestocopy}\n";
    std::string script = "[list sdisks]\n[list filestocopy]\n";
    for (int i = 0; i < 400; i++) script += "{include list sdisks}\n";
    script += "[list netsetup]\n" + includes;
    // Lines: 1 sdisks, 2 filestocopy, 3-402 its rows, 403 netsetup; its
    // 40th row (line 443) makes 40 x 401 = 16,040 visits.
    auto outcome = Load("include_visits", script, [] { return std::string("loaded"); });
    EXPECT_EQ(outcome.exitCode, 10) << inf_test::Dump(outcome);
    EXPECT_EQ(outcome.rows[22], "Error in .INF, [list netsetup], line 443.");
}

TEST(InfLists, IncludeVisitsUpToTheLimitFlatten) {
    // filestocopy: 400 includes of one row, 800 visits. 19 includes of it:
    // 19 x 801 = 15,219 visits, 7,600 rows, all of them the row of sdisks.
    std::string script = "[list sdisks]\n1:A\n[list filestocopy]\n";
    for (int i = 0; i < 400; i++) script += "{include list sdisks}\n";
    script += "[list netsetup]\n";
    // A twentieth include would make 20 x 801 = 16,020 visits and pass the limit.
    for (int i = 0; i < 19; i++) script += "{include list filestocopy}\n";
    auto outcome = Load("include_visits_limit", script, [] {
        InfListRow** rows = FlattenList(Lists[2]);
        int count = 0;
        while (rows[count] != nullptr) count++;
        dos::NearFree(rows);
        // The visits count include rows as well as data rows: 7,600 data rows plus 19 + 7,600
        // includes make 15,219.
        return std::to_string(count) + " " + std::to_string(Lists[2]->visits);
    });
    EXPECT_EQ(outcome.exitCode, 0) << inf_test::Dump(outcome);
    EXPECT_EQ(outcome.result, "7600 15219");
}

TEST(InfLists, FlattenWithoutMemoryEndsWithCode20) {
    std::string script = "[list sdisks]\n";
    for (int i = 0; i < 40; i++) script += "1:F" + std::to_string(i) + "\n";
    auto outcome = Load("flatten_no_memory", script, [] {
        // Take what is left of the budget, then flatten.
        while (dos::NearAlloc(4096) != nullptr) {
        }
        // Smaller and smaller requests use up the remainders the larger ones leave. At the end
        // even 8 bytes are refused, so the pointer array for 40 rows and its terminator cannot be
        // had.
        while (dos::NearAlloc(64) != nullptr) {
        }
        while (dos::NearAlloc(8) != nullptr) {
        }
        FlattenList(Lists[0]);
        // Reached only if FlattenList comes back; the expected course is that it ends the program
        // itself with code 20 instead of returning null.
        return std::string("returned");
    });
    EXPECT_EQ(outcome.exitCode, 20);
    EXPECT_EQ(outcome.rows[22], "Not enough memory (Setup needs at least 128K).");
}

}  // namespace
