// FORMAT through the command interpreter (see dest_format.h).
#include "copy/dest_format.h"

#include <cstring>

#include "console/text_output.h"
#include "copy/disk_prompts.h"
#include "copy/drives.h"
#include "copy/path_utils.h"
#include "driver/setup_paths.h"
#include "inf/lists.h"
#include "inf/symbols.h"
#include "machine/dos_process.h"

namespace {

// DISKNAME, kept across the prompt below, comes from a list row's quoted text.
static_assert(kListTextMax + 1 <= kSavedValueSize);

// The system disk (source disk 0, the one with COMMAND.COM) in the other
// floppy drive; its drive ("A:" or "B:") into location. With one floppy
// device the other letter is its second one, which DOS does not list as
// removable: no netsetup entry applies to it (the entries belong to the
// distribution's disks, and the bare "B:" is no base for a relative one).
void AskForSystemDisk(char letter, char* location) {
    SavedVariable diskName = SaveVariableAt(kVarDiskname);
    SavedVariable drive = SaveVariableAt(kVarDrive);
    char sourcePath[kPathBufferSize];
    std::memcpy(sourcePath, SourcePath, sizeof sourcePath);
    const char other[] = {letter == 'A' ? 'B' : 'A', ':', '\0'};
    SetSourcePath(other);
    SetVariableAt(kVarDiskname, SourceDiskName(0));
    // Vital: the prompt returns only with the disk in (or ends setup).
    (void)PromptSourceDiskWith(false, "COMMAND.COM", false, kPromptQuietCheck);
    SetSourcePath(sourcePath);
    RestoreVariableAt(kVarDrive, drive);
    RestoreVariableAt(kVarDiskname, diskName);
    std::memcpy(location, other, sizeof other);
}

// COMSPEC, else COMMAND.COM along the PATH, as the run time's system() does.
void RunThroughInterpreter(const char* commandLine) {
    const char* comspec = dos::DosGetEnv("COMSPEC");
    if (comspec != nullptr && dos::DosRunCommand(comspec, commandLine) != -1)
        return;
    const char* found = FindOnPath("COMMAND.COM");
    if (found == nullptr)
        return;
    const char* program = JoinPath(found, "COMMAND.COM");
    // FORMAT's outcome is told by the drive, tested again afterwards.
    if (program[0] != '\0')
        (void)dos::DosRunCommand(program, commandLine);
}

}  // namespace

void FormatDestDisk(char letter) {
    if (!DriveIsRemovable(letter))
        return;
    char location[kPathBufferSize];
    const char* found = FindOnPath("FORMAT.*");
    if (found != nullptr)
        std::memcpy(location, found, std::strlen(found) + 1);
    else
        AskForSystemDisk(letter, location);

    const char tail[] = {'F', 'O', 'R', 'M', 'A', 'T', ' ', letter, ':', '\0'};
    size_t length = std::strlen(location);
    if (length + std::strlen(tail) > static_cast<size_t>(kFormatCommandMax))
        return;  // too long for the interpreter: the drive stays as it was
    char commandLine[kFormatCommandMax + 1];
    std::memcpy(commandLine, location, length);
    std::memcpy(commandLine + length, tail, sizeof tail);

    InitScreen();
    ShowCursor(1);
    RunThroughInterpreter(commandLine);
    ShowCursor(0);
    InitScreen();
}
