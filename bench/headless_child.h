// Starts a program for a benchmark as a headless child: its output thrown
// away, no controlling terminal, the parent's buffered lines flushed first so
// that the child does not write them again.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// Starts args[0] (a path) with args; the child's id, or -1 where no child
// could be made. The caller waits for it.
inline pid_t StartHeadless(const std::vector<std::string>& args) {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        std::FILE* out = std::freopen("/dev/null", "w", stdout);
        std::FILE* err = std::freopen("/dev/null", "w", stderr);
        (void)out;  // a child that cannot silence itself still runs the same
        (void)err;
        setsid();
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

}  // namespace bench
