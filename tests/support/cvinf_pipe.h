// Runs the cvinf binary through a pipe for the tests of its `try` modes: its
// standard output and exit code are read back, its standard error is
// dropped, its standard input is the test's own.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace cvinf_pipe {

// The text quoted for the shell.
inline std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct ToolRun {
    int exitCode = -1;
    std::string out;
};

// cvinf with the arguments, already quoted as the shell needs.
inline ToolRun RunCvinf(const std::string& arguments) {
    static const std::string binary = std::string(CVSETUP_BINARY_DIR) + "/cvinf";
    ToolRun run;
    FILE* pipe = popen((Quote(binary) + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace cvinf_pipe
