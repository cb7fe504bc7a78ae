// Text output: the console's colour state and every drawing operation of the
// program, all through the video BIOS on page 0. Owns ColorSlots,
// CurrentAttribute, the normal flag, MonoDisplay, NumberedColors,
// ScreenColors, FrameStyles and the saved cursor shape.
#include "console/text_output.h"

#include <cstdint>

#include "inf/symbols.h"
#include "machine/video_bios.h"
#include "ui/screen_history.h"

namespace {

constexpr uint8_t kPage = 0;
constexpr uint8_t kTextMode = 3;
constexpr int kScreenCells = kConsoleRows * kConsoleColumns;
// The shape mode 3 sets (lines 6 to 7); stands in until InitScreen reads it.
constexpr uint16_t kDefaultCursorShape = 0x0607;

struct CursorShapeState {
    uint16_t savedShape;
    uint8_t firstUse;  // 1 until the first InitScreen
};

// The whole console state, with its one initial value.
struct ConsoleState {
    ColorPair colorSlots[kColorSlotCount];
    uint8_t currentAttribute;
    int16_t normalColors;
    int16_t monoDisplay;
    ColorPair numberedColors[kNumberedColorCount];
    ColorPair screenColors;
    CursorShapeState cursor;
};

constexpr ConsoleState kConsoleInitial = {
    {{7, 0}, {7, 0}, {0, 7}, {7, 0}, {7, 0}, {7, 0}, {7, 0}},
    0x07,
    1,
    0,
    {{0xFF, 0xFF},
     {0xFF, 0xFF},
     {0xFF, 0xFF},
     {0xFF, 0xFF},
     {0xFF, 0xFF},
     {0xFF, 0xFF},
     {0xFF, 0xFF},
     {0xFF, 0xFF},
     {0xFF, 0xFF},
     {0xFF, 0xFF}},
    {0xFF, 0xFF},
    {kDefaultCursorShape, 1},
};

ConsoleState console = kConsoleInitial;
CursorShapeState& cursorState = console.cursor;

int Modulo(int value, int divisor) {
    int result = value % divisor;
    return result < 0 ? result + divisor : result;
}

int16_t ClampRow(int16_t row) {
    if (row < 0)
        return 0;
    return row >= kConsoleRows ? kConsoleRows - 1 : row;
}

int16_t ClampColumn(int16_t column) {
    if (column < 0)
        return 0;
    return column >= kConsoleColumns ? kConsoleColumns - 1 : column;
}

// The cursor after a run of count cells that started at (row, column). A run
// that ends within its row follows the modulo rule of SetCursor (ending on
// column 79 lands on column 0 of the same row, and a negative count moves the
// cursor back along the row); a longer one has continued on the next rows,
// as the text buffer does, and the cursor follows it.
void PlaceCursorAfterRun(int row, int column, int count) {
    int end = column + count;
    if (end <= kConsoleColumns) {
        SetCursor(static_cast<int16_t>(row), static_cast<int16_t>(end));
        return;
    }
    int cell = row * kConsoleColumns + end;
    if (cell > kScreenCells)
        cell = kScreenCells;
    SetCursor(static_cast<int16_t>(cell / kConsoleColumns),
              static_cast<int16_t>(cell % kConsoleColumns));
}

// The rectangle cut to the screen; 0 when none of it is on the screen.
int ClipRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
    if (*left > *right || *top > *bottom)
        return 0;
    if (*right < 0 || *bottom < 0 || *left >= kConsoleColumns || *top >= kConsoleRows)
        return 0;
    *left = ClampColumn(*left);
    *right = ClampColumn(*right);
    *top = ClampRow(*top);
    *bottom = ClampRow(*bottom);
    return 1;
}

void BuildAttribute(uint8_t high, uint8_t low) {
    uint8_t attribute = static_cast<uint8_t>(((high << 4) & 0x70) | (low & kColorMask));
    if (MonoDisplay)
        attribute = MapMonoAttribute(attribute);
    console.currentAttribute = attribute;
}

// ---- WriteText ----

// The characters collected between codes, written in one WriteChars.
struct TextRun {
    char chars[kWriteTextRunSize];
    int16_t length;
};

