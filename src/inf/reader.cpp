// The SETUP.INF reader and its token readers (see reader.h).
#include "inf/reader.h"

#include <cstring>

#include "console/text_output.h"
#include "inf/chars.h"
#include "inf/dispatch.h"
#include "inf/fatal.h"
#include "inf/script_notes.h"
#include "inf/symbols.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"

namespace {

// Turns the script file into characters and then into tokens for the section parsers. InfOpen sets
// up the block, the symbol tables and the built-in variables before opening the file. InfGetChar
// refills the block through FillBlock, drops comment lines and counts lines; the token readers sit
// on top of it and hand back the character that ended a token with InfUngetChar. They share one
// record, so there is one script and one character of pushback at a time. LoadSetupInf shows the
// order: open, parse the sections, close.
struct ReaderState {
    InfReader reader;
    int16_t maxDiskNumber;
};

constexpr ReaderState kReaderInitial = {{nullptr, -1, kInfBlockSize, 0, 32, false, false, false, 1},
                                        1};
ReaderState readerState = kReaderInitial;
InfReader& Reader = readerState.reader;

}  // namespace

// A read-only view bound to the record's field: resets assign into readerState, so the reference
// stays valid.
const int16_t& MaxDiskNumber = readerState.maxDiskNumber;

void RaiseMaxDiskNumber(int16_t atLeast) {
    if (readerState.maxDiskNumber < atLeast)
        readerState.maxDiskNumber = atLeast;
}

void ResetInfReader() {
    readerState = kReaderInitial;
}

bool InfEndsFileName(int c) {
    if (c < 32)
        return true;  // end of file (-1) and control characters
    switch (c) {
        case ' ':
        case '"':
        case '(':
        case ')':
        case '+':
        case ',':
        case '/':
        case ':':
        case ';':
        case '<':
        case '=':
        case '>':
        case '[':
        case ']':
            return true;
        default:
            return false;
    }
}

namespace {

// A position at the block's end with a count of 0 makes the first InfGetChar call FillBlock.
// current must start as something other than -1, or InfGetChar would report the end without
// reading.
void ResetReader() {
    Reader.position = kInfBlockSize;
    Reader.count = 0;
    Reader.current = 32;
    Reader.pushback = false;
    Reader.inComment = false;
    Reader.atLineStart = false;
    Reader.line = 1;
}

// Reads the next block; a read error counts as the end of the file.
void FillBlock() {
    int got = -1;
    if (Reader.handle >= 0 && Reader.buffer != nullptr) {
        got = dos::DosRead(Reader.handle, Reader.buffer, kInfBlockSize);
    }
    // A failed read, a missing handle and the real end all become count 0 and so -1. position can
    // stay as it is, because a count of 0 already forces another fill.
    Reader.count = static_cast<int16_t>(got < 0 ? 0 : got);
    if (Reader.count < 1) {
        Reader.current = -1;
    } else {
        Reader.current = Reader.buffer[0];
        Reader.position = 1;
    }
}

}  // namespace

void LoadSetupInf() {
    if (!InfOpen("SETUP.INF", kInfListCount, kInfVariableCount, kInfMenuCount, kInfScreenCount)) {
        FatalError(kMsgNoInfFile, kExitNoInfFile);
    }
    InfParseSections();
    InfClose();
}

bool InfOpen(const char* path, int listCount, int variableCount, int menuCount, int screenCount) {
    // A fresh start: InfOpen runs once per run of the program.
    Reader.handle = -1;
    Reader.buffer = static_cast<uint8_t*>(dos::FarAlloc(kInfBlockSize));
    if (Reader.buffer == nullptr) {
        FatalNoMemory();
    }
    // Must come before the loop below: it empties the symbol chain and creates the table that
    // AppendVariable fills.
    if (!AllocateSymbolTables(listCount, variableCount, menuCount, screenCount)) {
        FatalNoMemory();
    }
    ClearNumberedColors();
    ResetReader();
    readerState.maxDiskNumber = 1;
    for (int i = 0; i < kBuiltinVariableCount; i++) {
        Variable* variable = static_cast<Variable*>(dos::NearAlloc(sizeof(Variable)));
        if (variable == nullptr) {
            FatalNoMemory();
        }
        // StoreText frees a value that is not null, so the field must be null before the first
        // set.
        variable->value = nullptr;
        DefineSymbol(BuiltinVariableNames[i], variable, kSymbolVariable);
        AppendVariable(variable);
    }
    Reader.handle = dos::DosOpen(path, dos::kOpenRead);
    return Reader.handle >= 0;
}

// Clearing both fields makes a second call do nothing, and InfGetChar takes a null buffer as the
// end of the file.
void InfClose() {
    if (Reader.buffer != nullptr) {
        dos::FarFree(Reader.buffer);
        Reader.buffer = nullptr;
    }
    if (Reader.handle >= 0) {
        (void)dos::DosClose(Reader.handle);  // read only: nothing to lose
        Reader.handle = -1;
    }
}

