// The help-program patch on executables built by the test's own builder:
// every result code, what is rewritten and what stays.
#include "driver/help_patch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../support/help_image.h"
#include "../support/inf_fixture.h"
#include "machine/dos_stdio.h"
#include "machine/machine.h"

namespace {

using help_image::Build;
using help_image::Image;
using help_image::Layout;

// The result stays 99 when the run gave no number to read.
struct Patched {
    int result = 99;
    std::string bytes;  // the file afterwards
};

int FailingRead = 0;  // the read call on C: that fails once (0: none)

// Writes bytes as C:\LH.EXE and patches it inside a machine.
Patched Patch(const std::string& testName, const std::string& bytes, bool writeProtected = false,
              int failingRead = 0) {
    std::string dir = inf_test::ScratchDir(testName);
    inf_test::WriteFile(dir + "/LH.EXE", bytes);
    machine::Config config = inf_test::DriveC(dir);
    config.drives[0].readOnly = writeProtected;
    FailingRead = failingRead;
    auto outcome = inf_test::RunIn(config, [] {
        machine::ClearFaults();  // calls counted from here
        if (FailingRead != 0)
            machine::InjectFault(machine::Fault::kRead, 'C', FailingRead);
        dos::DosFile* file = dos::FileOpen("C:\\LH.EXE", "r+b");
        if (file == nullptr)
            return std::string("no file");
        int result = PatchHelpProgram(file, "MODHELP", "CV Modified Help");
        return std::to_string(result) + (dos::FileClose(file) == 0 ? "" : " close failed");
    });
    Patched patched;
    try {
        patched.result = std::stoi(outcome.result);
    } catch (...) {
        ADD_FAILURE() << testName << ": " << outcome.result;
    }
    std::ifstream in(dir + "/LH.EXE", std::ios::binary);
    patched.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return patched;
}

// An entry of an executable's name table: a length byte, the text, and a two-byte ordinal of zero.
// MODHELP takes 1 + 7 + 2 = 10 bytes and CV Modified Help 1 + 16 + 2 = 19, the lengths the tests
// replace, so the expected image keeps its size.
std::string Entry(const std::string& text) {
    return std::string(1, static_cast<char>(text.size())) + text + std::string(2, '\0');
}

// The expected file is the built image with four places changed, compared whole, so a stray write
// elsewhere fails too. The identifier changes by a single letter: "data " is 5 characters, which
// puts the V at offset 6, and "resource " is 9, which puts it at 10.
TEST(HelpPatch, TheExpectedHelpProgramIsPatched) {
    const Image image = Build(Layout{});
    const Patched patched = Patch("patch_expected", image.bytes);
    EXPECT_EQ(patched.result, kHelpPatched);
    std::string expected = image.bytes;
    expected.replace(image.residentNames, 10, Entry("MODHELP"));
    expected.replace(image.nonResidentNames, 19, Entry("CV Modified Help"));
    expected.replace(image.dataSegment + 6, 1, "Z");  // "data CZ_LUMHELP data"
    expected.replace(image.resource + 10, 1, "Z");    // "resource CZ_LUMHELP resource"
    EXPECT_EQ(patched.bytes, expected);
}

// Segments are placed by the new header's alignment shift, resources by the
// resource table's own: with two different shifts each scan still starts at
// its own bytes.
TEST(HelpPatch, SegmentsAndResourcesUseTheirOwnShifts) {
    // A shift of 9 counts in units of 512 bytes and one of 2 in units of 4. Using one shift for
    // both tables would start a scan at the wrong place, and the whole-file comparison would show
    // it.
    const struct {
        const char* name;
        uint16_t alignShift;
        uint16_t resourceShift;
    } cases[] = {{"shifts_9_2", 9, 2}, {"shifts_1_6", 1, 6}, {"shifts_0_0", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        layout.alignShift = c.alignShift;
        layout.resourceShift = c.resourceShift;
        const Image image = Build(layout);
        const Patched patched = Patch(std::string("patch_") + c.name, image.bytes);
        EXPECT_EQ(patched.result, kHelpPatched);
        std::string expected = image.bytes;
        expected.replace(image.residentNames, 10, Entry("MODHELP"));
        expected.replace(image.nonResidentNames, 19, Entry("CV Modified Help"));
        expected.replace(image.dataSegment + 6, 1, "Z");
        expected.replace(image.resource + 10, 1, "Z");
        EXPECT_EQ(patched.bytes, expected);
    }
}

// The module name is written before the description is compared, so a mismatch returns
// kHelpNotExpected with the first change already in the file. The comparison is exact: case, a
// missing tail and extra bytes count.
TEST(HelpPatch, AnotherDescriptionKeepsTheChangedModuleName) {
    const struct {
        const char* name;
        // A std::string, because the last description has a zero byte at offset 16. It is built
        // with its length, 22; a plain C string would end there and look like the expected text.
        std::string description;
    } cases[] = {
        {"other_version", "Corvane Help 3.1"},
        {"lower_case", "corvane help 3.0"},
        {"shorter", "Corvane"},
        {"longer", "Corvane Help 3.0 beta"},
        // The whole entry counts, a zero byte in it too.
        {"longer_after_a_zero", std::string("Corvane Help 3.0\0 beta", 22)},
    };
    for (const auto& c : cases) {
        Layout layout;
        layout.description = c.description;
        const Image image = Build(layout);
        const Patched patched = Patch(std::string("patch_") + c.name, image.bytes);
        EXPECT_EQ(patched.result, kHelpNotExpected) << c.name;
        std::string expected = image.bytes;
        expected.replace(image.residentNames, 10, Entry("MODHELP"));
        // Just the ten bytes of the module name differ; description and identifiers are as built.
        EXPECT_EQ(patched.bytes, expected) << c.name;
    }
}

TEST(HelpPatch, ALongerModuleNameLeavesItsLastBytes) {
    Layout layout;
    // Eleven letters make an old entry of 1 + 11 + 2 = 14 bytes. The new ten cover the length and
    // LUMHELPER, so XY follows directly.
    layout.moduleName = "LUMHELPERXY";
    const Image image = Build(layout);
    const Patched patched = Patch("patch_longer_name", image.bytes);
    EXPECT_EQ(patched.result, kHelpPatched);
    // The new entry is length, name and ordinal; the old name's last two
    // bytes beyond it stay as they were.
    EXPECT_EQ(patched.bytes.substr(image.residentNames, 12), Entry("MODHELP") + "XY");
}

// These cases fail before the first write, so the file must come back byte for byte. The headers
// are checked in order: the old one, the pointer to the new one, then the new one's signature.
TEST(HelpPatch, FailuresThatLeaveTheFileUnchanged) {
    Layout shortName;
    // Five letters are too few for the seven of MODHELP; the new entry would run over whatever
    // follows the old one.
    shortName.moduleName = "LHELP";
    Layout noOld;
    noOld.oldSignature = false;
    Layout oldFormat;
    oldFormat.newHeaderPointer = false;
    Layout noNew;
    noNew.newSignature = false;
    const struct {
        const char* name;
        std::string bytes;
        // For the image cut to 0x60 bytes, the 64-byte old header is still whole and its pointer
        // is followed, but the new header cannot be read: a short read, not a missing signature.
        int result;
    } cases[] = {
        {"short_module_name", Build(shortName).bytes, kHelpNameTooShort},
        {"not_an_executable",
         "This is a text file, not a program at all, but long enough, "
         "more than sixty-four bytes.",
         kHelpNoOldHeader},
        {"no_old_signature", Build(noOld).bytes, kHelpNoOldHeader},
        {"shorter_than_the_old_header", "MZ" + std::string(40, '\0'), kHelpNoOldHeader},
        {"empty", "", kHelpNoOldHeader},
        {"old_format", Build(oldFormat).bytes, kHelpNoNewHeader},
        {"no_new_signature", Build(noNew).bytes, kHelpNoNewHeader},
        {"new_header_past_the_end", Build(Layout{}).bytes.substr(0, 0x60), kHelpShortRead},
    };
    for (const auto& c : cases) {
        const Patched patched = Patch(std::string("patch_") + c.name, c.bytes);
        EXPECT_EQ(patched.result, c.result) << c.name;
        EXPECT_EQ(patched.bytes, c.bytes) << c.name;
    }
}

TEST(HelpPatch, IdentifierAmongTheLastNineBytesIsAShortRead) {
    Layout layout;
    layout.dataSegment = "no identifier";
    layout.resource = "none here";
    // The C is followed by five bytes, while the rest of CV_LUMHELP needs nine. The read runs out
    // of file, which counts as an error, not as a mismatch.
    layout.tail = "CV_LUM";
    const Image image = Build(layout);
    const Patched patched = Patch("patch_identifier_at_end", image.bytes);
    EXPECT_EQ(patched.result, kHelpShortRead);
}

TEST(HelpPatch, TheScanGoesOnPastItsSegmentAndChangesOnlyTheFirst) {
    Layout layout;
    layout.codeSegment = "code CV_LUMHELP";  // before the data segment: never scanned
    layout.segmentFlags = {0x0000, 0x0010, 0x0001, 0x0001};
    // A near match differing in its last letter, and a C alone: after either one the scan has to
    // carry on.
    layout.dataSegment = "no identifier, CV_LUMHEL? and C alone";
    // Two identifiers here and a third in the tail tell the scans apart: each changes one and
    // stops, so the third must survive.
    layout.resource = "CV_LUMHELP then CV_LUMHELP";
    layout.tail = " and CV_LUMHELP";
    const Image image = Build(layout);
    const Patched patched = Patch("patch_scan", image.bytes);
    EXPECT_EQ(patched.result, kHelpPatched);
    // The data segment's scan runs into the resource and changes its first
    // identifier; the resource's scan then finds the next one.
    EXPECT_EQ(patched.bytes.substr(image.codeSegment, 15), "code CV_LUMHELP");
    EXPECT_EQ(patched.bytes.substr(image.resource), "CZ_LUMHELP then CZ_LUMHELP and CV_LUMHELP");
}

// Reaching the end of the file without a match is no failure, in contrast to an identifier that is
// cut off there.
TEST(HelpPatch, NoIdentifierAnywhereStillPatchesTheNames) {
    Layout layout;
    layout.dataSegment = "plain";
    layout.resource = "plain";
    const Image image = Build(layout);
    const Patched patched = Patch("patch_no_identifier", image.bytes);
    EXPECT_EQ(patched.result, kHelpPatched);
    EXPECT_EQ(patched.bytes.substr(image.residentNames, 10), Entry("MODHELP"));
}

// Offsets are computed in 64 bits: one that a DOS file offset cannot hold is
// a failed positioning, never a wrapped small one.
TEST(HelpPatch, OffsetsBeyondThirtyTwoBitsAreShortReads) {
    const Image image = Build(Layout{});
    const struct {
        const char* name;
        // Zero marks the row whose offset has to be worked out from the image.
        size_t at;
        unsigned value;
    } cases[] = {
        {"alignment_shift_40", image.newHeader + 50, 40},
        {"alignment_shift_28", image.newHeader + 50, 28},  // sector 0x14 << 28 wraps in 32 bits
        {"resource_shift_huge", 0, 0xFFFF},
    };
    for (const auto& c : cases) {
        std::string bytes = image.bytes;
        size_t at = c.at;
        if (at == 0) {  // the resource table's shift word
            // The word at 36 in the new header gives the resource table's place relative to that
            // header, low byte first. The casts to uint8_t keep a byte of 0x80 or more from
            // becoming negative. The table's first word is the shift that is overwritten.
            at = image.newHeader + static_cast<uint8_t>(bytes[image.newHeader + 36]) +
                 (static_cast<uint8_t>(bytes[image.newHeader + 37]) << 8);
        }
        help_image::PutWord(bytes, at, c.value);
        const Patched patched = Patch(std::string("patch_") + c.name, bytes);
        EXPECT_EQ(patched.result, kHelpShortRead) << c.name;
    }
}

// The image passes the checks that only read, so the result is a short write and no byte has
// changed.
TEST(HelpPatch, AWriteThatFailsIsAShortWrite) {
    const Image image = Build(Layout{});
    const Patched patched = Patch("patch_write_protected", image.bytes, true);
    EXPECT_EQ(patched.result, kHelpShortWrite);
    EXPECT_EQ(patched.bytes, image.bytes);
}

// A read that fails anywhere is a failure code, never a patch reported
// whole: the scans once took a failed read for the end of the file.
TEST(HelpPatch, AFailedReadIsNeverAWholePatch) {
    const Image image = Build(Layout{});
    const Patched whole = Patch("patch_reads_whole", image.bytes);
    ASSERT_EQ(whole.result, kHelpPatched);
    int shortReads = 0;
    for (int nth = 1; nth <= 40; ++nth) {
        SCOPED_TRACE(nth);
        const Patched patched = Patch("patch_reads", image.bytes, false, nth);
        if (patched.result == kHelpPatched) {
            EXPECT_EQ(patched.bytes, whole.bytes);
        } else {
            EXPECT_GT(patched.result, 0);
            shortReads += patched.result == kHelpShortRead ? 1 : 0;
        }
    }
    EXPECT_GT(shortReads, 0);
}

TEST(HelpPatch, TheExampleHelpProgramIsTheExpectedOne) {
    std::ifstream in(std::string(CVSETUP_SOURCE_DIR) + "/examples/machine/LUMEN/LUMHELP.EXE",
                     std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. If the file cannot be opened, the string is empty and the result check below
    // fails.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Patched patched = Patch("patch_example", bytes);
    EXPECT_EQ(patched.result, kHelpPatched);
    // The \x07 is the entry's length byte, so this finds a complete table entry and not just the
    // word.
    EXPECT_NE(patched.bytes.find("\x07MODHELP"), std::string::npos);
    EXPECT_NE(patched.bytes.find("CV Modified Help"), std::string::npos);
}

}  // namespace
