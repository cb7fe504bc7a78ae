// The independent DOS tools the image tests check against (mkfs.fat,
// mcopy, mdir, mattrib, fsck.fat), run through the shell with mtools' own
// long-name and case handling off, and the output they print.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <string>

namespace dos_test {

struct ToolRun {
    int exit = -1;
    std::string output;  // standard output and standard error together
};

inline ToolRun RunTool(const std::string& command) {
    ToolRun run;
    std::string line = "MTOOLS_NO_VFAT=1 MTOOLS_SKIP_CHECK=1 " + command + " 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, n);
    }
    int status = pclose(pipe);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline bool HaveFatTools() {
    return RunTool("command -v mkfs.fat && command -v mcopy && command -v fsck.fat").exit == 0;
}

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

#define REQUIRE_FAT_TOOLS()                                            \
    do {                                                               \
        if (!::dos_test::HaveFatTools()) {                             \
            GTEST_SKIP() << "mtools and dosfstools are not installed"; \
        }                                                              \
    } while (0)

}  // namespace dos_test
