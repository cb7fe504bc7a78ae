// A run of the installer's start-up steps that the disk prompts depend on
// (the start directory, the drive scan, the script, the disk-path table) on
// a machine with the drives a test gives, then a test body under a key
// script. The script is read from a fixed drive Z: of its own. Exit code,
// beeps, the final screen and the dumps of the run are read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../support/machine_screen.h"
#include "../support/program_run.h"
#include "../support/script_run.h"
#include "../support/test_scratch.h"
#include "console/keyboard.h"
#include "console/text_output.h"
#include "copy/drives.h"
#include "driver/setup_paths.h"
#include "driver/start_up.h"
#include "driver/video_mode.h"
#include "inf/reader.h"
#include "machine/dos_files.h"
#include "machine/dos_process.h"
#include "machine/machine.h"

namespace prompt_run {

// Every dialog of the prompts names itself on its first row and carries what
// its outcome is read from: INSDISKNOPATH and INSNEWDISK wait for Enter,
// BADSDISK, WRONGDISK and BADDDISK have a menu, the path screens a field.
inline script_run::Script PromptScript(const std::string& lists) {
    script_run::Script script;
    script.prefix = lists;
    script.menus["retry"] = "]\n\"Retry\" *\n\"Exit\"\n";
    script.menus["retryorignore"] = "]\n\"Retry\" *\n\"Ignore\"\n\"Exit\"\n";
    script.menus["formatorretry"] = "]\n\"Try again\" 1 *\n\"Format\" 0\n";
    const std::string menuBox = "{at 0 10}{input 10 40 5}\n";
    const std::string fieldBox = "{at 0 12}{input 10 50 1}\n";
    script.screens["insdisknopath"] = "INSDISKNOPATH %DISKNAME in %DRIVE for %SFILE\n";
    script.screens["insnewdisk"] = "INSNEWDISK %DISKNAME in %DRIVE for %DPATH\n";
    script.screens["badsdisk"] = "BADSDISK %DRIVE\n{include menu retry}\n" + menuBox;
    script.screens["wrongdisk"] = "WRONGDISK %DISKNAME %SFILE\n{include menu retry}\n" + menuBox;
    script.screens["badddisk"] = "BADDDISK %DRIVE\n{include menu formatorretry}\n" + menuBox;
    script.screens["insdiskpath"] = "INSDISKPATH %SFILE in %SPATH\n" + fieldBox;
    script.screens["insdiskpath2"] = "INSDISKPATH2 %SFILE not in %SPATH\n" + fieldBox;
    script.screens["incsetup"] = "INCSETUP\n";
    return script;
}

// The five lists in their order; rows as given.
inline std::string Lists(const std::string& sdisks, const std::string& netsetup = "",
                         const std::string& ddisks = "1:X,\"the destination disk\"\n") {
    return "[list sdisks]\n" + sdisks + "[list filestocopy]\n[list netsetup]\n" + netsetup +
           "[list ddisks]\n" + ddisks + "[list remove]\n";
}

using Outcome = program_run::Outcome;

struct Current {
    std::function<void()> body;
};
inline Current& Running() {
    static Current current;
    return current;
}

// The start-up as the installer does it, with the script read from Z:\.
inline void Entry() {
    StartUpOptions options;
    options.scriptDrive = 'Z';
    StartUp(StartUpStep::kDiskPathTable, options);
    if (Running().body)
        Running().body();
    dos::DosExit(0);
}

// A fresh, empty host directory for one test's files.
inline std::string Scratch(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(CVSETUP_BINARY_DIR) / "prompt-scratch" /
                                script_run::TestScratchName(name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline std::string Dir(const std::string& parent, const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(parent) / name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline void Put(const std::string& dir, const std::string& name, const std::string& bytes = "x") {
    std::filesystem::path path = std::filesystem::path(dir) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Boots config (plus Z: holding the script under scratch/script) and runs the
// start-up and body under keys.
inline Outcome Run(machine::Config config, const std::string& scratch,
                   const std::string& scriptText, const std::string& keys,
                   std::function<void()> body) {
    Outcome outcome;
    std::string scriptDir = Dir(scratch, "script");
    Put(scriptDir, "SETUP.INF", scriptText);
    machine::DriveSpec z;
    z.letter = 'Z';
    z.kind = machine::DriveKind::kFixed;
    z.disks = {scriptDir};
    config.drives.push_back(z);
    Running().body = std::move(body);
    program_run::Run(config, keys, Entry, &outcome);
    Running() = Current();
    return outcome;
}

inline machine::DriveSpec Floppy(char letter, std::vector<std::string> disks, int inserted = 1) {
    machine::DriveSpec mapping;
    mapping.letter = letter;
    mapping.kind = machine::DriveKind::kRemovable;
    mapping.disks = std::move(disks);
    mapping.inserted = inserted;
    return mapping;
}

inline machine::DriveSpec HardDisk(char letter, const std::string& dir) {
    machine::DriveSpec mapping;
    mapping.letter = letter;
    mapping.kind = machine::DriveKind::kFixed;
    mapping.disks = {dir};
    return mapping;
}

inline std::string Rows(const Outcome& outcome) {
    std::string text;
    for (const std::string& row : outcome.rows) {
        if (!row.empty())
            text += row + "\n";
    }
    return text;
}

}  // namespace prompt_run
