// The installation dialogue: the welcome screens, the search for Lumen and
// the checks of its files, the destination question, the free-space check,
// the copying of the product and of Lumen's help files, the help-program
// check and the hand-over files. Owns LumenDir, LumenCoreDir, FoundDir, the
// fixed values taken at its start and the version found.
#pragma once

#include <cstdint>

#include "driver/setup_paths.h"  // kPathBufferSize
#include "inf/symbols.h"         // kFixedVariableCount

// Indices in FixedVariableNames of the values the flow uses.
enum FixedValueIndex : int {
    kValueMissingFile = 3,
    kValueLumverExe = 4,
    kValueLumCom = 5,
    kValueLumIni = 6,
    kValueDeskmgrIni = 7,
    kValueCoresysIni = 8,
    kValueCoresys = 9,
    kValueLumhelpExe = 10,
    kValueLumhelpHlp = 11,
    kValueDeskmgrHlp = 12,
    kValueJotpadExe = 13,
    kValueLumfileExe = 14,
    kValueSetpanelExe = 15,
    kValueRuneditExe = 16,
    kValueLlumhelpExe = 17,
};

struct InstallFlowState {
    char lumenDir[kPathBufferSize];      // after a confirmed entry, ends in '\'
    char lumenCoreDir[kPathBufferSize];  // LumenDir, or the shared directory typed
    char foundDir[kPathBufferSize];      // where the drive search last found the version file
    // The values of FixedVariableNames entries 4 to 17 (the others null),
    // taken at the start of the flow; empty texts for values the script
    // lacks.
    const char* fixedValues[kFixedVariableCount];
    bool coreDirAsked;  // LumenDir has no CORESYS: LumenCoreDir asked for apart
    int16_t major;      // the version ReadLumenVersion found, -1 for none
    int16_t minor;
};
constexpr InstallFlowState kInstallFlowInitial{{}, {}, {}, {}, false, -1, -1};

const char* LumenDir();
const char* LumenCoreDir();
const char* FoundDir();
// The fixed value of FixedVariableNames entry index as the flow took it
// ("" when not taken).
const char* FixedValue(int index);
int16_t LumenMajor();
int16_t LumenMinor();
// Each text is cut to its buffer.
void SetLumenDir(const char* path);
void SetLumenCoreDir(const char* path);
// Takes FixedValues entries 4 to 17 from the variables (step 3 of the flow).
void TakeFixedValues();
void ResetInstallFlow();

// The whole dialogue, from the integrity check to the hand-over files.
// Returns with FinalScreenIndex 35 (incsetup) or 42 (lumen); too little
// space or Ctrl+X end the program through FinishSetup.
void RunInstallFlow();

// directory when it holds a Lumen version file (the LUMVER_EXE value) whose
// bytes at offset 515, read as signed bytes, give 3 <= major <= 9 and
// 0 <= minor <= 99; null otherwise. An empty or null directory is the one
// FindOnPath gives for the file. Sets major and minor (-1 for none).
[[nodiscard]] const char* ReadLumenVersion(const char* directory);

// Depth-first search for name from directory (ending in ''): true when
// some directory + name exists, with FoundDir that directory. A name of at
// most 6 characters without '.' that ends in '*' gets ".*". Paths longer
// than 143 characters are not searched.
[[nodiscard]] bool SearchTreeForFile(const char* directory, const char* name);

// Shows netwhere (first) or netless and lets the user edit LumenCoreDir,
// proposing where FindOnPath finds the LUMHELP_EXE value (without its
// trailing backslash), or LumenDir.
void AskLumenCoreDir(bool first);

// True when path names an existing file or directory (DOS's attribute
// query answers for both).
[[nodiscard]] bool PathExists(const char* path);

// Appends a backslash when path does not end in one (and it fits in the
// 144-byte buffer).
void AddBackslash(char* path);
// Removes a trailing backslash unless path is a drive root such as C:\.
void StripBackslash(char* path);
