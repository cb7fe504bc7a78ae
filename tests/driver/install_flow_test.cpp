// The whole program, headless: the installation flow from welcome to the
// closing screen, with a Lumen installation and a product on the machine's
// drives, scripted keys in, screens, files and exit code out.
#include "driver/install_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/flow_machine.h"
#include "../support/help_image.h"
#include "machine/dos_files.h"

namespace {

using flow_test::Exists;
using flow_test::FlowMachine;
using flow_test::ReadFile;

// A version file with minor 0; its 600 bytes reach well past the two number bytes at 515 and 516.
std::string VersionFile(int major) {
    std::string bytes(600, '\0');
    bytes[515] = static_cast<char>(major);
    bytes[516] = 0;
    return bytes;
}

// The files a Lumen directory holds besides the three with contents of their own. The flow checks
// for some of them, and DESKMGR.INI is backed up.
const char* const kLumenFiles[] = {"LUM.COM",     "DESKMGR.INI",  "CORESYS.INI",
                                   "LUMHELP.HLP", "DESKMGR.HLP",  "JOTPAD.EXE",
                                   "LUMFILE.EXE", "SETPANEL.EXE", "RUNEDIT.EXE"};

// A Lumen installation in host directory dir: the version file, LUM.INI,
// the help program, the other files and the CORESYS directory.
void WriteLumen(const std::string& dir, int major = 3,
                const std::string& help = help_image::Build(help_image::Layout{}).bytes) {
    flow_test::WriteFile(dir + "/LUMVER.EXE", VersionFile(major));
    // The load and run lines are the ones the last step of the installation empties; a test that
    // ends early must find this text unchanged.
    flow_test::WriteFile(dir + "/LUM.INI", "[boot]\r\nload=clock.exe\r\nrun=jotpad.exe\r\n");
    flow_test::WriteFile(dir + "/LUMHELP.EXE", help);
    // The content of a file is its own name, so a copy elsewhere can be recognised.
    for (const char* name : kLumenFiles) flow_test::WriteFile(dir + "/" + name, name);
    // The presence of this directory decides the path through the flow: without it, the flow asks
    // where the shared program files are.
    std::filesystem::create_directories(dir + "/CORESYS");
}

// C: holds the script, the product file PRODUCT.TXT (the one filestocopy
// row) and, unless lumen is false, Lumen in C:\LUMEN on the PATH.
FlowMachine InstallMachine(const std::string& name, bool lumen = true) {
    flow_test::Script script = flow_test::FlowScript();
    // The lists put in front of the script reduce the copying to one file from one disk, so
    // PRODUCT.TXT at the destination shows that the copy step ran.
    script.prefix =
        "[list sdisks]\n1:PRODUCT.TXT,\"Product Disk\"\n[list filestocopy]\n1:PRODUCT.TXT\n"
        "[list netsetup]\n[list ddisks]\n1:X,\"Target Disk\"\n[list remove]\n";
    FlowMachine setup = flow_test::MakeMachine("install_" + name, script);
    flow_test::WriteFile(setup.C("PRODUCT.TXT"), "the product\r\n");
    // Tests that pass false place their own Lumen directories and decide themselves whether PATH
    // names one.
    if (lumen) {
        WriteLumen(setup.C("LUMEN"));
        setup.config.environment.push_back({"PATH", "C:\\LUMEN"});
    }
    return setup;
}

std::string Title(const FlowMachine& setup, const std::string& dump) {
    return flow_test::DumpedTitle(setup, dump);
}

// The text in the path field of a dumped question (row 3 from column 10).
std::string Field(const FlowMachine& setup, const std::string& dump) {
    // Index 3 is the fourth row, counted from 0. The length is checked first because substr throws
    // when it starts beyond the end; a short row means an empty field.
    std::string row = script_run::DumpedRows(setup.root, dump)[3];
    return row.size() > 10 ? row.substr(10) : "";
}

// LUM.INI after a completed installation: the section stays, and the two keys lose their values
// and come back in capitals. Tests use it as the sign that the last step ran.
const char kEdited[] = "[boot]\r\nLOAD=\r\nRUN=\r\n";

// The five Enters answer the five screens in turn, and a dump before each records the screen it
// answers. An exit code of 1 means a completed installation; runs that end on incsetup give 2.
TEST(InstallFlow, LumenOnThePathInstallsEverything) {
    FlowMachine setup = InstallMachine("on_path");
    auto outcome = flow_test::RunSetup(
        setup,
        "dump @DIR/1 ENTER dump @DIR/2 ENTER dump @DIR/3 ENTER dump @DIR/4 ENTER "
        "dump @DIR/5 ENTER");
    EXPECT_EQ(outcome.exitCode, 1) << flow_test::Dump(outcome);
    EXPECT_EQ(Title(setup, "1"), "WELCOME");
    EXPECT_EQ(Title(setup, "2"), "INLUMEN");
    EXPECT_EQ(Title(setup, "3"), "LUMCONFIRM");
    // The directory found along the PATH, without its backslash.
    EXPECT_EQ(Field(setup, "3"), "C:\\LUMEN");
    EXPECT_EQ(Title(setup, "4"), "DIRECTORY");
    // The proposed destination, accepted as it stands, so the files below are looked for in
    // C:\LEARN.
    EXPECT_EQ(Field(setup, "4"), "C:\\LEARN");
    EXPECT_EQ(Title(setup, "5"), "LUMEN");
    EXPECT_EQ(ReadFile(setup.C("LEARN/PRODUCT.TXT")), "the product\r\n");
    EXPECT_EQ(ReadFile(setup.C("LEARN/LUMHELP.HLP")), "LUMHELP.HLP");
    const std::string patched = ReadFile(setup.C("LEARN/LLUMHELP.EXE"));
    // Two traces of the patch in the copy: the new module name with its length byte, and the new
    // description.
    EXPECT_NE(patched.find("\x07MODHELP"), std::string::npos);
    EXPECT_NE(patched.find("CV Modified Help"), std::string::npos);
    EXPECT_EQ(ReadFile(setup.C("LEARN/SETUP.SUB")),
              "C:\\LEARN\r\nC:\\LUMEN\r\nC:\\LEARN\\LLUMHELP.EXE\r\nLLUMHELP.EXE\r\n\r\nC:\r\n");
    EXPECT_TRUE(Exists(setup.C("LEARN/LEARN.BAT")));
    EXPECT_TRUE(Exists(setup.C("LEARN/SU2.BAT")));
    EXPECT_TRUE(Exists(setup.C("LEARN/SU3.BAT")));
    // The backup has the old text while LUM.INI has the new one, so the backup is taken before the
    // edit.
    EXPECT_EQ(ReadFile(setup.C("LUMEN/LUM.BAK")), "[boot]\r\nload=clock.exe\r\nrun=jotpad.exe\r\n");
    EXPECT_TRUE(Exists(setup.C("LUMEN/DESKMGR.BAK")));
    EXPECT_EQ(ReadFile(setup.C("LUMEN/LUM.INI")), kEdited);
}

// An image whose trailer is missing shows virus first; Enter goes on with
// the installation.
TEST(InstallFlow, AnImageWithoutItsTrailerShowsVirusFirst) {
    FlowMachine setup = InstallMachine("virus");
    flow_test::WriteFile(setup.root + "/untrailed", "an image without its trailer");
    // The program image becomes a plain text file, so the test for the trailer fails at startup.
    setup.config.programImage = setup.root + "/untrailed";
    // After the dump of welcome the test has what it needs; Ctrl+X and Enter leave through
    // incsetup, hence exit code 2.
    auto outcome = flow_test::RunSetup(setup, "dump @DIR/v ENTER dump @DIR/w CTRL+X ENTER");
    EXPECT_EQ(outcome.exitCode, 2) << flow_test::Dump(outcome);
    EXPECT_EQ(Title(setup, "v"), "VIRUS");
    EXPECT_EQ(Title(setup, "w"), "WELCOME");
}

// Version 3 along the PATH ends the search: the drives are not searched,
// though C: holds another Lumen 3.
TEST(InstallFlow, ThePathComesBeforeTheDrives) {
    // The Lumen on the PATH is on D:, and the decoy in C:\AAA would be met first if the drives
    // were searched.
    FlowMachine setup = InstallMachine("path_first", false);
    setup.AddDrive('D', "d");
    WriteLumen(setup.Dir("d/LUM"));
    WriteLumen(setup.C("AAA"));
    setup.config.environment.push_back({"PATH", "D:\\LUM"});
    auto outcome = flow_test::RunSetup(setup, "ENTER ENTER dump @DIR/q CTRL+X ENTER");
    // The run is cut short on purpose at lumconfirm, since the directory proposed there is the
    // whole point.
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(Title(setup, "q"), "LUMCONFIRM");
    EXPECT_EQ(Field(setup, "q"), "D:\\LUM");
}

TEST(InstallFlow, VersionFourOnCAndThreeOnD) {
    FlowMachine setup = InstallMachine("four_and_three", false);
    setup.AddDrive('D', "d");
    // Version 4 on C: is readable and valid, but does not end the search; it goes on to D: and
    // proposes the version 3 there. No PATH is set, so the drives are the only source.
    WriteLumen(setup.C("OLD"), 4);
    WriteLumen(setup.Dir("d/WIN"), 3);
    auto outcome = flow_test::RunSetup(setup, "ENTER ENTER dump @DIR/q ENTER ENTER ENTER");
    EXPECT_EQ(outcome.exitCode, 1) << flow_test::Dump(outcome);
    EXPECT_EQ(Title(setup, "q"), "LUMCONFIRM");
    EXPECT_EQ(Field(setup, "q"), "D:\\WIN");
    // The accepted directory is carried through to the last step: the LUM.INI edited is the one on
    // D:.
    EXPECT_EQ(ReadFile(setup.Dir("d/WIN/LUM.INI")), kEdited);
}

TEST(InstallFlow, NoVersionThreeAsksWithAnEmptyField) {
    FlowMachine setup = InstallMachine("hell", false);
    WriteLumen(setup.C("OLD"), 4);
    WriteLumen(setup.C("REAL"), 3);
    // Too short to hold the version bytes, so the search cannot count C:\REAL as version 3. Typed
    // by hand, the same directory is accepted and the installation completes.
    flow_test::WriteFile(setup.C("REAL/LUMVER.EXE"), "too short");
    auto outcome =
        flow_test::RunSetup(setup, "ENTER ENTER dump @DIR/q \"C:\\REAL\" ENTER ENTER ENTER");
    EXPECT_EQ(outcome.exitCode, 1) << flow_test::Dump(outcome);
    EXPECT_EQ(Title(setup, "q"), "LUMHELL");
    EXPECT_EQ(Field(setup, "q"), "");
    EXPECT_EQ(ReadFile(setup.C("REAL/LUM.INI")), kEdited);
}

TEST(InstallFlow, ATypedDirectoryWithoutLumIni) {
    FlowMachine setup = InstallMachine("bogus");
    std::filesystem::create_directories(setup.C("NOLUM"));
    // Typing into a filled field replaces its text: C:\NOLUM takes the place of the proposed
    // C:\LUMEN. LUM.COM is looked for before LUM.INI, and the title names the file that is
    // missing.
    auto outcome = flow_test::RunSetup(
        setup, "ENTER ENTER \"C:\\NOLUM\" ENTER dump @DIR/q \"C:\\LUMEN\" ENTER ENTER ENTER");
    EXPECT_EQ(outcome.exitCode, 1) << flow_test::Dump(outcome);
    EXPECT_EQ(Title(setup, "q"), "LUMBOGUS LUM.COM");
    // The refused directory stays in the field, so it can be corrected.
    EXPECT_EQ(Field(setup, "q"), "C:\\NOLUM");
    // LUM.COM there, LUM.INI missing.
    flow_test::WriteFile(setup.C("NOLUM/LUM.COM"), "x");
    // A second run on the same machine, now with LUM.COM present, gets one check further and stops
    // at LUM.INI. Ctrl+X then ends it.
    outcome =
        flow_test::RunSetup(setup, "ENTER ENTER \"C:\\NOLUM\" ENTER dump @DIR/q CTRL+X ENTER");
    EXPECT_EQ(Title(setup, "q"), "LUMBOGUS LUM.INI");
    EXPECT_EQ(Field(setup, "q"), "C:\\NOLUM");
}

// Without CORESYS the program files are asked for apart; a shared
// directory lacking one of them is asked for again and checked from the
// first file on.
TEST(InstallFlow, NoCoresysAsksForTheSharedDirectory) {
    FlowMachine setup = InstallMachine("netwhere");
    // The files in C:\LUMEN itself stay, so the shared copies have to be told apart by content.
    std::filesystem::remove_all(setup.C("LUMEN/CORESYS"));
    std::filesystem::create_directories(setup.C("SHARED1"));
    std::filesystem::create_directories(setup.C("SHARED2"));
    // In the order the flow checks them: LUMHELP.EXE first and JOTPAD.EXE fourth.
    const char* const programFiles[] = {"LUMHELP.EXE", "LUMHELP.HLP",  "DESKMGR.HLP", "JOTPAD.EXE",
                                        "LUMFILE.EXE", "SETPANEL.EXE", "RUNEDIT.EXE"};
    for (const char* name : programFiles) {
        std::string bytes = std::string("shared ") + name;
        // This one has to be a real image, because the copy at the destination is patched; a text
        // file would end the run on incsetup.
        if (std::string(name) == "LUMHELP.EXE")
            bytes = help_image::Build(help_image::Layout{}).bytes;
        // SHARED1 lacks JOTPAD.EXE alone, so three files pass there before the check stops.
        if (std::string(name) != "JOTPAD.EXE")
            flow_test::WriteFile(setup.C("SHARED1/") + name, bytes);
        flow_test::WriteFile(setup.C("SHARED2/") + name, bytes);
    }
    // LUMHELP.EXE is found in C:\LUMEN along the PATH: the proposal.
    auto outcome = flow_test::RunSetup(
        setup,
        "ENTER ENTER ENTER dump @DIR/a \"C:\\SHARED1\" ENTER dump @DIR/b \"C:\\SHARED2\" ENTER "
        "dump @DIR/q3 ENTER ENTER");
    EXPECT_EQ(outcome.exitCode, 1) << flow_test::Dump(outcome);
    EXPECT_EQ(Title(setup, "a"), "NETWHERE");
    EXPECT_EQ(Field(setup, "a"), "C:\\LUMEN");
    EXPECT_EQ(Title(setup, "b"), "NETLESS JOTPAD.EXE");
    EXPECT_EQ(Title(setup, "q3"), "DIRECTORY");
    // The word "shared" proves the source: C:\LUMEN has a LUMHELP.HLP too, but its content is the
    // bare name.
    EXPECT_EQ(ReadFile(setup.C("LEARN/LUMHELP.HLP")), "shared LUMHELP.HLP");
}

// After netless the seven files are checked again from the first: a shared
// directory that has the file missing before but lacks an earlier one is
// asked for again.
TEST(InstallFlow, TheSharedDirectoryCheckStartsOverFromTheFirstFile) {
    FlowMachine setup = InstallMachine("netless_first");
    std::filesystem::remove_all(setup.C("LUMEN/CORESYS"));
    const char* const programFiles[] = {"LUMHELP.EXE", "LUMHELP.HLP",  "DESKMGR.HLP", "JOTPAD.EXE",
                                        "LUMFILE.EXE", "SETPANEL.EXE", "RUNEDIT.EXE"};
    // S1 lacks JOTPAD.EXE, S2 lacks LUMHELP.EXE and S3 is complete. A check that resumed at
    // JOTPAD.EXE would accept S2, and dump b would then show the directory question in place of
    // netless.
    for (const char* name : programFiles) {
        const std::string bytes = std::string(name) == "LUMHELP.EXE"
                                      ? help_image::Build(help_image::Layout{}).bytes
                                      : std::string("shared ") + name;
        if (std::string(name) != "JOTPAD.EXE")
            flow_test::WriteFile(setup.C("S1/") + name, bytes);
        if (std::string(name) != "LUMHELP.EXE")
            flow_test::WriteFile(setup.C("S2/") + name, bytes);
        flow_test::WriteFile(setup.C("S3/") + name, bytes);
    }
    auto outcome =
        flow_test::RunSetup(setup,
                            "ENTER ENTER ENTER \"C:\\S1\" ENTER dump @DIR/a \"C:\\S2\" "
                            "ENTER dump @DIR/b \"C:\\S3\" ENTER dump @DIR/q ENTER ENTER");
    EXPECT_EQ(outcome.exitCode, 1) << flow_test::Dump(outcome);
    EXPECT_EQ(Title(setup, "a"), "NETLESS JOTPAD.EXE");
    EXPECT_EQ(Title(setup, "b"), "NETLESS LUMHELP.EXE");
    EXPECT_EQ(Title(setup, "q"), "DIRECTORY");
    EXPECT_EQ(ReadFile(setup.C("LEARN/LUMHELP.HLP")), "shared LUMHELP.HLP");
}

TEST(InstallFlow, ADestinationOnADriveThatDoesNotExist) {
    // Q: is not a drive of this machine. The flow beeps and asks the same question again with the
    // refused path in the field, and a good path then leads to a completed installation.
    FlowMachine setup = InstallMachine("no_drive");
    auto outcome = flow_test::RunSetup(
        setup,
        "ENTER ENTER ENTER \"Q:\\APP\" ENTER dump @DIR/q \"C:\\APP\" ENTER dump @DIR/end ENTER");
    EXPECT_EQ(outcome.exitCode, 1) << flow_test::Dump(outcome);
    EXPECT_EQ(Title(setup, "q"), "DIRECTORY");
    EXPECT_EQ(Field(setup, "q"), "Q:\\APP");
    EXPECT_GE(outcome.beeps, 1);
    EXPECT_EQ(Title(setup, "end"), "LUMEN");
    EXPECT_TRUE(Exists(setup.C("APP/PRODUCT.TXT")));
}

// The limit is 3145728 bytes, 3 * 1024 * 1024, and reaching it exactly is enough. 6LL << 30 is 6
// GiB, more than 32 bits can count; cut to a signed 32-bit number it would turn negative and look
// like a full drive.
TEST(InstallFlow, FreeSpace) {
    const struct {
        const char* name;
        long long free;
        int exitCode;
        const char* title;
    } cases[] = {
        {"exactly_enough", 3145728, 1, "LUMEN"},
        {"one_byte_less", 3145727, 2, "OUTTASPACE"},
        {"far_more_than_4_gib", 6LL << 30, 1, "LUMEN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowMachine setup = InstallMachine(std::string("space_") + c.name);
        // The drive is empty apart from its count of free bytes, and the destination is typed so
        // that the check applies to E:.
        setup.AddDrive('E', "e").freeBytes = c.free;
        auto outcome =
            flow_test::RunSetup(setup, "ENTER ENTER ENTER \"E:\\APP\" ENTER dump @DIR/end ENTER");
        EXPECT_EQ(outcome.exitCode, c.exitCode) << flow_test::Dump(outcome);
        EXPECT_EQ(Title(setup, "end"), c.title);
        // With too little space no product file appears, so the check comes before the copying.
        EXPECT_EQ(Exists(setup.Dir("e/APP/PRODUCT.TXT")), c.exitCode == 1);
    }
}

// A help program that is not the expected one need not stop the installation: with another
// description the flow completes, and SETUP.SUB names LUMHELP.EXE. A module name that is too
// short, a missing header or a read past the end leads to incsetup with no SETUP.SUB.
TEST(InstallFlow, TheHelpProgramCheck) {
    help_image::Layout other;
    other.description = "Corvane Help 2.0";
    help_image::Layout shortName;
    shortName.moduleName = "LH";
    help_image::Layout oldFormat;
    oldFormat.newHeaderPointer = false;
    help_image::Layout lateIdentifier;
    // With no identifier in the data segment or the resource, the scan reaches the cut-off CV_LUM
    // at the end of the file.
    lateIdentifier.dataSegment = "none";
    lateIdentifier.resource = "none";
    lateIdentifier.tail = "CV_LUM";
    const struct {
        const char* name;
        std::string help;
        int exitCode;
        const char* title;
        const char* setupSub;  // null: none written
    } cases[] = {
        {"patched", help_image::Build(help_image::Layout{}).bytes, 1, "LUMEN",
         "C:\\LEARN\r\nC:\\LUMEN\r\nC:\\LEARN\\LLUMHELP.EXE\r\nLLUMHELP.EXE\r\n\r\nC:\r\n"},
        {"other_description", help_image::Build(other).bytes, 1, "LUMEN",
         "C:\\LEARN\r\nC:\\LUMEN\r\nLUMHELP.EXE\r\nLUMHELP.EXE\r\nC:\\LEARN\r\nC:\r\n"},
        {"short_module_name", help_image::Build(shortName).bytes, 2, "INCSETUP", nullptr},
        {"not_an_executable", "a text file, not a program, longer than sixty-four bytes .......", 2,
         "INCSETUP", nullptr},
        {"old_format", help_image::Build(oldFormat).bytes, 2, "INCSETUP", nullptr},
        {"identifier_at_the_end", help_image::Build(lateIdentifier).bytes, 2, "INCSETUP", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowMachine setup = InstallMachine(std::string("help_") + c.name);
        // Replaces the good help program that WriteLumen put there; the flow copies this one to
        // the destination and tries the patch on the copy.
        flow_test::WriteFile(setup.C("LUMEN/LUMHELP.EXE"), c.help);
        auto outcome = flow_test::RunSetup(setup, "ENTER ENTER ENTER ENTER dump @DIR/end ENTER");
        EXPECT_EQ(outcome.exitCode, c.exitCode) << flow_test::Dump(outcome);
        EXPECT_EQ(Title(setup, "end"), c.title);
        EXPECT_EQ(Exists(setup.C("LEARN/SETUP.SUB")), c.setupSub != nullptr);
        if (c.setupSub != nullptr) {
            EXPECT_EQ(ReadFile(setup.C("LEARN/SETUP.SUB")), c.setupSub);
        }
        // incsetup: LUM.INI is left as it was.
        EXPECT_EQ(ReadFile(setup.C("LUMEN/LUM.INI")) == kEdited, c.exitCode == 1);
    }
}

// At a root there is no directory to create and the files land directly on D:. The drive number
// checked last counts from A as 0, so 3 is D.
TEST(InstallFlow, ADestinationAtADriveRoot) {
    FlowMachine setup = InstallMachine("root");
    setup.AddDrive('D', "d");
    auto outcome = flow_test::RunSetup(setup, "ENTER ENTER ENTER \"D:\\\\\" ENTER ENTER");
    EXPECT_EQ(outcome.exitCode, 1) << flow_test::Dump(outcome);
    const std::string su2 = ReadFile(setup.Dir("d/SU2.BAT"));
    // Searching for parts of SU2.BAT keeps this test to what is special at a root: the doubled
    // backslash, and a CHDIR to the root.
    EXPECT_NE(su2.find("DEL D:\\\\LSET.EXE\r\n"), std::string::npos) << su2;
    EXPECT_NE(su2.find("\r\nCHDIR \\\r\n"), std::string::npos) << su2;
    EXPECT_TRUE(Exists(setup.Dir("d/PRODUCT.TXT")));
    // The destination's drive is current at the end (the machine stays
    // readable after the run).
    EXPECT_EQ(dos::DosCurrentDrive(), 3);
}

TEST(InstallFlow, AReadOnlySu3EndsOnIncsetup) {
    FlowMachine setup = InstallMachine("readonly_su3");
    // The destination exists before the run and is accepted; its SU3.BAT refuses to be
    // overwritten.
    flow_test::WriteFile(setup.C("LEARN/SU3.BAT"), "old\r\n");
    flow_test::MakeHostReadOnly(setup.C("LEARN/SU3.BAT"));
    auto outcome = flow_test::RunSetup(setup, "ENTER ENTER ENTER ENTER dump @DIR/end ENTER");
    EXPECT_EQ(outcome.exitCode, 2) << flow_test::Dump(outcome);
    EXPECT_EQ(Title(setup, "end"), "INCSETUP");
    EXPECT_TRUE(Exists(setup.C("LEARN/SETUP.SUB")));
    EXPECT_TRUE(Exists(setup.C("LEARN/LEARN.BAT")));
    EXPECT_TRUE(Exists(setup.C("LEARN/SU2.BAT")));
    // The old text shows that the file was not even emptied by the failed attempt.
    EXPECT_EQ(ReadFile(setup.C("LEARN/SU3.BAT")), "old\r\n");
    EXPECT_FALSE(Exists(setup.C("LUMEN/LUM.BAK")));
    // A hand-over that fails ends the flow before the lumen screen, so LUM.INI is not edited.
    EXPECT_EQ(ReadFile(setup.C("LUMEN/LUM.INI")), "[boot]\r\nload=clock.exe\r\nrun=jotpad.exe\r\n");
}

// A run stopped between moving LUM.INI aside and putting its edited copy in
// place leaves it under its holding name only: the next run puts it back
// when it checks the Lumen directory, instead of calling Lumen incomplete,
// and installs as over an untouched Lumen.
TEST(InstallFlow, ALumIniLeftUnderItsHoldingNameIsPutBackAndInstalled) {
    FlowMachine setup = InstallMachine("held_lum_ini");
    std::filesystem::rename(setup.C("LUMEN/LUM.INI"), setup.C("LUMEN/LUM.~IN"));
    flow_test::WriteFile(setup.C("LUMEN/CVSETUP.TMP"), "[boot]\r\nLOAD=\r\n");
    auto outcome = flow_test::RunSetup(setup, "ENTER ENTER ENTER ENTER ENTER");
    EXPECT_EQ(outcome.exitCode, 1) << flow_test::Dump(outcome);
    EXPECT_EQ(ReadFile(setup.C("LUMEN/LUM.BAK")), "[boot]\r\nload=clock.exe\r\nrun=jotpad.exe\r\n");
    EXPECT_EQ(ReadFile(setup.C("LUMEN/LUM.INI")), kEdited);
    EXPECT_FALSE(Exists(setup.C("LUMEN/LUM.~IN")));
}

TEST(InstallFlow, EnterOnLumenWithAnUnwritableLumIni) {
    FlowMachine setup = InstallMachine("unwritable_ini", false);
    // The protection holds for DOS writes inside the machine; WriteLumen writes from the host and
    // is not stopped by it. The destination stays on C:, so the product and the hand-over files
    // can still be written. Of the three DOWN ENTER pairs in the keys, two answer errors before
    // the lumen screen and one answers the error after Enter on it.
    setup.AddDrive('D', "d").readOnly = true;
    WriteLumen(setup.Dir("d/LUMEN"));
    setup.config.environment.push_back({"PATH", "D:\\LUMEN"});
    // The backups fail on the write-protected drive (non-vital: ignored);
    // then Enter on lumen cannot create the temporary file.
    auto outcome = flow_test::RunSetup(
        setup,
        "ENTER ENTER ENTER ENTER DOWN ENTER DOWN ENTER dump @DIR/lumen ENTER DOWN ENTER "
        "dump @DIR/end ENTER");
    EXPECT_EQ(outcome.exitCode, 2) << flow_test::Dump(outcome);
    // Reaching lumen shows that the failed backups did not count as a failed installation.
    EXPECT_EQ(Title(setup, "lumen"), "LUMEN");
    EXPECT_EQ(Title(setup, "end"), "INCSETUP");
    EXPECT_EQ(ReadFile(setup.Dir("d/LUMEN/LUM.INI")),
              "[boot]\r\nload=clock.exe\r\nrun=jotpad.exe\r\n");
}

// Ctrl+X at each question ends with exit code 2 and nothing written.
TEST(InstallFlow, CtrlXAtEachQuestion) {
    const struct {
        const char* name;
        // The keys that lead from welcome to the question under test; the common ending is added
        // to them below.
        const char* keys;
        // Set for netwhere, a question that comes up only when CORESYS is gone.
        bool noCoresys;
    } cases[] = {
        {"welcome", "", false},
        {"inlumen", "ENTER ", false},
        {"lumconfirm", "ENTER ENTER ", false},
        {"lumbogus", "ENTER ENTER \"C:\\X\" ENTER ", false},
        {"netwhere", "ENTER ENTER ENTER ", true},
        {"directory", "ENTER ENTER ENTER ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowMachine setup = InstallMachine(std::string("ctrl_x_") + c.name);
        if (c.noCoresys)
            std::filesystem::remove_all(setup.C("LUMEN/CORESYS"));
        // Ctrl+X brings up incsetup but does not leave the program; the Enter after the second
        // dump does.
        auto outcome = flow_test::RunSetup(
            setup, std::string(c.keys) + "dump @DIR/q CTRL+X dump @DIR/end ENTER");
        EXPECT_EQ(outcome.exitCode, 2) << flow_test::Dump(outcome);
        EXPECT_EQ(Title(setup, "end"), "INCSETUP");
        // Even at the directory question nothing has been created yet: the destination is made
        // after the answer, not when it is proposed.
        EXPECT_FALSE(Exists(setup.C("LEARN")));
        EXPECT_FALSE(Exists(setup.C("LUMEN/LUM.BAK")));
        EXPECT_EQ(ReadFile(setup.C("LUMEN/LUM.INI")),
                  "[boot]\r\nload=clock.exe\r\nrun=jotpad.exe\r\n");
    }
}

// Ctrl+X on lumen turns it into incsetup; Enter there ends with 2 and
// LUM.INI unedited.
TEST(InstallFlow, CtrlXOnTheLumenScreen) {
    FlowMachine setup = InstallMachine("ctrl_x_lumen");
    auto outcome = flow_test::RunSetup(setup, "ENTER ENTER ENTER ENTER CTRL+X dump @DIR/end ENTER");
    EXPECT_EQ(outcome.exitCode, 2) << flow_test::Dump(outcome);
    EXPECT_EQ(Title(setup, "end"), "INCSETUP");
    // Leaving this late undoes nothing: the hand-over files stay at the destination, and just the
    // edit of LUM.INI is left out.
    EXPECT_TRUE(Exists(setup.C("LEARN/SETUP.SUB")));
    EXPECT_EQ(ReadFile(setup.C("LUMEN/LUM.INI")), "[boot]\r\nload=clock.exe\r\nrun=jotpad.exe\r\n");
}

}  // namespace
