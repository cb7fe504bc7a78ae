// The symbol chain, the variables and the fixed name tables (see symbols.h).
#include "inf/symbols.h"

#include <cstring>

#include "basics/bounded_text.h"
#include "inf/fatal.h"
#include "inf/near_strings.h"
#include "machine/dos_memory.h"

// Keeps the script's named records in two ways: a chain sorted by name for lookup, and tables by
// index for lists, variables, menus and screens. AllocateSymbolTables must run first; DefineSymbol
// then fills the chain, while StoreSectionRecord and AppendVariable fill the tables. InfOpen
// registers a built-in variable in both, so the same record is reached by name or by index.
// RequireSymbol is the strict lookup beneath SetVariable and GetVariable and takes a fatal path on
// a miss. Variable texts are near-heap copies owned by their variable and replaced through
// StoreText.
const char* const FixedListNames[kFixedListCount] = {"sdisks", "filestocopy", "netsetup", "ddisks",
                                                     "remove"};

const char* const FixedVariableNames[kFixedVariableCount] = {
    "DEFAULTDEST", "LISTMORE",    "EXITANDHELP", "MissingFile",  "LUMVER_EXE",  "LUM_COM",
    "LUM_INI",     "DESKMGR_INI", "CORESYS_INI", "CORESYS",      "LUMHELP_EXE", "LUMHELP_HLP",
    "DESKMGR_HLP", "JOTPAD_EXE",  "LUMFILE_EXE", "SETPANEL_EXE", "RUNEDIT_EXE", "LLUMHELP_EXE"};

const char* const FixedMenuNames[kFixedMenuCount] = {
    "timestampm", "contorexit", "retry", "formatorretry", "retryorignore", "readonlyerrm"};

const char* const FixedScreenNames[kFixedScreenCount] = {
    "header",      "footer",      "footer1",      "footer2",       "installing", "timestamperr",
    "nonvital",    "pathtoolong", "helpframe",    "mcopying",      "badmacro",   "insnewdisk",
    "insdiskpath", "nohelp",      "insdiskpath2", "insdisknopath", "badsdisk",   "wrongdisk",
    "badddisk",    "readerr",     "writeerr",     "createerr",     "renameerr",  "createdirerr",
    "readonlyerr", "helppath1",   "helponhelp1",  "virus",         "welcome",    "welcome1",
    "directory",   "proddirhlp",  "quitquery",    "findlum",       "opt1",       "incsetup",
    "lumhell",     "helppath2",   "lumbogus",     "lumconfirm",    "lumpathhlp", "outtaspace",
    "lumen",       "inlumen",     "DOSshell",     "netwhere",      "netpath1",   "netless"};

// The order matters: InfOpen appends the variables in this order, so a name's position here is its
// index in the variable table, and kVarSection has to agree with the place of SECTION.
const char* const BuiltinVariableNames[kBuiltinVariableCount] = {
    "SPATH", "SFILE", "SECTION", "NUM", "DRIVE", "DPATH", "DISKNAME", "DFILE"};

namespace {

// The chain and the four tables with their counters and capacities.
struct SymbolTables {
    // Sorted by CompareNames, with one entry per name; DefineSymbol keeps both rules.
    Symbol* chain;
    InfList** lists;
    Variable** variables;
    Menu** menus;
    Screen** screens;
    int16_t listCount;
    int16_t variableCount;
    int16_t menuCount;
    int16_t screenCount;
    int16_t listCapacity;
    // Includes the built-in variables, unlike the count passed to AllocateSymbolTables: 18
    // requested with 8 built in gives 26.
    int16_t variableCapacity;
    int16_t menuCapacity;
    int16_t screenCapacity;
};

constexpr SymbolTables kSymbolTablesInitial = {nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                                               0,       0,       0,       0,       0,       0};
SymbolTables tables = kSymbolTablesInitial;

Symbol*& Chain = tables.chain;

}  // namespace

// Read-only views of the record for other modules. Resetting assigns new contents to tables and
// leaves the references bound.
InfList** const& Lists = tables.lists;
Variable** const& Variables = tables.variables;
Menu** const& Menus = tables.menus;
Screen** const& Screens = tables.screens;
const int16_t& ListCount = tables.listCount;
const int16_t& VariableCount = tables.variableCount;
const int16_t& MenuCount = tables.menuCount;
const int16_t& ScreenCount = tables.screenCount;
const int16_t& ListCapacity = tables.listCapacity;
const int16_t& VariableCapacity = tables.variableCapacity;
const int16_t& MenuCapacity = tables.menuCapacity;
const int16_t& ScreenCapacity = tables.screenCapacity;

