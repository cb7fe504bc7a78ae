// The machine that a mode of `cvinf try` (the file list, the disk prompts)
// runs on: the launcher's machine options with its own ones refused, the
// script copied onto a fixed drive of its own (the first letter from Z: down
// that the options leave free), the headless or terminal frontend, the run,
// and the --screen and --screen-attr files written afterwards. Each mode keeps
// its own options, its entry and how it reports the outcome.
#pragma once

#include <string>
#include <vector>

#include "launcher/command_line.h"
#include "launcher/options.h"

namespace cvinf {

constexpr int kExitUsage = 2;
constexpr int kExitTool = 1;

// A usage error is one line, as for every cvinf command. Returns kExitUsage.
int TryUsage(const std::string& problem);

// The destination as the flow's question leaves it, into buffer (of
// kPathBufferSize + kFieldSpare): upper case, drive-rooted, ending in a
// backslash. False when it is no such path or too long for the buffer.
bool CheckedDestination(const std::string& text, char* buffer);

// The whole of a file ("-" is standard input), and a file written whole.
bool ReadWhole(const std::string& path, std::string* text);
bool WriteWhole(const std::string& path, const std::string& text);

// One of the launcher's machine options, taken into options for a mode of
// try (named in messages: "try --prompt"): 0, or the exit code of the usage
// error printed (a bad value, an option that is no machine option).
int TakeMachineOption(const std::string& mode, const command_line::Option& option,
                      launcher::Options* options);

// Copies the script at `scriptPath` as SETUP.INF onto the script's drive,
// boots the machine the launcher's options describe (the launcher's own
// --demo, --keep, --quiet, --record and --journal refused) and runs `entry`
// with the frontend they ask for, then writes the screen files.
// *scriptDrive is set before the machine starts. False when the options are
// refused or the machine cannot be made: the message is printed and
// *exitCode is cvinf's exit code. Otherwise true, *exitCode the run's code.
bool RunTryMachine(const std::string& scriptPath, const launcher::Options& options,
                   char* scriptDrive, void (*entry)(), int* exitCode);

// The installer's start-up steps after ResetProgramData, with the script read
// from its own drive before the start directory is entered.
void StartUpFromScriptDrive(char scriptDrive);

}  // namespace cvinf
