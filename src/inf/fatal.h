// The end of the program on a condition nobody can act on: one message on
// screen line 22 and an exit code. Owns the guard, the message buffers, the
// expansion of %NAME in messages and the catalogue of fatal messages.
#pragma once

struct Screen;

constexpr int kMessageBufferSize = 120;  // 119 characters and the terminator

// The catalogue. Each message with its exit code.
constexpr const char kMsgUnknownError[] = "Unknown Error (maybe in INF?)\n";
constexpr const char kMsgNoInfFile[] = "Information file is not in current directory.";
constexpr const char kMsgNoMemory[] = "Not enough memory (Setup needs at least 128K).";
constexpr const char kMsgSyntax[] = "Error in .INF, [%SECTION], line %NUM.";
constexpr const char kMsgOrder[] = "Order of sections in .INF changed, [%SECTION], line %NUM.";
constexpr const char kMsgUndefined[] =
    "Error in .INF, %SFILE used before defined, [%SECTION], line %NUM.";
constexpr const char kMsgRedefined[] = "Error in .INF, %SFILE redefined, [%SECTION], line %NUM.";
constexpr const char kMsgTooManyDisks[] = "Programming error - too many disks";
constexpr const char kMsgBadDiskNumber[] = "Programming error - bad disk number";
constexpr const char kMsgDiskNameMissing[] = "Name for disk %NUM missing from SETUP.INF";
constexpr const char kMsgNoDriveLetter[] = "rgchSourcePath does not contain a drive letter";
constexpr const char kMsgBadRelativePath[] = "Bad relative path '%SECTION'.";
constexpr const char kMsgBadFullPath[] = "Bad full path '%SECTION'.";
constexpr const char kMsgBadWildcardRename[] = "Bad Wildcard rename";
constexpr const char kMsgSeekError[] = "Seek Error during compression recovery.";

enum FatalExitCode : int {
    kExitNoInfFile = 8,
    kExitNoMemory = 10,
    kExitNoMemoryForArray = 20,  // a flattened list or a menu's texts
    kExitScriptError = 10,
    kExitUnknownFixedVariable = -1,
    kExitNoDestDrive = 30,
    kExitBoxWithoutWidth = 40,
    kExitProgrammingError = 0,
    kExitDiskNameMissing = 30,
    kExitBadRelativePath = 3,
    kExitBadFullPath = 30,
    kExitBadWildcardRename = 8,
    kExitSeekError = 30,
    kExitMissingSymbol = -1,  // the badmacro screen
};

// Clears the screen to the exit colours, writes text on row 22 in the
// reversed error colours and ends the process with code (-1 gives 255).
// None of these routines returns. Entered again while a fatal error is being
// reported (a failure inside the drawing), it draws nothing more and ends
// the process at once with the first error's code.
[[noreturn]] void FatalExit(const char* text, int code);
// FatalExit with message (null: the unknown-error text), expanded first when
// it holds a '%'.
[[noreturn]] void FatalError(const char* message, int code);
// FatalExit with the first text line of the screen; the badmacro screen.
[[noreturn]] void FatalScreen(const Screen* screen, int code);
[[noreturn]] void FatalNoMemory();
// Script errors: NUM becomes the reader's line number (and SFILE the name).
[[noreturn]] void InfSyntaxError();
[[noreturn]] void InfOrderError();
[[noreturn]] void InfUndefinedError(const char* name);
[[noreturn]] void InfRedefinedError(const char* name);

// Copies source into destination (size bytes), replacing "%%" by '%' and
// %NAME by the value of the variable NAME (nothing when it is no variable or
// has no value). A longer result is cut; destination is always terminated.
void ExpandMessage(const char* source, char* destination, int size);
// ExpandMessage for text that WriteText is to print: each '%' and '^' that
// stands for itself (from "%%" or inside a value) is written doubled, so the
// printed text is ExpandMessage's and a value can hold no code.
void ExpandMessageMarkedUp(const char* source, char* destination, int size);

// True once FatalExit has started.
bool FatalInProgress();

// The state a fresh load of the program starts with (the guard cleared), for
// a machine that runs the program more than once.
void ResetFatalState();
