// The installer's entry point: start-up, the installation, the closing screen.
#include "driver/setup_main.h"

#include <cstring>

#include "basics/bounded_text.h"
#include "config/ini_editor.h"
#include "console/keyboard.h"
#include "console/text_output.h"
#include "console/video_detect.h"
#include "copy/copy_engine.h"
#include "copy/disk_prompts.h"
#include "copy/drives.h"
#include "copy/path_utils.h"
#include "copy/timestamp_check.h"
#include "driver/finish_setup.h"
#include "driver/help_patch.h"
#include "driver/install_flow.h"
#include "driver/setup_paths.h"
#include "driver/video_mode.h"
#include "expand/packed_header.h"
#include "inf/fatal.h"
#include "inf/reader.h"
#include "inf/script_notes.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"
#include "machine/dos_process.h"
#include "ui/screen_history.h"
#include "ui/screen_parser.h"

namespace {

bool IsDriveLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

}  // namespace

// Every module that keeps state has its reset here, one line each, by
// folder; a module added with state adds its line.
void ResetProgramData() {
    // console
    ResetConsoleState();
    ResetKeyboardState();
    // copy
    ResetPathUtils();
    ResetDrives();
    ResetDiskPrompts();
    ResetCopyEngine();
    ResetTimeStampCheck();
    // config
    ResetIniEditor();
    // driver
    ResetFinishSetup();
    ResetHelpPatch();
    ResetInstallFlow();
    ResetSetupPaths();
    ResetVideoMode();
    // expand
    ResetPacked();
    // inf
    ResetFatalState();
    ResetInfNotes();
    ResetInfReader();
    ResetSymbolTables();
    // ui
    ResetScreenHistory();
    ResetScreenParser();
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
    SplitPath(path, &drive, &directory, nullptr, nullptr);
    SourcePath[0] = '\0';
    if (std::strlen(drive) + std::strlen(directory) < sizeof SourcePath) {
        std::strcpy(SourcePath, drive);
        std::strcat(SourcePath, directory);
    }
}

// Makes the start directory current; SourcePath ends in a backslash after.
// Failures of the changes are ignored.
void EnterStartDirectory() {
    size_t length = std::strlen(SourcePath);
    if (length == 0) {
        std::strcpy(SourcePath, "\\");
        return;
    }
    bool hasDrive = IsDriveLetter(SourcePath[0]) && SourcePath[1] == ':';
    if (hasDrive && (length == 2 || (length == 3 && SourcePath[2] == '\\'))) {
        SourcePath[2] = '\\';
        SourcePath[3] = '\0';
        dos::DosSelectDrive(SourcePath[0] - 'A');
        dos::DosChangeDir("\\");
        return;
    }
    if (length > 1 && SourcePath[length - 1] == '\\')
        SourcePath[--length] = '\0';
    if (hasDrive) {
        dos::DosSelectDrive(SourcePath[0] - 'A');
        dos::DosChangeDir(SourcePath + 2);
    } else {
        dos::DosChangeDir(SourcePath);
    }
    if (length + 1 < sizeof SourcePath) {
        SourcePath[length] = '\\';
        SourcePath[length + 1] = '\0';
    }
}

namespace {

// Makes the destination current: its drive selected and its directory made
// current there (a failure is ignored). DestPath loses a trailing backslash
// unless it is a drive root.
void EnterDestination() {
    char dest[kPathBufferSize];
    if (!BoundedStrCopy(dest, DestPath, kPathBufferSize))
        return;
    size_t length = std::strlen(dest);
    if (length > 3 && dest[length - 1] == '\\') {
        dest[length - 1] = '\0';
        SetDestPath(dest);
    }
    if (length < 2 || !IsDriveLetter(dest[0]) || dest[1] != ':')
        return;
    dos::DosSelectDrive(dest[0] - 'A');
    if (dest[2] != '\0')
        dos::DosChangeDir(dest + 2);
}

}  // namespace

void SetupMain() {
    SetTimeStampCheck(true);
    ApplyStartUpColors();
    DetectVideo();
    SaveVideoMode();
    InstallCriticalErrorHandler();
    TakeStartDirectory();
    ScanDrives(true);
    IgnoreBreak();
    InitScreen();
    EnterStartDirectory();
    LoadSetupInf();
    BuildDiskPathTable();
    RunInstallFlow();
    EnterDestination();
    FinishSetup();
}
