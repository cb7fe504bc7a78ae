// docs/setup-inf.md names every fixed name of the installer's tables, the
// lists, menus and variables in their order, and every screen command.
#include <gtest/gtest.h>

#include <string>

#include "cvinf_run.h"
#include "inf/symbols.h"

namespace {

std::string Reference() {
    return cvinf_run::ReadFile(std::string(CVSETUP_SOURCE_DIR) + "/docs/setup-inf.md");
}

// The names appear as `name` in the given order after the heading.
void ExpectInOrder(const std::string& text, const std::string& heading, const char* const* names,
                   int count) {
    size_t at = text.find(heading);
    ASSERT_NE(at, std::string::npos) << heading;
    for (int i = 0; i < count; ++i) {
        size_t next = text.find(std::string("`") + names[i] + "`", at);
        ASSERT_NE(next, std::string::npos) << heading << ": " << names[i];
        at = next;
    }
}

TEST(ReferenceDoc, NamesEveryFixedNameInItsOrder) {
    std::string text = Reference();
    ExpectInOrder(text, "### Lists (5)", FixedListNames, kFixedListCount);
    ExpectInOrder(text, "### Menus (6)", FixedMenuNames, kFixedMenuCount);
    ExpectInOrder(text, "### Variables of `[macro]` (18)", FixedVariableNames, kFixedVariableCount);
    // The screens stand in a table of four columns: each with its place,
    // counted from 1 as the other tables and cvinf's notes count.
    for (int i = 0; i < kFixedScreenCount; ++i) {
        std::string cell = "| " + std::to_string(i + 1) + " | `" + FixedScreenNames[i] + "` |";
        EXPECT_NE(text.find(cell), std::string::npos) << cell;
    }
}

TEST(ReferenceDoc, DescribesEveryScreenCommandWithAnExample) {
    std::string text = Reference();
    for (const char* command :
         {"{at ", "{center ", "{clear ", "{color ", "{help ", "{input ", "{line ", "{box ",
          "{include screen", "{include menu", "{include list"}) {
        EXPECT_NE(text.find(std::string("| `") + command), std::string::npos) << command;
    }
    for (const char* code : {"`%NAME`", "`%%`", "`^0`", "`^1` to `^9`", "`^^`"})
        EXPECT_NE(text.find(code), std::string::npos) << code;
}

}  // namespace

namespace {

// What every installation adds and changes is said in one section, with
// every hand-over file, the programs they start and the figures.
TEST(ReferenceDoc, SaysWhatEveryInstallationDoes) {
    std::string text = Reference();
    size_t at = text.find("## What every installation does");
    ASSERT_NE(at, std::string::npos);
    std::string section = text.substr(at, text.find("\n## ", at + 1) - at);
    for (const char* said :
         {"`SETUP.SUB`", "`LEARN.BAT`", "`SU2.BAT`", "`SU3.BAT`", "`ECHO Loading Learning Lumen...`",
          "`\\LLUM.EXE /DOSSTART`", "`\\LSET.EXE SETUP.SUB`", "`LLUMHELP_EXE`", "`LUMHELP_HLP`",
          "3,145,728", "`LUM.BAK`", "`DESKMGR.BAK`", "`CVSETUP.TMP`", "`LOAD=`", "`RUN=`",
          "offset 515", "exit code 1", "exit code 2", "cvinf check SCRIPT --product DIR"}) {
        EXPECT_NE(section.find(said), std::string::npos) << said;
    }
}

}  // namespace
