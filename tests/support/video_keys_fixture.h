// A machine for the video, keyboard, frontend and launcher tests: one fixed
// drive C: on a scratch directory, the adapter of the test's choice, a
// frontend that hands over keys from two queues (scripted and typed ahead),
// and a way to run a small DOS program and get its exit code.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/drive_c.h"
#include "../support/test_scratch.h"
#include "machine/machine.h"

namespace pio_test {

inline std::string ScratchDir(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(CVSETUP_BINARY_DIR) / "pio-scratch" /
                                script_run::TestScratchName(name);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline machine::Config BaseConfig(machine::Adapter adapter = machine::Adapter::kVga) {
    machine::Config config = script_run::DriveC(ScratchDir("c"), 262144, adapter);
    config.cwd.clear();  // none given: the machine starts in the root of C: itself
    return config;
}

inline bool BootMachine(const machine::Config& config) {
    std::string error;
    bool ok = machine::Boot(config, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

// Keys from two queues: waited keys are handed over by WaitKey, typed-ahead
// keys by PollKey (and first by WaitKey too, as a keyboard would).
struct FakeKeys {
    std::deque<int> waited;
    std::deque<int> typedAhead;
    int waits = 0;
    int polls = 0;
    int beeps = 0;
    int screenChanges = 0;
    bool closed = false;
};

class FakeFrontend : public machine::Frontend {
  public:
    explicit FakeFrontend(FakeKeys* keys) : keys_(keys) {}
    int WaitKey() override {
        ++keys_->waits;
        if (!keys_->typedAhead.empty()) {
            return Pop(keys_->typedAhead);
        }
        return keys_->waited.empty() ? -1 : Pop(keys_->waited);
    }
    int PollKey() override {
        ++keys_->polls;
        return keys_->typedAhead.empty() ? -1 : Pop(keys_->typedAhead);
    }
    void Beep() override { ++keys_->beeps; }
    void ScreenChanged() override { ++keys_->screenChanges; }
    void Close() override { keys_->closed = true; }

  private:
    static int Pop(std::deque<int>& queue) {
        int key = queue.front();
        queue.pop_front();
        return key;
    }
    FakeKeys* keys_;
};

inline int RunWithKeys(FakeKeys* keys, void (*entry)()) {
    FakeFrontend frontend(keys);
    return machine::Run(entry, &frontend);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a host program with arguments (no shell), standard input from
// /dev/null, and collects its exit code and output.
inline ProcessResult RunProgram(const std::vector<std::string>& args) {
    static int calls = 0;
    std::string base =
        ScratchDir("spawn-" + std::to_string(getpid()) + "-" + std::to_string(++calls));
    std::string outPath = base + "/out.txt";
    std::string errPath = base + "/err.txt";
    pid_t pid = fork();
    if (pid == 0) {
        std::FILE* in = std::freopen("/dev/null", "r", stdin);
        std::FILE* out = std::freopen(outPath.c_str(), "w", stdout);
        std::FILE* err = std::freopen(errPath.c_str(), "w", stderr);
        (void)in;
        (void)out;
        (void)err;
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        // setsid: no controlling terminal, so the terminal frontend cannot
        // take over the test's terminal.
        setsid();
        execv(argv[0], argv.data());
        _exit(127);
    }
    ProcessResult result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

inline std::string LauncherPath() {
    return std::string(CVSETUP_BINARY_DIR) + "/cvsetup";
}
inline std::string PatternPath() {
    return std::string(CVSETUP_BINARY_DIR) + "/cvplatform-pattern";
}

}  // namespace pio_test
