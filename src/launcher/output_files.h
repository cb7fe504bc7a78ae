// The host files the launcher writes at the end of a run (--screen,
// --screen-attr, --journal, --record): opened before the run, written
// whole afterwards.
#pragma once

#include <string>

namespace launcher {

// Whether path names a host directory.
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);

// A file the run writes at its end, opened before the run so that a run is
// not lost to a file that cannot be written, and kept open until it is
// written: closed early, a FIFO's reader (cat) would stop, and a second
// open would then wait for ever for another.
struct OutputFile {
    int fd = -1;
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // closes fd when still open
};

// Opens path for writing: made if missing, never cut here; a FIFO without
// a reader fails at once. False with the host's reason.
bool OpenOutput(const std::string& path, OutputFile* file, std::string* reason);

// A regular file is cut to nothing, anything else (a FIFO, a terminal)
// just receives what follows. False when it cannot be.
bool StartWhole(const OutputFile& file);

// Writes text as the whole content of file and closes it.
bool WriteWhole(OutputFile* file, const std::string& text);

}  // namespace launcher
