// Runs the cvinf binary on a script of the test's own and reads back its
// exit code, standard output and standard error.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/test_scratch.h"

namespace cvinf_run {

namespace fs = std::filesystem;

inline const std::string& Binary() {
    static const std::string path = std::string(CVSETUP_BINARY_DIR) + "/cvinf";
    return path;
}

struct Run {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline fs::path Scratch(const std::string& name) {
    fs::path dir =
        fs::path(CVSETUP_BINARY_DIR) / "tools-scratch" / script_run::TestScratchName(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// cvinf with the arguments (already quoted as the shell needs) in dir,
// standard input from the file input.
inline Run Cvinf(const fs::path& dir, const std::string& arguments,
                 const std::string& input = "/dev/null") {
    Run run;
    std::string command = "cd " + Quote(dir.string()) + " && " + Quote(Binary()) + " " + arguments +
                          " > out 2> err < " + Quote(input);
    int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(dir / "out");
    run.err = ReadFile(dir / "err");
    return run;
}

inline std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

}  // namespace cvinf_run
