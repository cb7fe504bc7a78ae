// The copy engine (see copy_engine.h).
#include "copy/copy_engine.h"

#include <cstring>

#include "basics/bounded_text.h"
#include "console/keyboard.h"
#include "copy/chunk_write.h"
#include "copy/copy_buffer.h"
#include "copy/copy_error.h"
#include "copy/disk_prompts.h"
#include "copy/drives.h"
#include "copy/path_utils.h"
#include "copy/timestamp_check.h"
#include "driver/finish_setup.h"
#include "driver/setup_paths.h"
#include "expand/packed_header.h"
#include "inf/fatal.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"
#include "machine/dos_keyboard.h"
#include "machine/dos_names.h"
#include "ui/screen_display.h"

namespace {

struct FileCopy;

struct CopyEngineState {
    Screen* progress;      // MCOPYING, fetched on the first call
    FileCopy* inProgress;  // the copy under way, while CopyOneFile runs
};

constexpr CopyEngineState kInitialCopyEngineState = {nullptr, nullptr};

CopyEngineState Engine = kInitialCopyEngineState;

// Everything one call of CopyOneFile works with.
struct FileCopy {
    char sourceDirectory[kPathBufferSize];
    char sourceName[kPathBufferSize];
    char destinationDirectory[kPathBufferSize];
    char destinationName[kPathBufferSize];
    char packedPath[kPathBufferSize];  // "" when the packed name does not fit
    char plainPath[kPathBufferSize];
    char openedPath[kPathBufferSize];  // the one of the two that opened
    char destinationPath[kPathBufferSize];
    int16_t flags;
    bool nonVital;
    bool sameDrive;
    bool restoreName;
    CopyBuffer buffer;
    int input;
    int output;
    uint16_t date;  // the source's, given to the destination at the end
    uint16_t time;
    bool haveStamp;        // date and time could be read
    uint32_t bytesDone;    // bytes the destination holds
    uint32_t priorLength;  // what it held before this copy (Append)
    long sourceLength;     // the source's length in the first pass
    bool compressed;
    long dataStart;  // source position after the container header
    bool firstPass;
    bool destinationOpened;   // this call has written to the destination
    bool destinationCreated;  // ... and made it
    bool destinationDiskIn;   // same-drive mode: the destination disk is in
    bool startedAgain;        // the file is being copied a second time (or more)
};

void ShowProgress() {
    ShowScreen(Engine.progress);
}

// What a phase of the copy leads to: the next phase, the end of the copy
// with the destination as it is, the file given up (undone), or the file
// copied again from its start into the destination already made (a retry
// after the written file could not be closed).
enum class Next { kGoOn, kFinish, kGiveUp, kStartAgain };

// Closes a handle the copy holds. Only a source (read-only) or a
// destination that is being given up is closed here: nothing written waits
// in either, so a failed close loses nothing.
void Close(int* handle) {
    if (*handle != -1)
        (void)dos::DosClose(*handle);
    *handle = -1;
}

int Finish(FileCopy* copy) {
    Engine.inProgress = nullptr;
    ReleaseCopyBuffer(&copy->buffer);
    Close(&copy->input);
    Close(&copy->output);
    return 1;
}

void AskForDestinationDisk(FileCopy* copy) {
    SetVariable("DISKNAME", DestDiskName(kSameDriveDestDisk));
    PromptDestDisk();
    copy->destinationDiskIn = true;
}

// Takes back what this call did to the destination: a file it made is
// deleted, one it appended to is cut back to its old length. A delete or
// cut that fails here cannot be put to anyone (the user has given the file
// up, or setup is ending): the next run replaces the file.
void UndoDestination(FileCopy* copy) {
    if (copy->destinationCreated) {
        Close(&copy->output);
        (void)dos::DosDelete(copy->destinationPath);
        return;
    }
    if (copy->output == -1)
        copy->output = dos::DosOpen(copy->destinationPath, dos::kOpenReadWrite);
    if (copy->output != -1)
        (void)dos::DosChangeSize(copy->output, static_cast<long>(copy->priorLength));
    Close(&copy->output);
}

// The file is given up: nothing half copied stays under the final name.
int GiveUp(FileCopy* copy) {
    Engine.inProgress = nullptr;
    ReleaseCopyBuffer(&copy->buffer);
    Close(&copy->input);
    if (copy->destinationOpened) {
        if (copy->sameDrive && !copy->destinationDiskIn)
            AskForDestinationDisk(copy);
        UndoDestination(copy);
    }
    Close(&copy->output);
    return 1;
}

// A fatal error in the middle of a file: the file is given up first, as
// leaving setup gives it up, then the program ends. message null: out of
// memory.
[[noreturn]] void FatalMidFile(const char* message, int code) {
    AbandonFileInProgress();
    if (message == nullptr)
        FatalNoMemory();
    FatalError(message, code);
}

// The error dialog about a file on drive (the drive of the file concerned);
// true when the user chose to retry (the progress screen is then shown
// again before the step is repeated).
bool Ask(FileCopy* copy, int16_t kind, char drive) {
    if (CopyErrorOnDrive(kind, copy->nonVital, drive) != kCopyErrorRetry)
        return false;
    ShowProgress();
    return true;
}

bool AskAboutSource(FileCopy* copy, int16_t kind) {
    // A source too long for its buffer is named by SourcePath's drive.
    char drive = copy->sourceDirectory[0] != '\0' ? copy->sourceDirectory[0] : SourcePath[0];
    return Ask(copy, kind, drive);
}

bool AskAboutDestination(FileCopy* copy, int16_t kind) {
    return Ask(copy, kind, copy->destinationDirectory[0]);
}

// The chunk writer's question: a write error of the destination.
bool AskWriteAgain(void* context, int16_t kind) {
    return AskAboutDestination(static_cast<FileCopy*>(context), kind);
}

bool SameName(const char* a, const char* b) {
    return CompareNames(a, b) == 0;
}

// The source name ends in '$' and the shorter name is the end of the longer.
bool RestoreNameCondition(const char* source, const char* destination) {
    size_t sourceLength = std::strlen(source);
    size_t destinationLength = std::strlen(destination);
    if (sourceLength == 0 || source[sourceLength - 1] != '$')
        return false;
    if (sourceLength <= destinationLength)
        return SameName(source, destination + (destinationLength - sourceLength));
    return SameName(destination, source + (sourceLength - destinationLength));
}

bool IsExtensionCharacter(char c) {
    return dos::IsNameCharacter(dos::UpperNameChar(c));
}

// The destination name gets the extension the container header stored: it
// replaces the part after the last '.' of the last component (a '.' is put
// in when there is none); one beginning with a space cuts the name at that
// '.'. An extension with characters no 8.3 name holds is not used.
void RestoreExtension(FileCopy* copy) {
    const char* stored = PackedStoredExtension();
    if (stored == nullptr || stored[0] == '\0')
        return;
    bool cut = stored[0] == ' ';
    for (const char* p = stored; !cut && *p != '\0'; p++) {
        if (!IsExtensionCharacter(*p))
            return;
    }
    char name[kPathBufferSize];
    std::strcpy(name, copy->destinationName);
    char* component = name;
    for (char* p = name; *p != '\0'; p++) {
        if (*p == '\\' || *p == ':')
            component = p + 1;
    }
    char* dot = std::strrchr(component, '.');
    if (cut) {
        if (dot != nullptr)
            *dot = '\0';
    } else {
        if (dot != nullptr)
            dot[1] = '\0';
        size_t length = std::strlen(name);
        if (length + (dot == nullptr ? 1 : 0) + std::strlen(stored) >= sizeof name) {
            SetVariable("SECTION", copy->destinationName);
            FatalError(kMsgBadFullPath, kExitBadFullPath);
        }
        if (dot == nullptr)
            std::strcat(name, ".");
        for (char* p = name + std::strlen(name); *stored != '\0'; stored++, p++) {
            *p = (*stored >= 'a' && *stored <= 'z') ? static_cast<char>(*stored - ('a' - 'A'))
                                                    : *stored;
            p[1] = '\0';
        }
    }
    if (JoinDestinationName(copy->destinationPath, copy->destinationDirectory, name)) {
        std::strcpy(copy->destinationName, name);
        SetVariable("DFILE", copy->destinationName);
        ShowProgress();
    }
}

// Opens the source, packed name first; in a same-drive pass after the first
// a compressed source has its header read again.
bool OpenSource(FileCopy* copy) {
    const char* candidates[2] = {copy->packedPath, copy->plainPath};
    for (const char* path : candidates) {
        if (path[0] == '\0')
            continue;
        copy->input = dos::DosOpen(path, dos::kOpenRead);
        if (copy->input != -1) {
            std::strcpy(copy->openedPath, path);
            break;
        }
    }
    if (copy->input == -1)
        return false;
    if (copy->firstPass) {
        copy->sourceLength = dos::DosFileLength(copy->input);
        return true;
    }
    // Disks are known only by the file: a file of another length under the
    // name (the copy made so far, when both directories are the same) is
    // not the source.
    if (dos::DosFileLength(copy->input) != copy->sourceLength ||
        (copy->compressed && OpenPacked(copy->input) < 1)) {
        Close(&copy->input);
        return false;
    }
    return true;
}

// Makes the destination when it is not there; false when it is there (or
// cannot be made).
bool CreateDestination(FileCopy* copy) {
    copy->output = dos::DosCreateNew(copy->destinationPath, 0);
    if (copy->output == -1)
        return false;
    copy->destinationOpened = true;
    copy->destinationCreated = true;
    return true;
}

// Opens the destination for reading and writing, made when missing, never
// cut; with Append positioned at its end.
bool OpenDestination(FileCopy* copy) {
    // Made when missing (the usual case: it was just deleted), else opened.
    copy->output = dos::DosCreateNew(copy->destinationPath, 0);
    bool created = copy->output != -1;
    if (!created && dos::DosLastError() == dos::kErrFileExists)
        copy->output = dos::DosOpen(copy->destinationPath, dos::kOpenReadWrite);
    if (copy->output == -1)
        return false;
    if ((copy->flags & kCopyAppend) != 0) {
        long length = dos::DosSeek(copy->output, 0, dos::kSeekEnd);
        if (length < 0) {
            Close(&copy->output);
            // An empty file just made; should it stay, the retry opens it.
            if (created)
                (void)dos::DosDelete(copy->destinationPath);
            return false;
        }
        copy->priorLength = copy->bytesDone = static_cast<uint32_t>(length);
    }
    copy->destinationOpened = true;
    copy->destinationCreated = created;
    return true;
}

// A same-drive pass after the first: the destination made in the first pass
// must be there again, holding what was written; a file of another length
// under the name is on another disk (the source's, perhaps) and is left
// alone.
// Until it is found, the disk in the drive is not known to be the
// destination's, and giving the file up asks for that disk first.
bool ReopenDestination(FileCopy* copy) {
    copy->destinationDiskIn = false;
    copy->output = dos::DosOpen(copy->destinationPath, dos::kOpenReadWrite);
    if (copy->output == -1)
        return false;
    long length = dos::DosFileLength(copy->output);
    if (length < 0 || static_cast<uint32_t>(length) != copy->bytesDone) {
        Close(&copy->output);
        return false;
    }
    copy->destinationDiskIn = true;
    return true;
}

bool StampIsLater(uint16_t laterDate, uint16_t laterTime, uint16_t date, uint16_t time) {
    return laterDate > date || (laterDate == date && laterTime > time);
}

// Reads and drops the keys typed ahead; Ctrl+X among them leaves setup.
void DrainTypeAhead(FileCopy* copy) {
    bool exitPressed = false;
    while (dos::DosInputReady()) {
        if (ReadKey() == ExitKey)
            exitPressed = true;
    }
    if (exitPressed) {
        ReleaseCopyBuffer(&copy->buffer);
        FinishSetup();
    }
}

bool CopyArgument(char* out, const char* text) {
    return text != nullptr && BoundedStrCopy(out, text, kPathBufferSize);
}

// ---- the phases of one file: source, destination, transfer, finish ----

// Opens the source until it opens or the user gives the file up.
Next OpenSourceAsking(FileCopy* copy) {
    while (!OpenSource(copy)) {
        if (!AskAboutSource(copy, kCopyErrorRead))
            return Next::kGiveUp;
    }
    return Next::kGoOn;
}

// Tells a container from a plain file at the start of the open source. A
// failed read or seek and a broken header are read errors of the source;
// retry opens the file again.
Next DetectContainer(FileCopy* copy) {
    for (;;) {
        int16_t found = OpenPacked(copy->input);
        if (found >= 1) {
            copy->dataStart = dos::DosTell(copy->input);
            if (copy->dataStart >= 0) {
                copy->compressed = true;
                break;
            }
        } else if (found == kPackedNotContainer) {
            copy->compressed = false;
            break;
        } else if (found == kPackedNoMemory) {
            FatalMidFile(nullptr, 0);
        }
        if (!AskAboutSource(copy, kCopyErrorRead))
            return Next::kGiveUp;
        Close(&copy->input);
        ReleasePacked();
        Next next = OpenSourceAsking(copy);
        if (next != Next::kGoOn)
            return next;
    }
    if (copy->compressed) {
        // The decoder takes buffers of its own.
        if (!copy->sameDrive)
            ReleaseCopyBuffer(&copy->buffer);
        // The name is restored once, before the destination is made.
        if (copy->restoreName && !copy->destinationOpened)
            RestoreExtension(copy);
    } else if (copy->buffer.data == nullptr) {
        AllocateCopyBuffer(&copy->buffer);  // a file started again, plain now
    }
    return Next::kGoOn;
}

// The bytes of one pass: a plain chunk, or (same-drive mode) a compressed
// one decoded into the copy buffer; outside same-drive mode a compressed
// file is expanded whole by the transfer.
Next ObtainChunk(FileCopy* copy, uint32_t* chunk) {
    *chunk = 0;
    for (;;) {
        if (copy->sameDrive) {
            long position = copy->compressed
                                ? copy->dataStart
                                : static_cast<long>(copy->bytesDone - copy->priorLength);
            while (dos::DosSeek(copy->input, position, dos::kSeekSet) != position) {
                if (!AskAboutSource(copy, kCopyErrorRead))
                    return Next::kGiveUp;
            }
        }
        if (!copy->compressed) {
            if (AtEndOfFile(copy->input))
                return Next::kGoOn;
            int count = 0;
            while ((count = dos::DosRead(copy->input, copy->buffer.data, copy->buffer.size)) <= 0) {
                if (!AskAboutSource(copy, kCopyErrorRead))
                    return Next::kGiveUp;
            }
            *chunk = static_cast<uint32_t>(count);
            return Next::kGoOn;
        }
        if (!copy->sameDrive)
            return Next::kGoOn;
        int32_t count = ExpandToMemory(copy->input, copy->buffer.data, copy->buffer.size,
                                       copy->bytesDone - copy->priorLength, 1);
        if (count == kPackedNoMemory)
            FatalMidFile(nullptr, 0);
        // Nothing more with the source at its end is an empty last chunk;
        // nothing otherwise is a failed read, decoded again from the start.
        if (count > 0 || (count == 0 && AtEndOfFile(copy->input))) {
            *chunk = static_cast<uint32_t>(count);
            return Next::kGoOn;
        }
        if (!AskAboutSource(copy, kCopyErrorRead))
            return Next::kGiveUp;
    }
}

// Source phase of a pass: the source disk (same-drive mode), the open
// source, in the first pass its stamp and container, then the chunk; in
// same-drive mode the source is closed and the destination disk asked for.
Next SourcePhase(FileCopy* copy, uint32_t* chunk, bool* atEnd) {
    if (copy->sameDrive) {
        // From the prompt on, the disk in the drive may be the source's:
        // leaving setup there must not touch it.
        copy->destinationDiskIn = false;
        SetVariable("DISKNAME", SourceDiskName(CurrentSourceDisk()));
        // After the first pass the destination disk is in the drive, and
        // the copy made so far may have the source's name: disks are known
        // only by their files, so the prompt is shown without the quiet
        // check. Vital: it returns with the disk in (or ends setup).
        bool destinationDiskWasIn = !copy->firstPass || copy->startedAgain;
        (void)PromptSourceDiskWith(false, copy->sourceName, false,
                                   destinationDiskWasIn ? 0 : kPromptAllSteps);
    }
    if (copy->firstPass || copy->sameDrive) {
        Next next = OpenSourceAsking(copy);
        if (next != Next::kGoOn)
            return next;
    }
    if (!copy->firstPass && copy->sameDrive)
        ShowProgress();
    if (copy->firstPass) {
        SetVariable("DFILE", copy->destinationName);
        ShowProgress();
        copy->haveStamp = dos::DosGetFileTime(copy->input, &copy->date, &copy->time) == 0;
        Next next = DetectContainer(copy);
        if (next != Next::kGoOn)
            return next;
    }
    Next next = ObtainChunk(copy, chunk);
    if (next != Next::kGoOn)
        return next;
    *atEnd = AtEndOfFile(copy->input);
    // A full buffer may hide more output of the last input bytes: the last
    // byte is produced again by the next pass, which then tells.
    if (copy->sameDrive && copy->compressed && *chunk == copy->buffer.size && *atEnd) {
        (*chunk)--;
        *atEnd = false;
    }
    if (copy->sameDrive) {
        Close(&copy->input);
        AskForDestinationDisk(copy);
        ShowProgress();
    }
    return Next::kGoOn;
}

// The first pass's destination: the row's rules for an existing file, then
// the file made (or opened to append to).
Next MakeDestination(FileCopy* copy) {
    // Source and destination are one file (a destination typed as the
    // source directory): it stays as it is.
    if (!copy->sameDrive && SameName(copy->openedPath, copy->destinationPath))
        return Next::kFinish;
    if ((copy->flags & kCopyKeepExisting) != 0 &&
        dos::DosAccess(copy->destinationPath, dos::kAccessExists) == 0) {
        return Next::kFinish;
    }
    if (TimeStampCheckOn && (copy->flags & kCopyAskIfNewer) != 0) {
        int probe = dos::DosOpen(copy->destinationPath, dos::kOpenRead);
        if (probe != -1) {
            uint16_t date = 0;
            uint16_t time = 0;
            // The source's stamp was kept: in same-drive mode its disk is
            // out by now. An unreadable stamp is not newer.
            bool newer = copy->haveStamp && dos::DosGetFileTime(probe, &date, &time) == 0 &&
                         StampIsLater(date, time, copy->date, copy->time);
            Close(&probe);
            if (newer) {
                if (CopyErrorOnDrive(kCopyErrorTimeStamp, copy->nonVital,
                                     copy->destinationDirectory[0]) == kCopyErrorKeepNewer)
                    return Next::kFinish;
                ShowProgress();
            }
        }
    }
    // Unless appending, an existing destination is deleted first. The usual
    // new file is simply made (the delete would find nothing).
    bool append = (copy->flags & kCopyAppend) != 0;
    bool made = !append && CreateDestination(copy);
    bool exists = !made && dos::DosLastError() == dos::kErrFileExists;
    if (!append && !made && !exists) {
        if (!AskAboutDestination(copy, kCopyErrorCreate))
            return Next::kGiveUp;
    } else if (!append && exists) {
        bool gone = dos::DosDelete(copy->destinationPath) == 0 ||
                    dos::DosLastError() == dos::kErrFileNotFound;
        while (!gone && dos::DosAccess(copy->destinationPath, dos::kAccessExists) == 0) {
            if (!AskAboutDestination(copy, kCopyErrorReadOnly))
                return Next::kFinish;
            // The existence test of the loop tells whether these worked.
            unsigned attributes = 0;
            if (dos::DosGetAttributes(copy->destinationPath, &attributes) == 0)
                (void)dos::DosSetAttributes(
                    copy->destinationPath, attributes & ~static_cast<unsigned>(dos::kAttrReadOnly));
            (void)dos::DosDelete(copy->destinationPath);
        }
    }
    while (copy->output == -1 && !OpenDestination(copy)) {
        if (!AskAboutDestination(copy, kCopyErrorCreate))
            return Next::kGiveUp;
    }
    return Next::kGoOn;
}

// The destination made by an earlier try, opened again and cut back to what
// it held before this copy, for the file copied again from its start.
Next OpenDestinationAgain(FileCopy* copy) {
    const long prior = static_cast<long>(copy->priorLength);
    for (;;) {
        if (copy->output == -1)
            copy->output = dos::DosOpen(copy->destinationPath, dos::kOpenReadWrite);
        if (copy->output != -1 && CutBackTo(copy->output, prior))
            return Next::kGoOn;
        Close(&copy->output);
        if (!AskAboutDestination(copy, kCopyErrorWrite))
            return Next::kGiveUp;
    }
}

// Destination phase of a pass: made in the first; in a later same-drive
// pass opened again and positioned after what it holds.
Next DestinationPhase(FileCopy* copy) {
    if (copy->firstPass)
        return copy->startedAgain ? OpenDestinationAgain(copy) : MakeDestination(copy);
    if (!copy->sameDrive)
        return Next::kGoOn;
    while (!ReopenDestination(copy)) {
        if (!AskAboutDestination(copy, kCopyErrorCreate))
            return Next::kGiveUp;
    }
    const long at = static_cast<long>(copy->bytesDone);
    while (dos::DosSeek(copy->output, at, dos::kSeekSet) != at) {
        if (!AskAboutDestination(copy, kCopyErrorRead))
            return Next::kGiveUp;
    }
    return Next::kGoOn;
}

// A compressed file outside same-drive mode, expanded whole into the
// destination. A short write or an output that could not be put back is the
// destination's fault (a write error; retry expands again from the data);
// a decoding failure, a read error or a stream that disagrees with its
// header, is the source's (a read error; retry starts the file again: the
// source opened and recognised anew). *written: the bytes expanded, 0 when
// the file turned out plain on its second opening.
Next ExpandWhole(FileCopy* copy, uint32_t* written, bool* atEnd) {
    const long outStart = static_cast<long>(copy->bytesDone);
    for (;;) {
        int32_t count = ExpandToFile(copy->input, copy->output, kExpandNoLimit, 0, 1);
        if (count >= 0) {
            *written = static_cast<uint32_t>(count);
            *atEnd = true;
            return Next::kGoOn;
        }
        if (count == kPackedNoMemory)
            FatalMidFile(nullptr, 0);
        if (count == kPackedBadOutput || count == kPackedOutputPosition) {
            if (!AskAboutDestination(copy, kCopyErrorWrite))
                return Next::kGiveUp;
            if (dos::DosSeek(copy->input, copy->dataStart, dos::kSeekSet) != copy->dataStart ||
                !CutBackTo(copy->output, outStart)) {
                FatalMidFile(kMsgSeekError, kExitSeekError);
            }
            continue;
        }
        if (!AskAboutSource(copy, kCopyErrorRead))
            return Next::kGiveUp;
        if (!CutBackTo(copy->output, outStart))
            FatalMidFile(kMsgSeekError, kExitSeekError);
        Close(&copy->input);
        ReleasePacked();
        Next next = OpenSourceAsking(copy);
        if (next == Next::kGoOn)
            next = DetectContainer(copy);
        if (next != Next::kGoOn)
            return next;
        if (!copy->compressed) {
            // Plain this time: the next pass copies it in chunks.
            *written = 0;
            *atEnd = false;
            return Next::kGoOn;
        }
    }
}

// Closes the destination after writing to it. A failed close may have lost
// what DOS still held of the file (its length stays what it was when it was
// opened): a write error; retry copies the file again from its start.
Next CloseWritten(FileCopy* copy) {
    int closed = dos::DosClose(copy->output);
    copy->output = -1;
    if (closed == 0)
        return Next::kGoOn;
    if (!AskAboutDestination(copy, kCopyErrorWrite))
        return Next::kGiveUp;
    return Next::kStartAgain;
}

// Back to the state before the first pass, the destination kept: the
// source is opened and recognised again, and the bytes start again after
// what the destination held before this copy.
void PrepareToStartAgain(FileCopy* copy) {
    Close(&copy->input);
    Close(&copy->output);
    ReleasePacked();
    copy->bytesDone = copy->priorLength;
    copy->compressed = false;
    copy->firstPass = true;
    copy->startedAgain = true;
    if (copy->buffer.data == nullptr)
        AllocateCopyBuffer(&copy->buffer);
}

// Transfer phase of a pass: the chunk written (or the whole file expanded),
// then in same-drive mode the destination closed until the next pass.
Next TransferPhase(FileCopy* copy, uint32_t chunk, bool* atEnd) {
    uint32_t written = 0;
    if (copy->compressed && !copy->sameDrive) {
        Next next = ExpandWhole(copy, &written, atEnd);
        if (next != Next::kGoOn)
            return next;
    } else if (chunk > 0) {
        if (!WriteChunk(copy->output, copy->buffer.data, chunk, static_cast<long>(copy->bytesDone),
                        AskWriteAgain, copy)) {
            return Next::kGiveUp;
        }
        written = chunk;
    }
    copy->bytesDone += written;
    if (copy->sameDrive && !*atEnd)
        return CloseWritten(copy);
    return Next::kGoOn;
}

// Every pass of the file until the source is at its end.
Next CopyPasses(FileCopy* copy) {
    for (;;) {
        uint32_t chunk = 0;
        bool atEnd = false;
        Next next = SourcePhase(copy, &chunk, &atEnd);
        if (next == Next::kGoOn)
            next = DestinationPhase(copy);
        if (next == Next::kGoOn)
            next = TransferPhase(copy, chunk, &atEnd);
        if (next != Next::kGoOn)
            return next;
        copy->firstPass = false;
        if (atEnd)
            return Next::kGoOn;
    }
}

// The finish: the destination's length, the source's date and time, and a
// close that kept everything.
Next CompleteDestination(FileCopy* copy) {
    while (dos::DosChangeSize(copy->output, static_cast<long>(copy->bytesDone)) != 0) {
        if (!AskAboutDestination(copy, kCopyErrorWrite))
            return Next::kGiveUp;
    }
    // A failed set-date is ignored: the file is whole.
    if (copy->haveStamp)
        (void)dos::DosSetFileTime(copy->output, copy->date, copy->time);
    Next next = CloseWritten(copy);
    return next == Next::kGoOn ? Next::kFinish : next;
}

}  // namespace

