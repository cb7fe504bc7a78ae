// The fault sweep over the whole demo installation: every file operation of
// each kind on A: and C: that a fault-free run makes is failed in turn,
// once and answered with Retry, then from that call on and answered with
// Exit, and with Ignore where the dialog offers it. Each run is judged on
// what it leaves: every product file absent, its earlier version or whole
// and right; LUM.INI the original, fully edited or edited in LOAD= only;
// the backups whole; exit 1 only when every file was copied whole or given
// up by the user's choice.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "demo_install_fixture.h"

namespace demo_install::sweep {

inline constexpr int kEnd = 0x4F00;

enum class Answer { kRetry, kExit, kIgnore };

inline const char* AnswerName(Answer answer) {
    return answer == Answer::kRetry ? "retry" : answer == Answer::kExit ? "exit" : "ignore";
}

// The installation a sweep runs: the floppy install onto a fresh C:, or one
// over an earlier installation (older product and hand-over files in
// C:\LEARN, an old LUM.BAK and DESKMGR.BAK beside Lumen's INI files).
struct Scenario {
    const char* name;
    bool earlier;
};
inline constexpr Scenario kScenarios[] = {{"floppy", false}, {"earlier", true}};

inline const machine::Fault kKinds[] = {
    machine::Fault::kOpen,  machine::Fault::kCreate,     machine::Fault::kRead,
    machine::Fault::kWrite, machine::Fault::kSeek,       machine::Fault::kChangeSize,
    machine::Fault::kClose, machine::Fault::kDelete,     machine::Fault::kRename,
    machine::Fault::kMakeDir, machine::Fault::kSetDate,
};
inline constexpr char kDrives[] = {'A', 'C'};

// The user of a sweep run: Enter on every question and closing screen, the
// named disk into A: at each disk prompt, and the run's answer in every
// error dialog. A user who sees the same prompt or question come back
// again and again leaves with Ctrl+X; after a single fault (Retry) that, or
// a dialog that keeps coming back, makes the run stuck. Past a bound on
// keys the user stops answering at all (the run ends as stuck).
class SweepUser : public machine::Frontend {
  public:
    explicit SweepUser(Answer answer) : answer_(answer) {}

    int WaitKey() override {
        if (++reads_ > kMaxReads) {
            if (!stuck) {
                why = "no end after " + std::to_string(kMaxReads) + " keys: " +
                      Title(machine::ScreenText());
            }
            stuck = true;
            return -1;
        }
        if (!pending_.empty()) {
            int key = pending_.back();
            pending_.pop_back();
            return key;
        }
        const std::string screen = machine::ScreenText();
        lastScreen_ = screen;
        if (screen.find("Ready to Continue in Lumen") != std::string::npos) {
            sawLumen = true;
            closing = "lumen";
        } else if (screen.find("Setup Not Completed") != std::string::npos) {
            closing = "incsetup";
        } else if (screen.find("Not Enough Disk Space") != std::string::npos) {
            closing = "outtaspace";
        }
        if (!IsDialog(screen)) {
            // A prompt or question that keeps coming back: after a fault
            // from some call on that is what the user can do, Ctrl+X; after
            // a single fault, Retry should have ended it.
            sameInARow_ = screen == previous_ ? sameInARow_ + 1 : 1;
            previous_ = screen;
            if (sameInARow_ > kMaxSameInARow) {
                if (answer_ == Answer::kRetry && !stuck) {
                    stuck = true;
                    why = "came back again and again: " + Title(screen);
                }
                sameInARow_ = 0;
                return kCtrlX;
            }
        } else {
            sameInARow_ = 0;
            previous_.clear();
        }
        if (IsPrompt(screen)) {
            for (int disk = 1; disk <= 3; ++disk) {
                if (screen.find("Learning Lumen Disk " + std::to_string(disk)) !=
                    std::string::npos) {
                    machine::InsertDisk('A', disk);
                    break;
                }
            }
            return kEnter;
        }
        if (IsDialog(screen)) {
            ++dialogs;
            const bool offersIgnore = screen.find("Ignore this file") != std::string::npos ||
                                      screen.find("Keep it and skip") != std::string::npos;
            if (dialogs == 1) {
                firstOffersIgnore = offersIgnore;
            }
            Answer answer = answer_;
            if (answer == Answer::kRetry && dialogs > kMaxRetries) {
                // Retry after a single fault should have worked.
                if (!stuck) {
                    why = "Retry did not end the dialog: " + Title(screen);
                }
                stuck = true;
                answer = Answer::kExit;
            }
            if (answer == Answer::kIgnore && !offersIgnore) {
                answer = Answer::kExit;
            }
            switch (answer) {
                case Answer::kRetry:
                    return kEnter;
                case Answer::kExit:
                    pending_.push_back(kEnter);
                    return kEnd;  // the last item: Exit Setup
                case Answer::kIgnore:
                    ignored.push_back({DialogFile(screen), !sawLumen});
                    pending_.push_back(kEnter);
                    return kDown;  // the second item: ignore or skip the file
            }
        }
        return kEnter;
    }
    int PollKey() override { return -1; }

