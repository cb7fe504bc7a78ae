// The one-line editor: insert-only typing with the usual cursor keys, a
// field that scrolls sideways with < and > marks beside it, help on F1 and a
// check on Enter. All editing state lives in one Field record per call.
#include "ui/entry_field.h"

#include <cstring>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "driver/finish_setup.h"
#include "inf/fatal.h"
#include "machine/dos_names.h"
#include "ui/help_frame.h"

namespace {

// Fields narrower than this scroll with both margins at the width.
constexpr int16_t kMarginMinWidth = 5;
constexpr int16_t kFirstTypedKey = 0x20;
constexpr int16_t kLastTypedKey = 0x7E;
// A component of an 8.3 path.
constexpr int kNameMax = dos::kBaseNameMax;
constexpr int kExtensionMax = dos::kExtensionMax;

// cursor, length and scroll count characters in buffer, not screen cells. Between keys 0 <= cursor
// <= length <= maxLength holds and buffer[length] is the terminator; the memmove sizes below rely
// on both.
struct Field {
    char* buffer;
    int16_t maxLength;
    int16_t length;
    int16_t cursor;
    int16_t scroll;  // first character shown
    // Non-zero while the proposed text is untouched: the next accepted character erases it first.
    // Moving the cursor or deleting clears the flag.
    int16_t replace;
    int16_t column;
    int16_t row;
    int16_t width;
    int16_t leftMargin;   // m1
    int16_t rightMargin;  // m2
    uint8_t outerForeground;
    uint8_t outerBackground;
    int16_t outerNormal;
};

void SetFieldColors() {
    SetColors(ColorSlots[kSlotEntry].foreground, ColorSlots[kSlotEntry].background, 1);
}

// Turns a text index into a screen column: column 10, cursor 25 and scroll 6 give column 29. The
// cursor must already be in view.
void PlaceCursor(const Field& field) {
    SetCursor(field.row, static_cast<int16_t>(field.column + field.cursor - field.scroll));
}

// Blanks the whole width before writing, so a shorter text leaves nothing of a longer one behind.
void DrawFieldText(const Field& field) {
    SetFieldColors();
    SetCursor(field.row, field.column);
    RepeatChar(' ', field.width);
    int16_t shown = field.length - field.scroll;
    if (shown > field.width)
        shown = field.width;
    if (shown > 0) {
        SetCursor(field.row, field.column);
        WriteChars(field.buffer + field.scroll, shown);
    }
    PlaceCursor(field);
}

// A mark that would fall outside the display is left out.
void DrawMark(int16_t column, int16_t row, char mark) {
    if (column < 0 || column >= kConsoleColumns)
        return;
    SetCursor(row, column);
    WriteChars(&mark, 1);
}

// The marks lie outside the field, one cell away from it: with column 10 and width 20 the text
// fills 10 to 29 and the marks go to 8 and 31. They take the colours saved on entry, and a space
// wipes a mark that no longer applies.
void DrawScrollMarks(const Field& field) {
    SetColors(field.outerForeground, field.outerBackground, field.outerNormal);
    DrawMark(field.column - 2, field.row, field.scroll > 0 ? '<' : ' ');
    DrawMark(static_cast<int16_t>(field.column + field.width + 1), field.row,
             field.scroll + field.width < field.length ? '>' : ' ');
    SetFieldColors();
}

// Redraws the characters from the cursor to the field's right edge; a cursor
// left of the field starts at the first visible column.
void DrawFromCursor(const Field& field) {
    int16_t start = field.cursor > field.scroll ? field.cursor : field.scroll;
    int16_t end = field.scroll + field.width;
    if (end > field.length)
        end = field.length;
    if (start >= end)
        return;
    SetCursor(field.row, static_cast<int16_t>(field.column + start - field.scroll));
    WriteChars(field.buffer + start, end - start);
}

// Clips to the visible part, so callers may pass an index that is scrolled out of view.
void BlankCell(const Field& field, int16_t index) {
    const int16_t offset = index - field.scroll;
    if (offset < 0 || offset >= field.width)
        return;
    SetCursor(field.row, field.column + offset);
    RepeatChar(' ', 1);
}

// Starts the edit afresh, both at the beginning and after a refused Enter, with the cursor behind
// the last character.
void Fill(Field& field, const char* initialText, int16_t replaceFirst, int16_t upperCase) {
    int16_t length = 0;
    while (length < field.maxLength && initialText[length] != '\0') ++length;
    // memmove because initialText may be buffer itself.
    std::memmove(field.buffer, initialText, static_cast<size_t>(length));
    field.buffer[length] = '\0';
    if (upperCase) {
        for (int16_t i = 0; i < length; ++i) {
            if (field.buffer[i] >= 'a' && field.buffer[i] <= 'z')
                field.buffer[i] -= 'a' - 'A';
        }
    }
    field.length = length;
    field.cursor = length;
    // Keeps one cell free for the cursor: 25 characters in a width of 20 give scroll 6, which puts
    // the cursor in the last cell, 19. A text of exactly 20 already scrolls by 1.
    field.scroll = static_cast<int16_t>(length + 1 > field.width ? length - field.width + 1 : 0);
    DrawScrollMarks(field);
    SetFieldColors();
    field.replace = replaceFirst;
    DrawFieldText(field);
}

// Removes the character before the cursor.
void DeleteBefore(Field& field) {
    field.replace = 0;
    // The count includes the terminator. With "AXBC" and cursor 2, three bytes ("BC" and the zero)
    // move to index 1, leaving "ABC". The caller makes sure that cursor is above 0.
    std::memmove(field.buffer + field.cursor - 1, field.buffer + field.cursor,
                 static_cast<size_t>(field.length - field.cursor + 1));
    --field.cursor;
    --field.length;
    DrawFromCursor(field);
    // length is already reduced, so this is the cell where the old last character stood.
    BlankCell(field, field.length);
}

void TypeCharacter(Field& field, uint16_t key, FieldCharFilter charFilter) {
    if (charFilter != nullptr && !charFilter(key, field.cursor)) {
        RejectKey();
        return;
    }
    if (field.replace) {
        field.replace = 0;
        // replace is only still set with the cursor at the end of the text, so walking back to 0
        // removes all of it.
        while (field.cursor > 0) {
            --field.cursor;
            field.buffer[field.cursor] = '\0';
            field.length = field.cursor;
            BlankCell(field, field.cursor);
        }
    }
    if (field.length >= field.maxLength) {
        RejectKey();
        return;
    }
    // Opens a gap by moving the tail and its terminator up one. The length check above keeps the
    // terminator inside the buffer.
    std::memmove(field.buffer + field.cursor + 1, field.buffer + field.cursor,
                 static_cast<size_t>(field.length - field.cursor + 1));
    field.buffer[field.cursor] = static_cast<char>(key);
    ++field.length;
    // Drawn before the cursor advances, so that the new character is part of what is redrawn.
    DrawFromCursor(field);
    ++field.cursor;
}

void KeepCursorInView(Field& field) {
    // Scrolls back before the cursor reaches the left edge. With width 20 the margins are 12 and
    // 16: cursor 30 at scroll 19 is in cell 11, so scroll becomes 14 and the cursor lands in cell
    // 16.
    if (field.scroll > 0 && field.cursor - field.scroll < field.leftMargin) {
        field.scroll = field.cursor > field.rightMargin ? field.cursor - field.rightMargin : 0;
        DrawFieldText(field);
    }
    // Must follow the test above, which can overshoot in narrow fields: at width 4, cursor 5 and
    // scroll 2 it sets scroll 1, and this puts it back to 2. At width 20, cursor 20 with scroll 0
    // gives scroll 5.
    if (field.cursor >= field.scroll + field.width) {
        field.scroll = static_cast<int16_t>(field.cursor - field.rightMargin + 1);
        DrawFieldText(field);
    }
    DrawScrollMarks(field);
    PlaceCursor(field);
}

}  // namespace

