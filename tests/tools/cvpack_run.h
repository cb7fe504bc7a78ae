// Runs the built cvpack binary with shell words for arguments and reads back
// its exit code, standard output and standard error (kept in the scratch
// directory as tool.out and tool.err).
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "../expand/expand_fixture.h"

namespace expand_test {

inline const std::string kCvpack = std::string(CVSETUP_BINARY_DIR) + "/cvpack";

struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Standard input from the file input where one is named, else the test's own.
inline ToolRun RunCvpack(const std::string& arguments, const std::string& scratch,
                         const std::string& input = "") {
    std::string outFile = scratch + "/tool.out";
    std::string errFile = scratch + "/tool.err";
    std::string command = "'" + kCvpack + "' " + arguments +
                          (input.empty() ? "" : " <'" + input + "'") + " >'" + outFile + "' 2>'" +
                          errFile + "'";
    int status = std::system(command.c_str());
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}, {}};
    Bytes out = ReadHost(outFile);
    Bytes err = ReadHost(errFile);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

}  // namespace expand_test