    // The screen of the last key read: the closing screen of a run that
    // ended through one.
    const std::string& LastScreen() const { return lastScreen_; }

    struct Ignored {
        std::string file;    // the base name the dialog showed, upper case
        bool beforeClosing;  // before the closing screen lumen (a backup's dialog)
    };
    std::vector<Ignored> ignored;
    int dialogs = 0;
    bool firstOffersIgnore = false;
    bool sawLumen = false;
    std::string closing;  // the last closing screen shown: lumen, incsetup, outtaspace
    bool stuck = false;
    std::string why;  // what made the run stuck

    // The words of a screen's first line that has any, for the log.
    static std::string Title(const std::string& screen) {
        for (const char* dialog : {"Cannot ", "Read-Only File", "A Newer File Exists"}) {
            size_t at = screen.find(dialog);
            if (at != std::string::npos) {
                size_t end = screen.find_first_of("\n", at);
                std::string line = screen.substr(at, end == std::string::npos ? end : end - at);
                size_t frame = 0;
                while (frame < line.size() && static_cast<unsigned char>(line[frame]) < 0x80) {
                    ++frame;
                }
                line = line.substr(0, frame);
                return line.substr(0, line.find_last_not_of(' ') + 1);
            }
        }
        size_t start = 0;
        while (start < screen.size()) {
            size_t end = screen.find('\n', start);
            std::string line = screen.substr(start, end == std::string::npos ? end : end - start);
            size_t first = line.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
            if (first != std::string::npos && line.find("Learning Lumen Setup") == std::string::npos) {
                size_t last = line.find_last_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.?!");
                return line.substr(first, last - first + 1);
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        return "(blank)";
    }

    static bool IsPrompt(const std::string& screen) {
        for (const char* title : {"Insert a Disk", "Wrong Disk", "Drive Not Ready",
                                  "Disk Not Ready", "Where Are the Files", "Files Not Found"}) {
            if (screen.find(title) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    static bool IsDialog(const std::string& screen) {
        return screen.find("Cannot ") != std::string::npos ||
               screen.find("Read-Only File") != std::string::npos ||
               screen.find("A Newer File Exists") != std::string::npos;
    }
    // The base name of the file a dialog names: the line after its "Setup
    // could not ..." or "This file is read-only:" line.
    static std::string DialogFile(const std::string& screen) {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start <= screen.size()) {
            size_t end = screen.find('\n', start);
            lines.push_back(screen.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].find("Setup could not") != std::string::npos ||
                lines[i].find("This file is read-only") != std::string::npos) {
                std::string path = lines[i + 1];
                // The box's frame characters and blanks around the path.
                size_t first = path.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
                size_t last = path.find_last_not_of(" \xE2\x94\x82\xE2\x95\x91");
                if (first == std::string::npos || last == std::string::npos || last < first) {
                    return "";
                }
                path = path.substr(first, last - first + 1);
                size_t slash = path.find_last_of('\\');
                return slash == std::string::npos ? path : path.substr(slash + 1);
            }
        }
        return "";
    }

  private:
    static constexpr int kMaxReads = 300;
    static constexpr int kMaxSameInARow = 4;
    static constexpr int kMaxRetries = 5;
    Answer answer_;
    std::vector<int> pending_;  // keys still to give for the dialog on screen (last first)
    int reads_ = 0;
    int sameInARow_ = 0;
    std::string previous_;
    std::string lastScreen_;
};

// The files of a directory tree, by relative path (upper case as DOS makes
// them), with their bytes.
inline std::map<std::string, std::string> TreeBytes(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const std::string& file : TreeFiles(root)) {
        out[file] = ReadFile(root / file);
    }
    return out;
}

// LUM.INI with LOAD= emptied and, unless loadOnly, RUN= too.
inline std::string EditedIni(const std::string& original, bool loadOnly) {
    if (!loadOnly) {
        return EditedLumIni(original);
    }
    std::string edited = EditedLumIni(original);
    // RUN= back as the original had it.
    std::string out;
    size_t o = 0;
    size_t e = 0;
    while (o < original.size() && e < edited.size()) {
        size_t oEnd = original.find('\n', o);
        size_t eEnd = edited.find('\n', e);
        std::string oLine = original.substr(o, oEnd == std::string::npos ? oEnd : oEnd + 1 - o);
        std::string eLine = edited.substr(e, eEnd == std::string::npos ? eEnd : eEnd + 1 - e);
        out += eLine.rfind("RUN=", 0) == 0 ? oLine : eLine;
        if (oEnd == std::string::npos || eEnd == std::string::npos) {
            break;
        }
        o = oEnd + 1;
        e = eEnd + 1;
    }
    return out;
}

// What one run left and how it ended.
struct RunResult {
    std::string label;  // "write:C:12+ exit"
    int exitCode = 0;
    std::string closing;  // "lumen", "incsetup", "outtaspace" or ""
    bool stuck = false;
    std::string why;  // what made it stuck
    bool ignoreOffered = false;
    std::vector<std::string> damage;
    std::vector<std::string> stray;  // files left that belong to no installation
};

inline std::string Outcome(const RunResult& run) {
    if (run.stuck) {
        return "stuck";
    }
    if (run.exitCode == 1 || run.exitCode == 2) {
        return "exit " + std::to_string(run.exitCode) +
               (run.closing.empty() ? "" : " " + run.closing);
    }
    return "fatal " + std::to_string(run.exitCode);
}

// One row of the table: a scenario, kind and drive.
struct Row {
    std::string name;  // "floppy write:C:"
    int calls = 0;
    int runs = 0;
    std::map<std::string, int> outcomes;
    int damaged = 0;
    int stuck = 0;
    int stray = 0;
};

// The table of every row swept in this process, printed at its end.
inline std::vector<Row>& Table() {
    static std::vector<Row> rows;
    return rows;
}
inline std::vector<std::string>& DamageLog() {
    static std::vector<std::string> lines;
    return lines;
}

inline std::vector<std::string>& StrayLog() {
    static std::vector<std::string> lines;
    return lines;
}

inline std::string TableText() {
    std::ostringstream out;
    Row total;
    total.name = "all";
    std::map<std::string, int> outcomeColumns;
    for (const Row& row : Table()) {
        for (const auto& [outcome, count] : row.outcomes) {
            outcomeColumns[outcome] += count;
        }
    }
    char line[512];
    std::snprintf(line, sizeof line, "%-22s %6s %6s", "sweep", "calls", "runs");
    out << line;
    for (const auto& [outcome, count] : outcomeColumns) {
        std::snprintf(line, sizeof line, " %14s", outcome.c_str());
        out << line;
    }
    out << "  damaged  stray\n";
    auto print = [&](const Row& row) {
        std::snprintf(line, sizeof line, "%-22s %6d %6d", row.name.c_str(), row.calls, row.runs);
        out << line;
        for (const auto& [outcome, count] : outcomeColumns) {
            auto found = row.outcomes.find(outcome);
            std::snprintf(line, sizeof line, " %14d", found == row.outcomes.end() ? 0 : found->second);
            out << line;
        }
        std::snprintf(line, sizeof line, "  %7d  %5d\n", row.damaged, row.stray);
        out << line;
    };
    for (const Row& row : Table()) {
        print(row);
        total.calls += row.calls;
        total.runs += row.runs;
        total.damaged += row.damaged;
        total.stray += row.stray;
        for (const auto& [outcome, count] : row.outcomes) {
            total.outcomes[outcome] += count;
        }
    }
    print(total);
    return out.str();
}

// Which call points a sweep runs: all of them when CVSETUP_FAULT_SWEEP is
// "all" (scripts/fault_sweep.sh), else a fixed subset: the first three
// calls of each kind on each drive, the last one, and every fifth.
inline bool WholeSweep() {
    const char* value = std::getenv("CVSETUP_FAULT_SWEEP");
    return value != nullptr && std::string(value) == "all";
}
inline bool Selected(int nth, int calls) {
    return WholeSweep() || nth <= 3 || nth == calls || nth % 5 == 0;
}

}  // namespace demo_install::sweep
