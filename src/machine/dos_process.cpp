// The environment, the program's own path, the break signal and the end of
// the process. DosExit does not restore the terminal: the launcher does that
// once Run has returned the exit code.
#include "machine/dos_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/dos_process_internal.h"
#include "machine/machine_internal.h"

namespace {

struct ProcessState {
    std::vector<std::pair<std::string, std::string>> environment;  // names in upper case
    std::optional<std::string> programPath;
    bool breakIgnored = false;
    std::string programImage;  // host path; empty: the running executable
    int imageFd = -1;          // opened at the first read of the image
};
ProcessState process;

// The image's host descriptor, opened once per boot.
int ImageDescriptor() {
    if (process.imageFd < 0) {
        const char* path =
            process.programImage.empty() ? "/proc/self/exe" : process.programImage.c_str();
        process.imageFd = open(path, O_RDONLY | O_CLOEXEC);
    }
    return process.imageFd;
}

bool SameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char cb = (b[i] >= 'a' && b[i] <= 'z') ? static_cast<char>(b[i] - 32) : b[i];
        if (a[i] != cb) {
            return false;
        }
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

namespace machine::internal {

void SetupProcess(const Config& config) {
    if (process.imageFd >= 0)
        (void)close(process.imageFd);  // only read
    process = ProcessState{};
    process.programImage = config.programImage;
    for (const auto& [name, value] : config.environment) {
        std::string upper = name;
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 32);
            }
        }
        bool replaced = false;
        for (auto& entry : process.environment) {
            if (entry.first == upper) {
                entry.second = value;  // a later setting wins, as with SET
                replaced = true;
            }
        }
        if (!replaced) {
            process.environment.emplace_back(upper, value);
        }
    }
    process.programPath = config.startPath;
}

void ResetRunState() {
    process.breakIgnored = false;
}

}  // namespace machine::internal

namespace dos {

const char* DosGetEnv(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const auto& [key, value] : process.environment) {
        if (SameName(key, name)) {
            return value.c_str();
        }
    }
    return nullptr;
}

const char* DosProgramPath() {
    return process.programPath ? process.programPath->c_str() : nullptr;
}

long DosProgramImageLength() {
    struct stat info;
    int fd = ImageDescriptor();
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return info.st_size;
}

int DosReadProgramImage(long offset, void* buffer, unsigned count) {
    int fd = ImageDescriptor();
    if (fd < 0 || offset < 0 || buffer == nullptr)
        return -1;
    ssize_t got = pread(fd, buffer, count, offset);
    return got < 0 ? -1 : static_cast<int>(got);
}

void DosExit(int code) {
    throw machine::internal::ProcessExit{code & 0xFF};
}

void DosSetBreakIgnored(bool ignored) {
    process.breakIgnored = ignored;
}

}  // namespace dos

namespace machine {

bool BreakIgnored() {
    return process.breakIgnored;
}

}  // namespace machine
