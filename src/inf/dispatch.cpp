// The section dispatcher and the [macro] parser (see dispatch.h).
#include "inf/dispatch.h"

#include <cstring>

#include "inf/chars.h"
#include "inf/fatal.h"
#include "inf/lists.h"
#include "inf/reader.h"
#include "inf/script_notes.h"
#include "inf/symbols.h"
#include "machine/dos_memory.h"
#include "ui/menu_parser.h"
#include "ui/screen_parser.h"

namespace {

// Walks the script character by character, picks out each '[' header and hands the body to the
// parser its keyword calls for. Lists, menus and screens come back as records that pass through
// one order check against the fixed name tables, and [macro] variables meet the same kind of check
// one by one. The counts of what is already stored tell which name must come next. SECTION is set
// before a body is parsed, so the fatal messages can name the place. The error routines never
// return, so the code after a failed check runs only for good input.
constexpr int kKeywordMax = 80;
constexpr int kSectionNameMax = 80;
// 80 + 1 + 80 + 1 = 162 bytes: both words at full length, the space and the terminator, so the
// unchecked strcpy and strcat in InfParseSections fit.
constexpr int kSectionTextSize = kKeywordMax + 1 + kSectionNameMax + 1;  // "keyword name"
constexpr int kMacroNameMax = 79;
constexpr int kMacroValueMax = 80;

// The order rule: name must be the next entry of the fixed table of kind.
// The record is then entered under the table's own spelling and stored at
// its position.
void RegisterSection(int kind, const char* name, void* record) {
    const char* const* fixedNames;
    int fixedCount;
    const int16_t* counter;
    int16_t capacity;
    switch (kind) {
        case kSymbolList:
            fixedNames = FixedListNames;
            fixedCount = kFixedListCount;
            counter = &ListCount;
            capacity = ListCapacity;
            break;
        case kSymbolMenu:
            fixedNames = FixedMenuNames;
            fixedCount = kFixedMenuCount;
            counter = &MenuCount;
            capacity = MenuCapacity;
            break;
        default:
            fixedNames = FixedScreenNames;
            fixedCount = kFixedScreenCount;
            counter = &ScreenCount;
            capacity = ScreenCapacity;
            break;
    }
    // The number of records of this kind already stored is also the index of the next name: after
    // two lists, the third must be FixedListNames[2].
    int index = *counter;
    // The two range tests come first, so the table is never read past its end.
    if (index >= fixedCount || index >= capacity || CompareNames(fixedNames[index], name) != 0) {
        // An index of -1 notes that no further section of this kind can be taken.
        NoteOrder(static_cast<int16_t>(kind),
                  static_cast<int16_t>(index < fixedCount && index < capacity ? index : -1), name);
        InfOrderError();
    }
    NoteSectionRecord(record);
    // The table's string outlives this call, while name points into a local buffer of
    // InfParseSections.
    DefineSymbol(fixedNames[index], record, kind);
    StoreSectionRecord(kind, index, record);
}

}  // namespace

void InfParseSections() {
    for (;;) {
        int c = InfGetChar();
        if (c == -1)
            return;
        // Text between sections is passed over until a '['.
        if (c != '[')
            continue;
        char keyword[kKeywordMax + 1];
        NoteSectionStart();
        InfSkipBlanks();
        InfReadWord(keyword, kKeywordMax);
        InfSkipBlanks();
        // Set to the keyword alone for now, so an error before the name is read, or inside [macro]
        // or [color], already reports this section.
        SetVariable("SECTION", keyword);
        if (CompareNames(keyword, "macro") == 0) {
            InfParseMacros();
            continue;
        }
        if (CompareNames(keyword, "color") == 0) {
            ParseColorSection();
            continue;
        }
        char name[kSectionNameMax + 1];
        InfReadWord(name, kSectionNameMax);
        InfSkipBlanks();
        char section[kSectionTextSize];
        std::strcpy(section, keyword);
        std::strcat(section, " ");
        std::strcat(section, name);
        SetVariable("SECTION", section);

        if (CompareNames(keyword, "list") == 0) {
            // The body is parsed before the order is checked, so a syntax error inside a misplaced
            // section is reported first, and an order error gives the line where the body ended.
            RegisterSection(kSymbolList, name, InfParseList());
        } else if (CompareNames(keyword, "menu") == 0) {
            RegisterSection(kSymbolMenu, name, ParseMenuSection());
        } else if (CompareNames(keyword, "screen") == 0) {
            RegisterSection(kSymbolScreen, name, ParseScreenSection());
        } else {
            NoteUnknown(kNoteUnknownSection, keyword);
            InfSyntaxError();
        }
    }
}

void InfParseMacros() {
    InfSkipBlanks();
    if (!InfMatch(']')) {
        NoteField("']' to end the header");
        InfSyntaxError();
    }
    for (;;) {
        InfSkipBlanks();
        // Only a look ahead: the '[' goes back so that InfParseSections finds it as the start of
        // the next header.
        int c = InfGetChar();
        InfUngetChar();
        if (c == '[' || c == -1)
            return;

        // The name ends at a blank (consumed) or '=' (left unread). A name
        // longer than the buffer keeps its first characters, which no fixed
        // name matches.
        char name[kMacroNameMax + 1];
        int length = 0;
        for (;;) {
            c = InfGetChar();
            if (IsBlank(c))
                break;
            if (c == '=') {
                InfUngetChar();
                break;
            }
            // End of input (-1) is neither blank, '=' nor a name character, so a name cut off
            // there ends here instead of looping.
            if (!IsNameChar(c)) {
                NoteField("a variable name of letters, digits and underscores, then '='");
                InfSyntaxError();
            }
            if (length < kMacroNameMax)
                name[length++] = static_cast<char>(c);
        }
        name[length] = '\0';

        InfSkipBlanks();
        if (!InfMatch('=')) {
            NoteField("'=' and a value in double quotes after the variable name");
            InfSyntaxError();
        }
        char value[kMacroValueMax + 1];
        int valueLength = InfReadQuoted(value, kMacroValueMax);

        Variable* variable = static_cast<Variable*>(dos::NearAlloc(sizeof(Variable)));
        char* copy = static_cast<char*>(dos::NearAlloc(valueLength + 1));
        if (variable == nullptr || copy == nullptr) {
            FatalNoMemory();
        }
        // The + 1 takes the terminator along; value itself is a local buffer, reused for the next
        // variable.
        std::memcpy(copy, value, valueLength + 1);
        variable->value = copy;

        // The built-in variables take the first places in the count, so with just those present
        // the index is 0, the first fixed name.
        int index = VariableCount - kBuiltinVariableCount;
        if (index < 0 || index >= kFixedVariableCount || VariableCount >= VariableCapacity ||
            CompareNames(name, FixedVariableNames[index]) != 0) {
            NoteOrder(kSymbolVariable,
                      static_cast<int16_t>(index >= 0 && index < kFixedVariableCount &&
                                                   VariableCount < VariableCapacity
                                               ? index
                                               : -1),
                      name);
            InfOrderError();
        }
        NoteRecord(variable);
        // Expand in fatal.cpp casts a symbol of this kind to Variable, so the record and the kind
        // must stay matched.
        DefineSymbol(FixedVariableNames[index], variable, kSymbolVariable);
        AppendVariable(variable);
    }
}
