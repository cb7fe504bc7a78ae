// The machine the copy, flow, closing-screen and INI-editor tests build:
// a scratch area whose drive C: holds the test's SETUP.INF, further drives
// as the test adds them (fixed, or removable with several disks and a
// free-space limit), and the test's body run after the installer's
// start-up under a key script ("@DIR" stands for the area, where
// "dump @DIR/NAME" writes a screen outside every drive).
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "machine/machine.h"
#include "program_body.h"
#include "program_run.h"
#include "script_run.h"

namespace program_machine {

struct ProgramMachine {
    std::string root;  // the test's scratch area; C: is root/c
    machine::Config config;

    std::string Dir(const std::string& sub) const { return root + "/" + sub; }
    std::string C(const std::string& path) const { return root + "/c/" + path; }
    // Adds a drive letter on root/sub (created empty).
    machine::DriveSpec& AddDrive(char letter, const std::string& sub,
                                 machine::DriveKind kind = machine::DriveKind::kFixed) {
        AddDrive(letter, kind, {sub});
        return config.drives.back();
    }
    // Adds a drive letter whose disks are the sub-directories subs of root
    // (created empty).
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

// A fresh area for test name under the build's scratch directory area,
// with drive C: (fixed) holding scriptText as SETUP.INF; what an earlier
// run left beside C: goes.
inline ProgramMachine MakeProgramMachine(const std::string& area, const std::string& name,
                                         const std::string& scriptText) {
    ProgramMachine setup;
    std::string c = script_run::ScratchDir(area, name);
    setup.root = std::filesystem::path(c).parent_path().string();
    for (const auto& entry : std::filesystem::directory_iterator(setup.root)) {
        if (entry.path().filename() != "c")
            std::filesystem::remove_all(entry.path());
    }
    script_run::WriteSetupInf(c, scriptText);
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
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

using program_body::Outcome;

// Boots the machine and runs the start-up and body under keys; atFirstKey
// runs when the program first waits for a key.
inline Outcome Run(const ProgramMachine& setup, const std::string& keys, std::function<void()> body,
                   std::function<void()> atFirstKey = nullptr) {
    Outcome outcome;
    program_body::Body() = std::move(body);
    program_run::Run(setup.config, script_run::WithDir(keys, setup.root), program_body::Entry,
                     &outcome, std::move(atFirstKey));
    program_body::Body() = nullptr;
    return outcome;
}

// Row 1 of a screen dumped to @DIR/name: a dialog's title line.
inline std::string DumpedTitle(const ProgramMachine& setup, const std::string& name) {
    return script_run::DumpedRows(setup.root, name)[1];
}

inline std::string Dump(const Outcome& outcome) {
    return script_run::Dump(outcome.rows);
}

}  // namespace program_machine
