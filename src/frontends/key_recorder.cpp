// The session recorder (see key_recorder.h). Typed characters are
// gathered into one quoted text; a line ends after Enter and Esc and before
// every event, so the script reads like the session did.
#include "frontends/key_recorder.h"

#include <vector>

#include "machine/cp437.h"
#include "frontends/key_script.h"

namespace machine {
namespace {

// Stands between the program and another frontend and turns each key the program takes into
// key-script text. WaitKey and PollKey compare the removable drives before and after the inner
// call and queue the changes; KeyTaken writes that queue first and then the key. Two flags, a
// begun line and an open quoted text, decide which separators are needed, so the line helpers must
// keep them in step with the output. Close writes whatever is still queued and ends the line.
struct DriveState {
    char letter;
    int disk;
    bool doorOpen;
};

class RecordingFrontend : public Frontend {
  public:
    // Only removable drives are watched. The zero disk and closed door are placeholders that
    // Snapshot replaces before the constructor ends.
    RecordingFrontend(std::unique_ptr<Frontend> inner, std::FILE* out, const Config& config)
        : inner_(std::move(inner)), out_(out) {
        for (const DriveSpec& mapping : config.drives) {
            if (mapping.kind == DriveKind::kRemovable) {
                drives_.push_back(DriveState{mapping.letter, 0, false});
            }
        }
        Snapshot(&drives_);
    }
    // Close has to run before fclose, because it still writes queued events and the closing quote
    // to out_.
    ~RecordingFrontend() override {
        Close();
        if (out_ != nullptr) {
            std::fclose(out_);
        }
    }

    int WaitKey() override {
        return Watch([this] { return inner_->WaitKey(); });
    }
    int PollKey() override {
        return Watch([this] { return inner_->PollKey(); });
    }
    void Beep() override { inner_->Beep(); }
    void ScreenChanged() override { inner_->ScreenChanged(); }
    void FileWritten() override { inner_->FileWritten(); }

    void KeyTaken(int key, bool typedAhead) override {
        inner_->KeyTaken(key, typedAhead);
        // Events go out before the key, so that a replay has the disk or door changed by the time
        // the program reads that key.
        WriteEvents();
        std::string token = KeyScriptToken(key);
        if (token.empty()) {
            EndLine();
            // The code is left behind as a script comment, which the parser skips, so the rest of
            // the recording still parses.
            Put("# key " + std::to_string(key) + " has no key-script form\n");
            return;
        }
        bool text = token[0] == '"';
        if (typedAhead) {
            // In the script, ahead takes every key up to the end of its line, so it gets a line of
            // its own with nothing after it.
            EndLine();
            Put("ahead " + token + "\n");
            return;
        }
        if (text) {
            // Inside the quotes of the text being typed.
            std::string inner = token.substr(1, token.size() - 2);
            // Typing D, I, R and Enter puts out a quote and D, then I, then R, then the closing
            // quote, a space and ENTER, which reads "DIR" ENTER.
            Put(inText_ ? inner : (line_ ? " \"" : "\"") + inner);
            inText_ = true;
            line_ = true;
        } else {
            CloseText();
            Put((line_ ? " " : "") + token);
            line_ = true;
            if (key == 0x000D || key == 0x001B) {
                EndLine();
            }
        }
        std::fflush(out_);
    }

    void Close() override {
        if (closed_) {
            return;
        }
        // Set before any work, so the call from the destructor after an explicit Close does
        // nothing.
        closed_ = true;
        inner_->Close();
        // Changes made after the last key have no KeyTaken to write them, so they are written
        // here.
        WriteEvents();
        EndLine();
        std::fflush(out_);
    }

