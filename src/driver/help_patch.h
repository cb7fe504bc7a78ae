// The help-engine version check: recognises the copy of Lumen's help program
// in the destination by its module description and rewrites its identifying
// strings so that it runs as a separate program. Owns the three texts that
// tell the second stage which help program to use.
#pragma once

#include "basics/bounded_text.h"
#include "machine/dos_stdio.h"

// The texts written as lines 3 to 5 of SETUP.SUB.
struct HelpProgramTexts {
    char subHelpPath[kPathBufferSize];  // the help program's path (or name)
    char subHelpName[kPathBufferSize];  // its name
    char subHelpDir[kPathBufferSize];   // empty, or DestPath when unpatched
};
constexpr HelpProgramTexts kHelpProgramTextsInitial{};

// SubHelpPath, SubHelpName, SubHelpDir as the check left them.
const char* SubHelpPath();
const char* SubHelpName();
const char* SubHelpDir();
// Sets the three texts (one too long for its buffer is left empty); for the
// check and tests.
void SetSubHelpTexts(const char* path, const char* name, const char* dir);
void ResetHelpPatch();

// PatchHelpProgram's results: 0 patched, -1 not the expected help program,
// or a failure.
enum HelpPatchResult : int {
    kHelpPatched = 0,
    kHelpNotExpected = -1,
    kHelpNoOldHeader = 1,
    kHelpNoNewHeader = 2,
    kHelpShortRead = 3,  // also a failed positioning, or an offset past 32 bits
    kHelpNameTooShort = 4,
    kHelpShortWrite = 5,
};

// Rewrites, in the open segmented executable (binary, read and write), the
// module name to moduleName and the module description "Corvane Help 3.0"
// to description, and changes the first "CV_LUMHELP" from the first data
// segment on and the first from the first resource's data on to
// "CZ_LUMHELP". Returns a HelpPatchResult. The module name is rewritten
// before the description is looked at, so -1 comes with it changed.
[[nodiscard]] int PatchHelpProgram(dos::DosFile* file, const char* moduleName,
                                   const char* description);

// Opens DestPath + the LLUMHELP_EXE value (binary, read and write), patches
// it with "MODHELP" and "CV Modified Help" and sets the three texts: 1 to go
// on (patched, or not the expected help program), 0 to stop (the copy
// cannot be opened, or a failure code).
[[nodiscard]] int CheckHelpProgram();
