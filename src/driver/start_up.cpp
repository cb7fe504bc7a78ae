// The installer's start-up steps (see start_up.h).
#include "driver/start_up.h"

#include <cstring>

#include "basics/bounded_text.h"
#include "console/keyboard.h"
#include "console/text_output.h"
#include "console/video_detect.h"
#include "copy/drives.h"
#include "copy/path_utils.h"
#include "copy/timestamp_check.h"
#include "driver/setup_paths.h"
#include "driver/video_mode.h"
#include "inf/reader.h"
#include "machine/dos_files.h"
#include "machine/dos_process.h"

namespace {

bool IsDriveLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

// The script from the root of another drive; the start directory current
// again after it.
void ReadScriptFrom(char drive) {
    dos::DosSelectDrive(drive - 'A');
    (void)dos::DosChangeDir("\\");  // a failure shows as the script not found there
    LoadSetupInf();
    EnterStartDirectory();
}

void RunStep(StartUpStep step, const StartUpOptions& options) {
    switch (step) {
        case StartUpStep::kTimeStampCheck:
            SetTimeStampCheck(true);
            break;
        case StartUpStep::kColors:
            ApplyStartUpColors();
            break;
        case StartUpStep::kDetectVideo:
            DetectVideo();
            break;
        case StartUpStep::kSaveVideoMode:
            SaveVideoMode();
            break;
        case StartUpStep::kCriticalErrorHandler:
            InstallCriticalErrorHandler();
            break;
        case StartUpStep::kTakeStartDirectory:
            TakeStartDirectory();
            break;
        case StartUpStep::kScanDrives:
            ScanDrives(true);
            break;
        case StartUpStep::kIgnoreBreak:
            IgnoreBreak();
            break;
        case StartUpStep::kInitScreen:
            InitScreen();
            break;
        case StartUpStep::kEnterStartDirectory:
            EnterStartDirectory();
            break;
        case StartUpStep::kReadScript:
            if (options.beforeScript != nullptr)
                options.beforeScript();
            if (options.scriptDrive != '\0')
                ReadScriptFrom(options.scriptDrive);
            else
                LoadSetupInf();
            break;
        case StartUpStep::kDiskPathTable:
            BuildDiskPathTable();
            break;
    }
}

}  // namespace

void StartUp(StartUpStep last, const StartUpOptions& options) {
    for (int step = 0; step <= static_cast<int>(last); step++)
        RunStep(static_cast<StartUpStep>(step), options);
}

// SourcePath = drive and directory of the program's own path, upper case.
// A path too long for the buffer counts as none, as under DOS 2.
void TakeStartDirectory() {
    const char* program = dos::DosProgramPath();
    char path[kPathBufferSize];
    if (program == nullptr || !BoundedStrCopy(path, program, kPathBufferSize))
        path[0] = '\0';
    for (char* p = path; *p != '\0'; p++) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - ('a' - 'A'));
    }
    char* drive = nullptr;
    char* directory = nullptr;
    // A part cut to fit its buffer is no start directory, as a path that
    // does not fit SourcePath is none.
    bool whole = SplitPath(path, &drive, &directory, nullptr, nullptr) == 1;
    char start[kPathBufferSize];
    start[0] = '\0';
    if (whole && std::strlen(drive) + std::strlen(directory) < sizeof start) {
        std::strcpy(start, drive);
        std::strcat(start, directory);
    }
    (void)SetSourcePath(start);  // fits: checked above
}

// Makes the start directory current; SourcePath ends in a backslash after.
// Failures of the changes are ignored.
void EnterStartDirectory() {
    char path[kPathBufferSize];
    std::memcpy(path, SourcePath, sizeof path);
    size_t length = std::strlen(path);
    if (length == 0) {
        (void)SetSourcePath("\\");
        return;
    }
    bool hasDrive = IsDriveLetter(path[0]) && path[1] == ':';
    if (hasDrive && (length == 2 || (length == 3 && path[2] == '\\'))) {
        path[2] = '\\';
        path[3] = '\0';
        (void)SetSourcePath(path);  // no longer than before
        dos::DosSelectDrive(path[0] - 'A');
        (void)dos::DosChangeDir("\\");  // as below: the script is looked for where DOS is
        return;
    }
    if (length > 1 && path[length - 1] == '\\')
        path[--length] = '\0';
    // A directory that cannot be entered is passed over: the script is then
    // looked for in whatever directory is current, and its absence said.
    if (hasDrive) {
        dos::DosSelectDrive(path[0] - 'A');
        (void)dos::DosChangeDir(path + 2);
    } else {
        (void)dos::DosChangeDir(path);
    }
    if (length + 1 < sizeof path) {
        path[length] = '\\';
        path[length + 1] = '\0';
    }
    (void)SetSourcePath(path);  // fits: kept within the buffer above
}