char* EditField(const char* initialText, char* buffer, int16_t bufferSize, int16_t maxLength,
                int16_t replaceFirst, int16_t column, int16_t row, int16_t width, int16_t upperCase,
                FieldCharFilter charFilter, FieldValidator validator) {
    if (width == 0) {
        FatalError(kMsgUnknownError, kExitBoxWithoutWidth);
    }
    Field field{};
    field.buffer = buffer;
    // Room for the validator's one appended character and the terminator.
    field.maxLength = maxLength;
    // A buffer of 10 bytes holds at most 8 typed characters, even when maxLength is 20.
    if (field.maxLength > bufferSize - kFieldSpare)
        field.maxLength = bufferSize - kFieldSpare;
    if (field.maxLength < 0)
        field.maxLength = 0;
    field.column = column;
    field.row = row;
    // A field is never wider than the rest of its row.
    field.width = width;
    if (column >= 0 && column < kConsoleColumns && column + width > kConsoleColumns) {
        field.width = kConsoleColumns - column;
    }
    // Integer division: width 20 gives margins 12 and 16, width 5 gives 3 and 4.
    if (field.width >= kMarginMinWidth) {
        field.leftMargin = static_cast<int16_t>(6 * field.width / 10);
        field.rightMargin = static_cast<int16_t>(8 * field.width / 10);
    } else {
        field.leftMargin = field.width;
        field.rightMargin = field.width;
    }
    // Must come before SetFieldColors, since these are the colours the marks use and the ones put
    // back on return.
    GetColors(&field.outerForeground, &field.outerBackground, &field.outerNormal);
    SetFieldColors();
    ShowCursor(1);
    DrainKeys();

    Fill(field, initialText, replaceFirst, upperCase);
    for (;;) {
        uint16_t key = ReadKey();
        if (upperCase)
            key = UpcaseKey(key);
        if (key == KeyEnter) {
            if (validator != nullptr && !validator(field.buffer)) {
                RejectKey();
                // The validator may have changed the buffer, so editing restarts from initialText
                // with replaceFirst in force again. Fill also redraws and places the cursor, so
                // the loop can skip KeepCursorInView.
                Fill(field, initialText, replaceFirst, upperCase);
                continue;
            }
            break;
        }
        if (key == HelpKey) {
            ShowHelp();
            SetFieldColors();
            DrawFieldText(field);
        } else if (key == ExitKey) {
            SetColors(kKeepColor, kKeepColor, 1);
            ShowCursor(0);
            FinishSetup();
        } else if (key == KeyHome) {
            field.replace = 0;
            field.cursor = 0;
        } else if (key == KeyEnd) {
            field.replace = 0;
            field.cursor = field.length;
        } else if (key == KeyLeft) {
            if (field.cursor > 0) {
                --field.cursor;
                field.replace = 0;
            } else {
                RejectKey();
            }
        } else if (key == KeyRight) {
            if (field.cursor < field.length) {
                ++field.cursor;
                field.replace = 0;
            } else {
                RejectKey();
            }
        } else if (key == KeyBackspace) {
            if (field.cursor > 0) {
                DeleteBefore(field);
            } else {
                RejectKey();
            }
        } else if (key == KeyDel) {
            // Del at the end of the text does nothing, silently.
            if (field.cursor < field.length) {
                // Deletes forward by stepping over the character and removing it backwards, which
                // leaves the cursor where it was.
                ++field.cursor;
                DeleteBefore(field);
            }
        } else if (key >= kFirstTypedKey && key <= kLastTypedKey) {
            TypeCharacter(field, key, charFilter);
        } else {
            RejectKey();
        }
        // The branches above may leave the cursor outside the visible part; this scrolls it back
        // and moves the screen cursor.
        KeepCursorInView(field);
    }
    SetColors(field.outerForeground, field.outerBackground, field.outerNormal);
    ShowCursor(0);
    return buffer;
}

