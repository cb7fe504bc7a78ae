// cvpack's host input and output: IN read whole or in pieces ("-"
// standard input), OUT written whole or in pieces through a temporary file
// put in place (or directly to standard output, a device or a FIFO), dates
// kept, and the scratch directories that are removed on every way out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cvpack {

using Bytes = std::vector<uint8_t>;

// IN's bytes: "-" is standard input, read once.
bool ReadInput(const std::string& in, Bytes* bytes, std::string* error);

// The largest file the installer can expand: its expanded length and its
// expander are 32-bit and signed.
constexpr uint64_t kLargestExpandable = 0x7FFFFFFF;

// IN opened to be read in pieces: a regular file, or standard input copied
// (once) into an unlinked temporary file, so that its length is known
// before any of it is packed and no more than a piece is held in memory.
// Copying standard input stops once it passes kLargestExpandable.
class InputFile {
  public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();
    bool Open(const std::string& in, std::string* error);
    uint64_t Size() const { return size_; }
    int Fd() const { return fd_; }
    // Up to size bytes; 0 at the end, -1 on a failure.
    long Read(uint8_t* to, size_t size);
    bool Rewind();

  private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// OUT written in pieces, as KindOfOutput says: a file goes through a
// temporary file that Commit puts in place, and that is removed if Commit
// never comes.
class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
    bool Open(const std::string& out, std::string* error);
    bool Write(const uint8_t* data, size_t size);
    // Closes (and renames) the output. False with a message.
    bool Commit(std::string* error);

  private:
    std::string out_;
    std::string temp_;  // empty unless written through a temporary file
    int fd_ = -1;
    bool ownsFd_ = false;
    bool failed_ = false;
    int error_ = 0;
};

enum class OutputKind { kStandardOutput, kDirect, kFile };

// "-" is standard output; an OUT that exists and is neither a regular file
// nor a directory (a device, a FIFO) is opened and written as it is; any
// other OUT is written through a temporary file renamed into place.
OutputKind KindOfOutput(const std::string& out);

// Writes bytes as the whole of OUT, as KindOfOutput says. False with a message.
bool WriteOutput(const std::string& out, const Bytes& bytes, std::string* error);

// Copies the whole of input (from its start) to OUT, in pieces, as
// WriteOutput writes. False with a message.
bool CopyToOutput(InputFile* input, const std::string& out, std::string* error);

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
