// The host file layer: the only place where the DOS side of the machine
// touches host files and directories. Thin wrappers over the POSIX calls,
// with an owning descriptor so every path out of a caller closes it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace machine::host {

// An open host file descriptor, closed when it goes.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept;
    ~Fd() { Reset(); }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release();
    void Reset();
    // Closes it now: 0, or the host errno (the descriptor is gone either way).
    int Close();

  private:
    int fd_ = -1;
};

struct Status {
    bool exists = false;
    bool isDirectory = false;
    bool isRegular = false;
    bool isSymlink = false;  // the entry itself (lstat)
    bool writable = false;   // any write bit set
    long long size = 0;
    time_t modified = 0;
};

// Status of path, following symbolic links (isSymlink tells about the entry).
Status Stat(const std::string& path);
Status StatFd(int fd);

// The names in a directory except "." and "..", in byte order. False when
// the directory cannot be read.
bool ListDirectory(const std::string& path, std::vector<std::string>* names);

// What tells one state of a directory's list of names from another: any
// entry made, removed or renamed in it changes its change time.
struct DirectoryStamp {
    bool known = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modifiedSeconds = 0;
    long long modifiedNanoseconds = 0;
    long long changedSeconds = 0;
    long long changedNanoseconds = 0;
    bool operator==(const DirectoryStamp&) const = default;
};
// The stamp of a directory now (known is false when it cannot be read).
DirectoryStamp StampOf(const std::string& path);
// ListDirectory that also gives the directory's stamp as it was before the
// names were read, and whether that stamp is settled: old enough that any
// later change of the directory must carry another stamp, whatever the
// granularity of the host file system's times.
bool ListDirectoryStamped(const std::string& path, std::vector<std::string>* names,
                          DirectoryStamp* stamp, bool* settled);

// The canonical absolute form of an existing path, or false.
bool RealPath(const std::string& path, std::string* real);
// True when path (canonical) is root (canonical) or lies below it.
bool IsWithin(const std::string& root, const std::string& path);

// Result codes of the calls below: 0, or the host errno.
enum OpenMode { kHostRead, kHostWrite, kHostReadWrite };
// Opens a regular file; anything else (a FIFO, a socket, a device) fails
// with EACCES at once, never waiting.
Fd OpenExisting(const std::string& path, OpenMode mode, int* error);
// Creates or truncates (exclusive: must not exist); never follows a final
// symbolic link, and never opens an entry that is no regular file (EACCES,
// or EEXIST when exclusive).
Fd Create(const std::string& path, bool exclusive, int* error);
// A descriptor of its own for the regular file open at fd (EACCES for
// anything else).
Fd DuplicateRegular(int fd, int* error);
int Read(int fd, void* buffer, unsigned count, int* error);
int Write(int fd, const void* buffer, unsigned count, int* error);
long long Seek(int fd, long long offset, int whence);
int Truncate(int fd, long long size);
int SetModified(int fd, time_t when);
int SetWritable(const std::string& path, bool writable);
int Unlink(const std::string& path);
int Rename(const std::string& from, const std::string& to);
int MakeDirectory(const std::string& path);
int RemoveDirectory(const std::string& path);

// Free and total bytes of the file system holding path, or false.
bool FileSystemSpace(const std::string& path, long long* freeBytes, long long* totalBytes);

// The parent directory and last component of a host path.
std::string ParentOf(const std::string& path);
std::string BaseName(const std::string& path);

}  // namespace machine::host
