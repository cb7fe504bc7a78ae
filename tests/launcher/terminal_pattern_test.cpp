// The platform's pattern program in a real terminal (tmux): the pattern of
// characters shows with box drawing as Unicode, and the DOS key codes read
// for the keys tmux sends are those of the keyboard table.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../support/tmux_session.h"

namespace {

const std::string kProgram = std::string(CVSETUP_BINARY_DIR) + "/cvplatform-pattern";

std::string Capture(const std::vector<std::string>& args) {
    int pipes[2];
    if (pipe(pipes) != 0) {
        return "";
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipes[1], 1);
        close(pipes[0]);
        close(pipes[1]);
        std::FILE* err = std::freopen("/dev/null", "w", stderr);
        (void)err;
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipes[1]);
    std::string out;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipes[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<size_t>(got));
    }
    close(pipes[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

bool HaveTmux() {
    return Capture({"sh", "-c", "command -v tmux"}).find("tmux") != std::string::npos;
}

// The terminal type for the program inside tmux: tmux's own when the
// machine has its description, else xterm's.
std::string TermName() {
    std::string found = Capture({"sh", "-c", "infocmp tmux-256color >/dev/null 2>&1 && echo yes"});
    return found.find("yes") != std::string::npos ? "tmux-256color" : "xterm-256color";
}

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

class Tmux {
  public:
    Tmux() : socket_(tmux_test::UniqueSocket("cvpio")) {}
    ~Tmux() { Run({"kill-server"}); }
    std::string Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
        return Capture(args);
    }
    // Starts command in the session "pattern", a pane of 100 x 30.
    void Start(const std::string& command) {
        Run({"new-session", "-d", "-x", "100", "-y", "30", "-s", "pattern", command});
    }
    std::string Screen() { return Run({"capture-pane", "-p", "-t", "pattern"}); }
    // Polls the pane until text shows (test_wait::WaitUntil's bound).
    bool WaitFor(const std::string& text, std::string* screen) {
        return test_wait::WaitUntil([&] {
            *screen = Screen();
            return screen->find(text) != std::string::npos;
        });
    }

  private:
    std::string socket_;
};

std::string ReadFile(const std::string& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            text.append(buffer, got);
        }
        std::fclose(file);
    }
    return text;
}

