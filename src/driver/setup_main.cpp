// The installer's entry point: start-up, the installation, the closing screen.
#include "driver/setup_main.h"

#include <cstring>

#include "basics/bounded_text.h"
#include "config/ini_editor.h"
#include "console/keyboard.h"
#include "console/text_output.h"
#include "console/video_detect.h"
#include "copy/backup.h"
#include "copy/copy_engine.h"
#include "copy/disk_prompts.h"
#include "copy/drives.h"
#include "copy/file_replace.h"
#include "copy/path_utils.h"
#include "copy/timestamp_check.h"
#include "driver/finish_setup.h"
#include "driver/help_patch.h"
#include "driver/install_flow.h"
#include "driver/setup_paths.h"
#include "driver/start_up.h"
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
    ResetBackup();
    ResetFileReplace();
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
    // Passed over when it fails: the closing steps name their files in full.
    if (dest[2] != '\0')
        (void)dos::DosChangeDir(dest + 2);
}

}  // namespace

void SetupMain() {
    StartUp(StartUpStep::kDiskPathTable);
    RunInstallFlow();
    EnterDestination();
    FinishSetup();
}
