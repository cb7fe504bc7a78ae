// The run time's buffered files over DOS handles. Records come from a fixed
// table (the run time's stream table); each buffer comes from the near heap
// and a file whose buffer cannot be had works unbuffered, as the run time
// does. Text mode writes "\n" as CR LF, reads CR LF as "\n" and stops at
// Ctrl+Z.
#include "machine/dos_stdio.h"

#include <cstring>

#include "machine/dos_error.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "machine/dos_stdio_internal.h"

namespace dos {

constexpr int kStreamCount = 20;
constexpr unsigned kStreamBufferSize = 512;
constexpr int kCtrlZ = 0x1A;

enum StreamState { kIdle, kReading, kWriting };

struct DosFile {
    bool inUse;
    int handle;
    bool text;
    bool canRead;
    bool canWrite;
    bool append;
    bool eof;
    bool error;
    StreamState state;
    uint8_t* buffer;  // the near-heap buffer, or &single
    unsigned capacity;
    unsigned length;    // bytes in the buffer
    unsigned position;  // next byte to read
    uint8_t single;
};

namespace {

struct StreamTable {
    DosFile files[kStreamCount];
};
StreamTable streams;

bool Valid(DosFile* file) {
    return file != nullptr && file >= streams.files && file < streams.files + kStreamCount &&
           file->inUse;
}

int Flush(DosFile* file) {
    if (file->state == kWriting && file->length > 0) {
        // Appending writes at the end or not at all.
        bool atEnd = !file->append || DosSeek(file->handle, 0, kSeekEnd) >= 0;
        int written = atEnd ? DosWrite(file->handle, file->buffer, file->length) : -1;
        bool complete = written == static_cast<int>(file->length);
        file->length = 0;
        if (!complete) {
            file->error = true;
            file->state = kIdle;
            return -1;
        }
    }
    file->state = file->state == kWriting ? kIdle : file->state;
    return 0;
}

// Gives up the read-ahead and puts the handle back where the reader is.
void DropReadAhead(DosFile* file) {
    if (file->state == kReading) {
        long unread = static_cast<long>(file->length - file->position);
        // A handle that cannot be put back is in the wrong place: what
        // follows would read or write elsewhere, so the file is in error.
        if (unread > 0 && DosSeek(file->handle, -unread, kSeekCur) < 0) {
            file->error = true;
        }
        file->length = 0;
        file->position = 0;
        file->state = kIdle;
    }
}

int Fill(DosFile* file) {
    if (!file->canRead) {
        file->error = true;
        machine::internal::SetLastError(kErrAccessDenied);
        return -1;
    }
    if (file->state == kWriting && Flush(file) != 0) {
        return -1;
    }
    int n = DosRead(file->handle, file->buffer, file->capacity);
    if (n < 0) {
        file->error = true;
        return -1;
    }
    file->state = kReading;
    file->length = static_cast<unsigned>(n);
    file->position = 0;
    if (n == 0) {
        file->eof = true;
        return -1;
    }
    return 0;
}

int GetByte(DosFile* file) {
    if (file->state != kReading || file->position >= file->length) {
        if (Fill(file) != 0) {
            return -1;
        }
    }
    return file->buffer[file->position++];
}

int PeekByte(DosFile* file) {
    int c = GetByte(file);
    if (c >= 0) {
        --file->position;
    }
    return c;
}

int GetChar(DosFile* file) {
    int c = GetByte(file);
    if (c < 0 || !file->text) {
        return c;
    }
    if (c == kCtrlZ) {
        --file->position;  // the file ends here for every later read too
        file->eof = true;
        return -1;
    }
    if (c == '\r' && PeekByte(file) == '\n') {
        return GetByte(file);
    }
    return c;
}

int PutByte(DosFile* file, uint8_t b) {
    if (!file->canWrite) {
        file->error = true;
        machine::internal::SetLastError(kErrAccessDenied);
        return -1;
    }
    DropReadAhead(file);
    file->state = kWriting;
    if (file->length >= file->capacity) {
        if (Flush(file) != 0) {
            return -1;
        }
        file->state = kWriting;
    }
    file->buffer[file->length++] = b;
    return b;
}

int PutChar(DosFile* file, int c) {
    uint8_t b = static_cast<uint8_t>(c);
    if (file->text && b == '\n' && PutByte(file, '\r') < 0) {
        return -1;
    }
    return PutByte(file, b) < 0 ? -1 : b;
}

struct ModeFlags {
    char kind;  // 'r', 'w' or 'a'
    bool plus;
    bool text;
};

bool ParseMode(const char* mode, ModeFlags* flags) {
    if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
        return false;
    }
    flags->kind = mode[0];
    flags->plus = false;
    flags->text = true;
    for (const char* p = mode + 1; *p; ++p) {
        if (*p == '+') {
            flags->plus = true;
        } else if (*p == 'b') {
            flags->text = false;
        } else if (*p == 't') {
            flags->text = true;
        } else {
            return false;
        }
    }
    return true;
}

void Release(DosFile* file) {
    if (file->buffer != &file->single) {
        NearFree(file->buffer);
    }
    *file = DosFile{};
}

}  // namespace

