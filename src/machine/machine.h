// The virtual DOS machine as the host sees it: its configuration, booting it,
// running the DOS program inside it, and what the launcher and tests read
// back afterwards (screen, beeps, journal of host changes), plus disk events
// and fault injection. Only the launcher, tools and tests include this file;
// the DOS program itself sees the dos_*.h and bios headers alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace machine {

enum class DriveKind { kFixed, kRemote, kRemovable };

struct DriveSpec {
    char letter = 'C';  // 'A' to 'Z'
    DriveKind kind = DriveKind::kFixed;
    std::vector<std::string> disks;  // host directories; fixed and remote drives have one
    int inserted = 1;                // removable: disk number from 1, 0 for none
    long long freeBytes = -1;        // -1: report the host's free space
    bool readOnly = false;           // write-protected: writes raise a critical error
};

enum class Adapter {
    kVga,
    kMono,
    kCga,
    kEga,
    kMcga,
    kHercules,
    kHerculesPlus,
    kHerculesInColor,
    kNone
};

struct Config {
    std::vector<DriveSpec> drives;
    int floppies = 1;  // 1: one device answers for A: and B:
    std::optional<std::string> startPath = std::string("A:\\SETUP.EXE");  // nullopt: none given
    std::string cwd;  // "" : the root of C: when mapped, else the start directory
    std::vector<std::pair<std::string, std::string>> environment;
    Adapter adapter = Adapter::kVga;
    size_t memoryBudget = 262144;
    // The host file the program reads as its own executable image
    // (DosReadProgramImage); empty: the running executable itself.
    std::string programImage;
};

// Builds a fresh machine, replacing any earlier one. False with a one-line
// message when the configuration cannot be built (a missing directory ...).
// A machine that boots also runs the boot hook, if one is set.
bool Boot(const Config& config, std::string* error);

// A routine every successful Boot runs last. The program above the machine
// sets it to put its own static data back to its load values, so that each
// machine starts the program afresh; a host cannot forget it. Null: none.
void SetBootHook(void (*hook)());

// ---- frontends ----

// What the machine asks of the display and the keyboard side.
class Frontend {
  public:
    virtual ~Frontend() = default;
    // A key for a program that must wait: a 16-bit DOS key code (character
    // in the low byte, or scan code in the high byte). The screen is brought
    // up to date first. Returns -1 when no key will ever come (a headless
    // script that has ended): the run then stops with kExitKeysExhausted.
    virtual int WaitKey() = 0;
    // A key that is already waiting (typed ahead), or -1 for none. Never blocks.
    virtual int PollKey() = 0;
    // The speaker.
    virtual void Beep() {}
    // The screen changed; a terminal may draw now or later.
    virtual void ScreenChanged() {}
    // The program took a key from this frontend: in a read with nothing
    // typed ahead (typedAhead false), or through the input status, which
    // leaves it waiting in the type-ahead buffer (true). A recorder writes
    // each key down here, in the form that plays it back the same way.
    virtual void KeyTaken(int key, bool typedAhead) {
        (void)key;
        (void)typedAhead;
    }
    // The program wrote to a file (WriteProgress tells which, and how far);
    // a terminal may show it.
    virtual void FileWritten() {}
    // The machine is about to end the process: restore the terminal.
    virtual void Close() {}
};

// ---- running ----

constexpr int kExitKeysExhausted = 99;

// Runs entry inside the machine until it ends the process (DosExit) and
// returns the exit code (0 when entry returns); kExitKeysExhausted when the
// program waited for a key that would never come. Each run starts with the
// break signal at its default and the default critical-error vector; at the
// end the run-time files are flushed and every handle closed, as at a DOS
// process's end. The machine stays readable afterwards.
//
// The frontend is borrowed for this run alone and closed (Close) at its end;
// the caller keeps owning it. Without one (null), and at any time outside a
// run, the machine answers with a stand-in: no key ever comes, so a key read
// stops the run as an ended script does, and nothing is drawn.
int Run(void (*entry)(), Frontend* frontend = nullptr);

// ---- reading the machine back ----

// 80x25 cells: character and attribute.
struct Cell {
    uint8_t character;
    uint8_t attribute;
};
const Cell* ScreenCells();  // kScreenRows * kScreenColumns, row by row
// The launcher's --screen form: 25 lines, each row's characters as UTF-8,
// trailing blanks removed, each line ending in "\n".
std::string ScreenText();
// The --screen-attr form: 25 lines of 80 two-digit upper-case hex values.
std::string ScreenAttributes();
struct CursorState {
    int row;
    int column;
    bool visible;
    uint16_t shape;
};
CursorState Cursor();
uint8_t VideoMode();
int BeepCount();
bool BreakIgnored();
bool CriticalErrorHandlerInstalled();  // a handler of the program's own
int CriticalErrorCount();              // how often the vector was called

