// The launcher: the cvsetup command line, the machine it builds, the run of
// a DOS program in it, and what is written back afterwards (the screen, the
// demo's sandbox and journal).
#pragma once

#include <string>

#include "platform/machine.h"

namespace machine {

// Parses the launcher's "L:=DIR[,DIR...][,removable|fixed|remote][,free=BYTES]
// [,readonly][,empty][,insert=N]". False with a one-line message on error.
bool ParseDriveSpec(const std::string& text, DriveSpec* mapping, std::string* error);
// "vga", "mono", "cga", "ega", "mcga", "hercules", "none" (and the Hercules
// variants "hercules-plus", "hercules-incolor").
bool ParseAdapter(const std::string& text, Adapter* adapter);

}  // namespace machine

namespace launcher {

// The launcher's own usage error.
constexpr int kExitUsage = 2;

struct Options {
    machine::Config config;
    bool help = false;
    bool demo = false;
    bool keep = false;  // --demo: the sandbox stays
    bool headless = false;
    std::string keysFile;  // "-" for standard input
    std::string screenFile;
    std::string screenAttrFile;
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
// and the machine's journal of the changes it made to the host.
std::string DemoReport(const std::string& sandbox, int exitCode);

// The whole launcher: parses argv, builds the machine, runs entry in it and
// returns the exit code (2 with a one-line message on stderr for a usage
// error).
int RunLauncher(int argc, char** argv, void (*entry)());

}  // namespace launcher
