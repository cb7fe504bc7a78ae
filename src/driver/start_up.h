// The installer's start-up, in one place: its steps in the order the
// installer takes them, run up to a named step. The installer runs them all
// before the installation; the authoring tools, tests, fuzzers and
// benchmarks that run a part of the program run the prefix it needs.
#pragma once

enum class StartUpStep {
    kTimeStampCheck,        // the copy engine compares time stamps
    kColors,                // white on blue, entry fields black on white
    kDetectVideo,           // the adapter and its modes
    kSaveVideoMode,         // the mode to give back at the end
    kCriticalErrorHandler,  // the retry-or-fail dialog for drive errors
    kTakeStartDirectory,    // SourcePath := the program's drive and directory
    kScanDrives,            // the removable and fixed drive lists
    kIgnoreBreak,           // Ctrl+Break does not end the program
    kInitScreen,            // the screen cleared and the cursor placed
    kEnterStartDirectory,   // the start directory made current
    kReadScript,            // SETUP.INF from the current directory
    kDiskPathTable,         // the netsetup list's source paths by disk
};

struct StartUpOptions {
    // A drive whose root holds the script, for hosts that keep it apart
    // from the distribution disks ('\0': the start directory, as the
    // installer). The start directory is current again after the script.
    char scriptDrive = '\0';
    // Run just before the script is read (a tool's line recorder); null: none.
    void (*beforeScript)() = nullptr;
};

// Runs the start-up steps from the first up to and including last.
void StartUp(StartUpStep last, const StartUpOptions& options = {});

// Two of the steps, also tested on their own: SourcePath := the drive and
// directory of the program's own path (empty when DOS gives none or it does
// not fit), and making it the current drive and directory (SourcePath ends
// in a backslash afterwards).
void TakeStartDirectory();
void EnterStartDirectory();
