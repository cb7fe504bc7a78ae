// Notes for the script errors the installer reports (see script_diagnostics.h).
#include "script_diagnostics.h"

#include <iterator>
#include <vector>

#include "nearest_name.h"

#include <cstring>

#include "inf/lists.h"
#include "inf/symbols.h"
#include "ui/screen.h"

namespace cvinf {
namespace {

// Turns a failed session into lines of the form "file:line: error" followed by notes.
// DescribeFatal first settles the line, from the installer's message or else from the reader,
// because each note needs a place. It then adds the note chosen by the kind of the InfNote,
// perhaps a guess at a mistyped name, and last a pointer to the reference. OrderNote and FormOf
// supply wording from the installer's fixed name tables and the command table below. A message
// that yields no line is passed on without notes.
constexpr const char kReference[] = "docs/setup-inf.md";

// The kNoteUnknownCommand text in DescribeFatal spells out the same commands by hand, so a change
// to this table needs one there too.
struct CommandForm {
    const char* keyword;
    const char* form;
};

// The screen commands and their forms, as the reference describes them.
const CommandForm kCommandForms[] = {
    {"at", "{at X [Y]}"},
    {"center", "{center on} or {center off}"},
    {"clear", "{clear all} or {clear LEFT TOP RIGHT BOTTOM}"},
    {"color", "{color FOREGROUND, BACKGROUND}"},
    {"help", "{help SCREEN}"},
    {"input", "{input X WIDTH HEIGHT}"},
    {"line", "{line LENGTH [CHARACTER] [FOREGROUND[, BACKGROUND]]}"},
    {"box", "{box WIDTH HEIGHT [STYLE] [FOREGROUND[, BACKGROUND]]}"},
    {"include",
     "{include screen NAME [relative|absolute]}, {include menu NAME} or {include list NAME}"},
};

// Numbers ending in 11, 12 or 13 keep "th" whatever their last digit: 21 gives "21st", but 11
// gives "11th" and 112 gives "112th".
std::string Ordinal(int n) {
    const char* suffix = "th";
    if (n % 100 < 11 || n % 100 > 13) {
        if (n % 10 == 1)
            suffix = "st";
        else if (n % 10 == 2)
            suffix = "nd";
        else if (n % 10 == 3)
            suffix = "rd";
    }
    return std::to_string(n) + suffix;
}

// Returns an empty string for a word that is not in the table; DescribeFatal then leaves out the
// part about the form.
std::string FormOf(const char* keyword) {
    for (const CommandForm& command : kCommandForms) {
        if (CompareNames(command.keyword, keyword) == 0)
            return command.form;
    }
    return std::string();
}

// The variables the installer sets, which a text may name too.
const char* const kBuiltinNames[] = {"SPATH", "SFILE", "SECTION", "NUM",
                                     "DRIVE", "DPATH", "DISKNAME", "DFILE"};

// The order note: the name the fixed table wants next and the one found.
std::string OrderNote(const InfNote& note) {
    // Screens are the starting choice, so any table value without a case below is described as a
    // screen.
    const char* const* names = FixedScreenNames;
    int count = kFixedScreenCount;
    const char* what = "screen";
    switch (note.table) {
        case kSymbolList:
            names = FixedListNames;
            count = kFixedListCount;
            what = "list";
            break;
        case kSymbolMenu:
            names = FixedMenuNames;
            count = kFixedMenuCount;
            what = "menu";
            break;
        case kSymbolVariable:
            names = FixedVariableNames;
            count = kFixedVariableCount;
            what = "variable";
            break;
        default:
            break;
    }
    // A variable is an entry inside [macro] and is shown bare; the other kinds are sections and
    // are shown with their brackets.
    bool variable = note.table == kSymbolVariable;
    std::string found =
        variable ? std::string(note.word) : std::string("[") + what + " " + note.word + "]";
    // The expected index may lie outside the table, for instance equal to count when every fixed
    // name has been used up. There is then no next name to show, and the lookup below would read
    // outside the array.
    if (note.expected < 0 || note.expected >= count) {
        return std::string("the installer knows ") + std::to_string(count) + " " + what +
               (variable ? "s of [macro]" : "s") + " and every one of them came before; found " +
               found;
    }
    std::string expected = variable ? std::string(names[note.expected])
                                    : std::string("[") + what + " " + names[note.expected] + "]";
    // The index counts from 0 and the ordinal from 1, so an expected index of 2 reads "the 3rd
    // screen".
    return "expected " + expected + ", the " + Ordinal(note.expected + 1) + " " + what +
           (variable ? " of [macro]" : "") + "; found " + found;
}

// The line in the installer's message ("..., line N."), or -1.
int MessageLine(const std::string& message) {
    // Searches from the end, since the line number closes the message and a name quoted earlier
    // could hold the same text.
    size_t at = message.rfind(", line ");
    if (at == std::string::npos)
        return -1;
    int line = 0;
    size_t i = at + 7;
    if (i >= message.size() || message[i] < '0' || message[i] > '9')
        return -1;
    for (; i < message.size() && message[i] >= '0' && message[i] <= '9'; ++i)
        line = line * 10 + (message[i] - '0');
    return line;
}

}  // namespace

std::string ShownName(const std::string& path) {
    return path == "-" ? std::string("<stdin>") : path;
}

std::string DescribeFatal(const std::string& file, const SessionResult& result) {
    std::string message = result.message;
    int line = MessageLine(message);
    // The message row holds 80 characters: a long name in a script error
    // cuts its ", line N." off, and the reader's line says where it stopped.
    if (line < 0 && (message.rfind("Error in .INF", 0) == 0 ||
                     message.rfind("Order of sections in .INF", 0) == 0))
        line = result.line;
    if (line < 0) {
        // Not a script error: the installer's message, without a line.
        return file + ": error: " + message + "\n";
    }
    std::string at = file + ":" + std::to_string(line) + ": ";
    std::string out = at + "error: " + message + "\n";
    const InfNote& note = result.note;
    // Takes its own line number, because a note may point to an earlier place than the error, such
    // as the start of a section or an open brace.
    auto noteAt = [&](int noteLine, const std::string& text) {
        out += file + ":" + std::to_string(noteLine) + ": note: " + text + "\n";
    };
    switch (note.kind) {
        case kNoteOrder:
            noteAt(line, OrderNote(note));
            // A variable has no section of its own to point back to, and a section that begins on
            // the error's line needs no second note there.
            if (note.table != kSymbolVariable && note.sectionLine != line)
                noteAt(note.sectionLine,
                       "the section begins here (its order is checked where the next one starts)");
            break;
        case kNoteUnknownSection:
            noteAt(line, std::string("unknown section keyword '") + note.word +
                             "'; the sections are [macro], [color], [list NAME], [menu NAME] and "
                             "[screen NAME]");
            break;
        case kNoteUnknownCommand:
            noteAt(line, std::string("unknown command {") + note.word +
                             "}; the commands are at, center, clear, color, help, input, line, "
                             "box and include");
            break;
        case kNoteUnclosedBrace:
            // Placed at the brace itself, as the error's own line only tells where reading
            // stopped.
            noteAt(note.line, std::string("the brace opened here ({") + note.word +
                                  " ...) was never closed; expected '}'");
            break;
        case kNoteCommand: {
            // When the command opened on an earlier line than the error, as with 5 against 6, the
            // note also says that it is not closed on its line.
            std::string form = FormOf(note.word);
            // A command's brace stands on one line with what it holds.
            std::string where = note.line != line ? " is not closed on its line" : "";
            noteAt(note.line, std::string("the command {") + note.word + " ...} opened here" +
                                  where + (form.empty() ? std::string() : "; its form is " + form));
            break;
        }
        case kNoteField:
            // The field may be null, in which case the note just asks for more.
            noteAt(line, std::string("expected ") + (note.field != nullptr ? note.field : "more"));
            break;
        case kNoteTooMuchDrawing:
            noteAt(line, "this include makes the screen draw more than " +
                             std::to_string(kScreenDrawnItemsMax) +
                             " items (each include counts everything the included screen draws)");
            break;
        case kNoteTooManyVisits:
            noteAt(line, "this include makes flattening the list visit more than " +
                             std::to_string(kListVisitsMax) +
                             " rows (each include counts every row of the included list)");
            break;
        // Other kinds add nothing here but still get the name hint, if it applies, and the closing
        // reference.
        default:
            break;
    }
    // A name used before it is defined may be a slip: the nearest name the
    // installer knows.
    const std::string used = " used before defined";
    const std::string head = "Error in .INF, ";
    size_t end = message.find(used);
    if (message.rfind(head, 0) == 0 && end != std::string::npos && end > head.size()) {
        std::string name = message.substr(head.size(), end - head.size());
        // The bare name does not tell whether a screen, menu, list or variable was meant, so the
        // names of all four kinds are candidates along with the built-in ones.
        std::vector<std::string> known(std::begin(kBuiltinNames), std::end(kBuiltinNames));
        for (int i = 0; i < kFixedScreenCount; ++i) known.push_back(FixedScreenNames[i]);
        for (int i = 0; i < kFixedMenuCount; ++i) known.push_back(FixedMenuNames[i]);
        for (int i = 0; i < kFixedListCount; ++i) known.push_back(FixedListNames[i]);
        for (int i = 0; i < kFixedVariableCount; ++i) known.push_back(FixedVariableNames[i]);
        std::string nearest = NearestName(name, known);
        // An empty result means that no candidate was offered, so no hint is printed.
        if (!nearest.empty())
            noteAt(line, "did you mean " + nearest + "?");
    }
    noteAt(line, std::string("the script language is described in ") + kReference);
    return out;
}

}  // namespace cvinf
