// Renders the machine's 80x25 cells for cvinf: CP437 glyphs become UTF-8,
// BIOS attributes become ANSI colours or CSS colours.
#include "screen_render.h"

#include <cstdio>

#include "frontends/colour_map.h"
#include "machine/cp437.h"
#include "machine/machine.h"

namespace cvinf {
namespace {

// Turns the cells of the machine's screen into text that other viewers can show. RenderScreen
// picks the form: plain text and attributes come straight from the machine, while the ANSI, HTML
// and SVG forms walk the cells row by row and write the colours once for a run of equal
// attributes. They read the cells at the time of the call, so a screen must be rendered while it
// is still up; RenderAllScreens merely joins strings made earlier. The attribute byte is split
// alike in all three: four low bits foreground, three background, the top bit blinking.
constexpr int kRows = 25;
constexpr int kColumns = 80;

// The sixteen text-mode colours as a VGA shows them.
const char* const kCssColours[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// The string is built from the returned length, so the buffer needs no room for an ending null;
// four bytes hold the longest UTF-8 character.
std::string Glyph(uint8_t character) {
    char utf8[4];
    size_t length = cp437::ToUtf8(character, utf8);
    return std::string(utf8, length);
}

// The leading 0 resets the terminal first, so blinking from the run before does not linger. Bit 3
// moves the foreground from the 30 range to the bright 90 range: 0x1F gives 90 plus the mapped
// colour 7, on 40 plus the mapped colour 1.
std::string AnsiAttribute(uint8_t attribute) {
    int foreground = colour_map::TerminalColourOf(attribute & 7);
    int background = colour_map::TerminalColourOf((attribute >> 4) & 7);
    char sgr[40];
    std::snprintf(sgr, sizeof sgr, "\x1b[0;%d;%d%sm",
                  (attribute & 8) ? 90 + foreground : 30 + foreground, 40 + background,
                  (attribute & 0x80) ? ";5" : "");
    return sgr;
}

std::string RenderAnsi() {
    const machine::Cell* cells = machine::ScreenCells();
    std::string out;
    for (int row = 0; row < kRows; ++row) {
        // No attribute byte equals -1, so the first cell of a row writes its colours anew, as it
        // must after the reset that ended the row above.
        int last = -1;
        for (int column = 0; column < kColumns; ++column) {
            const machine::Cell& cell = cells[row * kColumns + column];
            if (cell.attribute != last) {
                out += AnsiAttribute(cell.attribute);
                last = cell.attribute;
            }
            out += Glyph(cell.character);
        }
        // The reset comes before the line break, so the last cell's background does not run on
        // past the row.
        out += "\x1b[0m\n";
    }
    return out;
}

// Escapes what HTML reads as markup in running text. Quotes stay as they are, so the result does
// not belong inside a tag's attribute.
void AppendHtmlGlyph(std::string* out, uint8_t character) {
    std::string glyph = Glyph(character);
    if (glyph == "<") {
        *out += "&lt;";
    } else if (glyph == ">") {
        *out += "&gt;";
    } else if (glyph == "&") {
        *out += "&amp;";
    } else {
        *out += glyph;
    }
}

// The title goes in as it is, so callers must pass text without markup. The body is left open for
// the caller to fill and close.
std::string HtmlHead(const char* title) {
    return std::string("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
           title +
           "</title>\n"
           "<style>\nbody { background: #202020; color: #dddddd; font-family: sans-serif; }\n"
           "pre { font-family: \"DejaVu Sans Mono\", monospace; font-size: 16px; line-height: 1.15;"
           " display: inline-block; margin: 1em; }\n"
           "section { display: block; margin: 1em 0; }\n"
           "h2 { font-size: 16px; margin: 0 1em; }\n"
           "span.blink { text-decoration: underline; }\n</style>\n</head>\n<body>\n";
}

// The 25 rows as one <pre> element.
std::string HtmlScreen() {
    const machine::Cell* cells = machine::ScreenCells();
    std::string out = "<pre>";
    for (int row = 0; row < kRows; ++row) {
        int column = 0;
        // Each turn writes one span for one run of equal attributes. The inner loop takes at least
        // the cell whose attribute was just read, so the column always advances; a row that
        // changes colour once, at column 10, gives two spans.
        while (column < kColumns) {
            uint8_t attribute = cells[row * kColumns + column].attribute;
            char span[120];
            // The blink class is what the style sheet in HtmlHead underlines. The background index
            // is masked to three bits, because the bit above them marks blinking.
            std::snprintf(span, sizeof span, "<span%s style=\"color:%s;background:%s\">",
                          (attribute & 0x80) ? " class=\"blink\"" : "", kCssColours[attribute & 15],
                          kCssColours[(attribute >> 4) & 7]);
            out += span;
            while (column < kColumns && cells[row * kColumns + column].attribute == attribute) {
                AppendHtmlGlyph(&out, cells[row * kColumns + column].character);
                ++column;
            }
            out += "</span>";
        }
        out += "\n";
    }
    out += "</pre>\n";
    return out;
}

// Goes through UTF-8 text byte by byte. This cannot split a glyph, as the bytes of a multi-byte
// character are all 0x80 or above and never equal one of the escaped characters.
void AppendXmlText(std::string* out, const std::string& text) {
    for (char c : text) {
        if (c == '<')
            *out += "&lt;";
        else if (c == '>')
            *out += "&gt;";
        else if (c == '&')
            *out += "&amp;";
        else
            *out += c;
    }
}

// The screen as an SVG picture: 8 by 16 pixels a cell, the VGA palette, the
// CP437 glyphs (box drawing included) as their Unicode characters, each run
// of cells of one attribute a rectangle and a text of fixed length. Blinking
// cannot be shown in a picture: those cells are underlined, and a note
// under the screen names their rows.
std::string RenderSvg() {
    constexpr int kCellWidth = 8;
    constexpr int kCellHeight = 16;
    constexpr int kNoteHeight = 20;
    const machine::Cell* cells = machine::ScreenCells();
    // Collected apart so that all backgrounds come before all glyphs. SVG paints in document
    // order, and a later rectangle could otherwise cover a glyph that reaches beyond its cell.
    std::string rects;
    std::string texts;
    std::string blinkingRows;
    for (int row = 0; row < kRows; ++row) {
        bool rowBlinks = false;
        int column = 0;
        while (column < kColumns) {
            const uint8_t attribute = cells[row * kColumns + column].attribute;
            const int start = column;
            std::string glyphs;
            std::string positions;  // one x for each glyph drawn: blanks are left out
            while (column < kColumns && cells[row * kColumns + column].attribute == attribute) {
                uint8_t character = cells[row * kColumns + column].character;
                // These three draw nothing in CP437. The column still advances past them, so the
                // run's rectangle covers them.
                if (character != ' ' && character != 0 && character != 0xFF) {
                    glyphs += Glyph(character);
                    // A position for each glyph holds it to its cell whatever the width of the
                    // viewer's font. A run from column 3 holding "A B" gives the glyphs "AB" and
                    // the positions "24 40".
                    positions += (positions.empty() ? "" : " ") + std::to_string(column * kCellWidth);
                }
                ++column;
            }
            const int x = start * kCellWidth;
            const int y = row * kCellHeight;
            // The column now stands one past the run: a start of 3 and a column of 6 give x 24 and
            // width 24.
            const int width = (column - start) * kCellWidth;
            char rect[160];
            std::snprintf(rect, sizeof rect,
                          "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", x,
                          y, width, kCellHeight, kCssColours[(attribute >> 4) & 7]);
            rects += rect;
            const bool blinks = (attribute & 0x80) != 0;
            // A run of blanks needs its rectangle but no text. It does not mark the row as
            // blinking either, since nothing in it would be underlined.
            if (glyphs.empty())
                continue;
            rowBlinks = rowBlinks || blinks;
            char text[160];
            // Begins with the quote that closes the x list, which is joined as a string below
            // because up to 80 positions would not fit this buffer. The y is the baseline, four
            // pixels above the cell's lower edge: row 2 starts at 32 and its text stands at 44.
            std::snprintf(text, sizeof text, "\" y=\"%d\" fill=\"%s\"%s>", y + kCellHeight - 4,
                          kCssColours[attribute & 15],
                          blinks ? " text-decoration=\"underline\"" : "");
            texts += "<text x=\"" + positions + text;
            AppendXmlText(&texts, glyphs);
            texts += "</text>\n";
        }
        // Rows are named as they are indexed, from 0 to 24.
        if (rowBlinks)
            blinkingRows += (blinkingRows.empty() ? "" : ", ") + std::to_string(row);
    }
    // The strip for the note is added only when a row blinks: 400 pixels without it, 420 with it.
    const int height = kRows * kCellHeight + (blinkingRows.empty() ? 0 : kNoteHeight);
    char head[400];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "viewBox=\"0 0 %d %d\">\n",
                  kColumns * kCellWidth, height, kColumns * kCellWidth, height);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += head;
    out += "<g font-family=\"DejaVu Sans Mono, monospace\" font-size=\"13\">\n";
    out += rects + texts + "</g>\n";
    if (!blinkingRows.empty()) {
        char note[200];
        std::snprintf(note, sizeof note,
                      "<text x=\"4\" y=\"%d\" font-family=\"sans-serif\" font-size=\"12\" "
                      "fill=\"#000000\">",
                      kRows * kCellHeight + 14);
        out += "<rect x=\"0\" y=\"" + std::to_string(kRows * kCellHeight) + "\" width=\"" +
               std::to_string(kColumns * kCellWidth) + "\" height=\"" + std::to_string(kNoteHeight) +
               "\" fill=\"#ffffff\"/>\n";
        out += note;
        out += "Underlined text blinks on the screen (rows " + blinkingRows + ")</text>\n";
    }
    out += "</svg>\n";
    return out;
}

std::string RenderHtml() {
    return HtmlHead("cvinf screen") + HtmlScreen() + "</body>\n</html>\n";
}

}  // namespace

// kHtmlScreen has no name here, so it can be chosen only from code. When the result is false,
// *format keeps its old value.
bool ParseScreenFormat(const std::string& name, ScreenFormat* format) {
    if (name == "text") {
        *format = ScreenFormat::kText;
    } else if (name == "attr") {
        *format = ScreenFormat::kAttr;
    } else if (name == "ansi") {
        *format = ScreenFormat::kAnsi;
    } else if (name == "html") {
        *format = ScreenFormat::kHtml;
    } else if (name == "svg") {
        *format = ScreenFormat::kSvg;
    } else {
        return false;
    }
    return true;
}

std::string RenderScreen(ScreenFormat format) {
    switch (format) {
        case ScreenFormat::kText:
            return machine::ScreenText();
        case ScreenFormat::kAttr:
            return machine::ScreenAttributes();
        case ScreenFormat::kAnsi:
            return RenderAnsi();
        case ScreenFormat::kHtml:
            return RenderHtml();
        case ScreenFormat::kHtmlScreen:
            return HtmlScreen();
        case ScreenFormat::kSvg:
            return RenderSvg();
    }
    // Reached only with a value outside the enumeration, as each form returns from its case.
    return std::string();
}

std::string RenderAllScreens(const std::string& title, const std::vector<ShownScreen>& screens,
                             ScreenFormat format) {
    std::string out;
    // The screens must already be in the kHtmlScreen form; whole kHtml pages would put one
    // document inside another.
    if (format == ScreenFormat::kHtml) {
        out = HtmlHead("cvinf screens");
        out += "<h1 style=\"font-size: 18px; margin: 0.5em 1em;\">";
        for (char c : title) {
            if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else if (c == '&')
                out += "&amp;";
            else
                out += c;
        }
        out += "</h1>\n";
        for (const ShownScreen& screen : screens) {
            out += "<section id=\"" + screen.name + "\">\n<h2>[screen " + screen.name + "]</h2>\n" +
                   screen.rendered + "</section>\n";
        }
        out += "</body>\n</html>\n";
        return out;
    }
    // The title is not used in these forms. Nothing is put between the screens, so a heading
    // starts on a fresh line only if the text before it ends with a line break, as RenderAnsi's
    // does.
    for (const ShownScreen& screen : screens) {
        out += "== [screen " + screen.name + "]\n" + screen.rendered;
    }
    return out;
}

}  // namespace cvinf
