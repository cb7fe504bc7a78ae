// [list NAME] sections: the rows of a list as a chain, include rows, and the
// flattening of a list with its includes expanded. Rows live until the
// program ends.
#pragma once

#include <cstdint>

struct InfList;

constexpr int kListNameMax = 144;  // file name of a row
constexpr int kListTextMax = 160;  // quoted text of a row
constexpr int kListWordMax = 160;  // the words of an include row

struct InfListRow {
    InfListRow* next;  // null only in the closing row
    InfList* include;  // include row: the list it stands for
    int16_t kind;      // the list's kind number
    int16_t disk;      // 0 without prefix, -1 in an include row
    const char* text;  // quoted text, null when none or empty
    int16_t number;    // 0 when none, -1 when its place holds no digits
    const char* name;  // upper-case file name, "" in an include row
};

// The most rows one flattening may visit, include rows and the rows of
// included lists counted each time they are included. A list past it is a
// script error, so flattening any list is bounded.
constexpr int32_t kListVisitsMax = 16000;

// A list is reached through its first row; a list with no rows holds the
// closing row alone.
struct InfList {
    InfListRow* first;
    int32_t visits;  // rows FlattenList visits, at most kListVisitsMax
};

// Reads the rest of a list header (an optional kind number and ']') and the
// rows up to the next '[' or the end of the file. Script errors and memory
// shortage end the program.
InfList* InfParseList();

// The rows of the list with includes expanded in place, as a new array of
// near memory ended by a null; the caller frees it with dos::NearFree. Memory
// shortage ends the program with exit code 20.
InfListRow** FlattenList(const InfList* list);
