// The launcher: the run of a DOS program in the machine that cvsetup's
// options describe, with a frontend, and what is written back afterwards
// (the screen, the journal, the record, the demo's report). Its pieces:
// options.h (the command line), help_text.h, demo_sandbox.h and
// output_files.h.
#pragma once

#include <cstddef>
#include <string>

#include "launcher/demo_sandbox.h"
#include "launcher/help_text.h"
#include "launcher/options.h"
#include "machine/machine.h"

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
