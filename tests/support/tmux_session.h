// A program run in a real terminal for the tests that look at it as a user
// does: a detached tmux session on a socket of its own (removed with the
// session), keys sent with send-keys, the pane read with capture-pane.
// Tests skip themselves where tmux is not installed (Available).
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "wait_until.h"

namespace tmux_test {

inline std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// A socket name no other session has: the process and a count, so that a
// session started right after another's kill-server never meets the server
// that is still going away.
inline std::string UniqueSocket(const std::string& name) {
    static std::atomic<int> count{0};
    return name + "-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

class Session {
  public:
    explicit Session(const std::string& name) : socket_(UniqueSocket(name)) {}
    ~Session() { std::system((Tmux() + " kill-server 2> /dev/null").c_str()); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static bool Available() { return std::system("command -v tmux > /dev/null 2>&1") == 0; }

    // Starts command in a pane of columns x rows with a UTF-8 locale.
    bool Start(const std::string& command, int columns, int rows) {
        std::string line = "LANG=C.UTF-8 LC_ALL=C.UTF-8 " + Tmux() +
                           " -f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
                           std::to_string(rows) + " " + Quote(command);
        return std::system(line.c_str()) == 0;
    }
    // Key names as tmux send-keys takes them ("Enter", "F11", "C-x").
    void Keys(const std::string& keys) {
        std::system((Tmux() + " send-keys -t 0 " + keys).c_str());
    }
    // The pane as text; with history, the lines scrolled out of it too, and
    // lines the terminal wrapped joined again.
    std::string Capture(bool history = false) const {
        return Read(Tmux() + " capture-pane -p " + (history ? "-J -S - " : "") +
                    "-t 0 2> /dev/null");
    }
    // The pane as text with its colours as SGR escape sequences.
    std::string CaptureColours() const {
        return Read(Tmux() + " capture-pane -p -e -t 0 2> /dev/null");
    }
    // Polls the pane until it shows text (test_wait::WaitUntil's bound).
    bool WaitFor(const std::string& text, bool history = false) const {
        return test_wait::WaitUntil(
            [&] { return Capture(history).find(text) != std::string::npos; });
    }
    // Polls the pane until it no longer shows text.
    bool WaitGone(const std::string& text) const {
        return test_wait::WaitUntil([&] { return Capture().find(text) == std::string::npos; });
    }

    // Closes the terminal as its window being closed does: the pane's
    // processes get the hang-up.
    void Close() { std::system((Tmux() + " kill-server 2> /dev/null").c_str()); }

  private:
    std::string Tmux() const { return "tmux -L " + socket_; }
    // What command prints on its standard output.
    static std::string Read(const std::string& command) {
        std::string text;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return text;
        }
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        pclose(pipe);
        return text;
    }
    std::string socket_;
};

}  // namespace tmux_test
