// What the script reader was doing when a script error ended the reading:
// the section and the line its header stood on, and what the reader expected
// there (the next name of a fixed table, a known command, the '}' of a brace
// opened earlier, a field of a row). The dispatcher and the section parsers
// fill it just before they raise the error; the installer never shows it, the
// authoring tools read it. Owns one InfNote record.
#pragma once

#include <cstdint>

enum InfNoteKind : int16_t {
    kNoteNone = 0,
    kNoteOrder,           // table, expected; word: the name found
    kNoteUnknownSection,  // word: the keyword
    kNoteUnknownCommand,  // word: the keyword
    kNoteCommand,         // inside a command: line of its '{'; word: its keyword
    kNoteUnclosedBrace,   // line: the line of the '{'; word: its keyword
    kNoteField,           // field: what the reader expected there
    kNoteTooMuchDrawing,  // a screen draws too much through its includes
    kNoteTooManyVisits,   // a list visits too many rows through its includes
};

constexpr int kNoteWordMax = 80;

struct InfNote {
    int16_t kind;         // InfNoteKind
    int16_t table;        // order: the symbol kind of the table (3: [macro])
    int16_t expected;     // order: index of the name wanted next; -1 none left
    int32_t line;         // unclosed brace: the line of its '{'
    int32_t sectionLine;  // the line of the current section's header
    char word[kNoteWordMax + 1];
    const char* field;  // a fixed text
};

constexpr InfNote kInfNoteInitial = {kNoteNone, 0, -1, 0, 0, {0}, nullptr};

// The note of the last script error (kind kNoteNone when nothing was noted).
const InfNote& LastInfNote();

// A section header begins on the reader's current line; forgets the note.
void NoteSectionStart();
void NoteOrder(int16_t table, int16_t expected, const char* found);
void NoteUnknown(int16_t kind, const char* word);
void NoteUnclosedBrace(int32_t line, const char* keyword);
void NoteCommand(int32_t line, const char* keyword);
void NoteField(const char* field);
void NoteKind(int16_t kind);

// Where each record of the script begins, for the tools' warnings: a
// section (List, Menu, Screen, at its header's line), a screen item, a list
// row or a [macro] variable is handed to the observer as it is read. No
// observer is set in the installer.
using InfRecordObserver = void (*)(const void* record, int32_t line);
void SetInfRecordObserver(InfRecordObserver observer);
// The record begins on the reader's current line.
void NoteRecord(const void* record);
// The section's record; its header stood on the line NoteSectionStart saw.
void NoteSectionRecord(const void* record);

void ResetInfNotes();