void FlushRun(TextRun* run) {
    if (run->length > 0)
        WriteChars(run->chars, run->length);
    run->length = 0;
}

// A full run is written out and collection goes on, so a run of any length
// comes out in pieces that follow one another.
void AddToRun(TextRun* run, char c) {
    if (run->length >= kWriteTextRunSize)
        FlushRun(run);
    run->chars[run->length++] = c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One piece of marked-up text: a character to write, a colour code, or a
// reference to a variable's value.
enum TokenKind { kTokenEnd, kTokenChar, kTokenColors, kTokenValue };
struct TextToken {
    TokenKind kind;
    char c;            // kTokenChar
    ColorPair colors;  // kTokenColors: what the code passes to SetColors
    int index;         // kTokenValue
};

// The token at *p, moving *p past it. A %nnn is a reference only when
// references expands (below the depth limit); otherwise it is written as it
// stands. A '%' or '^' that does not begin a code is written as it stands,
// and the character after it is taken on its own.
TextToken NextToken(const char** p, bool references) {
    const char* s = *p;
    TextToken token = {kTokenChar, s[0], {kKeepColor, kKeepColor}, 0};
    if (s[0] == '\0') {
        token.kind = kTokenEnd;
        return token;
    }
    *p = s + 1;
    if (s[0] == '%') {
        if (s[1] == '%') {
            *p = s + 2;
        } else if (references && IsDigit(s[1]) && IsDigit(s[2]) && IsDigit(s[3])) {
            token.kind = kTokenValue;
            token.index = (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
            *p = s + 4;
        }
    } else if (s[0] == '^') {
        const char code = s[1];
        if (code == '^') {
            *p = s + 2;
        } else if (code == '0') {
            // Slot 1's colours, then the screen's own where it has them:
            // one SetColors with the pair that the two leave.
            token.kind = kTokenColors;
            token.colors = ColorSlots[kSlotScreen];
            if (ScreenColors.foreground != kKeepColor)
                token.colors.foreground = ScreenColors.foreground;
            if (ScreenColors.background != kKeepColor)
                token.colors.background = ScreenColors.background;
            *p = s + 2;
        } else if (code >= '1' && code <= '9') {
            // An entry the script left undefined (0xFF) changes no colour
            // but still returns to normal orientation.
            token.kind = kTokenColors;
            token.colors = NumberedColors[code - '0'];
            *p = s + 2;
        }
    }
    return token;
}

// What writing a value does, seen from outside it: the cells it fills
// (kCellsBeyondScreen standing for more than the screen has) and the
// colours its codes leave in force.
constexpr int16_t kCellsBeyondScreen = kScreenCells + 1;
struct ValueEffect {
    int16_t cells;
    ColorPair colors;  // kKeepColor where no code set that component
    bool setsColors;   // some code ran (each returns to normal orientation)
};
constexpr ValueEffect kNoEffect = {0, {kKeepColor, kKeepColor}, false};

// first, then second.
ValueEffect Then(ValueEffect first, const ValueEffect& second) {
    first.cells = static_cast<int16_t>(first.cells + second.cells > kCellsBeyondScreen
                                           ? kCellsBeyondScreen
                                           : first.cells + second.cells);
    if (second.colors.foreground != kKeepColor)
        first.colors.foreground = second.colors.foreground;
    if (second.colors.background != kKeepColor)
        first.colors.background = second.colors.background;
    first.setsColors = first.setsColors || second.setsColors;
    return first;
}

// The effect of each value at each depth, found once per WriteText: a value
// that names others many times over, eight levels deep, would otherwise be
// walked once for every path to it. Entries count as found when their stamp
// is the current one.
constexpr int kReferenceCount = 1000;  // %000 to %999
struct ValueEffectCache {
    ValueEffect effects[kReferenceCount][kValueDepthMax];
    uint16_t stamps[kReferenceCount][kValueDepthMax];
    uint16_t current;
};
ValueEffectCache effectCache = {};

void StartEffectCache() {
    if (++effectCache.current == 0) {
        for (auto& row : effectCache.stamps) {
            for (uint16_t& stamp : row) stamp = 0;
        }
        effectCache.current = 1;
    }
}

// The effect of variable index's value written depth values deep (1 to
// kValueDepthMax). Calls itself once per level, at most kValueDepthMax
// deep.
ValueEffect EffectOfValue(int index, int depth) {
    const char* value = VariableValueAt(index);
    if (value == nullptr || index < 0 || index >= kReferenceCount || depth < 1 ||
        depth > kValueDepthMax)
        return kNoEffect;
    uint16_t& stamp = effectCache.stamps[index][depth - 1];
    ValueEffect& effect = effectCache.effects[index][depth - 1];
    if (stamp == effectCache.current)
        return effect;
    ValueEffect total = kNoEffect;
    const char* p = value;
    for (TextToken token = NextToken(&p, depth < kValueDepthMax); token.kind != kTokenEnd;
         token = NextToken(&p, depth < kValueDepthMax)) {
        if (token.kind == kTokenChar) {
            total = Then(total, {1, {kKeepColor, kKeepColor}, false});
        } else if (token.kind == kTokenColors) {
            total = Then(total, {0, token.colors, true});
        } else {
            total = Then(total, EffectOfValue(token.index, depth + 1));
        }
    }
    effect = total;
    stamp = effectCache.current;
    return total;
}

void ApplyEffect(TextRun* run, const ValueEffect& effect) {
    if (!effect.setsColors)
        return;
    FlushRun(run);
    SetColors(effect.colors.foreground, effect.colors.background, 1);
}

// Screen text: every code acts, and so do the codes inside a variable's
// value, a %nnn in it included, down to kValueDepthMax values deep; a %nnn
// met deeper than that (a value that names itself, directly or through
// others) is written as it stands. The values being written are kept on a
// small stack of resume points.
//
// A text is kept within its row, and its work bounded by the cells it can
// fill there, from the cursor to the end of the row: once they are used no
// more characters are made, and a value that would write none (or is met
// after that) is not walked but has the effect its codes have on the
// colours, so that a typed path of many %nnn draws as fast as any other,
// never runs over the rows below, and leaves the colours right.
void WriteMarkedUp(const char* text) {
    StartEffectCache();
    int16_t row = 0;
    int16_t column = 0;
    GetCursor(&row, &column);
    int room = kConsoleColumns - column;
    TextRun run;
    run.length = 0;
    const char* resume[kValueDepthMax];
    int depth = 0;
    const char* p = text;
    for (;;) {
        const TextToken token = NextToken(&p, depth < kValueDepthMax);
        if (token.kind == kTokenEnd) {
            if (depth == 0)
                break;
            p = resume[--depth];
        } else if (token.kind == kTokenChar) {
            if (room > 0) {
                AddToRun(&run, token.c);
                --room;
            }
        } else if (token.kind == kTokenColors) {
            FlushRun(&run);
            SetColors(token.colors.foreground, token.colors.background, 1);
        } else {
            // A number beyond the table, or a variable without a value,
            // writes nothing.
            const char* value = VariableValueAt(token.index);
            if (value == nullptr || *value == '\0')
                continue;
            const ValueEffect effect = EffectOfValue(token.index, depth + 1);
            if (room > 0 && effect.cells > 0) {
                resume[depth++] = p;
                p = value;
            } else {
                ApplyEffect(&run, effect);
            }
        }
    }
    FlushRun(&run);
}

}  // namespace

const FrameStyle FrameStyles[kFrameStyleCount] = {
    {0, 0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9},  // single
    {0, 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC},  // double
    {0, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // blank
    {1, 0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9},  // single, filled
    {1, 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC},  // double, filled
    {1, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // blank, filled
};

const ColorPair (&ColorSlots)[kColorSlotCount] = console.colorSlots;
const uint8_t& CurrentAttribute = console.currentAttribute;
const int16_t& NormalColors = console.normalColors;
const int16_t& MonoDisplay = console.monoDisplay;
const ColorPair (&NumberedColors)[kNumberedColorCount] = console.numberedColors;
const ColorPair& ScreenColors = console.screenColors;

void ResetConsoleState() {
    console = kConsoleInitial;
}

void SetCursor(int16_t row, int16_t column) {
    bios::VideoSetCursorPosition(kPage, static_cast<uint8_t>(Modulo(row, kConsoleRows)),
                                 static_cast<uint8_t>(Modulo(column, kConsoleColumns)));
}

void GetCursor(int16_t* row, int16_t* column) {
    uint8_t r = 0;
    uint8_t c = 0;
    uint16_t shape = 0;
    bios::VideoGetCursor(kPage, &r, &c, &shape);
    if (row != nullptr)
        *row = r;
    if (column != nullptr)
        *column = c;
}

void WriteChars(const char* chars, int16_t count) {
    int16_t row = 0;
    int16_t column = 0;
    GetCursor(&row, &column);
    if (chars == nullptr) {
        SetCursor(row, column);
        return;
    }
    int start = row * kConsoleColumns + column;
    for (int i = 0; i < count; ++i) {
        if (start + i >= kScreenCells)
            break;  // nothing is written past the last cell
        bios::VideoWriteCharAttr(kPage, static_cast<uint8_t>(chars[i]), CurrentAttribute, 1);
        int next = start + i + 1;
        if (next < kScreenCells) {
            bios::VideoSetCursorPosition(kPage, static_cast<uint8_t>(next / kConsoleColumns),
                                         static_cast<uint8_t>(next % kConsoleColumns));
        }
    }
    PlaceCursorAfterRun(row, column, count);
}

void RepeatChar(uint8_t character, int16_t count) {
    int16_t row = 0;
    int16_t column = 0;
    GetCursor(&row, &column);
    if (count > 0) {
        int room = kScreenCells - (row * kConsoleColumns + column);
        int n = count < room ? count : room;
        if (n > 0)
            bios::VideoWriteCharAttr(kPage, character, CurrentAttribute, static_cast<uint16_t>(n));
    }
    PlaceCursorAfterRun(row, column, count);
}

void WriteText(const char* text) {
    if (text == nullptr)
        return;
    WriteMarkedUp(text);
}

void DrawBox(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t style) {
    if (style < 0 || style >= kFrameStyleCount)
        style = 0;
    const FrameStyle& s = FrameStyles[style];
    int16_t w = static_cast<int16_t>(right - left - 1);

    SetCursor(top, static_cast<int16_t>(left + 1));
    RepeatChar(s.horizontal, w);
    SetCursor(bottom, static_cast<int16_t>(left + 1));
    RepeatChar(s.horizontal, w);
    for (int16_t row = static_cast<int16_t>(top + 1); row < bottom; ++row) {
        SetCursor(row, left);
        RepeatChar(s.vertical, 1);
        if (s.fill == 1)
            RepeatChar(' ', w);
        SetCursor(row, right);
        RepeatChar(s.vertical, 1);
    }
    SetCursor(top, left);
    RepeatChar(s.topLeft, 1);
    SetCursor(top, right);
    RepeatChar(s.topRight, 1);
    SetCursor(bottom, left);
    RepeatChar(s.bottomLeft, 1);
    SetCursor(bottom, right);
    RepeatChar(s.bottomRight, 1);
}

void ClearRect(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    int16_t l = left, t = top, r = right, b = bottom;
    if (ClipRect(&l, &t, &r, &b)) {
        bios::VideoScrollUp(0, CurrentAttribute, static_cast<uint8_t>(t), static_cast<uint8_t>(l),
                            static_cast<uint8_t>(b), static_cast<uint8_t>(r));
    }
    if (left == 0 && top == 0 && right == kConsoleColumns - 1 && bottom == kConsoleRows - 1 &&
        !HelpActive) {
        DiscardScreenHistory(true);
    }
}

void ClearRows(int16_t top, int16_t bottom) {
    ClearRect(0, top, kConsoleColumns - 1, bottom);
}

void ClearScreen() {
    ClearRect(0, 0, kConsoleColumns - 1, kConsoleRows - 1);
    if (!HelpActive)
        DiscardScreenHistory(false);
}

void ScrollRectUp(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (!ClipRect(&left, &top, &right, &bottom))
        return;
    bios::VideoScrollUp(1, CurrentAttribute, static_cast<uint8_t>(top), static_cast<uint8_t>(left),
                        static_cast<uint8_t>(bottom), static_cast<uint8_t>(right));
}

void ScrollRectDown(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (!ClipRect(&left, &top, &right, &bottom))
        return;
    bios::VideoScrollDown(1, CurrentAttribute, static_cast<uint8_t>(top),
                          static_cast<uint8_t>(left), static_cast<uint8_t>(bottom),
                          static_cast<uint8_t>(right));
}

void SetColors(uint8_t foreground, uint8_t background, int16_t normal) {
    if (foreground != kKeepColor)
        console.colorSlots[kSlotCurrent].foreground = foreground & kColorMask;
    if (background != kKeepColor)
        console.colorSlots[kSlotCurrent].background = background & kColorMask;
    if (normal != 0) {
        ApplyNormalColors();
    } else {
        ApplyReverseColors();
    }
}

void GetColors(uint8_t* foreground, uint8_t* background, int16_t* normal) {
    if (foreground != nullptr)
        *foreground = ColorSlots[kSlotCurrent].foreground;
    if (background != nullptr)
        *background = ColorSlots[kSlotCurrent].background;
    if (normal != nullptr)
        *normal = NormalColors;
}

void ApplyNormalColors() {
    console.normalColors = 1;
    BuildAttribute(ColorSlots[kSlotCurrent].background, ColorSlots[kSlotCurrent].foreground);
}

void ApplyReverseColors() {
    console.normalColors = 0;
    BuildAttribute(ColorSlots[kSlotCurrent].foreground, ColorSlots[kSlotCurrent].background);
}

uint8_t MapMonoAttribute(uint8_t attribute) {
    int f = attribute & 7;
    int b = (attribute >> 4) & 7;
    if (attribute & 0x08)
        return 0x0F;
    if (f == 7)
        return 0x07;
    if (b == 7)
        return 0x70;
    if ((f & 2) && !(b & 2))
        return 0x07;
    if ((b & 2) && !(f & 2))
        return 0x70;
    return f >= b ? 0x07 : 0x70;
}

uint8_t SetAllForegrounds(uint8_t color) {
    uint8_t previous = ColorSlots[kSlotCurrent].foreground;
    for (int i = 0; i <= kSlotFatal; ++i) console.colorSlots[i].foreground = color & kColorMask;
    return previous;
}

uint8_t SetAllBackgrounds(uint8_t color) {
    uint8_t previous = ColorSlots[kSlotCurrent].background;
    for (int i = 0; i <= kSlotFatal; ++i) console.colorSlots[i].background = color & kColorMask;
    return previous;
}

void ApplyStartUpColors() {
    SetAllForegrounds(7);
    SetAllBackgrounds(1);
    console.colorSlots[kSlotEntry] = ColorPair{0, 7};
}

void SetColorSlot(int slot, ColorPair colors) {
    if (slot >= 0 && slot < kColorSlotCount)
        console.colorSlots[slot] = colors;
}

void SetAttribute(uint8_t attribute) {
    console.currentAttribute = attribute;
}

void SetMonoDisplay(int16_t mono) {
    console.monoDisplay = mono;
}

void SetNumberedColor(int index, ColorPair colors) {
    if (index >= 0 && index < kNumberedColorCount)
        console.numberedColors[index] = colors;
}

void ClearNumberedColors() {
    for (ColorPair& colors : console.numberedColors) colors = ColorPair{kKeepColor, kKeepColor};
}

void SetScreenColors(ColorPair colors) {
    console.screenColors = colors;
}

void InitScreen() {
    if (cursorState.firstUse) {
        cursorState.firstUse = 0;
        bios::VideoSetMode(kTextMode);
        bios::VideoSelectPage(kPage);
        uint8_t row = 0;
        uint8_t column = 0;
        uint16_t shape = 0;
        bios::VideoGetCursor(kPage, &row, &column, &shape);
        cursorState.savedShape = shape;
        ShowCursor(0);
    }
    ApplyNormalColors();
    ClearScreen();
    SetCursor(1, 1);
}

void ShowCursor(int16_t on) {
    bios::VideoSetCursorShape(on ? cursorState.savedShape : kHiddenCursorShape);
}