// A session typed in the terminal with --record plays again headless from
// the recorded script: the same keys in the same order (text, named keys,
// disk and door changes in their place) to the same last screen and exit
// code.
TEST(TerminalPattern, ARecordedSessionPlaysAgainHeadless) {
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    setenv("LANG", "C.UTF-8", 1);
    std::string base =
        std::string(CVSETUP_BINARY_DIR) + "/pio-terminal-record-" + std::to_string(getpid());
    std::string disk1 = base + "/DISK1";
    std::string disk2 = base + "/DISK2";
    Capture({"mkdir", "-p", disk1, disk2});
    std::string record = base + "/session.keys";
    std::string done = base + "/rc";
    std::string drives = " --drive=C:=/tmp --drive=A:=" + Quote(disk1 + "," + disk2);
    Tmux tmux;
    std::string command = "env LANG=C.UTF-8 TERM=" + TermName() + " " + Quote(kProgram) + drives +
                          " --record " + Quote(record) + "; echo $? > " + Quote(done) +
                          "; sleep 30";
    tmux.Start(command);
    std::string screen;
    ASSERT_TRUE(tmux.WaitFor("A: disk 1/2 (DISK1)", &screen)) << screen;
    struct Step {
        std::vector<std::string> keys;  // tmux send-keys arguments
        const char* shows;              // what the pane shows afterwards
    } steps[] = {
        {{"F1"}, "key #1 0x3B00"},        {{"-l", "a\"\\"}, "key #4 0x005C"},
        {{"F11"}, "A: disk 2/2 (DISK2)"}, {{"Up"}, "key #5 0x4800"},
        {{"F12"}, "A: door open"},        {{"Enter"}, "key #6 0x000D"},
        {{"C-x"}, "key #7 0x0018"},
    };
    for (const Step& step : steps) {
        std::vector<std::string> args = {"send-keys", "-t", "pattern"};
        args.insert(args.end(), step.keys.begin(), step.keys.end());
        tmux.Run(args);
        EXPECT_TRUE(tmux.WaitFor(step.shows, &screen)) << step.shows << "\n" << screen;
    }
    // The DOS screen as it stands before the last key: the rows the replay
    // must show too.
    std::vector<std::string> rows;
    for (size_t start = 0; rows.size() < 25 && start < screen.size();) {
        size_t end = screen.find('\n', start);
        end = end == std::string::npos ? screen.size() : end;
        std::string row = screen.substr(start, end - start);
        while (!row.empty() && row.back() == ' ') {
            row.pop_back();
        }
        rows.push_back(row);
        start = end + 1;
    }
    tmux.Run({"send-keys", "-t", "pattern", "C-x"});
    std::string rc;
    test_wait::WaitUntil([&] {
        rc = ReadFile(done);
        return rc.find('\n') != std::string::npos;
    });
    EXPECT_EQ(rc, "0\n");
    std::string keys = ReadFile(record);
    EXPECT_NE(keys.find("\nF1 \"a\\\"\\\\\"\ninsert A: 2\nUP\nopen A:\nENTER\nCTRL+X CTRL+X\n"),
              std::string::npos)
        << keys;

    // Played again headless, with a dump where the terminal's screen was
    // read, and the same end.
    std::string last = keys.substr(0, keys.rfind("CTRL+X"));
    std::string replay = base + "/replay.keys";
    std::FILE* file = std::fopen(replay.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs((last + "\ndump " + base + "/before.txt\n" + keys.substr(last.size())).c_str(),
               file);
    std::fclose(file);
    std::string out =
        Capture({"sh", "-c",
                 Quote(kProgram) + drives + " --keys " + Quote(replay) + " --screen " +
                     Quote(base + "/after.txt") + " 2>&1; echo rc=$?"});
    EXPECT_EQ(out, "cvplatform-pattern: exit 0\nrc=0\n");
    std::string before = ReadFile(base + "/before.txt");
    for (int row = 0; row < 25; ++row) {
        size_t start = 0;
        for (int i = 0; i < row; ++i) {
            start = before.find('\n', start) + 1;
        }
        std::string line = before.substr(start, before.find('\n', start) - start);
        EXPECT_EQ(line, row < static_cast<int>(rows.size()) ? rows[row] : "") << "row " << row;
    }
    EXPECT_NE(ReadFile(base + "/after.txt").find("key #8 0x0018"), std::string::npos);
    Capture({"rm", "-rf", base});
}

// While the program writes a file, the status line names it and the bytes
// written so far, next to the drives.
TEST(TerminalPattern, StatusLineShowsTheFileBeingWritten) {
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    setenv("LANG", "C.UTF-8", 1);
    std::string base =
        std::string(CVSETUP_BINARY_DIR) + "/pio-terminal-progress-" + std::to_string(getpid());
    Capture({"mkdir", "-p", base + "/C", base + "/DISK1"});
    Tmux tmux;
    std::string command = "env LANG=C.UTF-8 TERM=" + TermName() + " " + Quote(kProgram) +
                          " --drive=C:=" + Quote(base + "/C") +
                          " --drive=A:=" + Quote(base + "/DISK1") + "; sleep 30";
    tmux.Start(command);
    std::string screen;
    ASSERT_TRUE(tmux.WaitFor("A: disk 1/1 (DISK1)  F11", &screen)) << screen;
    tmux.Run({"send-keys", "-t", "pattern", "F2"});
    EXPECT_TRUE(
        tmux.WaitFor("A: disk 1/1 (DISK1)  writing C:\\PATTERN.LOG 1000 bytes  F11", &screen))
        << screen;
    tmux.Run({"send-keys", "-t", "pattern", "F2"});
    EXPECT_TRUE(tmux.WaitFor("writing C:\\PATTERN.LOG 2000 bytes", &screen)) << screen;
    Capture({"rm", "-rf", base});
}

TEST(TerminalPattern, DrawsThePatternAndEchoesKeyCodes) {
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    setenv("LANG", "C.UTF-8", 1);
    std::string done =
        std::string(CVSETUP_BINARY_DIR) + "/pio-terminal-" + std::to_string(getpid()) + ".rc";
    std::remove(done.c_str());
    Tmux tmux;
    std::string command = "env LANG=C.UTF-8 TERM=" + TermName() + " " + Quote(kProgram) +
                          " --drive=C:=/tmp; echo $? > " + Quote(done) + "; sleep 30";
    tmux.Start(command);

    std::string screen;
    // The teletype line is the last thing the pattern draws: once it is on the
    // terminal, so is the rest.
    ASSERT_TRUE(tmux.WaitFor("teletype line", &screen)) << screen;
    for (const char* expected :
         {"┌──", "──┐", "└──", "──┘", "│  PATTERN single box", "╔══", "══╗", "╚══", "══╝",
          "║  PATTERN double box", "░▒▓█", "↑↓→←", "teletype line"}) {
        EXPECT_NE(screen.find(expected), std::string::npos) << expected << "\n" << screen;
    }

    struct Key {
        const char* name;
        const char* code;
    } keys[] = {
        {"F1", "0x3B00"},    {"Up", "0x4800"},   {"Down", "0x5000"},   {"Left", "0x4B00"},
        {"Right", "0x4D00"}, {"Home", "0x4700"}, {"End", "0x4F00"},    {"PPage", "0x4900"},
        {"NPage", "0x5100"}, {"DC", "0x5300"},   {"Escape", "0x001B"}, {"Enter", "0x000D"},
        {"C-x", "0x0018"},
    };
    int count = 0;
    for (const Key& key : keys) {
        tmux.Run({"send-keys", "-t", "pattern", key.name});
        std::string want = "key #" + std::to_string(++count) + " " + key.code;
        EXPECT_TRUE(tmux.WaitFor(want, &screen)) << key.name << " wanted " << want << "\n"
                                                 << screen;
    }
    // A second Ctrl+X in a row ends the program with exit code 0.
    tmux.Run({"send-keys", "-t", "pattern", "C-x"});
    std::string rc;
    test_wait::WaitUntil([&] {
        rc = ReadFile(done);
        return rc.find('\n') != std::string::npos;
    });
    EXPECT_EQ(rc, "0\n");
    std::remove(done.c_str());
}

TEST(TerminalPattern, StatusLineHostKeysAndASmallTerminal) {
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    setenv("LANG", "C.UTF-8", 1);
    std::string base =
        std::string(CVSETUP_BINARY_DIR) + "/pio-terminal-disks-" + std::to_string(getpid());
    std::string disk1 = base + "/DISK1";
    std::string disk2 = base + "/DISK2";
    Capture({"mkdir", "-p", disk1, disk2});
    Tmux tmux;
    std::string command = "env LANG=C.UTF-8 TERM=" + TermName() + " " + Quote(kProgram) +
                          " --drive=C:=/tmp --drive=A:=" + Quote(disk1 + "," + disk2) +
                          "; sleep 30";
    tmux.Start(command);
    std::string screen;
    // The status line under the DOS screen names each removable drive's disk.
    EXPECT_TRUE(tmux.WaitFor("A: disk 1/2 (DISK1)  F11 next disk, F12 door", &screen)) << screen;
    tmux.Run({"send-keys", "-t", "pattern", "F11"});
    EXPECT_TRUE(tmux.WaitFor("A: disk 2/2 (DISK2)", &screen)) << screen;
    tmux.Run({"send-keys", "-t", "pattern", "F12"});
    EXPECT_TRUE(tmux.WaitFor("A: door open", &screen)) << screen;
    tmux.Run({"send-keys", "-t", "pattern", "F12"});
    EXPECT_TRUE(tmux.WaitFor("A: disk 2/2 (DISK2)", &screen)) << screen;
    // Host keys never reach the program.
    EXPECT_EQ(screen.find("key #"), std::string::npos) << screen;

    tmux.Run({"resize-window", "-t", "pattern", "-x", "70", "-y", "20"});
    EXPECT_TRUE(tmux.WaitFor("smaller than 80x25", &screen)) << screen;
    tmux.Run({"resize-window", "-t", "pattern", "-x", "100", "-y", "30"});
    EXPECT_TRUE(tmux.WaitFor("PATTERN double box", &screen)) << screen;
    EXPECT_EQ(screen.find("smaller than"), std::string::npos) << screen;
    tmux.Run({"send-keys", "-t", "pattern", "Tab"});
    EXPECT_TRUE(tmux.WaitFor("key #1 0x0009", &screen)) << screen;
    Capture({"rm", "-rf", base});
}

// Waits for a file to have a line in it (test_wait::WaitUntil's bound).
std::string WaitForFile(const std::string& path) {
    std::string text;
    test_wait::WaitUntil([&] {
        text = ReadFile(path);
        return text.find('\n') != std::string::npos;
    });
    return text;
}

TEST(TerminalPattern, AsciiStandInsWithoutUtf8AndUnknownSequencesSwallowed) {
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    std::string output =
        std::string(CVSETUP_BINARY_DIR) + "/pio-terminal-stdout-" + std::to_string(getpid());
    Tmux tmux;
    // Standard output goes to a file: the screen is drawn on /dev/tty all the same.
    std::string command = "env LANG=C LC_ALL=C TERM=" + TermName() + " " + Quote(kProgram) +
                          " --drive=C:=/tmp > " + Quote(output) + "; sleep 30";
    tmux.Start(command);
    std::string screen;
    // The teletype line is the last thing the pattern draws: once it is on the
    // terminal, so is the rest.
    ASSERT_TRUE(tmux.WaitFor("teletype line", &screen)) << screen;
    for (const char* expected : {"+-----", "-----+", "|  PATTERN single box", "+=====", "=====+",
                                 "|  PATTERN double box", "shades #### and arrows ^v><"}) {
        EXPECT_NE(screen.find(expected), std::string::npos) << expected << "\n" << screen;
    }
    EXPECT_EQ(screen.find("\xE2\x94\x8C"), std::string::npos) << "no Unicode box corner\n"
                                                              << screen;

    // Sequences no key sends here are swallowed whole: neither Esc nor
    // their letters reach the program. The bytes go to the pane as they are.
    struct Sequence {
        const char* name;
        std::vector<std::string> hex;
    } sequences[] = {
        {"CSI 99 ~", {"1b", "5b", "39", "39", "7e"}},
        {"private CSI", {"1b", "5b", "3f", "31", "3b", "32", "63"}},
        {"SS3 z", {"1b", "4f", "7a"}},
        {"Alt+q", {"1b", "71"}},
    };
    for (const Sequence& sequence : sequences) {
        std::vector<std::string> args = {"send-keys", "-t", "pattern", "-H"};
        args.insert(args.end(), sequence.hex.begin(), sequence.hex.end());
        tmux.Run(args);
    }
    tmux.Run({"send-keys", "-t", "pattern", "-H", "1b", "5b", "41"});  // cursor up, raw
    EXPECT_TRUE(tmux.WaitFor("key #1 0x4800", &screen)) << screen;
    tmux.Run({"send-keys", "-t", "pattern", "Tab"});
    EXPECT_TRUE(tmux.WaitFor("key #2 0x0009", &screen)) << screen;
    EXPECT_NE(screen.find("0009 4800"), std::string::npos) << "nothing came between\n" << screen;
    EXPECT_EQ(ReadFile(output), "") << "nothing of the screen on standard output";
    std::remove(output.c_str());
}

TEST(TerminalPattern, AFatalSignalRestoresTheTerminal) {
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    struct Case {
        int signal;
        const char* status;
    } cases[] = {{SIGTERM, "143"}, {SIGHUP, "129"}, {SIGSEGV, "139"}};
    std::string base =
        std::string(CVSETUP_BINARY_DIR) + "/pio-terminal-signal-" + std::to_string(getpid());
    for (const Case& c : cases) {
        std::string pidFile = base + ".pid";
        std::string before = base + ".before";
        std::string after = base + ".after";
        for (const std::string& file : {pidFile, before, after}) {
            std::remove(file.c_str());
        }
        Tmux tmux;
        // The shell notes the terminal's settings before and after the run.
        std::string command = "stty -g > " + Quote(before) +
                              "; env LANG=C.UTF-8 TERM=" + TermName() + " " + Quote(kProgram) +
                              " --drive=C:=/tmp & p=$!; " + "echo $p > " + Quote(pidFile) +
                              "; wait $p; s=$?; stty -g > " + Quote(after) +
                              "; echo \"status $s restored\"; sleep 30";
        tmux.Start(command);
        std::string screen;
        ASSERT_TRUE(tmux.WaitFor("Ctrl+X twice", &screen)) << c.signal << "\n" << screen;
        std::string pid = WaitForFile(pidFile);
        ASSERT_FALSE(pid.empty()) << c.signal;
        ASSERT_EQ(kill(std::atoi(pid.c_str()), c.signal), 0) << c.signal;
        std::string want = std::string("status ") + c.status + " restored";
        EXPECT_TRUE(tmux.WaitFor(want, &screen)) << c.signal << "\n" << screen;
        // Raw mode and the alternate screen are gone: the shell's own screen shows.
        EXPECT_EQ(screen.find("PATTERN"), std::string::npos) << c.signal << "\n" << screen;
        std::string saved = WaitForFile(before);
        EXPECT_FALSE(saved.empty()) << c.signal;
        EXPECT_EQ(WaitForFile(after), saved) << c.signal;
        for (const std::string& file : {pidFile, before, after}) {
            std::remove(file.c_str());
        }
    }
}

TEST(TerminalPattern, ATerminalThatCannotMoveItsCursorIsNoUsableTerminal) {
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    Tmux tmux;
    std::string command = "env TERM=dumb " + Quote(kProgram) +
                          " --drive=C:=/tmp 2>&1; echo \"exit code $?\"; sleep 30";
    tmux.Start(command);
    std::string screen;
    EXPECT_TRUE(tmux.WaitFor("exit code 69", &screen)) << screen;
    EXPECT_NE(screen.find("cannot drive the terminal (TERM=dumb)"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("PATTERN"), std::string::npos) << screen;
}

TEST(TerminalPattern, TheLastDosScreenStaysOnTheTerminalAfterTheEnd) {
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    // A start directory without SETUP.INF: the installer ends with its fatal
    // message on row 22, which stays readable once the terminal is back.
    std::string empty =
        std::string(CVSETUP_BINARY_DIR) + "/pio-terminal-empty-" + std::to_string(getpid());
    mkdir(empty.c_str(), 0755);
    std::string program = std::string(CVSETUP_BINARY_DIR) + "/cvsetup";
    Tmux tmux;
    std::string command = "env LANG=C.UTF-8 TERM=" + TermName() + " " + Quote(program) +
                          " --drive=A:=" + Quote(empty) + "; echo \"exit code $?\"; sleep 30";
    tmux.Start(command);
    std::string screen;
    EXPECT_TRUE(tmux.WaitFor("exit code 8", &screen)) << screen;
    size_t message = screen.find("Information file is not in current directory.");
    EXPECT_NE(message, std::string::npos) << screen;
    EXPECT_LT(message, screen.find("exit code 8")) << screen;
    rmdir(empty.c_str());
}

}  // namespace
