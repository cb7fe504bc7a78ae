// The host file layer: POSIX calls behind small wrappers (see host_fs.h).
#include "machine/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace machine::host {

// Takes over the other descriptor after closing its own. Without the self check, Reset would close
// the descriptor and the object would then move an empty value into itself.
Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        Reset();
        fd_ = other.Release();
    }
    return *this;
}

int Fd::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

// An empty Fd reports success. Releasing before closing leaves -1 behind even when close fails, so
// the destructor cannot close a number that may by then belong to another open file.
int Fd::Close() {
    int fd = Release();
    if (fd < 0) {
        return 0;
    }
    return ::close(fd) == 0 ? 0 : errno;
}

void Fd::Reset() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

namespace {

// The writable flag comes from the mode bits alone, so it does not tell whether this process may
// write.
Status FromStat(const struct stat& st) {
    Status s;
    s.exists = true;
    s.isDirectory = S_ISDIR(st.st_mode);
    s.isRegular = S_ISREG(st.st_mode);
    s.writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    s.size = static_cast<long long>(st.st_size);
    s.modified = st.st_mtime;
    return s;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

Status Stat(const std::string& path) {
    // The entry itself first: only a link needs the second call.
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) != 0) {
        return Status{};
    }
    if (!S_ISLNK(lst.st_mode)) {
        return FromStat(lst);
    }
    struct stat st {};
    Status s;
    // For a dangling link this call fails and s keeps its defaults, so the caller gets exists
    // false together with isSymlink true.
    if (::stat(path.c_str(), &st) == 0) {
        s = FromStat(st);
    }
    s.isSymlink = true;
    return s;
}

Status StatFd(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return Status{};
    }
    return FromStat(st);
}

bool ListDirectory(const std::string& path, std::vector<std::string>* names) {
    names->clear();
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) {
        return false;
    }
    while (struct dirent* entry = ::readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names->push_back(std::move(name));
        }
    }
    // Byte order puts README before readme; FindEntry and ListVisible take the first spelling, so
    // the sort decides which one DOS sees.
    std::sort(names->begin(), names->end());
    return true;
}

namespace {

DirectoryStamp FromDirectoryStat(const struct stat& st) {
    DirectoryStamp stamp;
    stamp.known = true;
    stamp.device = static_cast<unsigned long long>(st.st_dev);
    stamp.inode = static_cast<unsigned long long>(st.st_ino);
    stamp.size = static_cast<long long>(st.st_size);
    stamp.modifiedSeconds = static_cast<long long>(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
    stamp.changedSeconds = static_cast<long long>(st.st_ctim.tv_sec);
    stamp.changedNanoseconds = static_cast<long long>(st.st_ctim.tv_nsec);
    return stamp;
}

// File systems that set a directory's times at once on every change of
// its entries (a network file system may show cached times for a while).
bool LocalTimesKept(int fd) {
    struct statfs fs {};
    // A file system that cannot be identified counts as one whose times may be stale, which only
    // keeps stamps from being settled.
    if (::fstatfs(fd, &fs) != 0) {
        return false;
    }
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53UL:      // ext2, ext3, ext4
        case 0x01021994UL:  // tmpfs
        case 0x9123683EUL:  // btrfs
        case 0x58465342UL:  // xfs
            return true;
        default:
            return false;
    }
}

long long Nanoseconds(long long seconds, long long nanoseconds) {
    return seconds * 1000000000LL + nanoseconds;
}

}  // namespace

DirectoryStamp StampOf(const std::string& path) {
    struct stat st {};
    // Follows links, so a link to a directory gives the stamp of its target.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return DirectoryStamp{};
    }
    return FromDirectoryStat(st);
}

bool ListDirectoryStamped(const std::string& path, std::vector<std::string>* names,
                          DirectoryStamp* stamp, bool* settled) {
    *stamp = DirectoryStamp{};
    *settled = false;
    names->clear();
    // The clock is read before the directory is opened, so time spent opening it cannot make the
    // stamp look older than it is.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) {
        return false;
    }
    struct stat st {};
    // Asking the open descriptor ties the stamp to the directory being listed, even if the path is
    // replaced meanwhile. If this fails, the names are still returned, with an unknown, unsettled
    // stamp.
    if (::fstat(::dirfd(dir.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
        *stamp = FromDirectoryStat(st);
        // Times come from a clock that may lag by a tick, and some file
        // systems keep whole seconds (or two): a stamp younger than that
        // could be given again to a change made after this listing.
        bool wholeSeconds = stamp->modifiedNanoseconds == 0 && stamp->changedNanoseconds == 0;
        // With the clock at 1000.5 s, a stamp with fractions must be older than 1000.3 s, while
        // one in whole seconds must be older than 997.5 s: 997 is settled, 998 is not.
        long long margin = wholeSeconds ? 3000000000LL : 200000000LL;
        long long limit = Nanoseconds(static_cast<long long>(now.tv_sec), now.tv_nsec) - margin;
        *settled = Nanoseconds(stamp->modifiedSeconds, stamp->modifiedNanoseconds) < limit &&
                   Nanoseconds(stamp->changedSeconds, stamp->changedNanoseconds) < limit &&
                   LocalTimesKept(::dirfd(dir.get()));
    }
    while (struct dirent* entry = ::readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names->push_back(std::move(name));
        }
    }
    std::sort(names->begin(), names->end());
    return true;
}