// The count becomes index + 1 whatever it was before: storing at index 2 makes it 3, and storing
// at 0 afterwards would make it 1. Records must therefore arrive in ascending order. An index
// outside the capacity is ignored and leaves the count alone.
void StoreSectionRecord(int kind, int index, void* record) {
    switch (kind) {
        case kSymbolList:
            if (index >= 0 && index < tables.listCapacity) {
                tables.lists[index] = static_cast<InfList*>(record);
                tables.listCount = static_cast<int16_t>(index + 1);
            }
            break;
        case kSymbolMenu:
            if (index >= 0 && index < tables.menuCapacity) {
                tables.menus[index] = static_cast<Menu*>(record);
                tables.menuCount = static_cast<int16_t>(index + 1);
            }
            break;
        // Any kind other than a list or a menu lands in the screen table.
        default:
            if (index >= 0 && index < tables.screenCapacity) {
                tables.screens[index] = static_cast<Screen*>(record);
                tables.screenCount = static_cast<int16_t>(index + 1);
            }
            break;
    }
}

// Returns 0, storing nothing, when there is no table or it is full. The table keeps the pointer
// itself, so the variable must outlive it.
int AppendVariable(Variable* variable) {
    if (tables.variables == nullptr || tables.variableCount >= tables.variableCapacity)
        return 0;
    tables.variables[tables.variableCount++] = variable;
    return 1;
}

// Swaps in a table supplied by the caller. It counts as full, so AppendVariable refuses to add to
// it. The previous table is not freed, and the chain is untouched, so lookups by name still reach
// the variables defined there.
void UseVariableTable(Variable** table, int16_t count) {
    tables.variables = table;
    tables.variableCount = count;
    tables.variableCapacity = count;
}

namespace {

// Folds only A to Z; taking an unsigned char keeps bytes above 127 positive, so they sort after
// ASCII.
int FoldCase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// The entry of name, or null.
Symbol* FindEntry(const char* name) {
    // Stopping early is correct only while DefineSymbol inserts with the same comparison: in a
    // chain of DRIVE, NUM, SPATH a search for "list" ends at NUM.
    for (Symbol* entry = Chain; entry != nullptr; entry = entry->next) {
        int order = CompareNames(entry->name, name);
        if (order == 0)
            return entry;
        if (order > 0)
            break;  // the chain is sorted: name is not in it
    }
    return nullptr;
}

void* AllocateTable(int entries) {
    if (entries < 0)
        entries = 0;
    // An empty table still asks for one slot, so a null result is left to mean shortage of memory.
    return dos::NearCalloc(entries > 0 ? entries : 1, sizeof(void*));
}

// Replaces the variable's text by a copy of text; the copy is made before
// the old text is freed, so text may be the old value itself.
void StoreText(Variable* variable, const char* text) {
    // Stays null for a null text, which makes the variable unset rather than empty.
    char* copy = nullptr;
    if (text != nullptr) {
        copy = NearStringCopy(text, std::strlen(text));
        if (copy == nullptr)
            FatalNoMemory();
    }
    if (variable->value != nullptr)
        dos::NearFree(variable->value);
    variable->value = copy;
}

}  // namespace

// Nothing is freed here: the tables, the chain entries and the variables are simply forgotten.
void ResetSymbolTables() {
    tables = kSymbolTablesInitial;
}

// All or nothing: the old state is dropped first, and the new tables are published only once the
// four allocations have succeeded, so a 0 result leaves empty tables with zero capacities.
int AllocateSymbolTables(int listCount, int variableCount, int menuCount, int screenCount) {
    ResetSymbolTables();
    if (listCount < 0 || variableCount < 0 || menuCount < 0 || screenCount < 0)
        return 0;
    // Keeps the capacities well within their 16-bit fields, even after the built-in variables are
    // added.
    if (listCount > 1000 || variableCount > 1000 || menuCount > 1000 || screenCount > 1000)
        return 0;
    InfList** lists = static_cast<InfList**>(AllocateTable(listCount));
    Variable** variables =
        static_cast<Variable**>(AllocateTable(kBuiltinVariableCount + variableCount));
    Menu** menus = static_cast<Menu**>(AllocateTable(menuCount));
    Screen** screens = static_cast<Screen**>(AllocateTable(screenCount));
    if (lists == nullptr || variables == nullptr || menus == nullptr || screens == nullptr) {
        void* blocks[] = {lists, variables, menus, screens};
        for (void* block : blocks) {
            if (block != nullptr)
                dos::NearFree(block);
        }
        return 0;
    }
    tables.lists = lists;
    tables.variables = variables;
    tables.menus = menus;
    tables.screens = screens;
    tables.listCapacity = static_cast<int16_t>(listCount);
    tables.variableCapacity = static_cast<int16_t>(kBuiltinVariableCount + variableCount);
    tables.menuCapacity = static_cast<int16_t>(menuCount);
    tables.screenCapacity = static_cast<int16_t>(screenCount);
    return 1;
}

// The terminator takes part in the comparison, so a prefix sorts first: "num" against "NUMBER"
// gives 0 - 'b', which is negative, while "num" against "NUM" gives 0.
int CompareNames(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (;; x++, y++) {
        int cx = FoldCase(*x);
        int cy = FoldCase(*y);
        if (cx != cy)
            return cx - cy;
        if (cx == 0)
            return 0;
    }
}

