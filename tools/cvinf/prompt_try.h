// cvinf try FILE --prompt source|dest: runs one disk prompt of the installer
// on a machine built from the launcher's options, after the start-up steps
// the prompt depends on, and prints how it ended.
#pragma once

namespace cvinf {

// True when the arguments after "try FILE" ask for a prompt.
bool IsPromptTry(int argc, char** argv);

// argv as given to cvinf ("cvinf try FILE --prompt ..."). Returns cvinf's
// exit code.
int RunPromptTry(int argc, char** argv);

}  // namespace cvinf
