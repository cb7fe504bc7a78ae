// Scratch host directories and a machine booted on them, for tests of the
// DOS side of the virtual machine: each test makes the drives it needs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace dos_test {

// A fresh directory under /tmp, removed with everything in it at the end.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/cvsetup-pcore-XXXXXX";
        char* made = mkdtemp(pattern);
        path_ = made ? made : "";
    }
    ~TempDir() {
        std::error_code ignored;
        // Read-only files and directories made by tests must not stop removal.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            std::filesystem::permissions(
                it->path(), std::filesystem::perms::owner_all,
                std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow,
                ignored);
        }
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // A subdirectory, made on the way.
    std::string Dir(const std::string& name) const {
        std::string dir = path_ + "/" + name;
        std::filesystem::create_directories(dir);
        return dir;
    }

  private:
    std::string path_;
};

inline void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool HostExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored).type() !=
           std::filesystem::file_type::not_found;
}

inline machine::DriveSpec Fixed(char letter, const std::string& dir) {
    machine::DriveSpec mapping;
    mapping.letter = letter;
    mapping.kind = machine::DriveKind::kFixed;
    mapping.disks = {dir};
    return mapping;
}

inline machine::DriveSpec Removable(char letter, std::vector<std::string> disks, int inserted = 1) {
    machine::DriveSpec mapping;
    mapping.letter = letter;
    mapping.kind = machine::DriveKind::kRemovable;
    mapping.disks = std::move(disks);
    mapping.inserted = inserted;
    return mapping;
}

// Boots a machine with the drives given and fails the test if it cannot.
inline void BootDrives(std::vector<machine::DriveSpec> drives, int floppies = 1) {
    machine::Config config;
    config.drives = std::move(drives);
    config.floppies = floppies;
    std::string error;
    ASSERT_TRUE(machine::Boot(config, &error)) << error;
}

}  // namespace dos_test
