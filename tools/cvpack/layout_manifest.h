// The record cvpack layout keeps of what it wrote into a distribution
// directory: one manifest at DIST's top, beside the disks (so the installer
// never sees it), listing every directory and file of the disks with each
// file's size and hash. A later layout replaces or removes only what the
// manifest lists and still finds as listed; anything else under a disk it
// would write is foreign and refused (or, with --force, removed and named).
// The lock file beside it keeps two layouts out of one DIST at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cvpack {

extern const char kManifestName[];  // "cvpack-layout.manifest"
extern const char kLockName[];      // "cvpack-layout.lock"

struct ManifestFile {
    uint64_t size = 0;
    std::string hash;  // 16 hex digits
};

struct Manifest {
    std::set<std::string> directories;          // "DISK1", "DISK1/LESSONS"
    std::map<std::string, ManifestFile> files;  // "DISK1/LESSONS/LESSON1.DA$"
};

// The hash a manifest records of bytes.
std::string ContentHash(const uint8_t* data, size_t size);
// The same of a whole host file, read in pieces. False when it cannot be read.
bool FileHash(const std::filesystem::path& path, std::string* hash);

// DIST's manifest; an absent one is empty with found false. False with a
// message when one is there but cannot be read as a manifest.
bool ReadManifest(const std::filesystem::path& dist, Manifest* manifest, bool* found,
                  std::string* error);

// Writes the manifest through a temporary file renamed into place.
bool WriteManifest(const std::filesystem::path& dist, const Manifest& manifest,
                   std::string* error);

// What a layout may not replace without --force: every entry below the
// disk directories DISKn of DIST (for each n in disks) that the manifest
// does not list, or lists with another size or hash. Each as "DIST/DISK1/
// NAME: why".
std::vector<std::string> ForeignEntries(const std::filesystem::path& dist,
                                        const std::set<int>& disks, const Manifest& manifest);

// Holds DIST's lock while it lives. Locked false when another layout has it.
class LayoutLock {
  public:
    explicit LayoutLock(const std::filesystem::path& dist);
    ~LayoutLock();
    LayoutLock(const LayoutLock&) = delete;
    LayoutLock& operator=(const LayoutLock&) = delete;
    bool locked() const { return locked_; }
    const std::string& problem() const { return problem_; }

  private:
    int fd_ = -1;
    bool locked_ = false;
    std::string problem_;
};

}  // namespace cvpack
