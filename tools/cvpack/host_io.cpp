// cvpack's host input and output.
#include "host_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "names.h"
#include "report.h"

namespace fs = std::filesystem;

namespace cvpack {
namespace {

// Carries bytes between the program and host files, standard streams and devices. Input is read
// whole by ReadInput or in pieces by InputFile; each keeps its own copy of standard input and
// drains the stream itself, so one run must not mix the two for "-". Output goes through
// OutputFile, used as Open, Write, Commit: Open chooses the route by KindOfOutput, Write remembers
// the first failure, and Commit reports it or puts the file in place. Destructors clean up
// whatever was not finished.
bool ReadAll(int fd, Bytes* bytes) {
    uint8_t chunk[65536];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
}

// A write may take only part of the data: if 4096 of 65536 bytes go out, the loop carries on with
// the other 61440. A return of zero counts as a failure, since retrying it could loop for ever.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

bool ReadInput(const std::string& in, Bytes* bytes, std::string* error) {
    if (in == "-") {
        // The stream cannot be read twice, so the bytes stay here for later calls that name "-".
        static Bytes standardInput;
        static bool read = false;
        if (!read) {
            read = true;
            if (!ReadAll(STDIN_FILENO, &standardInput)) {
                *error = std::string("standard input: ") + std::strerror(errno);
                return false;
            }
        }
        *bytes = standardInput;
        return true;
    }
    std::ifstream file(in, std::ios::binary);
    if (!file) {
        *error = in + ": cannot open (" + std::strerror(errno) + ")";
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        *error = in + ": read failed";
        return false;
    }
    return true;
}

OutputKind KindOfOutput(const std::string& out) {
    if (out == "-") {
        return OutputKind::kStandardOutput;
    }
    std::error_code ec;
    // The status follows links, so a link to a device counts as the device. A path that is missing
    // or cannot be examined falls through to kFile, and so does a directory, which
    // CheckSingleOperands refuses separately.
    fs::file_status status = fs::status(out, ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
        return OutputKind::kDirect;
    }
    return OutputKind::kFile;
}

InputFile::~InputFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool InputFile::Open(const std::string& in, std::string* error) {
    if (in != "-") {
        fd_ = open(in.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0 || fstat(fd_, &st) != 0) {
            *error = in + ": cannot open (" + std::strerror(errno) + ")";
            return false;
        }
        size_ = static_cast<uint64_t>(st.st_size);
        return true;
    }
    // Standard input, copied into a temporary file once for every reader.
    static int spool = -1;
    static uint64_t spooled = 0;
    if (spool < 0) {
        FILE* file = tmpfile();
        if (file == nullptr) {
            *error =
                std::string("standard input: no temporary file (") + std::strerror(errno) + ")";
            return false;
        }
        // The duplicate keeps the temporary file alive after fclose. It stays open until the
        // process ends, so that later opens of "-" can use it.
        spool = dup(fileno(file));
        fclose(file);
        uint8_t chunk[65536];
        for (;;) {
            ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 || (got > 0 && !WriteAll(spool, chunk, static_cast<size_t>(got)))) {
                *error = std::string("standard input: ") + std::strerror(errno);
                return false;
            }
            spooled += static_cast<uint64_t>(got);
            // Stopping past the limit still leaves spooled above kLargestExpandable, so Size()
            // shows that the input is too large even though the rest was not read.
            if (got == 0 || spooled > kLargestExpandable) {
                break;  // too large to pack whatever follows
            }
        }
    }
    // Duplicates share one file position, so this seek also moves any other InputFile open on
    // standard input. Two of them cannot be read in turns.
    fd_ = dup(spool);
    if (fd_ < 0 || lseek(fd_, 0, SEEK_SET) != 0) {
        *error = std::string("standard input: ") + std::strerror(errno);
        return false;
    }
    size_ = spooled;
    return true;
}

// Makes one successful read at most, so a short count is not the end of the input; callers loop
// until 0.
long InputFile::Read(uint8_t* to, size_t size) {
    for (;;) {
        ssize_t got = read(fd_, to, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got;
    }
}

bool InputFile::Rewind() {
    return lseek(fd_, 0, SEEK_SET) == 0;
}

bool CopyToOutput(InputFile* input, const std::string& out, std::string* error) {
    OutputFile output;
    if (!output.Open(out, error)) {
        return false;
    }
    // The caller may already have read a header from this input, which would otherwise be missing
    // from the copy.
    if (!input->Rewind()) {
        *error = out + ": cannot read the input from its start";
        return false;
    }
    std::vector<uint8_t> chunk(size_t{1} << 20);
    long got;
    // The loop ends at the end of input, on a read failure or on a write failure. In the last case
    // got is still positive, and Commit reports the error that Write recorded.
    while ((got = input->Read(chunk.data(), chunk.size())) > 0 &&
           output.Write(chunk.data(), static_cast<size_t>(got))) {
    }
    // Leaving without Commit makes the destructor remove the temporary file, so a half-read input
    // does not replace an existing OUT.
    if (got < 0) {
        *error = out + ": the input could not be read";
        return false;
    }
    return output.Commit(error);
}

// Standard output is not owned and stays open. A name still in temp_ means that the rename did not
// happen, so the temporary file is removed.
OutputFile::~OutputFile() {
    if (fd_ >= 0 && ownsFd_) {
        close(fd_);
    }
    if (!temp_.empty()) {
        std::error_code ignored;
        fs::remove(temp_, ignored);
    }
}

bool OutputFile::Open(const std::string& out, std::string* error) {
    out_ = out;
    OutputKind kind = KindOfOutput(out);
    if (kind == OutputKind::kStandardOutput) {
        fd_ = STDOUT_FILENO;
        return true;
    }
    if (kind == OutputKind::kDirect) {
        // There is no create or truncate flag, because this route is taken only for something that
        // already exists.
        fd_ = open(out.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) {
            *error = out + ": " + std::strerror(errno);
            return false;
        }
        ownsFd_ = true;
        return true;
    }
    // A fresh temporary name, created exclusively: a file or a link already
    // there under a fixed name would be written through (or lost).
    std::string pattern = out + ".cvpack-XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable buffer ending in a zero.
    // The name starts with OUT's own path, which keeps the later rename in the same directory.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0) {
        *error = out + ": cannot write (" + std::strerror(errno) + ")";
        return false;
    }
    ownsFd_ = true;
    temp_ = name.data();
    // The mode a plain create would give, not the temporary's private one.
    mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once; other threads would see
    // it as 0 in between. With a mask of 022 the file gets mode 0644.
    umask(mask);
    if (fchmod(fd_, 0666 & ~mask) != 0) {
        failed_ = true;
        error_ = errno;
    }
    return true;
}

bool OutputFile::Write(const uint8_t* data, size_t size) {
    // After the first failure nothing more is written, and error_ keeps the cause of that failure.
    if (!failed_ && !WriteAll(fd_, data, size)) {
        failed_ = true;
        error_ = errno;
    }
    return !failed_;
}

bool OutputFile::Commit(std::string* error) {
    if (ownsFd_) {
        // Closing can bring out a write error that was held back, so it counts as a failure too,
        // unless an earlier one is already recorded.
        if (close(fd_) != 0 && !failed_) {
            failed_ = true;
            error_ = errno;
        }
        // Keeps the destructor from closing the same number again, which might by then belong to
        // another file.
        fd_ = -1;
    }
    if (failed_) {
        *error = !temp_.empty() ? out_ + ": cannot write"
                 : out_ == "-"  ? std::string("standard output: ") + std::strerror(error_)
                                : out_ + ": " + std::strerror(error_);
        return false;
    }
    if (!temp_.empty()) {
        std::error_code ec;
        // The rename replaces an old OUT in one step, so it is not seen half written.
        fs::rename(temp_, out_, ec);
        if (ec) {
            *error = out_ + ": " + ec.message();
            return false;  // the temporary file goes with the record
        }
        // Tells the destructor that there is no temporary file left to remove.
        temp_.clear();
    }
    return true;
}

bool WriteOutput(const std::string& out, const Bytes& bytes, std::string* error) {
    OutputFile output;
    if (!output.Open(out, error)) {
        return false;
    }
    (void)output.Write(bytes.data(), bytes.size());  // a failure is told by Commit
    return output.Commit(error);
}

bool MoveOutput(const fs::path& from, const std::string& out, std::string* error) {
    if (KindOfOutput(out) == OutputKind::kFile) {
        std::error_code ec;
        // A rename fails between file systems, among other cases; the error is dropped and the
        // copy below is tried instead.
        fs::rename(from, out, ec);
        if (!ec) {
            return true;
        }
    }
    Bytes bytes;
    // The copy holds the whole file in memory and leaves the source in place for the caller to
    // clean up. If the source cannot be read, OUT is not opened.
    return ReadInput(from.string(), &bytes, error) && WriteOutput(out, bytes, error);
}

void KeepTime(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::file_time_type when = fs::last_write_time(from, ec);
    if (!ec) {
        // A time the host cannot set leaves the file's bytes as written, and
        // those are what the installer copies: the error is let go.
        fs::last_write_time(to, when, ec);
    }
}

int CheckSingleOperands(const std::string& in, const std::string& out) {
    if (out == "-" || KindOfOutput(out) == OutputKind::kDirect) {
        return kExitOk;
    }
    std::error_code ec;
    if (fs::is_directory(out, ec)) {
        return Refuse(out + ": a directory (without -r OUT names a file)");
    }
    // Comparing the files themselves also catches links and other spellings, such as "A.DAT" and
    // "./A.DAT". OUT must exist for the comparison to mean anything.
    if (in != "-" && fs::exists(out, ec) && fs::equivalent(in, out, ec)) {
        return Refuse(in + " and " + out + " are the same file");
    }
    // Only the last part of the path has to be an 8.3 name; the directories are left alone. It is
    // upper-cased first, so small letters are not a reason to refuse.
    if (std::string problem = NameProblem(Upper(fs::path(out).filename().string()));
        !problem.empty()) {
        return Refuse(out + ": \"" + fs::path(out).filename().string() + "\" " + problem);
    }
    return kExitOk;
}

// An empty path means that no directory was made. The error code form is used because a destructor
// must not throw.
ScratchDir::~ScratchDir() {
    if (!dir.empty()) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

bool MakeScratchDir(const fs::path& base, const std::string& prefix, ScratchDir* scratch) {
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        return false;
    }
    // Set only once the directory exists, so after a failure the destructor has nothing to remove.
    scratch->dir = buffer.data();
    return true;
}

}  // namespace cvpack
