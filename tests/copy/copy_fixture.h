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

#include "../support/program_body.h"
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

struct CopyMachine {
    std::string root;  // the test's scratch area; C: is root/c
    machine::Config config;

    std::string Dir(const std::string& sub) const { return root + "/" + sub; }
    // Adds drive letter on the sub-directories of root (created empty).
    void AddDrive(char letter, machine::DriveKind kind, const std::vector<std::string>& subs,
                  long long freeBytes = -1, int inserted = 1) {
        machine::DriveSpec drive;
        drive.letter = letter;
        drive.kind = kind;
        for (const std::string& sub : subs) {
            std::filesystem::create_directories(Dir(sub));
            drive.disks.push_back(Dir(sub));
        }
        drive.freeBytes = freeBytes;
        drive.inserted = inserted;
        config.drives.push_back(drive);
    }
};

// A fresh area for test name with drive C: (fixed) holding the script.
inline CopyMachine MakeSetup(const std::string& name, const Script& script = CopyScript()) {
    CopyMachine setup;
    std::string c = script_run::ScratchDir("copy-scratch", name);
    setup.root = std::filesystem::path(c).parent_path().string();
    for (const auto& entry : std::filesystem::directory_iterator(setup.root)) {
        if (entry.path().filename() != "c")
            std::filesystem::remove_all(entry.path());
    }
    script_run::WriteSetupInf(c, script_run::ScriptText(script, "; copy test script"));
    setup.config = script_run::DriveC(c);
    return setup;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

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
using program_body::Entry;
using program_body::Outcome;

// The headless frontend with a hook run inside the machine when the program
// first waits for a key (a test's change to the disks while a dialog waits).
class HookFrontend : public machine::Frontend {
  public:
    HookFrontend(std::unique_ptr<machine::Frontend> inner, std::function<void()> hook)
        : inner_(std::move(inner)), hook_(std::move(hook)) {}
    int WaitKey() override {
        if (hook_) {
            auto hook = std::move(hook_);
            hook_ = nullptr;
            hook();
        }
        return inner_->WaitKey();
    }
    int PollKey() override { return inner_->PollKey(); }
    void Beep() override { inner_->Beep(); }
    void ScreenChanged() override { inner_->ScreenChanged(); }
    void Close() override { inner_->Close(); }

  private:
    std::unique_ptr<machine::Frontend> inner_;
    std::function<void()> hook_;
};

// Boots the machine, runs body under keys ("@DIR" stands for the test's
// area, where "dump @DIR/NAME" writes a screen outside every drive).
// atFirstKey runs when the program first waits for a key.
inline Outcome Run(const CopyMachine& setup, const std::string& keys, std::function<void()> body,
                   std::function<void()> atFirstKey = nullptr) {
    Outcome outcome;
    std::string error;
    if (!machine::Boot(setup.config, &error)) {
        ADD_FAILURE() << "boot: " << error;
        return outcome;
    }
    auto frontend = machine::MakeHeadlessFrontend(script_run::WithDir(keys, setup.root), &error);
    if (frontend == nullptr) {
        ADD_FAILURE() << "key script: " << error;
        return outcome;
    }
    if (atFirstKey)
        frontend = std::make_unique<HookFrontend>(std::move(frontend), std::move(atFirstKey));
    Body() = std::move(body);
    outcome.exitCode = machine::Run(Entry, frontend.get());
    Body() = nullptr;
    outcome.beeps = machine::BeepCount();
    outcome.rows = script_run::SplitRows(machine::ScreenText());
    return outcome;
}

// The first row of a screen dumped to @DIR/name.
inline std::string DumpedTitle(const CopyMachine& setup, const std::string& name) {
    return script_run::DumpedRows(setup.root, name)[1];
}

inline std::string Dump(const Outcome& outcome) {
    return script_run::Dump(outcome.rows);
}

}  // namespace copy_test