char* EditPathField(const char* initialText, char* buffer, int16_t bufferSize, int16_t maxLength,
                    int16_t replaceFirst, int16_t column, int16_t row, int16_t width) {
    return EditField(initialText, buffer, bufferSize, maxLength, replaceFirst, column, row, width,
                     1, PathCharAllowed, CheckPathEntry);
}

// Judges one character only; backslashes and dots pass, and their order is left to CheckPathEntry.
// The range test also keeps 0 away from strchr, which would find it as the string's terminator.
int PathCharAllowed(int character, int position) {
    if (character < kFirstTypedKey || character > kLastTypedKey)
        return 0;
    if (character == ':')
        return position == 1;
    return std::strchr(" \"*+,/;<=>?[]|", character) == nullptr;
}

int CheckPathEntry(char* buffer) {
    if (buffer[0] >= 'a' && buffer[0] <= 'z')
        buffer[0] -= 'a' - 'A';
    // The tests stop at the first mismatch, so a text shorter than three characters is never read
    // past its terminator.
    if (buffer[0] < 'A' || buffer[0] > 'Z' || buffer[1] != ':' || buffer[2] != '\\')
        return 0;
    int name = 0;
    int extension = 0;
    bool dot = false;
    size_t length = 3;
    // Starts behind "C:\", so buffer[length - 1] is valid from the first pass on. The counters
    // restart at each backslash: "C:\DOS\SETUP.EXE" counts 3, then 5 and 3.
    for (; buffer[length] != '\0'; ++length) {
        const char c = buffer[length];
        if (c == '\\') {
            if (buffer[length - 1] == '\\')
                return 0;
            name = 0;
            extension = 0;
            dot = false;
        } else if (c == '.') {
            if (buffer[length - 1] == '\\' || dot)
                return 0;
            dot = true;
        } else if (c == ':') {
            // The filter checks a colon only when it is typed; later insertions or deletions can
            // shift it, and the initial text never passes the filter.
            return 0;
        } else if (dot) {
            if (++extension > kExtensionMax)
                return 0;
        } else {
            if (++name > kNameMax)
                return 0;
        }
    }
    // The path, its backslash and the terminator must fit a path buffer.
    const bool addBackslash = buffer[length - 1] != '\\';
    // "C:\DOS" has length 6 and needs 8 bytes with backslash and terminator; "C:\" already ends in
    // one and needs 4.
    if (length + (addBackslash ? 1 : 0) + 1 > static_cast<size_t>(kPathBufferSize))
        return 0;
    if (addBackslash) {
        buffer[length] = '\\';
        buffer[length + 1] = '\0';
    }
    return 1;
}
