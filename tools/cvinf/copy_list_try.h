// cvinf try FILE --copy-list: runs a script's file list as the installer
// would after the destination question, on a machine built from the
// launcher's options, and prints how it ended.
#pragma once

namespace cvinf {

// True when the arguments after "try FILE" ask for the file list.
bool IsCopyListTry(int argc, char** argv);

// argv as given to cvinf ("cvinf try FILE --copy-list ..."). Returns cvinf's
// exit code.
int RunCopyListTry(int argc, char** argv);

}  // namespace cvinf
