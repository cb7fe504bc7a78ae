// Scratch directories of the host tools and fuzz targets: made under the
// temporary directory, removed when their owner removes them, and removed
// too when the process is stopped by SIGINT, SIGTERM or SIGHUP (the signal
// then goes on to what handled it before, or ends the process). On a signal
// a scratch tree is removed down to 8 levels of sub-directories; symbolic
// links in it are removed, never followed.
#pragma once

#include <string>

namespace scratch {

enum class Where {
    kTemporary,    // the temporary directory (TMPDIR)
    kMemoryIfAny,  // the host's memory file system (/dev/shm) where it has one: a
                   // fuzz target that rewrites its files for every input never
                   // waits for a disk file system to write them back
};

// Makes a new directory named prefix followed by six random characters in
// the temporary directory (or where asked) and registers it for removal on
// those signals. Empty, with error set, when it cannot be made or too many
// are registered.
std::string MakeDir(const char* prefix, std::string* error, Where where = Where::kTemporary);

// Removes the directory's files and the directory, and forgets it.
void RemoveDir(const std::string& dir);

// Removes every registered directory; safe inside a signal handler (for a
// handler of its own that takes a stopping signal first).
void RemoveAllFromSignal();

}  // namespace scratch
