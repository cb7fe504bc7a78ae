// The script's symbol table: one chain of named things sorted by name without
// regard to case, the variables with their owned texts, the fixed name tables
// the script must follow, and the tables Lists, Variables, Menus and Screens
// that hold the script's records by position.
#pragma once

#include <cstdint>

struct InfList;
struct Menu;
struct Screen;

enum SymbolKind : int16_t {
    kSymbolList = 0,
    kSymbolScreen = 1,
    kSymbolMenu = 2,
    kSymbolVariable = 3,
};

struct Symbol {
    int16_t kind;      // SymbolKind
    const char* name;  // the fixed table's spelling for script sections
    void* value;       // InfList, Screen, Menu or Variable
    Symbol* next;
};

struct Variable {
    char* value;  // owned copy, null until first set
};

constexpr int kFixedListCount = 5;
constexpr int kFixedVariableCount = 18;
constexpr int kFixedMenuCount = 6;
constexpr int kFixedScreenCount = 48;
constexpr int kBuiltinVariableCount = 8;  // SPATH ... DFILE, Variables 0 to 7

extern const char* const FixedListNames[kFixedListCount];
extern const char* const FixedVariableNames[kFixedVariableCount];
extern const char* const FixedMenuNames[kFixedMenuCount];
extern const char* const FixedScreenNames[kFixedScreenCount];
extern const char* const BuiltinVariableNames[kBuiltinVariableCount];

// Indices in Variables of the built-in variables.
enum BuiltinVariable : int {
    kVarSpath = 0,
    kVarSfile = 1,
    kVarSection = 2,
    kVarNum = 3,
    kVarDrive = 4,
    kVarDpath = 5,
    kVarDiskname = 6,
    kVarDfile = 7,
};

// The tables, allocated by InfOpen; null before. Each counter says how many
// entries the script has filled; each capacity how many the table holds.
extern InfList** const& Lists;
extern Variable** const& Variables;
extern Menu** const& Menus;
extern Screen** const& Screens;
extern const int16_t& ListCount;
extern const int16_t& VariableCount;  // built-ins included
extern const int16_t& MenuCount;
extern const int16_t& ScreenCount;
extern const int16_t& ListCapacity;
extern const int16_t& VariableCapacity;
extern const int16_t& MenuCapacity;
extern const int16_t& ScreenCapacity;

// The tables above are read-only views; only the script engine fills them,
// through these. A record of a list, menu or screen section (kind
// kSymbolList, kSymbolMenu, any other a screen) at its index, the counter
// becoming index + 1; an index outside the table is ignored.
void StoreSectionRecord(int kind, int index, void* record);
// A variable at the end of the table: 1, or 0 when the table is full.
int AppendVariable(Variable* variable);
// Makes table (count entries, full) the variable table, for code that shows
// variables without a script: the console's tests and fuzz target.
void UseVariableTable(Variable** table, int16_t count);

// Forgets the chain and the tables (never frees them: they belonged to the
// previous machine): the state a fresh load of the program starts with.
void ResetSymbolTables();

// Allocates the four tables (null entries) and empties the chain. 1, or 0
// when memory is short (nothing is kept then).
int AllocateSymbolTables(int listCount, int variableCount, int menuCount, int screenCount);

// Names compare with the letters A to Z folded to a to z, then as unsigned
// bytes: <0, 0, >0.
int CompareNames(const char* a, const char* b);

// Enters name at its place in the chain, or reuses an entry of the same name
// and kind; another kind is the "redefined" error. The name is kept, not
// copied: it must live as long as the program (the fixed tables' names).
Symbol* DefineSymbol(const char* name, void* value, int kind);
// The value of name and its kind through kind (may be null); null when absent.
void* FindSymbol(const char* name, int* kind);
// The value of name when it has that kind; otherwise ends the program with
// the badmacro screen (SECTION holding name), exit code 255.
void* RequireSymbol(const char* name, int kind);

// Stores a copy of text (null stores none) in the variable name.
void SetVariable(const char* name, const char* text);
// The variable's text, null when it has none.
const char* GetVariable(const char* name);
// As SetVariable for FixedVariableNames entry index (Variables 8 + index).
void SetFixedVariable(int index, const char* text);
// Stores a copy of text in Variables entry index (a built-in or a defined
// one); an index without an entry is ignored.
void SetVariableAt(int index, const char* text);
// The text of Variables entry index; null when there is no such entry or it
// has no value.
const char* VariableValueAt(int index);

// A variable's value kept as a copy across dialogs and prompts that change
// (or free) it, and put back after: a path or a list row's quoted text with
// its terminator. A longer value is not kept (present false) and comes back
// as no value, never cut.
constexpr int kSavedValueSize = 161;
struct SavedVariable {
    char value[kSavedValueSize];
    bool present;
};
SavedVariable SaveVariable(const char* name);
void RestoreVariable(const char* name, const SavedVariable& saved);
// The same for Variables entry index.
SavedVariable SaveVariableAt(int index);
void RestoreVariableAt(int index, const SavedVariable& saved);
