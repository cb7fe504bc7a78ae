// The parser of [screen NAME] and [color] sections. Owns the shared empty
// text line; the Screen records it makes belong to the symbol table.
#include "ui/screen_parser.h"

#include <cstring>

#include "console/text_output.h"
#include "inf/chars.h"
#include "inf/fatal.h"
#include "inf/reader.h"
#include "inf/script_notes.h"
#include "inf/symbols.h"
#include "machine/dos_memory.h"
#include "ui/screen.h"

char SharedEmptyText[1] = {0};

namespace {

constexpr int kEndOfFile = -1;
constexpr int kCommaSeen = 44;

// The state of one screen body while it is read.
struct ScreenParse {
    Screen* screen;
    int16_t column;    // the value set by the last "at"
    int16_t row;       // the row counter
    int16_t height;    // the greatest value the row counter reached
    bool centre;       // "center on"
    ScreenItem* last;  // the item appended last
};

// The section being read and the lines of its current text block. Kept here
// rather than on the stack, so that what a script error interrupts stays
// reachable until the program ends, as every record of the script does.
struct ScreenParserState {
    ScreenParse parse;
    char* blockLines[kScreenTextMaxLines];
};

constexpr ScreenParserState kScreenParserInitial = {};
ScreenParserState parser = kScreenParserInitial;
ScreenParse& Parse = parser.parse;
char* (&BlockLines)[kScreenTextMaxLines] = parser.blockLines;

const char* const kColorNames[8] = {"black", "blue",    "green",  "cyan",
                                    "red",   "magenta", "yellow", "white"};

bool SameWord(const char* a, const char* b) {
    return CompareNames(a, b) == 0;
}

// The next character without consuming it.
int PeekChar() {
    int c = InfGetChar();
    InfUngetChar();
    return c;
}

void* AllocOrDie(size_t size) {
    void* block = dos::NearAlloc(size);
    if (block == nullptr)
        FatalNoMemory();
    return block;
}

// A number the command needs; none is a script error.
int RequiredNumber() {
    int n = InfReadNumber();
    if (n == -1)
        InfSyntaxError();
    return n;
}

void RaiseRow(ScreenParse* parse, int row) {
    parse->row = static_cast<int16_t>(row);
    if (parse->row > parse->height)
        parse->height = parse->row;
}

// Counts what drawing the screen will do: one for the item, and for an
// included screen everything that screen draws. Past the limit the section
// is a script error.
void CountDrawnItems(ScreenParse* parse, const Screen* included) {
    int32_t count = parse->screen->drawnItems + 1;
    if (included != nullptr)
        count += included->drawnItems;
    if (count > kScreenDrawnItemsMax) {
        NoteKind(kNoteTooMuchDrawing);
        InfSyntaxError();
        count = kScreenDrawnItemsMax;
    }
    parse->screen->drawnItems = count;
}

ScreenItem* AppendItem(ScreenParse* parse, int kind, void* data) {
    CountDrawnItems(parse, kind == kItemIncludeRelative || kind == kItemIncludeAbsolute
                               ? static_cast<const Screen*>(data)
                               : nullptr);
    ScreenItem* item = static_cast<ScreenItem*>(AllocOrDie(sizeof(ScreenItem)));
    item->next = nullptr;
    item->kind = static_cast<int16_t>(kind);
    item->column = parse->column;
    item->row = parse->row;
    item->data = data;
    NoteRecord(item);
    if (parse->last == nullptr) {
        parse->screen->items = item;
    } else {
        parse->last->next = item;
    }
    parse->last = item;
    return item;
}

// The colours that may follow the numbers of "line" and "box".
void OptionalColors(uint8_t* foreground, uint8_t* background) {
    *foreground = 0xFF;
    *background = 0xFF;
    InfSkipBlanks();
    if (PeekChar() != '}')
        ParseColorSpec(foreground, background, false, true);
}

void CommandAt(ScreenParse* parse) {
    parse->column = static_cast<int16_t>(RequiredNumber());
    int y = InfReadNumber();
    if (y != -1)
        RaiseRow(parse, y);
}

void CommandCenter(ScreenParse* parse) {
    char word[kScreenWordMax + 1];
    InfReadWord(word, kScreenWordMax);
    if (SameWord(word, "on")) {
        parse->centre = true;
    } else if (SameWord(word, "off")) {
        parse->centre = false;
    } else {
        InfSyntaxError();
    }
}

void CommandClear(ScreenParse* parse) {
    Screen* screen = parse->screen;
    InfSkipBlanks();
    if (!IsDigit(PeekChar())) {
        char word[kScreenWordMax + 1];
        InfReadWord(word, kScreenWordMax);
        if (!SameWord(word, "all"))
            InfSyntaxError();
        screen->clearLeft = 0;
        screen->clearTop = 0;
        screen->clearRight = 79;
        screen->clearBottom = 24;
        return;
    }
    int left = RequiredNumber();
    int top = RequiredNumber();
    int right = RequiredNumber();
    int bottom = RequiredNumber();
    if (left > right || top > bottom) {
        NoteField("LEFT not past RIGHT and TOP not below BOTTOM in {clear LEFT TOP RIGHT BOTTOM}");
        InfSyntaxError();
    }
    screen->clearLeft = static_cast<uint8_t>(left);
    screen->clearTop = static_cast<uint8_t>(top);
    screen->clearRight = static_cast<uint8_t>(right);
    screen->clearBottom = static_cast<uint8_t>(bottom);
}

void CommandHelp(ScreenParse* parse) {
    char name[kScreenWordMax + 1];
    InfReadWord(name, kScreenWordMax);
    int index = FixedScreenIndex(name);
    if (index < 0) {
        NoteField("one of the installer's 48 screen names after help");
        InfUndefinedError(name);
    }
    parse->screen->helpScreen = static_cast<int16_t>(index);
    NoteRecord(&parse->screen->helpScreen);  // where the link was set, for the tools
}

void CommandInput(ScreenParse* parse) {
    int x = RequiredNumber();
    int w = RequiredNumber();
    int h = RequiredNumber();
    Screen* screen = parse->screen;
    screen->inputColumn = static_cast<uint8_t>(x);
    screen->inputRow = static_cast<uint8_t>(parse->row);
    screen->inputWidth = static_cast<uint8_t>(w);
    screen->inputHeight = static_cast<uint8_t>(h);
    NoteRecord(&screen->inputColumn);  // where the input box was set, for the tools
    RaiseRow(parse, parse->row + h);
}

void CommandLine(ScreenParse* parse) {
    int length = RequiredNumber();
    int character = InfReadNumber();
    if (character == -1)
        character = 0;
    uint8_t foreground;
    uint8_t background;
    OptionalColors(&foreground, &background);
    // The item first, so that the payload is never held by nothing else.
    ScreenItem* item = AppendItem(parse, parse->centre ? kItemLineCentred : kItemLine, nullptr);
    ScreenLine* line = static_cast<ScreenLine*>(AllocOrDie(sizeof(ScreenLine)));
    item->data = line;
    line->length = static_cast<uint8_t>(length);
    line->character = static_cast<uint8_t>(character);
    line->foreground = foreground;
    line->background = background;
    RaiseRow(parse, parse->row + 1);
}

void CommandBox(ScreenParse* parse) {
    int width = RequiredNumber();
    int height = RequiredNumber();
    int style = InfReadNumber();
    if (style == -1)
        style = 0;
    // FrameStyles has six entries; a larger style would index past them.
    if (style > kMaxFrameStyle)
        InfSyntaxError();
    uint8_t foreground;
    uint8_t background;
    OptionalColors(&foreground, &background);
    ScreenItem* item = AppendItem(parse, parse->centre ? kItemBoxCentred : kItemBox, nullptr);
    ScreenBox* box = static_cast<ScreenBox*>(AllocOrDie(sizeof(ScreenBox)));
    item->data = box;
    box->width = static_cast<uint8_t>(width);
    box->height = static_cast<uint8_t>(height);
    box->style = static_cast<uint8_t>(style);
    box->foreground = foreground;
    box->background = background;
    // Only the top border takes a row: following text starts inside the box.
    RaiseRow(parse, parse->row + 1);
}

// The symbol NAME of the kind asked for: undefined ends the program with the
// undefined-name message, another kind is a syntax error.
void* IncludedSymbol(const char* name, int wanted) {
    int kind = -1;
    void* value = FindSymbol(name, &kind);
    if (value == nullptr) {
        NoteField("the name of a section defined earlier in the script");
        InfUndefinedError(name);
    }
    if (kind != wanted) {
        NoteField("a name of the kind the include asks for (screen, menu or list)");
        InfSyntaxError();
    }
    return value;
}

void IncludeScreen(ScreenParse* parse, Screen* included) {
    char mode[kScreenWordMax + 1];
    InfReadWord(mode, kScreenWordMax);
    bool relative = SameWord(mode, "relative");
    AppendItem(parse, relative ? kItemIncludeRelative : kItemIncludeAbsolute, included);
    int16_t itemColumn = parse->column;
    int16_t itemRow = parse->row;
    if (relative)
        RaiseRow(parse, parse->row + included->height);

    Screen* screen = parse->screen;
    if (screen->inputWidth == 0 && screen->inputHeight == 0) {
        screen->inputColumn = included->inputColumn;
        screen->inputRow = included->inputRow;
        if (relative) {
            screen->inputColumn = static_cast<uint8_t>(screen->inputColumn + itemColumn);
            screen->inputRow = static_cast<uint8_t>(screen->inputRow + itemRow);
        }
        screen->inputWidth = included->inputWidth;
        screen->inputHeight = included->inputHeight;
        NoteRecord(&screen->inputColumn);
    }
    if (screen->list == nullptr)
        screen->list = included->list;
    if (screen->menu == nullptr)
        screen->menu = included->menu;
    if (screen->helpScreen == -1) {
        screen->helpScreen = included->helpScreen;
        NoteRecord(&screen->helpScreen);
    }
}

void CommandInclude(ScreenParse* parse) {
    char kind[kScreenWordMax + 1];
    char name[kScreenWordMax + 1];
    InfReadWord(kind, kScreenWordMax);
    InfSkipBlanks();
    InfReadWord(name, kScreenWordMax);
    if (SameWord(kind, "screen")) {
        IncludeScreen(parse, static_cast<Screen*>(IncludedSymbol(name, kSymbolScreen)));
    } else if (SameWord(kind, "menu")) {
        parse->screen->menu = static_cast<Menu*>(IncludedSymbol(name, kSymbolMenu));
    } else if (SameWord(kind, "list")) {
        parse->screen->list = static_cast<InfList*>(IncludedSymbol(name, kSymbolList));
    } else {
        InfSyntaxError();
    }
}

void ReadCommand(ScreenParse* parse) {
    // The reader stands just after the '{'.
    const int32_t braceLine = InfLineNumber();
    char keyword[kScreenWordMax + 1];
    InfReadWord(keyword, kScreenWordMax);
    NoteCommand(braceLine, keyword);
    if (SameWord(keyword, "at")) {
        CommandAt(parse);
    } else if (SameWord(keyword, "center")) {
        CommandCenter(parse);
    } else if (SameWord(keyword, "clear")) {
        CommandClear(parse);
    } else if (SameWord(keyword, "color")) {
        ParseColorSpec(&parse->screen->foreground, &parse->screen->background, true, true);
    } else if (SameWord(keyword, "help")) {
        CommandHelp(parse);
    } else if (SameWord(keyword, "input")) {
        CommandInput(parse);
    } else if (SameWord(keyword, "line")) {
        CommandLine(parse);
    } else if (SameWord(keyword, "box")) {
        CommandBox(parse);
    } else if (SameWord(keyword, "include")) {
        CommandInclude(parse);
    } else {
        NoteUnknown(kNoteUnknownCommand, keyword);
        InfSyntaxError();
    }
    InfSkipBlanks();
    if (!InfMatch('}')) {
        // Something more on the command's own line (a colour word without
        // its comma) is a wrong form; only a '}' missing up to a later line
        // is a brace left open.
        if (InfLineNumber() == braceLine && InfGetChar() != kEndOfFile)
            NoteCommand(braceLine, keyword);
        else
            NoteUnclosedBrace(braceLine, keyword);
        InfSyntaxError();
    }
    InfSkipLineEnd();
    NoteKind(kNoteNone);
}

void ReadTextBlock(ScreenParse* parse) {
    int count = 0;
    ScreenItem* item = AppendItem(parse, parse->centre ? kItemTextCentred : kItemText, nullptr);
    item->data = ReadScreenText(&count);
    RaiseRow(parse, parse->row + count);
}

// The position in Variables of a variable, -1 when it has none.
int VariablePosition(const void* variable) {
    if (Variables == nullptr)
        return -1;
    for (int k = 0; k < VariableCount; ++k) {
        if (Variables[k] == variable)
            return k;
    }
    return -1;
}

// Appends one character to a line being read; a line that outgrows
// kScreenLineMax is a script error.
void PutLineChar(char* line, int* length, int c) {
    if (*length >= kScreenLineMax) {
        NoteField("at most 119 characters in a text line (a variable counts 4)");
        InfSyntaxError();
    }
    line[(*length)++] = static_cast<char>(c);
}

// %NAME after its '%': the name is replaced by the variable's position as
// three digits, so drawing needs no lookups.
void ReadVariableReference(char* line, int* length) {
    char name[kScreenVariableNameMax + 1];
    int nameLength = 0;
    int c = InfGetChar();
    // The first character is taken whatever it is; a lone '%' thus names no
    // variable and ends with the undefined-name message.
    if (c != kEndOfFile)
        name[nameLength++] = static_cast<char>(c);
    while (true) {
        c = InfGetChar();
        if (!IsNameChar(c)) {
            InfUngetChar();
            break;
        }
        if (nameLength >= kScreenVariableNameMax)
            InfSyntaxError();
        name[nameLength++] = static_cast<char>(c);
    }
    name[nameLength] = 0;
    int kind = -1;
    void* variable = FindSymbol(name, &kind);
    if (variable == nullptr || kind != kSymbolVariable) {
        bool later = false;
        for (const char* fixed : FixedVariableNames) later = later || SameWord(name, fixed);
        NoteField(variable == nullptr && later
                      ? "a variable defined above this line: the [macro] section that defines "
                        "it must come before the screens that use it"
                      : "a variable's name after '%' (%% writes a percent sign)");
        InfUndefinedError(name);
    }
    int k = VariablePosition(variable);
    if (k < 0 || k > kScreenVariableIndexMax)
        InfSyntaxError();
    PutLineChar(line, length, '%');
    PutLineChar(line, length, '0' + k / 100);
    PutLineChar(line, length, '0' + k / 10 % 10);
    PutLineChar(line, length, '0' + k % 10);
}

// One text line up to its line feed (or the end of the file), in a new string
// of exactly its length, or the shared empty text.
char* ReadTextLine() {
    char line[kScreenLineMax + 1];
    int length = 0;
    while (true) {
        int c = InfGetChar();
        if (c == kEndOfFile || c == '\n')
            break;
        if (c == '\r')
            continue;
        if (c == '%') {
            if (InfMatch('%')) {
                PutLineChar(line, &length, '%');
                PutLineChar(line, &length, '%');
            } else {
                ReadVariableReference(line, &length);
            }
            continue;
        }
        PutLineChar(line, &length, c);
    }
    if (length == 0)
        return SharedEmptyText;
    char* text = static_cast<char*>(AllocOrDie(length + 1));
    std::memcpy(text, line, length);
    text[length] = 0;
    return text;
}

}  // namespace

