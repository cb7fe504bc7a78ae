// A machine for the copy tests: drive C: holding SETUP.INF and whatever the
// test adds (more drives, removable ones with several disks, a free-space
// limit), a script with every copy screen and menu the copy engine uses,
// each screen with a first line naming it and an input box, and the test's
// body run after the start-up under a key script.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/program_machine.h"
#include "../support/script_run.h"
#include "copy/drives.h"
#include "copy/timestamp_check.h"
#include "driver/setup_paths.h"

namespace copy_test {

using script_run::Script;

// The copy screens: a first line "NAME %..." shows the variables it needs.
inline Script CopyScript() {
    Script script;
    auto dialog = [](const std::string& title, const std::string& menu) {
        return "{at 0 1}" + title + "\n{at 0 3}{input 10 40 6}\n" +
               (menu.empty() ? std::string() : "{include menu " + menu + "}\n");
    };
    script.screens["readerr"] = dialog("READERR %DRIVE %SPATH%SFILE", "");
    script.screens["writeerr"] = dialog("WRITEERR %DRIVE %DPATH%DFILE", "");
    script.screens["createerr"] = dialog("CREATEERR %DRIVE %DPATH%DFILE", "");
    script.screens["renameerr"] = dialog("RENAMEERR %DRIVE", "");
    script.screens["createdirerr"] = dialog("CREATEDIRERR %DRIVE %DPATH", "");
    script.screens["readonlyerr"] = dialog("READONLYERR %DRIVE %DPATH%DFILE", "");
    script.screens["timestamperr"] = dialog("TIMESTAMPERR %DRIVE %DPATH%DFILE", "");
    script.screens["nonvital"] = "{clear 0 20 79 20}{at 0 20}NONVITAL\n";
    script.screens["mcopying"] = "{at 0 1}MCOPYING %NUM %DISKNAME %SPATH%SFILE %DPATH%DFILE\n";
    script.screens["insdisknopath"] = dialog("INSDISKNOPATH %DRIVE %DISKNAME %SFILE %NUM", "");
    script.screens["insdiskpath"] = dialog("INSDISKPATH %DISKNAME %SFILE", "");
    script.screens["insdiskpath2"] = dialog("INSDISKPATH2 %DISKNAME %SFILE", "");
    script.screens["badsdisk"] = dialog("BADSDISK %DRIVE", "formatorretry");
    script.screens["wrongdisk"] = dialog("WRONGDISK %DRIVE %DISKNAME %SFILE", "retry");
    script.screens["insnewdisk"] = dialog("INSNEWDISK %DRIVE %DISKNAME", "");
    script.screens["badddisk"] = dialog("BADDDISK %DRIVE", "formatorretry");
    script.screens["incsetup"] = "{at 0 1}INCSETUP\n";
    script.menus["retry"] = "]\n\"Retry\" *\n\"Exit Setup\"\n";
    script.menus["retryorignore"] = "]\n\"Retry\" *\n\"Ignore\"\n\"Exit Setup\"\n";
    script.menus["readonlyerrm"] = "]\n\"Replace\" *\n\"Skip\"\n\"Exit Setup\"\n";
    script.menus["timestampm"] = "]\n\"Keep\" *\n\"Replace\"\n\"Exit Setup\"\n";
    script.menus["formatorretry"] = "]\n\"Again\" 1 *\n\"Format\" 0\n";
    script.prefix =
        "[list sdisks]\n1:A.TXT,\"Disk One\"\n2:B.TXT,\"Disk Two\"\n3:C.TXT,\"Disk Three\"\n"
        "[list filestocopy]\n1:A.TXT\n[list netsetup]\n[list ddisks]\n1:X,\"Target Disk\"\n";
    return script;
}

using CopyMachine = program_machine::ProgramMachine;

// A fresh area for test name with drive C: (fixed) holding the script.
inline CopyMachine MakeSetup(const std::string& name, const Script& script = CopyScript()) {
    return program_machine::MakeProgramMachine(
        "copy-scratch", name, script_run::ScriptText(script, "; copy test script"));
}

using program_machine::Exists;
using program_machine::ReadFile;
using program_machine::WriteFile;

// Bytes that differ from position to position, so that a lost or doubled
// piece shows.
inline std::string Pattern(size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    uint32_t state = seed;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 16);
    }
    return bytes;
}

using program_body::Body;
using program_machine::Dump;
using program_machine::DumpedTitle;
using program_machine::Outcome;
using program_machine::Run;

}  // namespace copy_test