int InfGetChar() {
    if (Reader.current == -1)
        Reader.pushback = true;  // end of file is sticky
    if (Reader.pushback) {
        Reader.pushback = false;
        return Reader.current;
    }
    for (;;) {
        if (Reader.buffer == nullptr) {
            Reader.current = -1;  // closed: nothing more to read
        } else if (Reader.position < Reader.count) {
            Reader.current = Reader.buffer[Reader.position];
            Reader.position++;
        } else {
            FillBlock();
        }
        // Taken before inComment changes, so the line feed that ends a comment is swallowed with
        // it. An end of file inside a comment is swallowed too, and the next pass delivers the -1.
        bool accept = !Reader.inComment;
        if (Reader.inComment) {
            if (Reader.current == 10 || Reader.current == -1)
                Reader.inComment = false;
        } else if (Reader.current == ';' && Reader.atLineStart) {
            Reader.inComment = true;
            accept = false;
        }
        // Runs for swallowed characters as well, which keeps the count right across comments; a
        // line feed that was pushed back is not counted again.
        if (Reader.current == 10) {
            Reader.line++;
            Reader.atLineStart = true;
        } else {
            Reader.atLineStart = false;
        }
        if (accept)
            return Reader.current;
    }
}

void InfUngetChar() {
    Reader.pushback = true;
}

int InfSkipBlanks() {
    int result = 32;
    int c;
    for (;;) {
        c = InfGetChar();
        if (IsSkippedBlank(c))
            continue;
        if (c == ',') {
            result = 44;
            continue;
        }
        break;
    }
    InfUngetChar();
    return c == -1 ? -1 : result;
}

bool InfMatch(int expected) {
    if (InfGetChar() == expected)
        return true;
    InfUngetChar();
    return false;
}

// With max 3, "abcd" stores "abc" and the next read starts at 'c' again.
int InfReadWord(char* buffer, int max) {
    int c;
    do {
        c = InfGetChar();
    } while (IsBlank(c));
    int length = 0;
    if (max <= 0) {
        InfUngetChar();
        buffer[0] = '\0';
        return 0;
    }
    for (;;) {
        if (c == 13) {  // a CR inside a word is dropped
            c = InfGetChar();
            continue;
        }
        if (!IsNameChar(c)) {
            InfUngetChar();
            break;
        }
        buffer[length++] = static_cast<char>(c);
        if (length >= max) {
            // The last stored character is delivered again by the next read.
            InfUngetChar();
            break;
        }
        c = InfGetChar();
    }
    buffer[length] = '\0';
    return length;
}

// 40000 wraps to -25536, and 65535 wraps to -1, which a caller cannot tell from a number without
// digits.
int InfReadNumber() {
    InfSkipBlanks();
    int16_t value = 0;
    bool any = false;
    for (;;) {
        int c = InfGetChar();
        if (c < '0' || c > '9') {
            InfUngetChar();
            break;
        }
        value = static_cast<int16_t>(value * 10 + (c - '0'));  // wraps as 16-bit arithmetic does
        any = true;
    }
    return any ? value : -1;
}

int InfReadDiskPrefix() {
    int n = InfReadNumber();
    if (!InfMatch(':'))
        return 0;
    // No digits, or a number that wrapped negative: no disk a table can hold.
    if (n < 0)
        return -1;
    if (n > MaxDiskNumber)
        readerState.maxDiskNumber = static_cast<int16_t>(n);
    return n;
}

int InfReadFileName(char* buffer, int max) {
    InfSkipBlanks();
    int length = 0;
    for (;;) {
        int c = InfGetChar();
        if (InfEndsFileName(c)) {
            InfUngetChar();
            break;
        }
        // Surplus characters are consumed but not stored, so the next read starts at the
        // terminator; InfReadWord leaves its surplus unread instead.
        if (length < max) {
            if (c >= 'a' && c <= 'z')
                c -= 'a' - 'A';
            buffer[length++] = static_cast<char>(c);
        }
    }
    buffer[length] = '\0';
    return length;
}

int InfReadQuoted(char* buffer, int max) {
    InfSkipBlanks();
    buffer[0] = '\0';
    if (!InfMatch('"'))
        return 0;
    int length = 0;
    for (;;) {
        int c = InfGetChar();
        // Has to precede the test for control characters, because -1 is below 24 too.
        if (c == -1) {
            buffer[0] = '\0';
            return 0;
        }
        if (c == '"')
            break;
        if (c < 24) {
            NoteField("the closing '\"' on the same line (a text holds no tab or line end)");
            InfSyntaxError();
        }
        if (length < max)
            buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = '\0';
    return length;
}

void InfSkipLineEnd() {
    for (;;) {
        int c = InfGetChar();
        if (c == 10 || c == 0)
            return;
        if (!IsBlank(c)) {
            InfUngetChar();
            return;
        }
    }
}

// Once a line feed has been delivered this is already the next line's number, even if the line
// feed was pushed back.
int InfLineNumber() {
    return Reader.line;
}