uint8_t ColorNumber(const char* name) {
    for (int i = 0; i < 8; ++i) {
        if (SameWord(name, kColorNames[i]))
            return static_cast<uint8_t>(i);
    }
    return 0xFF;
}

int FixedScreenIndex(const char* name) {
    for (int i = 0; i < kFixedScreenCount; ++i) {
        if (SameWord(name, FixedScreenNames[i]))
            return i;
    }
    return -1;
}

namespace {

// A colour word with its optional "high"/"hi" prefix, as a colour number.
uint8_t ReadColorWord(bool highAllowed) {
    char word[kScreenWordMax + 1];
    if (InfReadWord(word, kScreenWordMax) == 0) {
        NoteField(
            "a colour: black, blue, green, cyan, red, magenta, yellow or white, "
            "after high for the bright ones");
        InfSyntaxError();
    }
    bool high = false;
    if (SameWord(word, "high") || SameWord(word, "hi")) {
        if (!highAllowed)
            InfSyntaxError();
        high = true;
        if (InfReadWord(word, kScreenWordMax) == 0)
            InfSyntaxError();
    }
    uint8_t color = ColorNumber(word);
    if (color == 0xFF) {
        NoteField(
            "a colour: black, blue, green, cyan, red, magenta, yellow or white, "
            "after high for the bright ones");
        InfSyntaxError();
    }
    return high ? static_cast<uint8_t>(color + 8) : color;
}

}  // namespace