// The journal: every change made to the host, in order.
enum class Change {
    kCreated,
    kWritten,
    kCut,
    kDeleted,
    kRenamed,
    kAttributes,
    kDateSet,
    kDirMade,
    kDirRemoved,
    kFormatted
};
struct JournalEntry {
    Change change;
    std::string dosPath;      // "C:\CV\SETUP.SUB"
    std::string hostPath;     // the host file it names
    std::string detail;       // the new name of a rename, the new attribute ...
    std::string newHostPath;  // a rename: the host path the file has now
    bool inImage = false;     // a change inside the disk image hostPath names
};
const std::vector<JournalEntry>& Journal();

// The file the program is writing now: the last handle written to that is
// still open, and the size it has reached. dosPath is "" when none is.
struct WriteProgress {
    std::string dosPath;
    long long bytes = 0;
};
WriteProgress CurrentWrite();
std::string JournalText();  // one line per entry, for --demo and test failures

// Opens a host file outside the drives for reading through a DOS handle,
// so that a host tool hands the installer's code its input without copying
// it onto a drive: hostFd (a regular file; duplicated, so the caller keeps
// its own, but the two share one position, which the caller leaves alone
// while the handle is open) answers as the file dosPath of drive letter,
// whose disk must be in. The handle reads, seeks and tells its length like
// any other and refuses to be written. The handle, or -1.
int OpenHostFileForReading(int hostFd, char letter, const char* dosPath);

size_t MemoryInUse();
size_t PeakMemory();

// ---- events and faults ----

// Disk n (from 1) of removable drive letter into the drive; 0 ejects.
bool InsertDisk(char letter, int disk);
// The host directory of the disk now in a drive (removable: the inserted
// disk), or "" for none.
std::string DriveHostDirectory(char letter);
// Opens or closes the door of a removable drive (an open door: not ready).
bool SetDoorOpen(char letter, bool open);
// Whether the door of a removable drive is open now (inserting a disk, as
// FORMAT does, closes it).
bool DoorOpen(char letter);
// The number of the disk in a removable drive (from 1, 0 for none, -1 for no
// such drive), and how many disks it has (FORMAT adds new ones).
int InsertedDiskNumber(char letter);
int DiskCount(char letter);

// The kinds of call a fault can fail. kClose is the close of a handle the
// program wrote through (created, written or resized since it was opened):
// a failed close still releases the handle, but the file keeps the size it
// had when the handle was opened (a created file is left empty) and no date
// set through the handle, as when DOS cannot update the directory entry.
enum class Fault {
    kOpen,
    kCreate,
    kRead,
    kWrite,
    kSeek,
    kChangeSize,
    kClose,
    kDelete,
    kRename,
    kMakeDir,
    kSetDate
};
constexpr int kFaultKinds = 11;
// How many faults the machine holds at once.
constexpr int kMaxFaults = 32;

// The kind's short name ("open", "create", "read", "write", "seek", "size",
// "close", "delete", "rename", "mkdir", "date"), and the kind for a name.
const char* FaultKindName(Fault fault);
bool FaultKindFromName(const std::string& name, Fault* fault);

// Makes the nth call (from 1) of that kind on drive letter fail with the DOS
// error code (0: the usual code for that kind), or every call from the nth on.
// False, and nothing injected, when kMaxFaults are held already or the
// letter names no drive.
bool InjectFault(Fault fault, char letter, int nth, bool fromThenOn = false, int dosError = 0);
void ClearFaults();
// How many calls of that kind were made on drive letter since the faults
// were last cleared (a test sees whether its fault had a call to fail).
int FaultCalls(Fault fault, char letter);

// One injected fault as it was given (letter upper case, nth from 1).
struct InjectedFault {
    Fault kind = Fault::kOpen;
    char letter = 'A';
    int nth = 1;
    bool fromThenOn = false;
    int dosError = 0;  // 0: the usual code for the kind
};
// The faults held now that no call has reached yet (fewer calls of the kind
// on the drive than nth), in the order they were injected.
std::vector<InjectedFault> UnreachedFaults();

}  // namespace machine