DosFile* FileOpen(const char* path, const char* mode) {
    ModeFlags flags;
    if (!ParseMode(mode, &flags)) {
        machine::internal::SetLastError(kErrInvalidAccess);
        return nullptr;
    }
    DosFile* file = nullptr;
    for (DosFile& f : streams.files) {
        if (!f.inUse) {
            file = &f;
            break;
        }
    }
    if (file == nullptr) {
        machine::internal::SetLastError(kErrTooManyOpenFiles);
        return nullptr;
    }
    int handle = -1;
    if (flags.kind == 'r') {
        handle = DosOpen(path, flags.plus ? kOpenReadWrite : kOpenRead);
    } else if (flags.kind == 'w') {
        handle = DosCreate(path, 0);
    } else {
        handle = DosOpen(path, flags.plus ? kOpenReadWrite : kOpenWrite);
        if (handle < 0 && DosLastError() == kErrFileNotFound) {
            // Only a file that is not there is made; an existing one whose
            // open failed is never cut to nothing.
            handle = DosCreateNew(path, 0);
        }
    }
    if (handle < 0) {
        return nullptr;
    }
    *file = DosFile{};
    file->inUse = true;
    file->handle = handle;
    file->text = flags.text;
    file->canRead = flags.kind == 'r' || flags.plus;
    file->canWrite = flags.kind != 'r' || flags.plus;
    file->append = flags.kind == 'a';
    file->state = kIdle;
    file->buffer = static_cast<uint8_t*>(NearAlloc(kStreamBufferSize));
    file->capacity = kStreamBufferSize;
    if (file->buffer == nullptr) {
        file->buffer = &file->single;
        file->capacity = 1;
    }
    if (file->append && file->text && file->canRead) {
        // "a+" in text mode takes a Ctrl+Z off the end so that what is
        // appended can be read back.
        long length = DosFileLength(handle);
        uint8_t last = 0;
        if (length > 0 && DosSeek(handle, length - 1, kSeekSet) >= 0 &&
            DosRead(handle, &last, 1) == 1 && last == kCtrlZ) {
            // Left in place it hides what is appended from a text reader
            // only; the file itself is whole.
            (void)DosChangeSize(handle, length - 1);
        }
    }
    if (file->append) {
        (void)DosSeek(handle, 0, kSeekEnd);  // each flush seeks to the end again
    }
    return file;
}

int FileClose(DosFile* file) {
    if (!Valid(file)) {
        machine::internal::SetLastError(kErrInvalidHandle);
        return -1;
    }
    int result = Flush(file);
    if (DosClose(file->handle) != 0) {
        result = -1;
    }
    Release(file);
    return result;
}

unsigned FileRead(void* buffer, unsigned size, unsigned count, DosFile* file) {
    if (!Valid(file) || size == 0 || count == 0) {
        return 0;
    }
    unsigned long long total = static_cast<unsigned long long>(size) * count;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    unsigned long long done = 0;
    while (done < total) {
        int c = GetChar(file);
        if (c < 0) {
            break;
        }
        out[done++] = static_cast<uint8_t>(c);
    }
    return static_cast<unsigned>(done / size);
}

unsigned FileWrite(const void* buffer, unsigned size, unsigned count, DosFile* file) {
    if (!Valid(file) || size == 0 || count == 0) {
        return 0;
    }
    unsigned long long total = static_cast<unsigned long long>(size) * count;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    unsigned long long done = 0;
    while (done < total && PutChar(file, in[done]) >= 0) {
        ++done;
    }
    return static_cast<unsigned>(done / size);
}

int FileGetc(DosFile* file) {
    return Valid(file) ? GetChar(file) : -1;
}

int FilePutc(int c, DosFile* file) {
    return Valid(file) ? PutChar(file, c) : -1;
}

char* FileGets(char* buffer, int size, DosFile* file) {
    if (!Valid(file) || buffer == nullptr || size <= 0) {
        return nullptr;
    }
    int n = 0;
    while (n < size - 1) {
        int c = GetChar(file);
        if (c < 0) {
            break;
        }
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    buffer[n] = '\0';
    return n == 0 && size > 1 ? nullptr : buffer;
}

int FilePuts(const char* text, DosFile* file) {
    if (!Valid(file) || text == nullptr) {
        return -1;
    }
    for (const char* p = text; *p; ++p) {
        if (PutChar(file, static_cast<uint8_t>(*p)) < 0) {
            return -1;
        }
    }
    return 0;
}

int FileSeek(DosFile* file, long offset, int origin) {
    if (!Valid(file)) {
        return -1;
    }
    if (Flush(file) != 0) {
        return -1;
    }
    if (file->state == kReading) {
        if (origin == kSeekCur) {
            offset -= static_cast<long>(file->length - file->position);
        }
        file->length = 0;
        file->position = 0;
        file->state = kIdle;
    }
    if (DosSeek(file->handle, offset, origin) < 0) {
        return -1;
    }
    file->eof = false;
    return 0;
}

long FileTell(DosFile* file) {
    if (!Valid(file)) {
        return -1;
    }
    long position = DosTell(file->handle);
    if (position < 0) {
        return -1;
    }
    if (file->state == kReading) {
        return position - static_cast<long>(file->length - file->position);
    }
    if (file->state == kWriting) {
        return position + static_cast<long>(file->length);
    }
    return position;
}

int FileFlush(DosFile* file) {
    if (!Valid(file)) {
        return -1;
    }
    if (file->state == kReading) {
        DropReadAhead(file);
        return 0;
    }
    return Flush(file);
}

bool FileEof(DosFile* file) {
    return Valid(file) && file->eof;
}

bool FileError(DosFile* file) {
    return Valid(file) && file->error;
}

int FileHandle(DosFile* file) {
    return Valid(file) ? file->handle : -1;
}

}  // namespace dos

namespace machine::internal {

void CloseAllFiles() {
    for (dos::DosFile& file : dos::streams.files) {
        if (file.inUse) {
            (void)dos::FileClose(&file);  // the process is ending: nobody is left to tell
        }
    }
}

void ResetFiles() {
    for (dos::DosFile& file : dos::streams.files) {
        if (file.inUse) {
            dos::Release(&file);
        }
    }
}

}  // namespace machine::internal
