// The journal's entries and their one-line text form.
#include "machine/journal.h"

#include <vector>

namespace {

// Keeps one list of disk changes in the order they were recorded, and renders it as text on
// request. JournalRecord appends an entry and returns its place, by which the detail or the image
// mark can be filled in later. The list is shared by the whole process and grows until
// ResetJournal empties it, after which places count from 0 again and earlier ones must not be
// used.
struct JournalState {
    std::vector<machine::JournalEntry> entries;
};
JournalState journalState;

const char* ChangeWord(machine::Change change) {
    switch (change) {
        case machine::Change::kCreated:
            return "created";
        case machine::Change::kWritten:
            return "written";
        case machine::Change::kCut:
            return "cut";
        case machine::Change::kDeleted:
            return "deleted";
        case machine::Change::kRenamed:
            return "renamed";
        case machine::Change::kAttributes:
            return "attributes";
        case machine::Change::kDateSet:
            return "dated";
        case machine::Change::kDirMade:
            return "made directory";
        case machine::Change::kDirRemoved:
            return "removed directory";
        case machine::Change::kFormatted:
            return "formatted";
    }
    // Reached only by a value outside the cases above. With no default label, compilers can warn
    // when a new Change lacks its word.
    return "changed";
}

}  // namespace

namespace machine::internal {

size_t JournalRecord(Change change, const std::string& dosPath, const std::string& hostPath,
                     const std::string& detail, const std::string& newHostPath) {
    journalState.entries.push_back(JournalEntry{change, dosPath, hostPath, detail, newHostPath});
    // The place is the index of the entry just added: the third entry gets 2.
    return journalState.entries.size() - 1;
}

void JournalSetDetail(size_t place, const std::string& detail) {
    if (place < journalState.entries.size()) {
        journalState.entries[place].detail = detail;
    }
}

void JournalMarkImage(size_t place) {
    if (place < journalState.entries.size()) {
        journalState.entries[place].inImage = true;
    }
}

void ResetJournal() {
    journalState.entries.clear();
}

}  // namespace machine::internal

namespace machine {

const std::vector<JournalEntry>& Journal() {
    // This is the live list, not a snapshot: a later record may move its entries, so pointers and
    // iterators into it do not last.
    return journalState.entries;
}

// One line per entry, the host path last in parentheses:
// "written C:\A.INI: 8 bytes (host /sandbox/C/A.INI)"; a rename names
// both sides, in the same order on DOS and on the host:
// "renamed C:\A.TMP -> C:\A.INI (host /sandbox/C/A.TMP -> /sandbox/C/A.INI)".
std::string JournalText() {
    std::string text;
    for (const JournalEntry& e : journalState.entries) {
        const bool rename = e.change == Change::kRenamed;
        text += ChangeWord(e.change);
        text += ' ';
        text += e.dosPath;
        // An entry without detail gets no separator, as in "deleted C:\A.TMP (host ...)".
        if (!e.detail.empty()) {
            text += rename ? " -> " : ": ";
            text += e.detail;
        }
        text += e.inImage ? " (image " : " (host ";
        text += e.hostPath;
        // Both names of a rename inside an image lie in the same image file, so its path is given
        // once.
        if (rename && !e.inImage) {
            text += " -> ";
            text += e.newHostPath;
        }
        text += ")\n";
    }
    return text;
}

}  // namespace machine