void ParseColorSpec(uint8_t* foreground, uint8_t* background, bool secondRequired,
                    bool highAllowedOnSecond) {
    InfSkipBlanks();
    *foreground = ReadColorWord(true);
    if (InfSkipBlanks() == kCommaSeen) {
        *background = ReadColorWord(highAllowedOnSecond);
        return;
    }
    if (secondRequired) {
        NoteField("a background after a comma: {color FOREGROUND, BACKGROUND}");
        InfSyntaxError();
    }
    *background = 0xFF;
}

char** ReadScreenText(int* lineCount) {
    char** lines = BlockLines;
    int count = 0;
    while (true) {
        int c = PeekChar();
        if (c == kEndOfFile || c == '[' || c == '{')
            break;
        if (count >= kScreenTextMaxLines) {
            NoteField("at most 24 lines in one text block");
            InfSyntaxError();
        }
        lines[count++] = ReadTextLine();
    }
    char** block = static_cast<char**>(AllocOrDie(sizeof(char*) * (count + 1)));
    for (int i = 0; i < count; ++i) block[i] = lines[i];
    block[count] = nullptr;
    *lineCount = count;
    return block;
}

void ParseColorSection() {
    InfSkipBlanks();
    if (!InfMatch(']'))
        InfSyntaxError();
    while (true) {
        InfSkipBlanks();
        int c = PeekChar();
        if (c == kEndOfFile || c == '[')
            return;
        int n = InfReadNumber();
        if (n < 1 || n > 9) {
            NoteField("N = COLOUR[, COLOUR] with N from 1 to 9");
            InfSyntaxError();
        }
        InfSkipBlanks();
        if (!InfMatch('=')) {
            NoteField("N = COLOUR[, COLOUR] with N from 1 to 9");
            InfSyntaxError();
        }
        InfSkipBlanks();
        uint8_t foreground = 0xFF;
        uint8_t background = 0xFF;
        ParseColorSpec(&foreground, &background, false, true);
        SetNumberedColor(n, ColorPair{foreground, background});
    }
}

