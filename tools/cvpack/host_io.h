// cvpack's host input and output: IN read whole ("-" standard input), OUT
// written whole through a temporary file put in place (or directly to
// standard output, a device or a FIFO), dates kept, and the scratch
// directories that are removed on every way out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cvpack {

using Bytes = std::vector<uint8_t>;

// IN's bytes: "-" is standard input, read once.
bool ReadInput(const std::string& in, Bytes* bytes, std::string* error);

enum class OutputKind { kStandardOutput, kDirect, kFile };

// "-" is standard output; an OUT that exists and is neither a regular file
// nor a directory (a device, a FIFO) is opened and written as it is; any
// other OUT is written through a temporary file renamed into place.
OutputKind KindOfOutput(const std::string& out);

// Writes bytes as the whole of OUT, as KindOfOutput says. False with a message.
bool WriteOutput(const std::string& out, const Bytes& bytes, std::string* error);

// Puts the host file from (complete) at out: a rename where out is a plain
// path, else a copy.
bool MoveOutput(const std::filesystem::path& from, const std::string& out, std::string* error);

// Gives `to` the date and time of `from`, as the installer does for the
// files it copies.
void KeepTime(const std::filesystem::path& from, const std::filesystem::path& to);

// The checks of a single-file command's operands, before anything is
// written: IN and OUT must not be one file, and an OUT that becomes a file
// must have an 8.3 name. 0, or the exit code of the refusal.
int CheckSingleOperands(const std::string& in, const std::string& out);

// A scratch directory, removed with everything in it when the record goes.
struct ScratchDir {
    std::filesystem::path dir;
    ScratchDir() = default;
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir();
};

// Makes a fresh directory base/PREFIXxxxxxx into scratch. False (errno set)
// when it cannot be made.
bool MakeScratchDir(const std::filesystem::path& base, const std::string& prefix,
                    ScratchDir* scratch);

}  // namespace cvpack
