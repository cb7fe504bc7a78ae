// A machine for tests of the installation flow, the closing screen and the
// INI editor: drive C: holding SETUP.INF (a script with every screen and
// menu the flow and the copy dialogs use, each screen with a first line
// naming it and the variables it shows, and an input box), further drives
// as the test adds them, and the test's body run after the start-up steps
// the flow relies on, under a key script.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "copy/drives.h"
#include "copy/timestamp_check.h"
#include "driver/integrity_check.h"
#include "driver/setup_main.h"
#include "driver/setup_paths.h"
#include "frontends/headless_frontend.h"
#include "machine/machine.h"
#include "program_machine.h"
#include "program_run.h"
#include "script_run.h"

namespace flow_test {

using script_run::Script;

inline std::string Dialog(const std::string& title, const std::string& menu = "") {
    return "{at 0 1}" + title + "\n{at 0 3}{input 10 60 6}\n" +
           (menu.empty() ? std::string() : "{include menu " + menu + "}\n");
}

// Every screen the flow, the closing sequence and the copy dialogs show.
inline Script FlowScript() {
    Script script;
    script.variables = {
        {"DEFAULTDEST", "C:\\LEARN"},
        {"LISTMORE", "more"},
        {"LUMVER_EXE", "LUMVER.EXE"},
        {"LUM_COM", "LUM.COM"},
        {"LUM_INI", "LUM.INI"},
        {"DESKMGR_INI", "DESKMGR.INI"},
        {"CORESYS_INI", "CORESYS.INI"},
        {"CORESYS", "CORESYS"},
        {"LUMHELP_EXE", "LUMHELP.EXE"},
        {"LUMHELP_HLP", "LUMHELP.HLP"},
        {"DESKMGR_HLP", "DESKMGR.HLP"},
        {"JOTPAD_EXE", "JOTPAD.EXE"},
        {"LUMFILE_EXE", "LUMFILE.EXE"},
        {"SETPANEL_EXE", "SETPANEL.EXE"},
        {"RUNEDIT_EXE", "RUNEDIT.EXE"},
        {"LLUMHELP_EXE", "LLUMHELP.EXE"},
        {"MissingFile", ""},
        {"EXITANDHELP", "x"},
    };
    script.screens["readerr"] = Dialog("READERR %DRIVE %SPATH%SFILE");
    script.screens["writeerr"] = Dialog("WRITEERR %DRIVE %DPATH%DFILE");
    script.screens["createerr"] = Dialog("CREATEERR %DRIVE %DPATH%DFILE");
    script.screens["renameerr"] = Dialog("RENAMEERR %DRIVE %DPATH%DFILE");
    script.screens["createdirerr"] = Dialog("CREATEDIRERR %DRIVE %DPATH");
    script.screens["readonlyerr"] = Dialog("READONLYERR %DRIVE %DPATH%DFILE");
    script.screens["timestamperr"] = Dialog("TIMESTAMPERR %DRIVE %DPATH%DFILE");
    script.screens["nonvital"] = "{clear 0 20 79 20}{at 0 20}NONVITAL\n";
    script.screens["mcopying"] = "{at 0 1}MCOPYING %NUM %DISKNAME %SPATH%SFILE %DPATH%DFILE\n";
    script.screens["insdisknopath"] = Dialog("INSDISKNOPATH %DRIVE %DISKNAME %SFILE");
    script.screens["insdiskpath"] = Dialog("INSDISKPATH %DISKNAME %SFILE");
    script.screens["insdiskpath2"] = Dialog("INSDISKPATH2 %DISKNAME %SFILE");
    script.screens["badsdisk"] = Dialog("BADSDISK %DRIVE", "formatorretry");
    script.screens["wrongdisk"] = Dialog("WRONGDISK %DRIVE %DISKNAME %SFILE", "retry");
    script.screens["insnewdisk"] = Dialog("INSNEWDISK %DRIVE %DISKNAME");
    script.screens["badddisk"] = Dialog("BADDDISK %DRIVE", "formatorretry");
    script.screens["virus"] = Dialog("VIRUS");
    script.screens["welcome"] = Dialog("WELCOME");
    script.screens["inlumen"] = Dialog("INLUMEN");
    script.screens["findlum"] = "{at 0 1}FINDLUM\n";
    script.screens["lumconfirm"] = Dialog("LUMCONFIRM");
    script.screens["lumhell"] = Dialog("LUMHELL");
    script.screens["lumbogus"] = Dialog("LUMBOGUS %MissingFile");
    script.screens["netwhere"] = Dialog("NETWHERE");
    script.screens["netless"] = Dialog("NETLESS %MissingFile");
    script.screens["directory"] = Dialog("DIRECTORY");
    script.screens["incsetup"] = "{at 0 1}INCSETUP\n";
    script.screens["outtaspace"] = "{at 0 1}OUTTASPACE\n";
    script.screens["lumen"] = "{at 0 1}LUMEN\n";
    script.menus["retry"] = "]\n\"Retry\" *\n\"Exit Setup\"\n";
    script.menus["retryorignore"] = "]\n\"Retry\" *\n\"Ignore\"\n\"Exit Setup\"\n";
    script.menus["readonlyerrm"] = "]\n\"Replace\" *\n\"Skip\"\n\"Exit Setup\"\n";
    script.menus["timestampm"] = "]\n\"Keep\" *\n\"Replace\"\n\"Exit Setup\"\n";
    script.menus["formatorretry"] = "]\n\"Again\" 1 *\n\"Format\" 0\n";
    script.prefix =
        "[list sdisks]\n1:A.TXT,\"Disk One\"\n[list filestocopy]\n[list netsetup]\n"
        "[list ddisks]\n1:X,\"Target Disk\"\n[list remove]\n";
    return script;
}

using FlowMachine = program_machine::ProgramMachine;

// A program image of the test's own whose integrity trailer is right, so
// that the flow's self-check passes without the launcher being built.
inline std::string WriteIntactImage(const std::string& path) {
    const std::string body = "a program image for the flow tests";
    uint8_t trailer[kImageTrailerSize];
    MakeImageTrailer(Crc32(0, body.data(), body.size()), trailer);
    std::ofstream(path, std::ios::binary)
        << body << std::string(reinterpret_cast<const char*>(trailer), kImageTrailerSize);
    return path;
}

// A fresh area for test name with drive C: (fixed) holding the script; the
// program's image is one whose integrity check passes.
inline FlowMachine MakeMachine(const std::string& name, const Script& script = FlowScript()) {
    FlowMachine setup = program_machine::MakeProgramMachine(
        "flow-scratch", name, script_run::ScriptText(script, "; flow test script"));
    setup.config.programImage = WriteIntactImage(setup.root + "/image");
    return setup;
}

using program_machine::Exists;
using program_machine::ReadFile;
using program_machine::WriteFile;

inline bool HostReadOnly(const std::string& path) {
    auto perms = std::filesystem::status(path).permissions();
    return (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

inline void MakeHostReadOnly(const std::string& path) {
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
}

using program_machine::Dump;
using program_machine::DumpedTitle;
using program_machine::Outcome;
using program_machine::Run;

inline void SetupEntry() {
    SetupMain();
}

// Boots the machine and runs the whole program, from its start-up to its
// end, under keys.
inline Outcome RunSetup(const FlowMachine& setup, const std::string& keys) {
    Outcome outcome;
    program_run::Run(setup.config, script_run::WithDir(keys, setup.root), SetupEntry, &outcome);
    return outcome;
}

}  // namespace flow_test
