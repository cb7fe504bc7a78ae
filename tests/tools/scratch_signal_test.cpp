// Scratch directories of cvinf and of the fuzz targets are removed when the
// process is stopped by SIGINT, SIGTERM or SIGHUP.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../support/test_scratch.h"
#include "../support/wait_until.h"
#include "machine/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kCvinf = std::string(CVSETUP_BINARY_DIR) + "/cvinf";

// An empty temporary directory of the test's own.
fs::path TempDir(const std::string& name) {
    fs::path dir =
        fs::path(CVSETUP_BINARY_DIR) / "tools-scratch" / script_run::TestScratchName(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// In a child before it becomes the process under test: the stopping
// signals as a plain shell starts a program, with their default actions and
// none held. A test binary started in the background or under nohup inherits
// SIGINT and SIGHUP ignored, and a program keeps a signal it was started
// with ignored, so without this the signal would never stop it.
void DefaultStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::signal(signal, SIG_DFL);
        sigaddset(&set, signal);
    }
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Waits for child to end, for up to 30 seconds; a child still running then
// is killed, so that the test fails instead of hanging.
int WaitForChild(pid_t child) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "child " << child << " did not end; killed";
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

// The one entry of dir whose name starts with prefix, once it holds a
// non-empty SETUP.INF; empty when none does within test_wait::WaitUntil's
// bound.
fs::path WaitForScratch(const fs::path& dir, const std::string& prefix) {
    fs::path found;
    test_wait::WaitUntil([&] {
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            std::error_code failure;
            if (name.rfind(prefix, 0) == 0 &&
                fs::file_size(entry.path() / "SETUP.INF", failure) > 0) {
                found = entry.path();
                return true;
            }
        }
        return false;
    });
    return found;
}

TEST(ScratchOnSignals, CvinfStoppedWhileReadingTheScriptLeavesNothing) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        fs::path temp = TempDir("cvinf-" + std::to_string(signal));
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DefaultStopSignals();
            dup2(input[0], 0);
            close(input[1]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            setenv("TMPDIR", temp.c_str(), 1);
            execl(kCvinf.c_str(), "cvinf", "check", "-", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(input[0]);
        // Part of a script; standard input stays open, so cvinf keeps reading.
        const char part[] = "[macro]\nDEFAULTDEST = \"C:\\LEARN\\\"\n";
        ASSERT_EQ(write(input[1], part, sizeof part - 1), static_cast<ssize_t>(sizeof part - 1));
        fs::path scratch = WaitForScratch(temp, "cvinf-");
        EXPECT_FALSE(scratch.empty()) << "signal " << signal;
        kill(child, signal);
        int status = WaitForChild(child);
        close(input[1]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
        EXPECT_TRUE(fs::is_empty(temp)) << "signal " << signal << ": " << scratch;
    }
}

TEST(ScratchOnSignals, CvinfEndedByTimeoutLeavesNothing) {
    // timeout stops cvinf with SIGTERM while it still waits for the script.
    fs::path temp = TempDir("cvinf-timeout");
    std::string command = "sleep 2 | env TMPDIR='" + temp.string() + "' timeout 0.5 '" + kCvinf +
                          "' check - > /dev/null 2>&1; echo $? > '" + temp.string() + "-status'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream status(temp.string() + "-status");
    int code = -1;
    status >> code;
    EXPECT_EQ(code, 124);  // timeout's own code for a command it stopped
    EXPECT_TRUE(fs::is_empty(temp));
}

// A process that registers a scratch directory with a file in it, says its
// path on fd, and waits; handled says whether a handler of its own was
// there before (it ends the process with code 7, as a fuzzer's does).
[[noreturn]] void ScratchChild(int fd, bool handled) {
    if (handled) {
        struct sigaction action {};
        action.sa_handler = [](int) { _exit(7); };
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
    }
    std::string error;
    std::string dir = scratch::MakeDir("scratch-test-", &error);
    std::ofstream(dir + "/SETUP.INF") << "x";
    // A tree as the path fuzzer makes: sub-directories, and a link to a
    // directory outside, which stays whole.
    fs::create_directories(dir + "/C/SUB/DEEP");
    std::ofstream(dir + "/C/SUB/DEEP/B.TXT") << "b";
    std::string outside = fs::path(dir).parent_path().string() + "/outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/SECRET.TXT") << "s";
    if (symlink(outside.c_str(), (dir + "/C/OUT").c_str()) != 0)
        _exit(125);
    std::string line = dir + "\n";
    if (write(fd, line.data(), line.size()) < 0)
        _exit(126);
    for (;;) pause();
}

TEST(ScratchOnSignals, TheSignalGoesOnToTheHandlerBeforeOrEndsTheProcess) {
    for (bool handled : {false, true}) {
        fs::path temp = TempDir(handled ? "handled" : "default");
        int output[2];
        ASSERT_EQ(pipe(output), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DefaultStopSignals();
            close(output[0]);
            setenv("TMPDIR", temp.c_str(), 1);
            ScratchChild(output[1], handled);
        }
        close(output[1]);
        std::string path;
        char c;
        while (read(output[0], &c, 1) == 1 && c != '\n') path += c;
        close(output[0]);
        EXPECT_TRUE(fs::exists(fs::path(path) / "SETUP.INF")) << path;
        kill(child, SIGTERM);
        int status = WaitForChild(child);
        if (handled) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        }
        EXPECT_FALSE(fs::exists(path)) << path;
        EXPECT_TRUE(fs::exists(temp / "outside" / "SECRET.TXT")) << path;
    }
}

TEST(ScratchOnSignals, RemoveDirRemovesTheFilesAndTheDirectory) {
    fs::path temp = TempDir("remove");
    const char* before = std::getenv("TMPDIR");
    std::string saved = before != nullptr ? before : "";
    setenv("TMPDIR", temp.c_str(), 1);
    std::string error;
    std::string dir = scratch::MakeDir("scratch-test-", &error);
    if (before != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_FALSE(dir.empty()) << error;
    EXPECT_EQ(fs::path(dir).parent_path(), temp);
    std::ofstream(dir + "/SETUP.INF") << "x";
    scratch::RemoveDir(dir);
    EXPECT_TRUE(fs::is_empty(temp));
}

}  // namespace