  private:
    // Runs one key call of the inner frontend and queues the drive changes seen across it. Going
    // from disk 1 to disk 2 in A: queues "insert A: 2"; going to disk 0 queues "eject A:".
    template <typename Call>
    int Watch(Call call) {
        // Only a change that happens while the frontend has control is the
        // user's (a host key); the program's own (FORMAT) replays by itself.
        std::vector<DriveState> before = drives_;
        Snapshot(&before);
        int key = call();
        std::vector<DriveState> after = before;
        Snapshot(&after);
        for (size_t i = 0; i < after.size(); ++i) {
            const DriveState& was = before[i];
            const DriveState& now = after[i];
            std::string drive = std::string(1, now.letter) + ":";
            if (now.disk != was.disk) {
                pending_.push_back(now.disk > 0 ? "insert " + drive + " " + std::to_string(now.disk)
                                                : "eject " + drive);
                if (now.doorOpen) {
                    pending_.push_back("open " + drive);  // an insert closes the door
                }
            } else if (now.doorOpen != was.doorOpen) {
                pending_.push_back((now.doorOpen ? "open " : "close ") + drive);
            }
        }
        drives_ = after;
        return key;
    }

    // Refreshes disk and door in place; the letters must already be filled in.
    static void Snapshot(std::vector<DriveState>* drives) {
        for (DriveState& drive : *drives) {
            drive.disk = InsertedDiskNumber(drive.letter);
            drive.doorOpen = DoorOpen(drive.letter);
        }
    }

    void WriteEvents() {
        if (pending_.empty()) {
            return;
        }
        EndLine();
        for (const std::string& event : pending_) {
            Put(event + "\n");
        }
        pending_.clear();
    }

    void CloseText() {
        if (inText_) {
            Put("\"");
            inText_ = false;
        }
    }

    // The quote is closed before the line break because the parser splits the script into lines
    // first, so a text cannot span two. With nothing on the line this writes nothing, which avoids
    // blank lines.
    void EndLine() {
        CloseText();
        if (line_) {
            Put("\n");
            line_ = false;
        }
    }

    void Put(const std::string& text) {
        if (out_ != nullptr) {
            std::fputs(text.c_str(), out_);
        }
    }

    std::unique_ptr<Frontend> inner_;
    std::FILE* out_;
    std::vector<DriveState> drives_;
    std::vector<std::string> pending_;
    bool inText_ = false;  // a quoted text is open on the line
    bool line_ = false;    // the line holds something
    bool closed_ = false;
};

}  // namespace

std::string KeyScriptToken(int key) {
    if (key < 0 || key > 0xFFFF) {
        return "";
    }
    static const char* const kNames[] = {"ENTER", "ESC",  "TAB", "BKSP", "UP",   "DOWN", "LEFT",
                                         "RIGHT", "HOME", "END", "PGUP", "PGDN", "INS",  "DEL"};
    // Names are tried before the CTRL+ form, so code 0x0D becomes ENTER and not CTRL+M, and 0x08
    // becomes BKSP and not CTRL+H.
    for (const char* name : kNames) {
        if (key_script::KeyCodeForName(name) == key) {
            return name;
        }
    }
    for (int n = 1; n <= 10; ++n) {
        std::string name = "F" + std::to_string(n);
        if (key_script::KeyCodeForName(name) == key) {
            return name;
        }
    }
    // Code 24, for instance, is 'A' + 23 and gives CTRL+X.
    if (key >= 1 && key <= 26) {
        return std::string("CTRL+") + static_cast<char>('A' + key - 1);
    }
    if (key >= 0x20 && key <= 0xFF) {
        // These two characters need a backslash inside quotes, or the parser would take them as
        // the end of the text or the start of an escape.
        if (key == '"' || key == '\\') {
            return std::string("\"\\") + static_cast<char>(key) + "\"";
        }
        char glyph[4];
        size_t size = cp437::ToUtf8(static_cast<uint8_t>(key), glyph);
        std::string text(glyph, size);
        // Only what the key script reads back as this same key.
        std::vector<key_script::Item> items;
        std::string error;
        if (!key_script::ParseKeyScript("\"" + text + "\"", &items, &error) || items.size() != 1 ||
            items[0].key != key) {
            return "";
        }
        return "\"" + text + "\"";
    }
    // Code 0, codes 0x1C to 0x1F and scan codes without a name end here.
    return "";
}

std::unique_ptr<Frontend> MakeRecordingFrontend(std::unique_ptr<Frontend> inner, std::FILE* out,
                                                const Config& config) {
    return std::make_unique<RecordingFrontend>(std::move(inner), out, config);
}

}  // namespace machine