Screen* ParseScreenSection() {
    Screen* screen = static_cast<Screen*>(AllocOrDie(sizeof(Screen)));
    *screen = Screen{};
    Parse = ScreenParse{screen, 0, 0, 0, false, nullptr};
    ScreenParse* parse = &Parse;

    InfSkipBlanks();
    if (!InfMatch(']')) {
        NoteField("']' to end the header");
        InfSyntaxError();
    }
    // The rest of the header line is ignored.
    while (true) {
        int c = InfGetChar();
        if (c == kEndOfFile || c == '\n')
            break;
    }

    while (true) {
        int c = InfGetChar();
        if (c == kEndOfFile)
            break;
        if (c == '[') {
            InfUngetChar();
            break;
        }
        if (c == '\r')
            continue;
        if (c == '{') {
            ReadCommand(parse);
            continue;
        }
        InfUngetChar();
        ReadTextBlock(parse);
    }
    screen->height = parse->height;
    return screen;
}

const char* ScreenFirstTextLine(const Screen* screen) {
    if (screen == nullptr || screen->items == nullptr)
        return nullptr;
    const ScreenItem* item = screen->items;
    if (item->kind != kItemText && item->kind != kItemTextCentred)
        return nullptr;
    char** lines = static_cast<char**>(item->data);
    return lines[0];
}

void ResetScreenParser() {
    parser = kScreenParserInitial;
}
