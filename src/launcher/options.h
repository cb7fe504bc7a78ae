// The launcher's options: what cvsetup's command line gives (the machine's
// configuration, the headless run's key script, the files written at the
// end, the demo) and the parsers of the values that describe a drive and an
// adapter.
#pragma once

#include <string>
#include <vector>

#include "launcher/command_line.h"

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

struct Options {
    machine::Config config;
    bool help = false;
    bool version = false;
    bool demo = false;
    bool keep = false;  // --demo: the sandbox stays
    bool images = false;  // --demo: the disks as floppy images
    bool headless = false;
    bool quiet = false;    // no outcome line after a headless run
    std::string keysFile;  // "-" for standard input
    std::string screenFile;
    std::string screenAttrFile;
    std::string lastScreenFile;  // the screen as it stood at the last key wait
    std::string recordFile;
    std::string journalFile;
    bool startGiven = false;
    bool cwdGiven = false;
    // --rollback: when the run's changes are undone at its end.
    enum class Rollback { kNever, kUnlessGoesOn, kAlways } rollback = Rollback::kNever;
    std::string rollbackDir;  // "" for the default under the user's state directory
    std::string recoverDir;   // --recover: undo a stopped run's changes, run nothing
    long stopAfterChange = 0;
    // --fault: the calls to fail, in the order given (at most
    // machine::kMaxFaults).
    std::vector<machine::InjectedFault> faults;
};

// Parses the options after the program name. False with a one-line message.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

// The pieces of ParseOptions, for a tool that takes cvsetup's machine
// options beside its own: the table of cvsetup's options, one parsed option
// taken into options (false with a message on a bad value), and the checks
// of the options together (--keep with --demo, --record without --keys).
const std::vector<command_line::OptionRule>& OptionRules();
bool TakeOption(const command_line::Option& option, Options* options, std::string* error);
bool CheckOptions(const Options& options, std::string* error);

// Parses --fault's "KIND:L:N", "KIND:L:N+" (that call and every later one)
// with an optional "=CODE" (the DOS error). False with a one-line message.
bool ParseFault(const std::string& text, machine::InjectedFault* fault, std::string* error);
// The fault in that form ("read:A:40", "write:C:3+=39").
std::string FaultText(const machine::InjectedFault& fault);

// Whether config maps the drive letter (upper case).
bool HasDrive(const machine::Config& config, char letter);

}  // namespace launcher
