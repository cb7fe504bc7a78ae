// [list NAME] sections and the flattening of lists (see lists.h).
#include "inf/lists.h"

#include <cstring>

#include "inf/fatal.h"
#include "inf/near_strings.h"
#include "inf/reader.h"
#include "inf/script_notes.h"
#include "inf/symbols.h"
#include "machine/dos_memory.h"

namespace {

// More rows than a near array of references can hold on the DOS machine:
// flattening such a list fails as an exhausted heap does.
constexpr long kFlattenMaxRows = 16000;

const char kEmptyName[] = "";

// Appends a row after *tail; null after FatalNoMemory.
InfListRow* AppendRow(InfList* list, InfListRow** tail) {
    InfListRow* row = static_cast<InfListRow*>(dos::NearAlloc(sizeof(InfListRow)));
    if (row == nullptr) {
        FatalNoMemory();
    }
    row->next = nullptr;
    row->include = nullptr;
    row->kind = 0;
    row->disk = 0;
    row->text = nullptr;
    row->number = 0;
    row->name = kEmptyName;
    NoteRecord(row);
    if (*tail == nullptr) {
        list->first = row;
    } else {
        (*tail)->next = row;
    }
    *tail = row;
    return row;
}

// Reads "include list NAME}" after the '{'. False after a script error.
bool ReadIncludeRow(InfListRow* row) {
    int32_t braceLine = InfLineNumber();
    NoteField("{include list NAME}");
    char word[kListWordMax + 1];
    InfReadWord(word, kListWordMax);
    if (CompareNames(word, "include") != 0) {
        InfSyntaxError();
    }
    InfSkipBlanks();
    InfReadWord(word, kListWordMax);
    if (CompareNames(word, "list") != 0) {
        InfSyntaxError();
    }
    InfReadWord(word, kListWordMax);
    int kind = -1;
    void* included = FindSymbol(word, &kind);
    if (included == nullptr || kind != kSymbolList) {
        InfUndefinedError(word);
    }
    InfSkipBlanks();
    if (!InfMatch('}')) {
        NoteUnclosedBrace(braceLine, "include");
        InfSyntaxError();
    }
    row->include = static_cast<InfList*>(included);
    row->disk = -1;
    row->number = 0;
    return true;
}

// Reads "N:NAME,Q,F" and its shorter forms. False after a script error.
bool ReadDataRow(InfListRow* row) {
    char name[kListNameMax + 1];
    char text[kListTextMax + 1];
    int disk = InfReadDiskPrefix();
    if (disk == -1) {
        NoteField("a disk number before ':' (N:NAME)");
        InfSyntaxError();
    }
    if (InfReadFileName(name, kListNameMax) == 0) {
        // The terminator was pushed back: look at it again for the note.
        bool quote = InfGetChar() == '"';
        InfUngetChar();
        NoteField(quote ? "a file name, found a text in quotes (a text follows its name's comma "
                          "directly: N:NAME,\"TEXT\")"
                        : "a file name (N:NAME, N:NAME,\"TEXT\" or N:NAME,\"TEXT\",FLAGS)");
        InfSyntaxError();
    }
    text[0] = '\0';
    int number = 0;
    if (InfMatch(',')) {  // only a comma right after the name
        int textLength = InfReadQuoted(text, kListTextMax);
        if (textLength == 0 || InfMatch(','))
            number = InfReadNumber();
    }
    char* nameCopy = NearStringCopy(name, std::strlen(name));
    char* textCopy = text[0] != '\0' ? NearStringCopy(text, std::strlen(text)) : nullptr;
    if (nameCopy == nullptr || (text[0] != '\0' && textCopy == nullptr)) {
        FatalNoMemory();
    }
    row->disk = static_cast<int16_t>(disk);
    row->name = nameCopy;
    row->text = textCopy;
    row->number = static_cast<int16_t>(number);
    return true;
}

// Skips a body that has no row layout, up to the next '[' or the end.
void SkipBody() {
    int c;
    while ((c = InfGetChar()) != -1 && c != '[') {
    }
    if (c == '[')
        InfUngetChar();
}

// Counts what flattening the list will visit: one for the row, and for an
// include row every row the included list visits. False after the script
// error of a list past the limit.
bool CountVisits(InfList* list, const InfListRow* row) {
    int32_t count = list->visits + 1;
    if (row->include != nullptr)
        count += row->include->visits;
    if (count > kListVisitsMax) {
        NoteKind(kNoteTooManyVisits);
        InfSyntaxError();
    }
    list->visits = count;
    return true;
}

long CountRows(const InfList* list, long limit) {
    long count = 0;
    if (list == nullptr)
        return 0;
    for (const InfListRow* row = list->first; row != nullptr && row->next != nullptr;
         row = row->next) {
        count += row->include != nullptr ? CountRows(row->include, limit - count) : 1;
        if (count > limit)
            break;
    }
    return count;
}

void CollectRows(const InfList* list, InfListRow** rows, long* used) {
    if (list == nullptr)
        return;
    for (InfListRow* row = list->first; row != nullptr && row->next != nullptr; row = row->next) {
        if (row->include != nullptr) {
            CollectRows(row->include, rows, used);
        } else {
            rows[(*used)++] = row;
        }
    }
}

}  // namespace

InfList* InfParseList() {
    int kind = InfReadNumber();
    if (kind == -1)
        kind = 0;
    InfSkipBlanks();
    if (!InfMatch(']')) {
        NoteField("']' to end the header");
        InfSyntaxError();
    }
    InfList* list = static_cast<InfList*>(dos::NearAlloc(sizeof(InfList)));
    if (list == nullptr) {
        FatalNoMemory();
    }
    list->first = nullptr;
    list->visits = 0;
    InfListRow* tail = nullptr;
    if (kind != 0) {
        SkipBody();  // only kind 0 has a row layout
    } else {
        for (;;) {
            InfSkipBlanks();
            int c = InfGetChar();
            if (c == '[' || c == -1) {
                InfUngetChar();
                break;
            }
            InfListRow* row = AppendRow(list, &tail);
            if (row == nullptr)
                return nullptr;
            row->kind = static_cast<int16_t>(kind);
            bool read;
            if (c == '{') {
                read = ReadIncludeRow(row);
            } else {
                InfUngetChar();
                read = ReadDataRow(row);
            }
            if (!read)
                return nullptr;
            if (!CountVisits(list, row))
                return nullptr;
        }
    }
    InfListRow* closing = AppendRow(list, &tail);
    if (closing == nullptr)
        return nullptr;
    closing->kind = static_cast<int16_t>(kind);
    return list;
}

InfListRow** FlattenList(const InfList* list) {
    long count = CountRows(list, kFlattenMaxRows);
    InfListRow** rows = nullptr;
    if (count <= kFlattenMaxRows) {
        rows = static_cast<InfListRow**>(dos::NearAlloc((count + 1) * sizeof(InfListRow*)));
    }
    if (rows == nullptr) {
        FatalError(kMsgNoMemory, kExitNoMemoryForArray);
    }
    long used = 0;
    CollectRows(list, rows, &used);
    rows[used] = nullptr;
    return rows;
}
