// The launcher: the cvsetup command line, the machine it builds, the run of
// a DOS program in it, and what is written back afterwards (the screen, the
// demo's sandbox and journal).
#pragma once

#include <cstddef>
#include <string>

#include "machine/machine.h"

namespace machine {

// Parses the launcher's "L:=DIR[,DIR...][,removable|fixed|remote][,free=BYTES]
// [,readonly][,empty][,insert=N]". False with a one-line message on error.
bool ParseDriveSpec(const std::string& text, DriveSpec* mapping, std::string* error);
// "vga", "mono", "cga", "ega", "mcga", "hercules", "none" (and the Hercules
// variants "hercules-plus", "hercules-incolor").
bool ParseAdapter(const std::string& text, Adapter* adapter);

}  // namespace machine

namespace launcher {

// What --version prints after the program's name.
#ifdef CVSETUP_VERSION
constexpr const char kVersion[] = CVSETUP_VERSION;
#else
constexpr const char kVersion[] = "unknown";
#endif

// The launcher's own failures, codes the installer never ends with.
constexpr int kExitUsage = 64;       // an unknown option, a bad value
constexpr int kExitNoMachine = 66;   // the options describe no machine that can be built
constexpr int kExitNoTerminal = 69;  // a terminal run without a usable terminal
// (machine::kExitKeysExhausted, 99: a headless script ended while the
// program waited for a key.)

// A key script is read whole, up to this size; a larger one is refused.
constexpr size_t kMaxKeyScriptBytes = 1024 * 1024;

struct Options {
    machine::Config config;
    bool help = false;
    bool version = false;
    bool demo = false;
    bool keep = false;  // --demo: the sandbox stays
    bool headless = false;
    bool quiet = false;    // no outcome line after a headless run
    std::string keysFile;  // "-" for standard input
    std::string screenFile;
    std::string screenAttrFile;
    std::string recordFile;
    std::string journalFile;
    bool startGiven = false;
    bool cwdGiven = false;
};

// Parses the options after the program name. False with a one-line message.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

// What --help prints.
std::string HelpText(const char* program);

// Copies the demo distribution and machine from examplesDir (its "demo" and
// "machine" folders) into a fresh sandbox and maps A: (the distribution's
// DISK1, DISK2 ... folders as disks, else the distribution itself) and C:
// (the machine) into options, with PATH and COMSPEC defaults. False with a
// message.
bool PrepareDemo(const std::string& examplesDir, Options* options, std::string* sandbox,
                 std::string* error);
// The same from a distribution folder (its DISK1, DISK2 ... folders, else
// the folder itself as one disk) and a machine folder.
bool PrepareDemo(const std::string& distDir, const std::string& machineDir, Options* options,
                 std::string* sandbox, std::string* error);

// What --demo prints at the end: where the sandbox is, the run's exit code
// (with how the run ended, when the program can tell) and the machine's
// journal of the changes it made to the host.
std::string DemoReport(const std::string& sandbox, int exitCode, const char* outcome = nullptr);

// Reads a key script (path "-": standard input) of at most
// kMaxKeyScriptBytes. False with a one-line message (a directory, a file
// that cannot be read, one that is too large).
bool ReadKeyScript(const std::string& path, std::string* text, std::string* error);

// The line a headless run ends with on standard error: "cvsetup: exit 8"
// and, when given, ": " and the text the program ended on.
std::string OutcomeLine(const char* program, int code, const std::string& text);

// What the program ended on, for the outcome line: given the exit code,
// the text of its fatal message or closing screen, or null for none.
using OutcomeText = const char* (*)(int code);

// The whole launcher: parses argv, builds the machine, runs entry in it and
// returns the exit code: the program's own, or one of the launcher's
// (kExitUsage, kExitNoMachine, kExitNoTerminal, with a one-line message on
// stderr). A headless run ends with its outcome line unless --quiet;
// outcome (may be null) names what the program ended on.
int RunLauncher(int argc, char** argv, void (*entry)(), OutcomeText outcome = nullptr);

}  // namespace launcher