void ResetCopyEngine() {
    Engine = kInitialCopyEngineState;
}

void AbandonFileInProgress() {
    FileCopy* copy = Engine.inProgress;
    Engine.inProgress = nullptr;
    if (copy == nullptr || !copy->destinationOpened)
        return;
    Close(&copy->input);
    // With one drive for both, a destination disk that is out stays as it
    // is: nobody is asked for a disk while setup ends.
    if (copy->sameDrive && !copy->destinationDiskIn) {
        Close(&copy->output);
        return;
    }
    UndoDestination(copy);
}

bool SameDriveMode(const char* sourceDirectory, const char* destinationDirectory) {
    char letter = sourceDirectory[0];
    return letter != '\0' && (letter & ~0x20) == (destinationDirectory[0] & ~0x20) &&
           DriveIsRemovable(letter);
}

int JoinDestinationName(char* out, const char* destinationDirectory, const char* name) {
    const char* joined = name;
    size_t length = std::strlen(destinationDirectory);
    if (joined[0] == '\\' && length > 0 && destinationDirectory[length - 1] == '\\')
        joined++;
    char work[kPathBufferSize];
    bool bad = std::strchr(joined, ':') != nullptr || length >= sizeof work;
    if (!bad)
        std::memcpy(work, destinationDirectory, length);
    // The name's components are added one by one; a ".." takes back the one
    // before it, never one of the destination directory's, so the result
    // stays inside it. A ".." at the very end would name a directory.
    uint8_t starts[kPathBufferSize];  // where each added component begins
    size_t depth = 0;
    for (const char* p = joined; !bad && *p != '\0';) {
        const char* end = std::strchr(p, '\\');
        if (end == nullptr)
            end = p + std::strlen(p);
        size_t count = static_cast<size_t>(end - p);
        bool separator = *end == '\\';
        if (count == 2 && p[0] == '.' && p[1] == '.') {
            if (depth == 0 || !separator)
                bad = true;
            else
                length = starts[--depth];
        } else if (length + count + (separator ? 1 : 0) >= sizeof work) {
            bad = true;
        } else {
            if (count > 0)
                starts[depth++] = static_cast<uint8_t>(length);
            std::memcpy(work + length, p, count);
            length += count;
            if (separator)
                work[length++] = '\\';
        }
        p = separator ? end + 1 : end;
    }
    if (bad) {
        SetVariable("SECTION", name);
        FatalError(kMsgBadFullPath, kExitBadFullPath);
    }
    work[length] = '\0';
    std::memcpy(out, work, length + 1);
    return 1;
}

