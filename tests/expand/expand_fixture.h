// A machine for the expand tests: drive C: on a scratch directory (and, when
// asked, a small drive D: with a set free space), host helpers to put bytes
// into files and read them back, and helpers that open DOS handles on them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/test_scratch.h"
#include "expand/lzss_decoder.h"
#include "expand/packed_header.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "machine/machine.h"

namespace expand_test {

using Bytes = std::vector<uint8_t>;

inline Bytes B(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

inline Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::string Hex(const Bytes& bytes, size_t max = 64) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size() && i < max; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
        out += ' ';
    }
    if (bytes.size() > max) {
        out += "... (" + std::to_string(bytes.size()) + " bytes)";
    }
    return out;
}

inline std::string ScratchDir(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(CVSETUP_BINARY_DIR) / "expand-scratch" /
                                script_run::TestScratchName(name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline void WriteHost(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct MachineOptions {
    size_t memoryBudget = 262144;
    long long freeOnD = -1;  // >= 0: a drive D: with that much free space
};

// Boots a machine with C: (and D:) on fresh scratch directories.
class ExpandMachine : public ::testing::Test {
  protected:
    void SetUp() override { BootWith(MachineOptions{}); }

    void TearDown() override {
        ReleasePacked();
        machine::ClearFaults();
    }

    void BootWith(const MachineOptions& options) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        cDir = ScratchDir(name + "/c");
        machine::Config config;
        machine::DriveSpec c;
        c.letter = 'C';
        c.disks.push_back(cDir);
        config.drives.push_back(c);
        if (options.freeOnD >= 0) {
            dDir = ScratchDir(name + "/d");
            machine::DriveSpec d;
            d.letter = 'D';
            d.disks.push_back(dDir);
            d.freeBytes = options.freeOnD;
            config.drives.push_back(d);
        }
        config.memoryBudget = options.memoryBudget;
        std::string error;
        ASSERT_TRUE(machine::Boot(config, &error)) << error;
    }

    std::string Host(const std::string& name) const { return cDir + "/" + name; }

    // Writes bytes to C:\<name> and opens it for reading.
    int OpenBytes(const std::string& name, const Bytes& bytes) {
        WriteHost(Host(name), bytes);
        int handle = dos::DosOpen(("C:\\" + name).c_str(), dos::kOpenRead);
        EXPECT_GE(handle, 0) << name;
        return handle;
    }

    // Creates an empty C:\<name> (or D:) for reading and writing.
    int CreateOutput(const std::string& dosPath) {
        int handle = dos::DosCreate(dosPath.c_str(), 0);
        EXPECT_GE(handle, 0) << dosPath;
        return handle;
    }

    std::string cDir;
    std::string dDir;
};

}  // namespace expand_test
