// The warnings of cvinf check (see script_warnings.h). Runs inside the
// machine after the script has been read, over the records the installer
// built; the lines come from the reader's record observer.
#include "script_warnings.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "inf/lists.h"
#include "inf/script_notes.h"
#include "inf/symbols.h"
#include "machine/cp437.h"
#include "machine/dos_names.h"
#include "nearest_name.h"
#include "new_script.h"
#include "script_report.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/screen_display.h"

namespace cvinf {
namespace {

// Columns and rows count from 0, so 79 and 24 are the last ones on the screen.
constexpr int kColumns = 80;
constexpr int kRows = 25;
// 0x7F sets the seven bits 1 to 64; CheckLists reports a flag outside this mask.
constexpr int kDefinedFlags = 0x7F;  // Rename to FlatDest
// Index into Screens of the screen whose clear rectangle bounds the text of help pages.
// CheckScreens does not treat this screen as a help page itself.
constexpr int kHelpFrameScreen = 8;

// Script line by address. The key is a record, or a single field inside one, such as a screen's
// inputColumn or helpScreen, so that one screen can have several lines. The addresses are only
// compared, not followed.
std::unordered_map<const void*, int32_t>& Lines() {
    static std::unordered_map<const void*, int32_t> lines;
    return lines;
}

// A record seen again (a screen's input box set a second time) takes the
// later line.
void Observe(const void* record, int32_t line) {
    Lines()[record] = line;
}

// Gives 0 for an address that was not recorded. Callers that ask about a field test for 0 and fall
// back to the line of the whole screen.
int32_t LineOf(const void* record) {
    auto found = Lines().find(record);
    return found == Lines().end() ? 0 : found->second;
}

// Gathers the warnings as one text, a line each, in the order the checks add them; nothing is
// sorted or merged.
struct Collector {
    std::string file;
    std::string out;
    void Add(int32_t line, const std::string& text) {
        out += file + ":" + std::to_string(line) + ": warning: " + text + "\n";
    }
};

// Converts byte by byte, each as a character of its own, which is how the machine shows it. The
// two bytes C3 A9, a UTF-8 "é", therefore come out as the two characters "├⌐".
std::string Cp437Shown(const std::string& bytes) {
    std::string shown;
    for (char c : bytes) {
        char utf8[4];
        // The cast keeps bytes from 0x80 up from turning negative where char is signed. The result
        // is not zero-terminated, so the returned length decides how much is appended.
        size_t length = cp437::ToUtf8(static_cast<uint8_t>(c), utf8);
        shown.append(utf8, length);
    }
    return shown;
}

// The length of a UTF-8 sequence starting at text (2 to 4), 0 when none.
int Utf8Length(const unsigned char* text) {
    int length = 0;
    // C0 and C1 could only begin overlong forms, and F5 upward would lie past the last Unicode
    // code point, so the ranges leave them out.
    if (text[0] >= 0xC2 && text[0] <= 0xDF) {
        length = 2;
    } else if (text[0] >= 0xE0 && text[0] <= 0xEF) {
        length = 3;
    } else if (text[0] >= 0xF0 && text[0] <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        // The terminating zero fails this test too, so a sequence cut off by the end of the text
        // is not read past. Code page 437 rules made of repeated C4 bytes also fail it, since C4
        // is a lead byte and no continuation.
        if ((text[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// UTF-8 sequences and control characters in a text of the script.
void CheckBytes(Collector* warnings, int32_t line, const char* text, const char* where) {
    if (text == nullptr)
        return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    // The step is made in the body: a whole sequence at once, otherwise one byte. That way the
    // later bytes of a sequence are not examined again as leads.
    for (size_t i = 0; p[i] != 0;) {
        int length = Utf8Length(p + i);
        if (length > 0) {
            std::string sequence(text + i, static_cast<size_t>(length));
            // The mask keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3,
            // 0x07 for 4. For C3 A9 that leaves 3, and (3 << 6) | 0x29 is 0xE9, shown as U+00E9.
            unsigned code = p[i] & (0xFF >> (length + 1));
            for (int k = 1; k < length; ++k) code = (code << 6) | (p[i + k] & 0x3F);
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", code);
            warnings->Add(line, std::string("UTF-8 sequence in ") + where + " for '" + sequence +
                                    "' (" + name + "): the installer shows code page 437 text, '" +
                                    Cp437Shown(sequence) + "'");
            i += static_cast<size_t>(length);
            continue;
        }
        // Bytes of 128 and more that form no sequence get no warning, being ordinary code page 437
        // characters.
        if (p[i] < 32) {
            char code[8];
            std::snprintf(code, sizeof code, "%d", p[i]);
            warnings->Add(line, std::string("control character ") + code + " in " + where +
                                    " shows as the symbol '" + Cp437Shown(std::string(1, text[i])) +
                                    "'");
        }
        ++i;
    }
}

// What keeps the installer from seeing a file of this path, by the
// machine's own name rule (machine/dos_names.h), as a message after the
// path, or "" when every component is visible. A drive ("C:"), "." and ".."
// are no names; wildcards are allowed in the last component.
std::string PathNameProblem(const std::string& path) {
    // Skips the drive by its colon alone. "C:\APP\RUN.EXE" then yields an empty component, "APP"
    // and "RUN.EXE"; empty ones are passed over below.
    size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    // With "<=" a path that ends in a backslash gets one last, empty component and leaves through
    // the break. An empty path does the same and returns "".
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        std::string component = path.substr(start, end == std::string::npos ? end : end - start);
        for (char& c : component) c = dos::UpperNameChar(c);
        if (!component.empty() && component != "." && component != "..") {
            // The second argument is true only for the last component, the one in which wildcards
            // are allowed. The device name verdict is told apart first because it has its own
            // message; all other failures share the 8.3 one.
            dos::NameVerdict verdict = dos::CheckName(component.c_str(), end == std::string::npos);
            if (verdict == dos::NameVerdict::kDeviceName)
                return "is a DOS device name (the installer cannot see a file of that name)";
            if (verdict != dos::NameVerdict::kVisible)
                return "is not an 8.3 name (up to 8 characters, a dot and up to 3)";
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return "";
}

struct Rect {
    int left, top, right, bottom;  // inclusive
};

// A command keyword after a '{' inside a line of text: the reader takes a
// command only at the start of a line or right after another command's '}',
// so this one is shown as it is written.
void CheckStrayCommand(Collector* warnings, int32_t line, const char* text, const char* name) {
    static const char* const kKeywords[] = {"at",   "center", "clear", "color",  "help",
                                            "input", "line",  "box",   "include"};
    // Tries each '{' of the line in turn and stops at the first that matches, so a line gets one
    // such warning at most.
    for (const char* open = std::strchr(text, '{'); open != nullptr;
         open = std::strchr(open + 1, '{')) {
        const char* word = open + 1;
        while (*word == ' ' || *word == '\t') ++word;
        // Counts the letters of the word so that it must equal a keyword in full: "{ Color 7}"
        // matches, as case and leading blanks do not matter, while "{colors}" does not.
        size_t length = 0;
        while (std::isalpha(static_cast<unsigned char>(word[length]))) ++length;
        for (const char* keyword : kKeywords) {
            if (length == std::strlen(keyword) && strncasecmp(word, keyword, length) == 0) {
                warnings->Add(line, std::string("\"{") + std::string(word, length) +
                                        "\" inside a line of text in [screen " + name +
                                        "] is shown as text: a command is read only at the "
                                        "start of a line or right after another command's '}'");
                return;
            }
        }
    }
}

// Text past column 79, past the box it starts in, or (for help pages) past
// the help frame.
void CheckScreenText(Collector* warnings, const Screen* screen, const char* name,
                     const Rect* frame) {
    // Filled while the items are walked, so a text is measured only against boxes that come before
    // it in the screen's list.
    std::vector<Rect> boxes;
    for (const ScreenItem* item = screen->items; item != nullptr; item = item->next) {
        int32_t line = LineOf(item);
        // An item that starts off the screen gets this one warning in place of the length checks,
        // which would only repeat it. Its text is still searched for bad bytes.
        if (item->column >= kColumns || item->row >= kRows) {
            warnings->Add(line, std::string("the position (column ") +
                                    std::to_string(item->column) + ", row " +
                                    std::to_string(item->row) + ") in [screen " + name +
                                    "] lies outside the 80x25 screen");
            if (item->kind == kItemText || item->kind == kItemTextCentred) {
                char** lines = static_cast<char**>(item->data);
                for (int i = 0; lines != nullptr && lines[i] != nullptr; ++i)
                    CheckBytes(warnings, line + i, lines[i], "screen text");
            }
            continue;
        }
        if (item->kind == kItemBox || item->kind == kItemBoxCentred) {
            const ScreenBox* box = static_cast<const ScreenBox*>(item->data);
            // A centred box ignores its column: with width 40 it starts at (80 - 40) / 2 = 20 and
            // ends at column 59.
            int left = item->kind == kItemBoxCentred ? (kColumns - box->width) / 2 : item->column;
            // The edges are inclusive, hence the -1: a box at column 70 with width 12 has its
            // right border at 81 and is reported.
            Rect r{left, item->row, left + box->width - 1, item->row + box->height - 1};
            if (r.right >= kColumns || r.bottom >= kRows) {
                warnings->Add(line, std::string("the box in [screen ") + name +
                                        "] runs past the screen (to column " +
                                        std::to_string(r.right) + ", row " +
                                        std::to_string(r.bottom) + ")");
            }
            boxes.push_back(r);
            continue;
        }
        if (item->kind == kItemLine || item->kind == kItemLineCentred) {
            const ScreenLine* rule = static_cast<const ScreenLine*>(item->data);
            // The sum is the first column after the line, so column 70 with length 10 just fits
            // and length 11 does not. Centred lines are not measured.
            if (item->kind == kItemLine && item->column + rule->length > kColumns) {
                warnings->Add(line,
                              std::string("the line in [screen ") + name + "] runs past column 79");
            }
            continue;
        }
        if (item->kind != kItemText && item->kind != kItemTextCentred)
            continue;
        char** lines = static_cast<char**>(item->data);
        for (int i = 0; lines != nullptr && lines[i] != nullptr; ++i) {
            // The strings of one text item stand on consecutive script lines, so the item's line
            // plus the index gives the line of each.
            int32_t textLine = line + i;
            CheckBytes(warnings, textLine, lines[i], "screen text");
            CheckStrayCommand(warnings, textLine, lines[i], name);
            // Columns are counted with DisplayLength and not by bytes, because the script's "%"
            // and "^" are codes: a doubled one takes two bytes but shows as one character.
            int length = DisplayLength(lines[i]);
            if (length == 0)
                continue;
            int row = item->row + i;
            // A centred text of 30 columns starts at 25 and ends at 54. One of 84 gives -2, which
            // is raised to 0 below, so that it ends at 83 and is reported as too long.
            int start = item->kind == kItemTextCentred ? (kColumns - length) / 2 : item->column;
            if (start < 0)
                start = 0;
            int end = start + length - 1;
            if (row >= kRows) {
                warnings->Add(textLine, std::string("text in [screen ") + name + "] on row " +
                                            std::to_string(row) + " lies below the screen");
                continue;
            }
            // Goes on to the next line after the warning, so that a text already past the screen
            // is not reported again for its box or the help frame.
            if (end >= kColumns) {
                warnings->Add(textLine, std::string("text in [screen ") + name +
                                            "] runs past column 79 (to column " +
                                            std::to_string(end) + ")");
                continue;
            }
            for (const Rect& box : boxes) {
                // Only text that starts strictly inside the borders belongs to the box, and
                // reaching the border column already counts as too far. In a box from column 10 to
                // 49, text from column 12 may have 37 characters, ending at 48; a 38th would
                // overwrite the border.
                if (row > box.top && row < box.bottom && start > box.left && start < box.right &&
                    end >= box.right) {
                    warnings->Add(textLine, std::string("text in [screen ") + name +
                                                "] runs past its box (the box's right border "
                                                "is column " +
                                                std::to_string(box.right) + ")");
                    // One warning per line of text, for the first box in item order that it
                    // overruns.
                    break;
                }
            }
            if (frame != nullptr) {
                // A help page's columns count from the frame's left edge. With a frame from 5 to
                // 74, text ending at column 68 lands on 73 and fits; ending at 69 it lands on the
                // border.
                int frameEnd = frame->left + end;
                if (frameEnd >= frame->right) {
                    warnings->Add(textLine, std::string("text in the help page [screen ") + name +
                                                "] runs past the help frame (its right border "
                                                "is column " +
                                                std::to_string(frame->right) + ")");
                }
            }
        }
    }
    // A width of 0 means that the screen has no input box. CheckScreens reports that case for the
    // screens that need one.
    if (screen->inputWidth != 0 && (screen->inputColumn + screen->inputWidth > kColumns ||
                                    screen->inputRow + screen->inputHeight > kRows)) {
        // The input box has its own line, recorded under the address of this field; the screen's
        // line serves when there is none.
        int32_t inputLine = LineOf(&screen->inputColumn);
        warnings->Add(inputLine != 0 ? inputLine : LineOf(screen),
                      std::string("the input box of [screen ") + name +
                          "] runs past the screen (column " + std::to_string(screen->inputColumn) +
                          ", row " + std::to_string(screen->inputRow) + ", width " +
                          std::to_string(screen->inputWidth) + ", height " +
                          std::to_string(screen->inputHeight) + ")");
    }
}

// A screen counts as a help page when some other screen names it in helpScreen. A link from the
// help frame screen itself does not count.
bool IsHelpPage(int index) {
    for (int i = 0; i < ScreenCount; ++i) {
        const Screen* screen = Screens[i];
        if (screen != nullptr && screen->helpScreen == index && i != kHelpFrameScreen)
            return true;
    }
    return false;
}

// Checks each defined screen's layout and help link, then goes through the fixed lists of screens
// that need an input box or a menu. Screens the script leaves undefined are passed over in all
// three loops.
void CheckScreens(Collector* warnings) {
    // Without a help frame screen there is nothing to measure against, and help pages are then
    // checked like any other screen.
    const Screen* helpFrame = ScreenCount > kHelpFrameScreen ? Screens[kHelpFrameScreen] : nullptr;
    Rect frame{};
    if (helpFrame != nullptr)
        frame = Rect{helpFrame->clearLeft, helpFrame->clearTop, helpFrame->clearRight,
                     helpFrame->clearBottom};
    for (int i = 0; i < ScreenCount; ++i) {
        const Screen* screen = Screens[i];
        if (screen == nullptr)
            continue;
        const char* name = FixedScreenNames[i];
        bool helpPage = helpFrame != nullptr && i != kHelpFrameScreen && IsHelpPage(i);
        CheckScreenText(warnings, screen, name, helpPage ? &frame : nullptr);
        // A negative helpScreen means no link. Otherwise the index must lead to a defined screen.
        if (screen->helpScreen >= 0 &&
            (screen->helpScreen >= ScreenCount || Screens[screen->helpScreen] == nullptr)) {
            int32_t helpLine = LineOf(&screen->helpScreen);
            // The defined screens are the candidates from which DidYouMean picks its suggestion
            // for the missing name.
            std::vector<std::string> defined;
            for (int k = 0; k < ScreenCount; ++k) {
                if (Screens[k] != nullptr)
                    defined.push_back(FixedScreenNames[k]);
            }
            warnings->Add(helpLine != 0 ? helpLine : LineOf(screen),
                          std::string("[screen ") + name + "] links to help " +
                              FixedScreenNames[screen->helpScreen] +
                              ", which the script does not define" +
                              DidYouMean(FixedScreenNames[screen->helpScreen], defined));
        }
    }
    for (int index : kInputScreens) {
        if (index < ScreenCount && Screens[index] != nullptr && Screens[index]->inputWidth == 0) {
            warnings->Add(LineOf(Screens[index]),
                          std::string("[screen ") + FixedScreenNames[index] +
                              "] has no input box, which the installer needs for its " +
                              "entry field or list box (it would end with exit code 40)");
        }
    }
    for (int index : kMenuScreens) {
        if (index < ScreenCount && Screens[index] != nullptr && Screens[index]->menu == nullptr) {
            warnings->Add(LineOf(Screens[index]), std::string("[screen ") +
                                                      FixedScreenNames[index] +
                                                      "] includes no menu; the installer runs one "
                                                      "on it");
        }
    }
}

void CheckMenus(Collector* warnings) {
    for (int i = 0; i < MenuCount; ++i) {
        const Menu* menu = Menus[i];
        if (menu == nullptr)
            continue;
        for (int k = 0; k < menu->itemCount; ++k) {
            // Items have no lines of their own here, so a warning about any of them carries the
            // line of the menu.
            CheckBytes(warnings, LineOf(menu), menu->menuItems[k].text, "a menu item");
        }
    }
}

// True when a row of sdisks or ddisks has this disk number. A missing list names no disks, so
// every file row with a disk above 0 is then reported.
bool DiskNamed(const InfList* sdisks, int disk) {
    if (sdisks == nullptr)
        return false;
    // The walk stops before the row whose next is null, so that last row is not compared.
    // CheckLists walks its rows the same way; keep the two alike.
    for (const InfListRow* row = sdisks->first; row != nullptr && row->next != nullptr;
         row = row->next) {
        if (row->include == nullptr && row->disk == disk)
            return true;
    }
    return false;
}

void CheckLists(Collector* warnings) {
    // Lists are found by fixed position: 0 is sdisks, 1 filestocopy and 3 ddisks. The count is
    // tested before each access.
    const InfList* sdisks = ListCount > 0 ? Lists[0] : nullptr;
    // Copying to a floppy in the source drive asks for destination disk 1.
    const InfList* ddisks = ListCount > 3 ? Lists[3] : nullptr;
    if (ddisks != nullptr && !DiskNamed(ddisks, 1)) {
        warnings->Add(LineOf(ddisks),
                      "ddisks names no disk 1, the destination disk the "
                      "installer asks for when it copies to a floppy in the "
                      "source drive (it would end with exit code 30)");
    }
    for (int i = 0; i < ListCount; ++i) {
        const InfList* list = Lists[i];
        if (list == nullptr)
            continue;
        for (const InfListRow* row = list->first; row != nullptr && row->next != nullptr;
             row = row->next) {
            if (row->include != nullptr)
                continue;
            int32_t line = LineOf(row);
            CheckBytes(warnings, line, row->text, "a row's text");
            // The text check above applies to the rows of every list; names, flags and disks are
            // checked for filestocopy alone.
            if (i != 1)  // filestocopy
                continue;
            std::string name = row->name;
            if (std::string problem = PathNameProblem(name); !problem.empty())
                warnings->Add(line, "the file name " + name + " " + problem);
            // Only positive numbers are tested as flags. For 200, which is 0xC8, the bits outside
            // the mask are 0x80, and the message shows that value.
            if (row->number > 0 && (row->number & ~kDefinedFlags) != 0) {
                char bits[16];
                std::snprintf(bits, sizeof bits, "0x%X", row->number & ~kDefinedFlags);
                warnings->Add(line, "the flags " + std::to_string(row->number) + " of " + name +
                                        " hold bits the installer does not define (" + bits +
                                        "; the defined bits are 1 to 64)");
            }
            if (row->disk > 0 && !DiskNamed(sdisks, row->disk)) {
                warnings->Add(line, "disk " + std::to_string(row->disk) + " of " + name +
                                        " is not named in sdisks (the disk prompt would end "
                                        "with exit code 30)");
            }
        }
    }
}

// The variables that hold file or directory names of Lumen's installation.
void CheckVariables(Collector* warnings) {
    // The built-in variables come first and are skipped. What follows is in the order of
    // FixedVariableNames, so subtracting their count gives the index of the name.
    for (int i = kBuiltinVariableCount; i < VariableCount; ++i) {
        const Variable* variable = Variables[i];
        int fixed = i - kBuiltinVariableCount;
        int32_t line = LineOf(variable);
        CheckBytes(warnings, line, variable->value, "a variable's value");
        if (fixed == 0 && variable->value != nullptr) {
            // DEFAULTDEST: the directory question's suggestion.
            std::string destination;
            // Only the returned message matters here; destination is there because the call needs
            // it, and its content is not used.
            std::string problem = DestinationProblem(variable->value, &destination);
            if (!problem.empty()) {
                warnings->Add(line, std::string("the value of ") + FixedVariableNames[fixed] +
                                        ", " + variable->value + ", " + problem);
            }
        }
        // The variables at 1 to 3 get the byte check alone. From 4 on the values are taken as
        // paths, and an empty or missing one is left alone.
        if (fixed < 4 || variable->value == nullptr || variable->value[0] == '\0')
            continue;
        std::string problem = PathNameProblem(variable->value);
        if (!problem.empty()) {
            // Cuts the explanation in brackets from the message, leaving for example "is not an
            // 8.3 name". This relies on the " (" in the texts of PathNameProblem; without one the
            // whole message stays.
            warnings->Add(line, std::string("the value of ") + FixedVariableNames[fixed] + ", " +
                                    variable->value + ", " + problem.substr(0, problem.find(" (")));
        }
    }
}

}  // namespace

// Call this before the script is read: the lines reach the map only while the records are being
// built. Clearing first matters because a new record may get the address of an old one and would
// otherwise seem to have its line.
void StartRecordingLines() {
    Lines().clear();
    SetInfRecordObserver(Observe);
}

// Call this after the script has been read and while its records still exist, since the checks
// follow the global tables. The warnings come grouped by check, not sorted by line, and the result
// is empty when there are none.
std::string ScriptWarnings(const std::string& file) {
    Collector warnings{file, std::string()};
    CheckVariables(&warnings);
    CheckLists(&warnings);
    CheckMenus(&warnings);
    CheckScreens(&warnings);
    return warnings.out;
}

}  // namespace cvinf
