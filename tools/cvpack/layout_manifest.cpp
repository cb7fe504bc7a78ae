// The layout manifest and lock (see layout_manifest.h).
#include "layout_manifest.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace cvpack {

// Keeps and checks the record of what a layout wrote into a distribution directory. WriteManifest
// stores names, sizes and hashes as text lines, ReadManifest takes them back strictly, and
// ForeignEntries compares them with what is now under the disk directories and images. ContentHash
// and FileHash share one running hash, so a file hashed in memory and one hashed in pieces give
// the same text. LayoutLock is separate from these functions: none of them takes the lock, so a
// caller must hold it around its reading, checking and writing.
const char kManifestName[] = "cvpack-layout.manifest";
const char kLockName[] = "cvpack-layout.lock";

namespace {

// ReadManifest compares the first line with this text exactly, so a changed wording makes
// manifests already on disk unreadable.
const char kHeader[] = "# cvpack layout manifest: the directories and files it wrote here";

std::string Shown(const fs::path& dist, const std::string& relative) {
    return (dist / relative).string();
}

bool ReadBytes(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

// FNV-1a, 64 bits: enough to tell a file changed since it was written.
namespace {

constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;

// Continues from the given hash, so feeding a file piece by piece gives the same value as feeding
// it at once.
uint64_t HashOn(uint64_t hash, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Leading zeros are kept so that the text is always 16 digits, the length ReadManifest insists on;
// the 17th byte is the terminator.
std::string HashText(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

std::string ContentHash(const uint8_t* data, size_t size) {
    return HashText(HashOn(kHashStart, data, size));
}

bool FileHash(const fs::path& path, std::string* hash) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::vector<char> chunk(size_t{1} << 20);
    uint64_t value = kHashStart;
    // The last read usually comes up short and sets the fail state, which ends the loop, but
    // gcount still tells how much arrived. A file of 1.5 MiB takes one full piece and one half
    // piece; an empty file keeps the start value.
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        value = HashOn(value, reinterpret_cast<const uint8_t*>(chunk.data()),
                       static_cast<size_t>(in.gcount()));
    }
    // Reaching the end also sets the fail bit, so only bad() tells a real read error. The caller's
    // hash is left untouched on failure.
    if (in.bad()) {
        return false;
    }
    *hash = HashText(value);
    return true;
}

bool ReadManifest(const fs::path& dist, Manifest* manifest, bool* found, std::string* error) {
    *manifest = Manifest{};
    *found = false;
    fs::path path = dist / kManifestName;
    std::error_code ec;
    // The link itself is looked at, not its target: a dangling link under the manifest's name
    // counts as present and then fails to open, instead of passing for an absent manifest.
    if (!fs::exists(fs::symlink_status(path, ec)))
        return true;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line != kHeader) {
        *error = path.string() + " is not a manifest cvpack layout wrote";
        return false;
    }
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream fields(line);
        std::string kind, name, hash;
        unsigned long long size = 0;
        // Fields are split at blanks, so a name holding a blank cannot be read back. An empty line
        // has no kind and is refused like any other unknown line. After a refusal manifest may
        // hold the lines read so far, so callers must go by the return value.
        fields >> kind >> name;
        if (kind == "dir" && !name.empty()) {
            manifest->directories.insert(name);
        } else if (kind == "file" && (fields >> size >> hash) && hash.size() == 16) {
            manifest->files[name] = ManifestFile{size, hash};
        } else {
            *error = path.string() + ":" + std::to_string(number) + ": not a manifest line";
            return false;
        }
    }
    *found = true;
    return true;
}

bool WriteManifest(const fs::path& dist, const Manifest& manifest, std::string* error) {
    // Set and map iterate in sorted order, so equal manifests give equal bytes.
    std::string text = std::string(kHeader) + "\n";
    for (const std::string& dir : manifest.directories) text += "dir " + dir + "\n";
    for (const auto& [name, file] : manifest.files)
        text += "file " + name + " " + std::to_string(file.size) + " " + file.hash + "\n";
    fs::path path = dist / kManifestName;
    // The temporary file lies in the same directory so that the rename stays within one file
    // system and replaces the old manifest in one step.
    fs::path temporary = dist / (std::string(kManifestName) + ".new");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes what is still buffered, so a full disk may show only here; the check has
        // to come after it.
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temporary, ec);  // a partial manifest is never left
            *error = temporary.string() + ": cannot write";
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        *error = path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Looks from the disk to the manifest, not the other way: a listed file that is gone is not
// reported. Each disk number is checked in both forms, as DISKn.IMG and as the directory DISKn,
// since an earlier layout may have used the other form.
std::vector<std::string> ForeignEntries(const fs::path& dist, const std::set<int>& disks,
                                        const Manifest& manifest) {
    std::vector<std::string> foreign;
    for (int disk : disks) {
        const std::string top = "DISK" + std::to_string(disk);
        std::error_code ec;
        // The disk as an image (--images): one file at DIST's top.
        const std::string image = top + ".IMG";
        fs::file_status imageStatus = fs::symlink_status(dist / image, ec);
        if (!ec && fs::exists(imageStatus)) {
            auto listed = manifest.files.find(image);
            std::vector<uint8_t> bytes;
            // The status is that of the entry itself, so a symbolic link is not a regular file and
            // counts as foreign even under a listed name.
            if (!fs::is_regular_file(imageStatus) || listed == manifest.files.end()) {
                foreign.push_back(Shown(dist, image) + ": a file no manifest lists");
            } else if (!ReadBytes(dist / image, &bytes) || bytes.size() != listed->second.size ||
                       ContentHash(bytes.data(), bytes.size()) != listed->second.hash) {
                foreign.push_back(Shown(dist, image) + ": changed since the layout that wrote it");
            }
        }
        ec.clear();
        fs::file_status status = fs::symlink_status(dist / top, ec);
        if (ec || !fs::exists(status))
            continue;
        if (!fs::is_directory(status)) {
            foreign.push_back(Shown(dist, top) + ": not a directory a layout made");
            continue;
        }
        // An unlisted directory is reported, and the walk still goes into it, so its contents are
        // named as well.
        if (manifest.directories.count(top) == 0)
            foreign.push_back(Shown(dist, top) + ": a directory no manifest lists");
        // The iterator does not enter directories reached through symbolic links; such a link is
        // reported below as an unlisted file.
        for (fs::recursive_directory_iterator it(dist / top, ec), end; !ec && it != end;
             it.increment(ec)) {
            // Rebuilds the manifest's form of the name, with forward slashes and without DIST, as
            // in "DISK1/LESSONS/LESSON1.DA$".
            std::string relative =
                top + "/" + it->path().lexically_relative(dist / top).generic_string();
            fs::file_status entry = it->symlink_status(ec);
            if (fs::is_directory(entry)) {
                if (manifest.directories.count(relative) == 0)
                    foreign.push_back(Shown(dist, relative) + ": a directory no manifest lists");
                continue;
            }
            auto listed = manifest.files.find(relative);
            if (!fs::is_regular_file(entry) || listed == manifest.files.end()) {
                foreign.push_back(Shown(dist, relative) + ": a file no manifest lists");
                continue;
            }
            std::vector<uint8_t> bytes;
            // The size is compared first, so the hash is computed only when the size agrees.
            if (!ReadBytes(it->path(), &bytes) || bytes.size() != listed->second.size ||
                ContentHash(bytes.data(), bytes.size()) != listed->second.hash) {
                foreign.push_back(Shown(dist, relative) +
                                  ": changed since the layout that wrote it");
            }
        }
        // A walk that broke off is reported as an entry too; otherwise a directory read in part
        // would look fully checked.
        if (ec)
            foreign.push_back(Shown(dist, top) + ": " + ec.message());
    }
    return foreign;
}

LayoutLock::LayoutLock(const fs::path& dist) {
    fs::path path = dist / kLockName;
    // The file is created when missing and its contents do not matter. O_CLOEXEC keeps the
    // descriptor out of programs this process starts, which could otherwise hold the lock after it
    // ends.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        problem_ = path.string() + ": " + std::strerror(errno);
        return;
    }
    // LOCK_NB makes a held lock fail at once instead of waiting. On failure the descriptor stays
    // open until the destructor closes it, and locked_ stays false, so callers must test locked()
    // before writing.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        problem_ = errno == EWOULDBLOCK
                       ? "another cvpack layout is writing " + dist.string() + " (it holds " +
                             path.string() + ")"
                       : path.string() + ": " + std::strerror(errno);
        return;
    }
    locked_ = true;
}

LayoutLock::~LayoutLock() {
    // The lock file itself stays in DIST. Its presence means nothing; the lock on it counts, so a
    // file left by a process that died does not block the next layout.
    if (fd_ >= 0)
        (void)::close(fd_);  // closing drops the lock; nothing was written through it
}

}  // namespace cvpack
