// The machine core: booting a machine (drives, environment, memory, video and keyboard
// resets), running the DOS program in it, and the disk events.
#include "machine/machine.h"

#include <cstdlib>
#include <cstring>

#include "machine/critical_error.h"
#include "machine/dos_error.h"
#include "machine/dos_files.h"
#include "machine/dos_find_internal.h"
#include "machine/dos_memory_internal.h"
#include "machine/dos_names.h"
#include "machine/dos_process.h"
#include "machine/dos_process_internal.h"
#include "machine/dos_stdio_internal.h"
#include "machine/dos_time.h"
#include "machine/drive_table.h"
#include "machine/file_handles.h"
#include "machine/journal.h"
#include "machine/machine_internal.h"

namespace machine {

namespace {

// The frontend of a run that was given none: no key ever comes.
class NoKeysFrontend : public Frontend {
  public:
    int WaitKey() override { return -1; }
    int PollKey() override { return -1; }
};

NoKeysFrontend noKeys;

struct MachineState {
    Frontend* frontend;  // borrowed for the current run; the stand-in otherwise
    void (*bootHook)();  // run at the end of every successful boot
};
MachineState machineState = {&noKeys, nullptr};

int LetterIndex(char letter) {
    letter = dos::UpperNameChar(letter);
    return (letter >= 'A' && letter <= 'Z') ? letter - 'A' : -1;
}

// The current drive and directory the program starts in.
bool SetStartDirectory(const Config& config, std::string* error) {
    if (!config.cwd.empty()) {
        const std::string& cwd = config.cwd;
        int drive = cwd.size() >= 2 && cwd[1] == ':' ? LetterIndex(cwd[0]) : -1;
        if (drive < 0 || internal::DriveAt(drive) == nullptr) {
            *error = "--cwd " + cwd + ": no such drive";
            return false;
        }
        internal::SetCurrentDrive(drive);
        if (cwd.size() > 2 && dos::DosChangeDir(cwd.c_str()) != 0) {
            *error = "--cwd " + cwd + ": no such directory";
            return false;
        }
        return true;
    }
    if (internal::DriveAt(2) != nullptr) {
        internal::SetCurrentDrive(2);
        return true;
    }
    if (config.startPath && config.startPath->size() >= 2 && (*config.startPath)[1] == ':') {
        int drive = LetterIndex((*config.startPath)[0]);
        if (drive >= 0 && internal::DriveAt(drive) != nullptr) {
            internal::SetCurrentDrive(drive);
            std::string dir = *config.startPath;
            size_t slash = dir.find_last_of('\\');
            if (slash != std::string::npos && slash > 2) {
                // If it is not there, the program starts in the root.
                (void)dos::DosChangeDir(dir.substr(0, slash).c_str());
            }
            return true;
        }
    }
    for (int i = 0; i < internal::kDriveCount; ++i) {
        if (internal::DriveAt(i) != nullptr) {
            internal::SetCurrentDrive(i);
            return true;
        }
    }
    internal::SetCurrentDrive(0);
    return true;
}

}  // namespace

bool Boot(const Config& config, std::string* error) {
    std::string ignored;
    if (error == nullptr) {
        error = &ignored;
    }
    internal::ResetFiles();
    internal::CloseAllHandles();
    internal::ResetSearches();
    internal::ResetMemory(config.memoryBudget);
    ClearFaults();
    internal::ResetCriticalErrors();
    internal::ResetDosTimes();
    if (!internal::SetupDrives(config, error)) {
        internal::ResetDrives();
        return false;
    }
    internal::SetupProcess(config);
    if (!SetStartDirectory(config, error)) {
        return false;
    }
    internal::ResetCriticalErrors();  // finding the start directory is not the program's
    internal::ResetJournal();
    dos::DosSetCriticalErrorVector(nullptr);
    internal::SetLastError(dos::kErrNone);
    internal::ResetVideo(config.adapter);
    internal::ResetAdapterProbes();
    internal::ResetKeyboard();
    if (machineState.bootHook != nullptr) {
        machineState.bootHook();
    }
    return true;
}

void SetBootHook(void (*hook)()) {
    machineState.bootHook = hook;
}

int Run(void (*entry)(), Frontend* frontend) {
    // A frontend lives no longer than its run: the machine never keeps one.
    struct Borrow {
        explicit Borrow(Frontend* lent) { machineState.frontend = lent ? lent : &noKeys; }
        ~Borrow() {
            machineState.frontend->Close();
            machineState.frontend = &noKeys;
        }
    } borrow(frontend);
    internal::ResetRunState();
    internal::ResetCriticalErrors();
    int code = 0;
    try {
        entry();
    } catch (const internal::ProcessExit& exit) {
        code = exit.code;
    }
    // What DOS and the run time do at the end of any process.
    internal::CloseAllFiles();
    internal::CloseAllHandles();
    return code;
}

bool InsertDisk(char letter, int disk) {
    int drive = LetterIndex(letter);
    return drive >= 0 && internal::Insert(drive, disk);
}

std::string DriveHostDirectory(char letter) {
    int drive = LetterIndex(letter);
    internal::Disk* disk = drive >= 0 ? internal::InsertedDisk(drive) : nullptr;
    return disk == nullptr ? std::string() : disk->host;
}

bool SetDoorOpen(char letter, bool open) {
    int drive = LetterIndex(letter);
    return drive >= 0 && internal::SetDoor(drive, open);
}

bool DoorOpen(char letter) {
    int drive = LetterIndex(letter);
    if (drive < 0 || internal::DriveAt(drive) == nullptr) {
        return false;
    }
    return internal::DriveAt(internal::DeviceOf(drive))->doorOpen;
}

int InsertedDiskNumber(char letter) {
    int drive = LetterIndex(letter);
    if (drive < 0 || internal::DriveAt(drive) == nullptr) {
        return -1;
    }
    return internal::DriveAt(internal::DeviceOf(drive))->inserted;
}

int DiskCount(char letter) {
    int drive = LetterIndex(letter);
    if (drive < 0 || internal::DriveAt(drive) == nullptr) {
        return -1;
    }
    return static_cast<int>(internal::DriveAt(internal::DeviceOf(drive))->disks.size());
}

}  // namespace machine

namespace machine::internal {

Frontend* CurrentFrontend() {
    return machineState.frontend;
}

}  // namespace machine::internal
