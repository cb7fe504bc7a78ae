// The image file and its redo log (see fat_image_file.h).
//
// The log: "CVREDO1" and a zero byte, then for each changed unit its number
// (8 bytes, little-endian) and its 512 bytes, then the commit record:
// "COMMIT" and two zero bytes, the unit count (4 bytes) and the CRC-32 of
// everything before the commit record (4 bytes). A log without a whole
// commit record, or whose checksum disagrees, was never committed: the
// image has none of its changes, and it is dropped.
#include "machine/fat_image_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace machine::fat {

namespace {

constexpr char kLogMagic[8] = {'C', 'V', 'R', 'E', 'D', 'O', '1', 0};
constexpr char kCommitMagic[8] = {'C', 'O', 'M', 'M', 'I', 'T', 0, 0};
// With 512-byte units a record is 520 bytes, so a log of two units is 8 + 2 * 520 + 16 = 1064
// bytes long.
constexpr size_t kRecordSize = 8 + kUnitSize;

// Works bit by bit, lowest bit first, without a table. Inverting on entry and on exit lets the
// result for one piece be passed as crc for the next; both callers here give one whole buffer and
// leave crc at 0.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction gives all ones when the low bit is set and zero otherwise, so the
            // polynomial is mixed in only when a 1 is shifted out.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
void Put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
uint32_t Get32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}
uint64_t Get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// True with *got below count means that the file ended first; only a host error gives false.
// Callers that need every byte must compare *got themselves, as ReplayLog does.
bool ReadAll(int fd, uint64_t offset, uint8_t* buffer, size_t count, size_t* got) {
    *got = 0;
    while (*got < count) {
        ssize_t n = ::pread(fd, buffer + *got, count - *got, static_cast<off_t>(offset + *got));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            break;
        }
        *got += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, uint64_t offset, const uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // Without this, a write that makes no progress would loop forever.
        if (n == 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Whether a new file could be made in the directory that holds path (the
// redo log must be).
bool DirectoryWritable(const std::string& path) {
    std::string dir = host::ParentOf(path);
    return ::access(dir.empty() ? "." : dir.c_str(), W_OK) == 0;
}

}  // namespace

// Whatever was open is closed first, its pending changes lost, and each failure leaves the object
// closed. The lock is taken before the log is looked at, so that the replay cannot run into the
// commit of another holder of the lock.
bool ImageFile::Open(const std::string& path, bool readOnly, std::string* error) {
    Close();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *error = "image does not exist: " + path;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = "not a regular file: " + path;
        return false;
    }
    // A commit makes its log beside the image, so a writable file in a directory that is not
    // writable is opened read-only.
    bool wantWrite = !readOnly && ::access(path.c_str(), W_OK) == 0 && DirectoryWritable(path);
    int fd = ::open(path.c_str(), (wantWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) {
        fd = ::open(path.c_str(), (wantWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    }
    if (fd < 0) {
        *error = "image cannot be opened: " + path + ": " + std::strerror(errno);
        return false;
    }
    fd_ = host::Fd(fd);
    // An exclusive lock even for reading: a second mapping of the same
    // image (or another program holding it) is refused outright.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        fd_.Reset();
        *error = "image is in use (mapped twice, or locked by another program): " + path;
        return false;
    }
    // ReplayLog works from path_, writable_ and size_, so they are set before it is called.
    path_ = path;
    writable_ = wantWrite;
    size_ = static_cast<long long>(st.st_size);
    bytesWritten_ = 0;
    pending_.clear();
    if (!ReplayLog(error)) {
        Close();
        return false;
    }
    return true;
}

bool ImageFile::CreateNew(const std::string& path, long long size, std::string* error) {
    Close();
    // O_EXCL makes an existing file fail here, so the unlink below can only hit the file this call
    // made.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        *error = "image cannot be created: " + path + ": " + std::strerror(errno);
        return false;
    }
    fd_ = host::Fd(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        fd_.Reset();
        (void)::unlink(path.c_str());  // the half-made image is ours to take back
        *error = "image cannot be created: " + path;
        return false;
    }
    path_ = path;
    writable_ = true;
    size_ = size;
    bytesWritten_ = 0;
    pending_.clear();
    return true;
}

// Pending changes are dropped, not committed: the owner calls Commit first if they are to last.
void ImageFile::Close() {
    pending_.clear();
    fd_.Reset();  // closing the descriptor drops the lock
    path_.clear();
    writable_ = false;
    size_ = 0;
}

bool ImageFile::ReplayLog(std::string* error) {
    std::string logPath = LogPath(path_);
    int raw = ::open(logPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (raw < 0) {
        return true;  // no log: the image is as its last commit left it
    }
    host::Fd log(raw);
    struct stat st {};
    if (::fstat(raw, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = "redo log cannot be read: " + logPath;
        return false;
    }
    size_t length = static_cast<size_t>(st.st_size);
    std::vector<uint8_t> bytes(length);
    size_t got = 0;
    if (!ReadAll(raw, 0, bytes.data(), length, &got) || got != length) {
        *error = "redo log cannot be read: " + logPath;
        return false;
    }
    bool complete = false;
    size_t count = 0;
    // The smallest log is 24 bytes, the magic and the commit record; the test keeps the
    // subtractions below from wrapping.
    if (length >= sizeof kLogMagic + 16 && std::memcmp(bytes.data(), kLogMagic, 8) == 0) {
        size_t body = length - 16;
        const uint8_t* commit = bytes.data() + body;
        count = Get32(commit + 8);
        // For two records body is 1048, and (1048 - 8) / 520 = 2 must equal the stored count. The
        // tests run left to right, so the checksum is worked out only for a log whose shape fits.
        complete = std::memcmp(commit, kCommitMagic, 8) == 0 &&
                   (body - sizeof kLogMagic) % kRecordSize == 0 &&
                   (body - sizeof kLogMagic) / kRecordSize == count &&
                   Crc32(bytes.data(), body) == Get32(commit + 12);
    }
    if (complete) {
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* record = bytes.data() + sizeof kLogMagic + i * kRecordSize;
            uint64_t unit = Get64(record);
            // All records are checked before one is used, so a log is taken whole or not at all. A
            // 1474560-byte image has units 0 to 2879; a record for 2880 would end at 1475072 and
            // rejects the log.
            if ((unit + 1) * kUnitSize > static_cast<uint64_t>(size_)) {
                complete = false;  // a unit the image does not have: not ours
                break;
            }
        }
    }
    if (!complete) {
        if (writable_) {
            (void)::unlink(logPath.c_str());  // never committed: the image lacks all of it
        }
        return true;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = bytes.data() + sizeof kLogMagic + i * kRecordSize;
        std::array<uint8_t, kUnitSize>& unit = pending_[Get64(record)];
        std::memcpy(unit.data(), record + 8, kUnitSize);
    }
    if (!writable_) {
        return true;  // a write-protected image reads with the log laid over it
    }
    // Units are written whole at fixed places, so a replay cut short can be run again from the
    // same log with the same result.
    for (auto& [unit, data] : pending_) {
        if (!WriteAll(fd_.Get(), unit * kUnitSize, data.data(), kUnitSize)) {
            *error = "redo log cannot be replayed: " + logPath;
            return false;
        }
    }
    pending_.clear();
    if (::fdatasync(fd_.Get()) != 0 || ::unlink(logPath.c_str()) != 0) {
        *error = "redo log cannot be replayed: " + logPath;
        return false;
    }
    return true;
}

bool ImageFile::Read(uint64_t offset, void* buffer, size_t count) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    if (!ReadAll(fd_.Get(), offset, out, count, &got)) {
        return false;
    }
    std::memset(out + got, 0, count - got);
    if (pending_.empty() || count == 0) {
        return true;
    }
    // For offset 1000 and count 100 the units are 1 and 2: unit 1 gives 24 bytes from its byte
    // 488, unit 2 the other 76 to out + 24. A zero count has returned above, since the - 1 would
    // wrap at offset 0.
    uint64_t first = offset / kUnitSize;
    uint64_t last = (offset + count - 1) / kUnitSize;
    for (auto it = pending_.lower_bound(first); it != pending_.end() && it->first <= last; ++it) {
        uint64_t unitStart = it->first * kUnitSize;
        uint64_t from = unitStart > offset ? unitStart : offset;
        uint64_t to =
            unitStart + kUnitSize < offset + count ? unitStart + kUnitSize : offset + count;
        std::memcpy(out + (from - offset), it->second.data() + (from - unitStart), to - from);
    }
    return true;
}

// Only pending_ changes here; the file is not touched until Commit. The range is tested as a whole
// first, so a write that is too long changes nothing.
bool ImageFile::Write(uint64_t offset, const void* buffer, size_t count) {
    if (!writable_ || offset + count > static_cast<uint64_t>(size_)) {
        return false;
    }
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        uint64_t unit = offset / kUnitSize;
        size_t within = offset % kUnitSize;
        size_t part = kUnitSize - within < count ? kUnitSize - within : count;
        auto it = pending_.find(unit);
        if (it == pending_.end()) {
            std::array<uint8_t, kUnitSize> data{};
            size_t got = 0;
            // The log and the image are written in whole units, so a unit that is changed in part
            // first needs its other bytes from the file. A unit that is overwritten whole skips
            // the read.
            if (part != kUnitSize &&
                !ReadAll(fd_.Get(), unit * kUnitSize, data.data(), kUnitSize, &got)) {
                return false;
            }
            it = pending_.emplace(unit, data).first;
        }
        std::memcpy(it->second.data() + within, in, part);
        in += part;
        offset += part;
        count -= part;
    }
    return true;
}

// The log is flushed before the first image byte is written, and removed after the image is
// flushed. At each point in between, either the image is untouched or a whole log exists to finish
// the job.
bool ImageFile::Commit() {
    if (pending_.empty()) {
        return true;
    }
    std::vector<uint8_t> log;
    log.reserve(sizeof kLogMagic + pending_.size() * kRecordSize + 16);
    log.insert(log.end(), kLogMagic, kLogMagic + sizeof kLogMagic);
    for (auto& [unit, data] : pending_) {
        uint8_t number[8];
        Put64(number, unit);
        log.insert(log.end(), number, number + 8);
        log.insert(log.end(), data.begin(), data.end());
    }
    // Taken before the commit record is appended, so it covers the magic and the records, the same
    // range ReplayLog checks.
    uint32_t crc = Crc32(log.data(), log.size());
    uint8_t commit[16];
    std::memcpy(commit, kCommitMagic, 8);
    Put32(commit + 8, static_cast<uint32_t>(pending_.size()));
    Put32(commit + 12, crc);
    log.insert(log.end(), commit, commit + 16);

    std::string logPath = LogPath(path_);
    bool ok = false;
    {
        int raw =
            ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        host::Fd logFd(raw);
        ok = logFd.Valid() && WriteAll(raw, 0, log.data(), log.size()) && ::fdatasync(raw) == 0;
    }
    if (ok) {
        if (afterLogFlushed_ != nullptr) {
            afterLogFlushed_();
        }
        bytesWritten_ += static_cast<long long>(log.size());
        for (auto& [unit, data] : pending_) {
            if (!WriteAll(fd_.Get(), unit * kUnitSize, data.data(), kUnitSize)) {
                ok = false;
                break;
            }
            bytesWritten_ += kUnitSize;
        }
        // The log goes only once the image holds all of it; a failure before
        // leaves the log for the next mount to replay.
        ok = ok && ::fdatasync(fd_.Get()) == 0 && ::unlink(logPath.c_str()) == 0;
    } else {
        (void)::unlink(logPath.c_str());  // an incomplete log would be dropped anyway
    }
    // After a failure too, nothing stays to be retried; Volume::Commit answers by marking its
    // volume broken.
    pending_.clear();
    return ok;
}

}  // namespace machine::fat
