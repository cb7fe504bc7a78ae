// FatalExit, its entry points and the expansion of messages (see fatal.h).
#include "inf/fatal.h"

#include <cstring>

#include "basics/bounded_text.h"
#include "console/keyboard.h"
#include "console/text_output.h"
#include "inf/chars.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "machine/dos_process.h"
#include "ui/screen.h"

namespace {

struct FatalState {
    bool guard;     // raised by the first FatalExit of the run
    int firstCode;  // the exit code of that first FatalExit
    char messageBuffer[kMessageBufferSize];
    char screenTextBuffer[kMessageBufferSize];
};

constexpr FatalState kFatalInitial = {};
FatalState fatal = kFatalInitial;
bool& Guard = fatal.guard;
char (&MessageBuffer)[kMessageBufferSize] = fatal.messageBuffer;
char (&ScreenTextBuffer)[kMessageBufferSize] = fatal.screenTextBuffer;
constexpr int kNumberBufferSize = 8;  // "-32768" and the terminator
constexpr int kMessageNameMax = 79;

// NUM = the reader's line number in decimal.
void SetLineNumber() {
    char digits[kNumberBufferSize];
    char number[kNumberBufferSize];
    int value = InfLineNumber();
    bool negative = value < 0;
    unsigned magnitude =
        negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 && count < kNumberBufferSize - 2);
    int length = 0;
    if (negative)
        number[length++] = '-';
    while (count > 0) number[length++] = digits[--count];
    number[length] = '\0';
    SetVariable("NUM", number);
}

// The destination of an expansion. Once a character does not fit, the text
// is cut there: nothing later is added.
struct MessageOutput {
    char* buffer;
    int size;
    int length;
    bool cut;
};

void Put(MessageOutput* out, char c) {
    if (out->cut || out->length >= out->size - 1) {
        out->cut = true;
        return;
    }
    out->buffer[out->length++] = c;
}

// Both characters of a code pair, or neither: a cut never leaves half a pair.
void PutPair(MessageOutput* out, char c) {
    if (out->cut || out->length >= out->size - 2) {
        out->cut = true;
        return;
    }
    out->buffer[out->length++] = c;
    out->buffer[out->length++] = c;
}

// A fatal routine entered while the first is still reporting ends the
// process with the first one's code and draws nothing.
void EndIfReporting() {
    if (Guard)
        dos::DosExit(fatal.firstCode & 0xFF);
}

}  // namespace

bool FatalInProgress() {
    return Guard;
}

void FatalExit(const char* text, int code) {
    EndIfReporting();
    Guard = true;
    fatal.firstCode = code;
    if (text == nullptr)
        text = kMsgUnknownError;
    RestoreCriticalErrorHandler();
    DefaultBreak();
    SetColors(ColorSlots[kSlotExit].foreground, ColorSlots[kSlotExit].background, 1);
    ClearRows(0, 24);
    SetColors(ColorSlots[kSlotFatal].foreground, ColorSlots[kSlotFatal].background, 0);
    ClearRows(22, 22);
    SetCursor(22, 0);
    WriteText(text);
    SetColors(ColorSlots[kSlotExit].foreground, ColorSlots[kSlotExit].background, 1);
    ShowCursor(1);
    SetCursor(20, 1);
    dos::DosExit(code & 0xFF);  // DOS keeps the low byte: -1 reaches it as 255
}

void FatalError(const char* message, int code) {
    EndIfReporting();
    const char* text = message != nullptr ? message : kMsgUnknownError;
    // The values put into the message (a SECTION can hold a path the user
    // typed) are printed as they stand: a "%005" or "^1" in them is no code.
    if (std::strchr(text, '%') != nullptr) {
        ExpandMessageMarkedUp(text, MessageBuffer, kMessageBufferSize);
        text = MessageBuffer;
    }
    FatalExit(text, code);
}

void FatalScreen(const Screen* screen, int code) {
    EndIfReporting();
    const char* line = screen != nullptr ? ScreenFirstTextLine(screen) : nullptr;
    if (line == nullptr)
        FatalExit(nullptr, code);
    // Shown and nothing else: a longer line is cut, on purpose; WriteText
    // copes with a code cut in half.
    CopyDisplayText(ScreenTextBuffer, line, kMessageBufferSize);
    FatalExit(ScreenTextBuffer, code);
}

void FatalNoMemory() {
    FatalError(kMsgNoMemory, kExitNoMemory);
}

void InfSyntaxError() {
    EndIfReporting();
    SetLineNumber();
    FatalError(kMsgSyntax, kExitScriptError);
}

void InfOrderError() {
    EndIfReporting();
    SetLineNumber();
    FatalError(kMsgOrder, kExitScriptError);
}

void InfUndefinedError(const char* name) {
    EndIfReporting();
    SetLineNumber();
    SetVariable("SFILE", name);
    FatalError(kMsgUndefined, kExitScriptError);
}

void InfRedefinedError(const char* name) {
    EndIfReporting();
    SetLineNumber();
    SetVariable("SFILE", name);
    FatalError(kMsgRedefined, kExitScriptError);
}

namespace {

// The expansion behind ExpandMessage and ExpandMessageMarkedUp. With
// markedUp, every '%' and '^' of the result that is a character of its own
// (from "%%" or from a variable's value) is written as a pair, so that
// WriteText prints the text as it stands.
void Expand(const char* source, char* destination, int size, bool markedUp) {
    if (destination == nullptr || size <= 0)
        return;
    MessageOutput out = {destination, size, 0, false};
    const char* s = source != nullptr ? source : "";
    while (*s != '\0') {
        if (*s != '%') {
            Put(&out, *s++);
            continue;
        }
        if (s[1] == '%') {
            if (markedUp) {
                PutPair(&out, '%');
            } else {
                Put(&out, '%');
            }
            s += 2;
            continue;
        }
        s++;
        // A '%' that ends the text names nothing.
        if (*s == '\0')
            break;
        // The character after '%' starts the name whatever it is.
        char name[kMessageNameMax + 1];
        int nameLength = 0;
        name[nameLength++] = *s++;
        while (IsNameChar(static_cast<unsigned char>(*s))) {
            if (nameLength < kMessageNameMax)
                name[nameLength++] = *s;
            s++;
        }
        name[nameLength] = '\0';
        int kind = -1;
        void* value = FindSymbol(name, &kind);
        if (value == nullptr || kind != kSymbolVariable)
            continue;
        const char* text = static_cast<Variable*>(value)->value;
        for (; text != nullptr && *text != '\0'; text++) {
            if (markedUp && (*text == '%' || *text == '^')) {
                PutPair(&out, *text);
            } else {
                Put(&out, *text);
            }
        }
    }
    destination[out.length] = '\0';
}

}  // namespace

void ExpandMessage(const char* source, char* destination, int size) {
    Expand(source, destination, size, false);
}

void ExpandMessageMarkedUp(const char* source, char* destination, int size) {
    Expand(source, destination, size, true);
}

void ResetFatalState() {
    fatal = kFatalInitial;
}