int DestIsNewer(int source, int destination) {
    uint16_t sourceDate = 0;
    uint16_t sourceTime = 0;
    uint16_t destinationDate = 0;
    uint16_t destinationTime = 0;
    if (source == -1 || destination == -1 ||
        dos::DosGetFileTime(source, &sourceDate, &sourceTime) != 0 ||
        dos::DosGetFileTime(destination, &destinationDate, &destinationTime) != 0) {
        return 0;
    }
    return StampIsLater(destinationDate, destinationTime, sourceDate, sourceTime) ? 1 : 0;
}

int CopyOneFile(const char* sourceDirectory, const char* sourceName,
                const char* destinationDirectory, const char* destinationName, int16_t flags) {
    if ((flags & kCopySkip) != 0)
        return 1;
    if (Engine.progress == nullptr)
        Engine.progress = static_cast<Screen*>(RequireSymbol("MCOPYING", kSymbolScreen));

    // The arguments are copied: they may live in buffers that the prompts
    // and joins below reuse.
    FileCopy copy{};
    copy.input = -1;
    copy.output = -1;
    copy.firstPass = true;
    copy.flags = flags;
    copy.nonVital = (flags & kCopyNonVital) != 0;
    if (!CopyArgument(copy.destinationDirectory, destinationDirectory) ||
        !CopyArgument(copy.destinationName, destinationName)) {
        SetVariable("SECTION", destinationName);
        FatalError(kMsgBadFullPath, kExitBadFullPath);
    }
    if (!JoinDestinationName(copy.destinationPath, copy.destinationDirectory,
                             copy.destinationName)) {
        return 1;
    }
    // The name as joined: a leading '\' is the one separator.
    size_t directoryLength = std::strlen(copy.destinationDirectory);
    if (copy.destinationName[0] == '\\' && directoryLength > 0 &&
        copy.destinationDirectory[directoryLength - 1] == '\\') {
        std::memmove(copy.destinationName, copy.destinationName + 1,
                     std::strlen(copy.destinationName));
    }
    // A source that does not fit fails to open, as DOS would fail it: a
    // joined path refused stays empty.
    if (CopyArgument(copy.sourceDirectory, sourceDirectory) &&
        CopyArgument(copy.sourceName, sourceName)) {
        (void)JoinPathInto(copy.plainPath, copy.sourceDirectory, copy.sourceName);
        char packedName[kPathBufferSize];
        if (PackedName(copy.sourceName, packedName, sizeof packedName)) {
            (void)JoinPathInto(copy.packedPath, copy.sourceDirectory, packedName);
        }
    }

    SetVariable("SPATH", copy.sourceDirectory);
    SetVariable("DPATH", copy.destinationDirectory);
    SetVariable("SFILE", copy.sourceName);
    SetVariable("DFILE", copy.destinationName);
    copy.restoreName = RestoreNameCondition(copy.sourceName, copy.destinationName);
    AllocateCopyBuffer(&copy.buffer);
    if (copy.buffer.data == nullptr)
        return Finish(&copy);
    Engine.inProgress = &copy;
    copy.sameDrive = SameDriveMode(copy.sourceDirectory, copy.destinationDirectory);
    DrainTypeAhead(&copy);

    Next next = Next::kStartAgain;
    while (next == Next::kStartAgain) {
        next = CopyPasses(&copy);
        if (next == Next::kGoOn)
            next = CompleteDestination(&copy);
        if (next == Next::kStartAgain)
            PrepareToStartAgain(&copy);
    }
    // The one decision: a file finished (or left as the rules leave it) is
    // kept; a file given up is undone.
    return next == Next::kGiveUp ? GiveUp(&copy) : Finish(&copy);
}