bool RealPath(const std::string& path, std::string* real) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) {
        return false;
    }
    *real = buffer;
    return true;
}

bool IsWithin(const std::string& root, const std::string& path) {
    if (path.compare(0, root.size(), root) != 0) {
        return false;
    }
    // A shared prefix is not enough: for root /srv/c, the path /srv/cd is refused because d
    // follows the prefix, and /srv/c/d is accepted. Root / already ends in the slash, so it needs
    // its own case.
    return path.size() == root.size() || path[root.size()] == '/' || root == "/";
}

namespace {

// Opens without waiting (a FIFO's open would wait for its other end) and
// keeps the descriptor only when it is a regular file: a FIFO, socket or
// device that took the place of a file is refused, never read or written.
Fd OpenRegular(const std::string& path, int flags, int* error) {
    // The mode 0666 matters only when O_CREAT is among the flags, and the umask reduces it.
    Fd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
    if (!fd.Valid()) {
        *error = errno;
        return fd;
    }
    struct stat st {};
    // The check is made on the opened descriptor, not the path, so it holds for the very file that
    // will be used. On refusal fd closes itself on return.
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = EACCES;
        return Fd();
    }
    // Of the status flags F_SETFL changes, only O_NONBLOCK was asked for.
    ::fcntl(fd.Get(), F_SETFL, 0);
    *error = 0;
    return fd;
}

}  // namespace

Fd OpenExisting(const std::string& path, OpenMode mode, int* error) {
    int flags = mode == kHostRead ? O_RDONLY : mode == kHostWrite ? O_WRONLY : O_RDWR;
    return OpenRegular(path, flags, error);
}

Fd Create(const std::string& path, bool exclusive, int* error) {
    // An entry that is there but is no regular file (a FIFO, a socket, a
    // device) is not opened at all: truncating or opening some devices acts.
    struct stat st {};
    // lstat looks at the entry itself. Directories are refused here too, while links pass on to
    // the open below, where O_NOFOLLOW or O_EXCL makes it fail.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        *error = exclusive ? EEXIST : EACCES;
        return Fd();
    }
    int flags = O_RDWR | O_CREAT | O_NOFOLLOW | (exclusive ? O_EXCL : O_TRUNC);
    return OpenRegular(path, flags, error);
}

Fd DuplicateRegular(int fd, int* error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = EACCES;
        return Fd();
    }
    // The copy can be closed independently, but both descriptors share one file position, so a
    // Seek on either moves the other.
    Fd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    *error = copy.Valid() ? 0 : errno;
    return copy;
}

// Returns the bytes read, which may be fewer than count, 0 at the end of the file, or -1 with
// error set.
int Read(int fd, void* buffer, unsigned count, int* error) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    *error = n < 0 ? errno : 0;
    return static_cast<int>(n);
}

int Write(int fd, const void* buffer, unsigned count, int* error) {
    unsigned done = 0;
    *error = 0;
    while (done < count) {
        // Continues after a partial write: if 300 of 512 bytes were taken, the next call starts at
        // byte 300 with 212 left.
        ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing would repeat forever, so it ends the loop as a full disk. The
        // bytes already written are still returned, along with the error.
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<unsigned>(n);
    }
    return static_cast<int>(done);
}

// Returns the new position from the start of the file, or -1 with the reason left in errno.
long long Seek(int fd, long long offset, int whence) {
    return static_cast<long long>(::lseek(fd, static_cast<off_t>(offset), whence));
}

// Also extends a shorter file, the added part reading as zeros; the file position does not move.
int Truncate(int fd, long long size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int SetModified(int fd, time_t when) {
    struct timespec times[2];
    // The access time is set to the same moment as the modification time.
    times[0].tv_sec = when;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

int SetWritable(const std::string& path, bool writable) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno;
    }
    mode_t mode = st.st_mode & 07777;
    // Clearing removes every write bit because Status counts any of them as writable, but setting
    // restores only the owner's: 0664 becomes 0444 and then 0644.
    mode = writable ? (mode | S_IWUSR) : (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    return ::chmod(path.c_str(), mode) == 0 ? 0 : errno;
}

int Unlink(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int Rename(const std::string& from, const std::string& to) {
    // An existing file at the destination is replaced without an error, so a caller that must not
    // overwrite has to check first.
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int MakeDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int RemoveDirectory(const std::string& path) {
    // Fails when the directory still has entries.
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

bool FileSystemSpace(const std::string& path, long long* freeBytes, long long* totalBytes) {
    struct statvfs vfs {};
    // On failure both results are left untouched. The free figure below uses the blocks open to
    // ordinary users, leaving out those reserved for root.
    if (::statvfs(path.c_str(), &vfs) != 0) {
        return false;
    }
    *freeBytes = static_cast<long long>(vfs.f_bavail) * static_cast<long long>(vfs.f_frsize);
    *totalBytes = static_cast<long long>(vfs.f_blocks) * static_cast<long long>(vfs.f_frsize);
    return true;
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // /a/b gives /a, and /a gives / rather than an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // A path ending in a slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace machine::host
