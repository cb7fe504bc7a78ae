// Scratch directories removed on exit paths and on stopping signals (see
// scratch_dir.h). The signal handler uses only system calls on paths kept in
// fixed buffers: it allocates nothing.
#include "machine/scratch_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace scratch {
namespace {

constexpr int kSlots = 8;
constexpr size_t kPathMax = 4096;
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// A registered directory; an empty path is a free slot.
struct Slot {
    char path[kPathMax];
};
Slot Slots[kSlots];
struct sigaction Previous[kSignalCount];

constexpr int kTreeDepthMax = 8;

// Removes the entry name of the directory parent, and all it holds when it
// is a directory (up to depth levels below), with system calls alone. A
// symbolic link is removed, never followed.
void RemoveTree(int parent, const char* name, int depth) {
    int dir = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        (void)unlinkat(parent, name, 0);  // not a directory: removed as it is, or left
        return;
    }
    alignas(8) char buffer[2048];
    // A second pass from the start takes what removals during the first one
    // made the reading skip; there is no third.
    for (int pass = 0; pass < 2; ++pass) {
        (void)lseek(dir, 0, SEEK_SET);  // a directory opened here always rewinds
        for (;;) {
            long read = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (read <= 0)
                break;
            for (long offset = 0; offset < read;) {
                // struct linux_dirent64: inode, offset, record length, type,
                // name.
                unsigned short length;
                std::memcpy(&length, buffer + offset + 16, sizeof length);
                const unsigned char type = static_cast<unsigned char>(buffer[offset + 18]);
                const char* entry = buffer + offset + 19;
                if (std::strcmp(entry, ".") != 0 && std::strcmp(entry, "..") != 0) {
                    if ((type == DT_DIR || type == DT_UNKNOWN) && depth > 0) {
                        RemoveTree(dir, entry, depth - 1);
                    } else {
                        (void)unlinkat(dir, entry, 0);  // what cannot go keeps its parent
                    }
                }
                offset += length;
            }
        }
    }
    (void)close(dir);                            // only read
    (void)unlinkat(parent, name, AT_REMOVEDIR);  // fails only when something stayed inside
}

void RemoveWithSystemCalls(const char* path) {
    RemoveTree(AT_FDCWD, path, kTreeDepthMax);
}

void OnSignal(int signal) {
    RemoveAllFromSignal();
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] != signal)
            continue;
        const struct sigaction& before = Previous[i];
        if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL &&
            before.sa_handler != SIG_IGN) {
            before.sa_handler(signal);
            return;
        }
        if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
            siginfo_t info{};
            info.si_signo = signal;
            before.sa_sigaction(signal, &info, nullptr);
            return;
        }
    }
    // Ends the process as the signal would have.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

// Puts OnSignal in place for each signal where something else is (a handler
// installed since the last call is kept as the one to go on to).
void InstallHandlers() {
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current {};
        sigaction(kSignals[i], nullptr, &current);
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == OnSignal)
            continue;
        // A signal the process ignores stays ignored.
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        for (int other : kSignals) sigaddset(&action.sa_mask, other);
        Previous[i] = current;
        sigaction(kSignals[i], &action, nullptr);
    }
}

// Runs with the stopping signals held, so that the handler never sees a slot
// half written.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kSignals) sigaddset(&set, signal);
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

  private:
    sigset_t saved_;
};

}  // namespace

std::string MakeDir(const char* prefix, std::string* error, Where where) {
    std::error_code failure;
    std::filesystem::path base = std::filesystem::temp_directory_path(failure);
    if (failure)
        base = "/tmp";
    if (where == Where::kMemoryIfAny && std::filesystem::is_directory("/dev/shm", failure))
        base = "/dev/shm";
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    if (pattern.size() >= kPathMax) {
        *error = "the temporary directory's path is too long";
        return std::string();
    }
    SignalsHeld held;
    Slot* free = nullptr;
    for (Slot& slot : Slots) {
        if (slot.path[0] == '\0') {
            free = &slot;
            break;
        }
    }
    if (free == nullptr) {
        *error = "too many scratch directories";
        return std::string();
    }
    std::memcpy(free->path, pattern.c_str(), pattern.size() + 1);
    if (mkdtemp(free->path) == nullptr) {
        free->path[0] = '\0';
        *error = "cannot make a scratch directory in " + base.string();
        return std::string();
    }
    InstallHandlers();
    return std::string(free->path);
}

void RemoveAllFromSignal() {
    for (Slot& slot : Slots) {
        if (slot.path[0] != '\0')
            RemoveWithSystemCalls(slot.path);
        slot.path[0] = '\0';
    }
}

void RemoveDir(const std::string& dir) {
    if (dir.empty())
        return;
    SignalsHeld held;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    for (Slot& slot : Slots) {
        if (dir == slot.path)
            slot.path[0] = '\0';
    }
}

}  // namespace scratch
