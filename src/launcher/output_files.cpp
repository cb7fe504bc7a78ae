// The host files the launcher writes at the end of a run.
#include "launcher/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace launcher {

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

OutputFile::~OutputFile() {
    if (fd >= 0) {
        (void)::close(fd);  // never written: WriteWhole closes a written file
    }
}

bool OpenOutput(const std::string& path, OutputFile* file, std::string* reason) {
    // Without O_TRUNC, an existing file keeps its content until StartWhole cuts it, so a run that
    // ends early loses nothing.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        struct stat info {};
        // ENXIO is what a non-blocking, write-only open gives for a FIFO without a reader.
        bool fifo = errno == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
        *reason = fifo ? "a FIFO that nobody reads" : std::strerror(errno);
        return false;
    }
    // Non-blocking only for the open: the writes wait for a slow reader.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    file->fd = fd;
    return true;
}

bool StartWhole(const OutputFile& file) {
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        return false;
    }
    // ftruncate leaves the file offset where it is, so the seek is needed for the text to start at
    // byte 0.
    return !S_ISREG(info.st_mode) ||
           (::ftruncate(file.fd, 0) == 0 && ::lseek(file.fd, 0, SEEK_SET) == 0);
}

bool WriteWhole(OutputFile* file, const std::string& text) {
    bool ok = StartWhole(*file);
    // A write may take only part: of 10000 bytes it may accept 4096, and the next round offers the
    // remaining 5904. Empty text skips the loop and leaves a regular file empty.
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t wrote = ::write(file->fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        ok = wrote > 0;
        done += ok ? static_cast<size_t>(wrote) : 0;
    }
    // close stands first in the condition so that it runs even after a failed write; its own error
    // also makes the result false.
    ok = ::close(file->fd) == 0 && ok;
    file->fd = -1;
    return ok;
}

}  // namespace launcher
