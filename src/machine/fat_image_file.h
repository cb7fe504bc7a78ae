// The host side of a disk image: the image file opened and locked, its bytes
// read with the changes not yet committed laid over them, and the commit of
// those changes through a redo log beside the image ("NAME.IMG.redo": the
// changed 512-byte units with a checksum and a commit record, flushed, then
// written in place). Opening an image replays a complete log and drops an
// incomplete one, so a run stopped at any moment leaves the image as it was
// before or after one whole commit.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "machine/host_fs.h"

namespace machine::fat {

constexpr unsigned kUnitSize = 512;  // the redo log's unit of change

class ImageFile {
  public:
    ImageFile() = default;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    ~ImageFile() { Close(); }

    // Opens and locks the image (read-write when its file and directory
    // allow it and readOnly is false, else read-only). False with a message:
    // missing, no regular file, locked by another user (an image mapped
    // twice), or a redo log that cannot be replayed.
    bool Open(const std::string& path, bool readOnly, std::string* error);
    // Makes a new image of size bytes (zeros), which must not exist yet,
    // and opens it read-write.
    bool CreateNew(const std::string& path, long long size, std::string* error);
    void Close();

    bool IsOpen() const { return fd_.Valid(); }
    bool Writable() const { return writable_; }
    long long Size() const { return size_; }
    const std::string& Path() const { return path_; }

    // Reads count bytes at offset; bytes past the end of the file read as
    // zeros. False on a host read error.
    bool Read(uint64_t offset, void* buffer, size_t count);
    // Changes count bytes at offset in the pending changes (never past the
    // end of the file). False when the image is read-only or too short.
    bool Write(uint64_t offset, const void* buffer, size_t count);
    bool HasPending() const { return !pending_.empty(); }
    // Writes the pending changes through the redo log. False on a host
    // error; the pending changes are dropped either way.
    bool Commit();
    void Discard() { pending_.clear(); }

    // Host bytes written (log and image) since the image was opened.
    long long BytesWritten() const { return bytesWritten_; }

    static std::string LogPath(const std::string& image) { return image + ".redo"; }

    // For tests of a run stopped mid-commit: called once a commit's log is
    // flushed, before the image is written in place. Null: nothing.
    static void SetAfterLogFlushed(void (*hook)()) { afterLogFlushed_ = hook; }

  private:
    bool ReplayLog(std::string* error);

    host::Fd fd_;
    std::string path_;
    bool writable_ = false;
    long long size_ = 0;
    long long bytesWritten_ = 0;
    std::map<uint64_t, std::array<uint8_t, kUnitSize>> pending_;  // by unit number
    static inline void (*afterLogFlushed_)() = nullptr;
};

}  // namespace machine::fat
