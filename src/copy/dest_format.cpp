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

// A variable's value kept across a prompt, as a copy: the prompt may free
// the text the variable held. DISKNAME comes from a list row's quoted text.
constexpr int kKeptValueSize = kListTextMax + 1;

struct KeptValue {
    bool present;
    char text[kKeptValueSize];
};

KeptValue Keep(int variable) {
    KeptValue kept{};
    const char* value = VariableValueAt(variable);
    kept.present = value != nullptr;
    if (value != nullptr) {
        std::strncpy(kept.text, value, sizeof kept.text - 1);
        kept.text[sizeof kept.text - 1] = '\0';
    }
    return kept;
}

void PutBack(int variable, const KeptValue& kept) {
    SetVariableAt(variable, kept.present ? kept.text : nullptr);
}

// The system disk (source disk 0, the one with COMMAND.COM) in the other
// floppy drive; its drive ("A:" or "B:") into location.
void AskForSystemDisk(char letter, char* location) {
    KeptValue diskName = Keep(kVarDiskname);
    KeptValue drive = Keep(kVarDrive);
    char sourcePath[kPathBufferSize];
    std::memcpy(sourcePath, SourcePath, sizeof sourcePath);
    const char other[] = {letter == 'A' ? 'B' : 'A', ':', '\0'};
    SetSourcePath(other);
    SetVariableAt(kVarDiskname, SourceDiskName(0));
    PromptSourceDisk(false, "COMMAND.COM", false);
    SetSourcePath(sourcePath);
    PutBack(kVarDrive, drive);
    PutBack(kVarDiskname, diskName);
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
    if (program[0] != '\0')
        dos::DosRunCommand(program, commandLine);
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
