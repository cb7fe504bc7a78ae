// The note of the last script error (see script_notes.h).
#include "inf/script_notes.h"

#include "inf/reader.h"

namespace {

// Keeps one note in static storage that callers fill before an error is raised and that readers
// get by reference. A new section header resets the whole note except for its own line, and later
// setters overwrite only their own fields. Records go separately to an optional observer, together
// with a line number.
InfNote Note = kInfNoteInitial;
InfRecordObserver Observer = nullptr;

void CopyWord(const char* word) {
    int length = 0;
    // Stopping at kNoteWordMax characters leaves the last byte of word for the terminator; a null
    // word is stored as an empty text.
    for (; word != nullptr && word[length] != '\0' && length < kNoteWordMax; ++length)
        Note.word[length] = word[length];
    Note.word[length] = '\0';
}

}  // namespace

const InfNote& LastInfNote() {
    return Note;
}

void NoteSectionStart() {
    int32_t line = InfLineNumber();
    Note = kInfNoteInitial;
    Note.sectionLine = line;
}

void NoteOrder(int16_t table, int16_t expected, const char* found) {
    Note.kind = kNoteOrder;
    Note.table = table;
    Note.expected = expected;
    CopyWord(found);
}

void NoteUnknown(int16_t kind, const char* word) {
    Note.kind = kind;
    CopyWord(word);
}

void NoteUnclosedBrace(int32_t line, const char* keyword) {
    Note.kind = kNoteUnclosedBrace;
    Note.line = line;
    CopyWord(keyword);
}

void NoteCommand(int32_t line, const char* keyword) {
    Note.kind = kNoteCommand;
    Note.line = line;
    CopyWord(keyword);
}

// Keeps the pointer, not a copy, so field must outlive the note.
void NoteField(const char* field) {
    Note.kind = kNoteField;
    Note.field = field;
}

void NoteKind(int16_t kind) {
    Note.kind = kind;
}

void SetInfRecordObserver(InfRecordObserver observer) {
    Observer = observer;
}

void NoteRecord(const void* record) {
    if (Observer != nullptr)
        Observer(record, InfLineNumber());
}

void NoteSectionRecord(const void* record) {
    if (Observer != nullptr)
        Observer(record, Note.sectionLine);
}

// The observer is the tool's, set for the whole process, not the program's.
void ResetInfNotes() {
    Note = kInfNoteInitial;
}