// Keeps the name pointer without copying it, so the text must live as long as the entry. Defining
// a name again with the same kind replaces the value in place; an include row read earlier still
// points to the list it found then.
Symbol* DefineSymbol(const char* name, void* value, int kind) {
    Symbol* previous = nullptr;
    Symbol* entry = Chain;
    while (entry != nullptr && CompareNames(entry->name, name) < 0) {
        previous = entry;
        entry = entry->next;
    }
    if (entry != nullptr && CompareNames(entry->name, name) == 0) {
        if (entry->kind != kind) {
            InfRedefinedError(name);
        }
        entry->name = name;
        entry->value = value;
        entry->kind = static_cast<int16_t>(kind);
        return entry;
    }
    Symbol* added = static_cast<Symbol*>(dos::NearAlloc(sizeof(Symbol)));
    if (added == nullptr) {
        FatalNoMemory();
    }
    added->kind = static_cast<int16_t>(kind);
    added->name = name;
    added->value = value;
    // The search stopped at the first greater name, or at the end, so linking the new entry
    // between previous and entry keeps the chain sorted.
    added->next = entry;
    if (previous == nullptr) {
        Chain = added;
    } else {
        previous->next = added;
    }
    return added;
}

// Writes kind only when the name is found, which is why ReadIncludeRow presets its own kind to -1.
void* FindSymbol(const char* name, int* kind) {
    Symbol* entry = name != nullptr ? FindEntry(name) : nullptr;
    if (entry == nullptr)
        return nullptr;
    if (kind != nullptr)
        *kind = entry->kind;
    return entry->value;
}

// A name of the wrong kind is treated like a missing one. The name is put into SECTION before the
// fatal screen is raised.
void* RequireSymbol(const char* name, int kind) {
    Symbol* entry = name != nullptr ? FindEntry(name) : nullptr;
    if (entry != nullptr && entry->kind == kind)
        return entry->value;
    // SECTION is set through the table, not by name, and the badmacro screen
    // is looked up without RequireSymbol, so a script without it cannot make
    // this recurse.
    SetVariableAt(kVarSection, name);
    // Finds the screen named "badmacro", since the comparison ignores case.
    Symbol* badmacro = FindEntry("BADMACRO");
    if (badmacro != nullptr && badmacro->kind == kSymbolScreen && badmacro->value != nullptr) {
        FatalScreen(static_cast<const Screen*>(badmacro->value), kExitMissingSymbol);
    } else {
        FatalError(nullptr, kExitMissingSymbol);
    }
    return nullptr;
}

void SetVariable(const char* name, const char* text) {
    Variable* variable = static_cast<Variable*>(RequireSymbol(name, kSymbolVariable));
    if (variable != nullptr)
        StoreText(variable, text);
}

// The text still belongs to the variable: the next set frees it, so a caller that needs it longer
// must copy it, as SaveVariable does. Null means unset.
const char* GetVariable(const char* name) {
    Variable* variable = static_cast<Variable*>(RequireSymbol(name, kSymbolVariable));
    return variable != nullptr ? variable->value : nullptr;
}

// Index 0 is the first variable after the built-in ones. With 26 variables in the table, 8 of them
// built in, 0 to 17 are accepted; anything else is fatal here, while SetVariableAt would ignore
// it.
void SetFixedVariable(int index, const char* text) {
    if (index < 0 || index >= VariableCount - kBuiltinVariableCount) {
        FatalError(nullptr, kExitUnknownFixedVariable);
    }
    SetVariableAt(kBuiltinVariableCount + index, text);
}

void SetVariableAt(int index, const char* text) {
    // Doing nothing without a table lets RequireSymbol set SECTION even before the tables exist.
    if (Variables == nullptr || index < 0 || index >= VariableCount)
        return;
    Variable* variable = Variables[index];
    if (variable != nullptr)
        StoreText(variable, text);
}

const char* VariableValueAt(int index) {
    if (Variables == nullptr || index < 0 || index >= VariableCount)
        return nullptr;
    Variable* variable = Variables[index];
    return variable != nullptr ? variable->value : nullptr;
}

namespace {

// Copies the characters instead of keeping the pointer, because StoreText frees the old text when
// the variable changes. An unset variable leaves present false, so restoring it gives null again
// and not an empty text.
SavedVariable Saved(const char* value) {
    SavedVariable saved{};
    saved.present = value != nullptr && BoundedStrCopy(saved.value, value, kSavedValueSize);
    return saved;
}

}  // namespace

// Goes through RequireSymbol, so an undefined name is fatal; SaveVariableAt records a bad index as
// unset instead.
SavedVariable SaveVariable(const char* name) {
    return Saved(GetVariable(name));
}

void RestoreVariable(const char* name, const SavedVariable& saved) {
    SetVariable(name, saved.present ? saved.value : nullptr);
}

SavedVariable SaveVariableAt(int index) {
    return Saved(VariableValueAt(index));
}

void RestoreVariableAt(int index, const SavedVariable& saved) {
    SetVariableAt(index, saved.present ? saved.value : nullptr);
}
