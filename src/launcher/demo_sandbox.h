// The demo sandbox of --demo: the demo's distribution and machine copied
// into a fresh directory and mapped as A: and C:, and the report printed
// at the end of the run.
#pragma once

#include <string>

#include "launcher/options.h"

namespace launcher {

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

// What --demo prints at the end: the machine's journal of the changes the
// run made to the host (and afterJournal, what a rollback undid), then the
// summary, where the sandbox is and the run's exit code (with how the run
// ended, when the program can tell), so that the summary is what stays in
// view however long the journal is.
std::string DemoReport(const std::string& sandbox, int exitCode, const char* outcome = nullptr,
                       const std::string& afterJournal = "");

// The last line of --demo: the sandbox kept (--keep) or removed.
std::string DemoSandboxLine(const std::string& sandbox, bool kept, const std::string& failure);

}  // namespace launcher
