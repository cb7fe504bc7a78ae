// The one DOS name rule (machine/dos_names.h) as tables: valid 8.3 names,
// device names, the verdict the tools report, and wildcard matching.
#include "machine/dos_names.h"

#include <gtest/gtest.h>

namespace {

// Checks the DOS name rules by table: which names are valid 8.3 names, which belong to devices,
// and which names a wildcard pattern matches. Each test has its own row type and runs its rows
// through the functions under test, printing the name when a row fails. The functions get plain
// strings, so no machine is booted and the rows do not depend on each other.
struct NameCase {
    const char* name;
    bool valid;          // without wildcards
    bool validWildcard;  // with them
};

TEST(DosNames, ValidNames) {
    const NameCase cases[] = {
        {"A", true, true},
        {"ABCDEFGH", true, true},
        {"ABCDEFGHI", false, false},  // nine before the dot
        {"A.B", true, true},
        {"A.BCD", true, true},
        {"A.BCDE", false, false},
        {"NAME.", false, false},  // a dot with no extension after it
        {".EXT", false, false},
        {"", false, false},
        {"A.B.C", false, false},
        {"A B", false, false},
        {"a.txt", false, false},  // canonical names are upper case
        {"!#$%&'()", true, true},
        {"-@^_`{}~", true, true},
        {"A+B", false, false},
        {"A,B", false, false},
        {"A;B", false, false},
        {"A=B", false, false},
        {"A[B]", false, false},
        {"A\"B", false, false},
        {"CAF\xC9", false, false},  // a byte of 0x80 or above
        {"A\x7F", false, false},
        {"*.*", false, true},
        {"A?.TXT", false, true},
        {"SETUP.EX$", true, true},
        {"README.$", true, true},
    };
    // Every name is tried both ways. The flag only lets '*' and '?' in; it does not relax lengths,
    // dots or the other forbidden characters, so the two results differ just in the rows with
    // wildcards.
    for (const NameCase& c : cases) {
        EXPECT_EQ(dos::IsValidName(c.name, false), c.valid) << c.name;
        EXPECT_EQ(dos::IsValidName(c.name, true), c.validWildcard) << c.name;
    }
}

// The wildcard flag goes to CheckName alone; IsDeviceName takes only the name.
struct VerdictCase {
    const char* name;
    bool wildcards;
    dos::NameVerdict verdict;
};

TEST(DosNames, DeviceNamesAndVerdicts) {
    using dos::NameVerdict;
    // A device is recognised by the whole base name, whatever the extension. "CON.*" therefore
    // still names one, while in "CO?.TXT" the base itself is a pattern. COM5 is an ordinary name.
    const VerdictCase cases[] = {
        {"AUX.TXT", false, NameVerdict::kDeviceName},
        {"NUL", false, NameVerdict::kDeviceName},
        {"CON.TXT", false, NameVerdict::kDeviceName},
        {"PRN.$", false, NameVerdict::kDeviceName},
        {"CLOCK$", false, NameVerdict::kDeviceName},
        {"COM1.DAT", false, NameVerdict::kDeviceName},
        {"LPT3", false, NameVerdict::kDeviceName},
        {"COM5", false, NameVerdict::kVisible},
        {"AUXI.TXT", false, NameVerdict::kVisible},
        {"XAUX", false, NameVerdict::kVisible},
        {"TXT.AUX", false, NameVerdict::kVisible},  // only the base is a device's
        {"CO?.TXT", true, NameVerdict::kVisible},   // a pattern, no name
        {"CON.*", true, NameVerdict::kDeviceName},
        {"CAF\xC9.TXT", false, NameVerdict::kNotEightDotThree},
        {"NAME.", false, NameVerdict::kNotEightDotThree},
        {"LONGNAME1.TXT", false, NameVerdict::kNotEightDotThree},
    };
    for (const VerdictCase& c : cases) {
        EXPECT_EQ(dos::CheckName(c.name, c.wildcards), c.verdict) << c.name;
        // Ties the two functions together: the device test must say yes for exactly the rows with
        // the device verdict, and no for malformed names.
        EXPECT_EQ(dos::IsDeviceName(c.name), c.verdict == NameVerdict::kDeviceName) << c.name;
    }
    // The texts are worded to follow a name in a message; a name with nothing wrong has an empty
    // one.
    EXPECT_STREQ(dos::NameVerdictText(NameVerdict::kDeviceName), "is a DOS device name");
    EXPECT_STREQ(dos::NameVerdictText(NameVerdict::kNotEightDotThree), "is not an 8.3 name");
    EXPECT_STREQ(dos::NameVerdictText(NameVerdict::kVisible), "");
}

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(DosNames, WildcardMatching) {
    // Pattern and name compare as 8 + 3 characters padded with blanks. "A?" thus matches "A",
    // whose second place is blank, but not "ABC", whose third letter meets a blank. A '*' fills
    // only its own part, so "*.*" also takes README, which has no extension.
    const MatchCase cases[] = {
        {"*.*", "A.TXT", true},
        {"*.*", "README", true},
        {"*.TXT", "A.TXT", true},
        {"*.TXT", "A.TX$", false},
        {"A?.TXT", "A.TXT", true},  // '?' matches the blank padding
        {"A?.TXT", "AB.TXT", true},
        {"A?.TXT", "ABC.TXT", false},
        {"A*", "ABCDEFGH", true},
        {"A*", "ABC.TXT", false},  // "A*" has a blank extension
        {"A*.", "ABC", true},
        {"*.T*", "X.TAB", true},
        {"LONGNAMEX.TXT", "LONGNAME.TXT", true},  // cut to 8 + 3 as DOS does
        {"*.tx?", "A.TX$", true},                 // patterns match in upper case
        {"????????.???", "SETUP.EXE", true},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(dos::NameMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
    // The whole path is searched, so a wildcard after a directory counts too.
    for (const char* pattern : {"*.*", "A?.TXT", "SUB\\*.DAT", "?"}) {
        EXPECT_TRUE(dos::HasWildcard(pattern)) << pattern;
    }
    // An empty string has no wildcard, and '$' is an ordinary character.
    for (const char* name : {"A.TXT", "SUB\\A.DAT", "", "$$$.$$$"}) {
        EXPECT_FALSE(dos::HasWildcard(name)) << name;
    }
}

}  // namespace
