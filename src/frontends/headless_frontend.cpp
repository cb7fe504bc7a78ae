// The headless frontend: hands the key script's keys to the program one at
// a time, carries out its events, and draws nothing.
//
// A scripted key is handed over only when the program waits with nothing
// typed ahead, so the input status answers "nothing waiting" and a flush
// never swallows the rest of the script. Keys of an "ahead" line go into the
// type-ahead as soon as the key before them has been read.
#include "frontends/headless_frontend.h"

#include <cstdio>
#include <deque>
#include <vector>

#include "frontends/key_script.h"

namespace machine {
namespace {

using key_script::Item;
using key_script::ItemKind;

class HeadlessFrontend : public Frontend {
  public:
    explicit HeadlessFrontend(std::vector<Item> items) : items_(std::move(items)) { TakeAhead(); }

    int WaitKey() override {
        if (!ahead_.empty()) {
            return PopAhead();
        }
        while (next_ < items_.size()) {
            const Item& item = items_[next_++];
            switch (item.kind) {
                case ItemKind::kKey:
                    TakeAhead();
                    return item.key;
                case ItemKind::kInsert:
                    Insert(item, item.disk);
                    break;
                case ItemKind::kEject:
                    Insert(item, 0);
                    break;
                case ItemKind::kOpenDoor:
                case ItemKind::kCloseDoor:
                    Door(item, item.kind == ItemKind::kOpenDoor);
                    break;
                case ItemKind::kDump:
                    Dump(item);
                    break;
                case ItemKind::kAhead:
                    // Only reached when an event stood between it and its key.
                    ahead_.insert(ahead_.end(), item.keys.begin(), item.keys.end());
                    return PopAhead();
            }
        }
        return -1;
    }

    int PollKey() override { return ahead_.empty() ? -1 : PopAhead(); }

  private:
    // The ahead lines that follow the key just handed over.
    void TakeAhead() {
        while (next_ < items_.size() && items_[next_].kind == ItemKind::kAhead) {
            const Item& item = items_[next_++];
            ahead_.insert(ahead_.end(), item.keys.begin(), item.keys.end());
        }
    }

    int PopAhead() {
        int key = ahead_.front();
        ahead_.pop_front();
        return key;
    }

    static void Insert(const Item& item, int disk) {
        if (!InsertDisk(item.drive, disk)) {
            std::fprintf(stderr, "key script line %d: drive %c: cannot take disk %d\n", item.line,
                         item.drive, disk);
        }
    }

    static void Door(const Item& item, bool open) {
        if (!SetDoorOpen(item.drive, open)) {
            std::fprintf(stderr, "key script line %d: drive %c: has no door\n", item.line,
                         item.drive);
        }
    }

    static void Dump(const Item& item) {
        std::string text = ScreenText();
        std::FILE* file = std::fopen(item.file.c_str(), "wb");
        bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        if (file && std::fclose(file) != 0) {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "key script line %d: cannot write %s\n", item.line,
                         item.file.c_str());
        }
    }

    std::vector<Item> items_;
    size_t next_ = 0;
    std::deque<uint16_t> ahead_;
};

}  // namespace

std::unique_ptr<Frontend> MakeHeadlessFrontend(const std::string& script, std::string* error) {
    std::vector<Item> items;
    std::string message;
    if (!key_script::ParseKeyScript(script, &items, &message)) {
        if (error) {
            *error = message;
        }
        return nullptr;
    }
    return std::make_unique<HeadlessFrontend>(std::move(items));
}

}  // namespace machine
