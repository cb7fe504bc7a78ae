// Key-script parsing.
#include "frontends/key_script.h"

#include <cctype>
#include <cstring>

#include "machine/cp437.h"
#include "frontends/key_map.h"

namespace key_script {
namespace {

// Splits the script into lines and reads each with a LineReader, whose position moves forward as
// words, quoted texts and drive operands are taken from it. ParseLine turns these into items in
// script order: a quoted text becomes one key item per character, an event one item with its
// operands. The first error stops the parse; the reader writes the message with its line number,
// and the false result is passed up through the callers.
struct NamedKey {
    const char* name;
    uint16_t code;
};

constexpr NamedKey kNamedKeys[] = {
    {"ENTER", key_map::kDosEnter},    {"ESC", key_map::kDosEsc},   {"TAB", key_map::kDosTab},
    {"BKSP", key_map::kDosBackspace}, {"SPACE", 0x0020},           {"UP", key_map::kDosUp},
    {"DOWN", key_map::kDosDown},      {"LEFT", key_map::kDosLeft}, {"RIGHT", key_map::kDosRight},
    {"HOME", key_map::kDosHome},      {"END", key_map::kDosEnd},   {"PGUP", key_map::kDosPgUp},
    {"PGDN", key_map::kDosPgDn},      {"INS", key_map::kDosIns},   {"DEL", key_map::kDosDel},
};

std::string Upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // The cast matters: toupper on a negative char, as a UTF-8 byte can be, is undefined.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Carriage return counts as blank, so scripts with CR LF line ends parse the same. Newline is
// absent because lines are split before this is used.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// One line of the script, read token by token.
struct LineReader {
    // A reference, so the line's string must outlive the reader.
    const std::string& text;
    size_t pos;
    int line;
    std::string* error;

    // Returns false so that a caller can report and give up in one return statement.
    bool Fail(const std::string& message) {
        *error = "key script line " + std::to_string(line) + ": " + message;
        return false;
    }

    // Skips blanks; false at the end of the line or at a comment.
    bool More() {
        while (pos < text.size() && IsBlank(text[pos])) {
            ++pos;
        }
        return pos < text.size() && text[pos] != '#';
    }

    // Reads text[pos] without a range check; call it only after More has returned true.
    bool AtQuote() const { return text[pos] == '"'; }

    // Only a blank ends a word. A # or a quote inside one belongs to it, so a comment after a word
    // needs a space before it.
    std::string Word() {
        size_t start = pos;
        while (pos < text.size() && !IsBlank(text[pos])) {
            ++pos;
        }
        return text.substr(start, pos - start);
    }

    // Quoted text, its UTF-8 characters as code page 437 key codes.
    bool Quoted(std::vector<uint16_t>* keys) {
        ++pos;  // the opening quote
        std::string bytes;
        while (true) {
            if (pos >= text.size()) {
                return Fail("text not closed by \"");
            }
            char c = text[pos++];
            if (c == '"') {
                break;
            }
            // Only \" and \\ are escapes; a lone backslash (C:\LUMEN) is itself.
            if (c == '\\' && pos < text.size() && (text[pos] == '"' || text[pos] == '\\')) {
                c = text[pos++];
            }
            bytes += c;
        }
        // The bytes are decoded only once the whole text is collected, since one character may
        // take several of them.
        const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
        size_t left = bytes.size();
        while (left > 0) {
            char32_t codePoint = 0;
            int size = cp437::DecodeUtf8(p, left, &codePoint);
            if (size <= 0) {
                return Fail("text is not UTF-8");
            }
            int byte = cp437::FromUnicode(codePoint);
            if (byte <= 0) {
                return Fail("text has a character code page 437 lacks");
            }
            keys->push_back(static_cast<uint16_t>(byte));
            p += size;
            left -= static_cast<size_t>(size);
        }
        return true;
    }

    // A drive operand "A:" (or "A").
    bool Drive(const char* event, char* drive) {
        if (!More()) {
            return Fail(std::string(event) + " needs a drive (" + event + " A:)");
        }
        std::string word = Word();
        // Accepts one letter with or without the colon, in either case, so "b" and "B:" both give
        // 'B'.
        if ((word.size() == 2 && word[1] == ':') || word.size() == 1) {
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            if (letter >= 'A' && letter <= 'Z') {
                *drive = letter;
                return true;
            }
        }
        return Fail("\"" + word + "\" is not a drive (A: to Z:)");
    }
};

// A key name or a quoted text at the reader, appended to keys.
bool KeysAt(LineReader& reader, std::vector<uint16_t>* keys) {
    if (reader.AtQuote()) {
        return reader.Quoted(keys);
    }
    std::string word = reader.Word();
    int code = KeyCodeForName(word);
    if (code < 0) {
        return reader.Fail("unknown key \"" + word + "\"");
    }
    keys->push_back(static_cast<uint16_t>(code));
    return true;
}

// Appends the items of one line. Events and keys may share a line, and a quoted text that is empty
// adds no item.
bool ParseLine(LineReader& reader, std::vector<Item>* items) {
    while (reader.More()) {
        Item item;
        item.kind = ItemKind::kKey;
        item.line = reader.line;
        if (reader.AtQuote()) {
            std::vector<uint16_t> keys;
            if (!reader.Quoted(&keys)) {
                return false;
            }
            for (uint16_t key : keys) {
                item.key = key;
                items->push_back(item);
            }
            continue;
        }
        // Remembered so that a word that is no event can be read again in its original spelling.
        size_t start = reader.pos;
        std::string word = Upper(reader.Word());
        if (word == "INSERT") {
            item.kind = ItemKind::kInsert;
            if (!reader.Drive("insert", &item.drive)) {
                return false;
            }
            std::string number = reader.More() ? reader.Word() : "";
            char* end = nullptr;
            long disk = std::strtol(number.c_str(), &end, 10);
            // The whole word has to be a number: "2x" stops strtol at the x and fails. A value too
            // large for long comes back as the largest long and fails the upper limit.
            if (number.empty() || *end != '\0' || disk < 1 || disk > 999) {
                return reader.Fail("insert needs a disk number from 1 (insert A: 2)");
            }
            item.disk = static_cast<int>(disk);
        } else if (word == "EJECT") {
            item.kind = ItemKind::kEject;
            if (!reader.Drive("eject", &item.drive)) {
                return false;
            }
        } else if (word == "OPEN" || word == "CLOSE") {
            item.kind = word == "OPEN" ? ItemKind::kOpenDoor : ItemKind::kCloseDoor;
            if (!reader.Drive(word == "OPEN" ? "open" : "close", &item.drive)) {
                return false;
            }
        } else if (word == "DUMP") {
            item.kind = ItemKind::kDump;
            if (!reader.More()) {
                return reader.Fail("dump needs a file name");
            }
            if (reader.AtQuote()) {
                // The decoded codes are thrown away. Quoted is called to check the text and to
                // move the reader past the closing quote.
                std::vector<uint16_t> name;
                size_t quote = reader.pos;
                if (!reader.Quoted(&name)) {
                    return false;
                }
                // The name as written, between the quotes, unescaped.
                item.file.clear();
                // The reader now stands one past the closing quote, so the condition i + 1 < pos
                // stops the copy just before that quote.
                for (size_t i = quote + 1; i + 1 < reader.pos; ++i) {
                    char c = reader.text[i];
                    if (c == '\\' && (reader.text[i + 1] == '"' || reader.text[i + 1] == '\\')) {
                        c = reader.text[++i];
                    }
                    item.file += c;
                }
            } else {
                item.file = reader.Word();
            }
        } else if (word == "AHEAD") {
            item.kind = ItemKind::kAhead;
            // Takes everything to the end of the line or a comment, so an event word after ahead
            // is read as a key name and fails.
            while (reader.More()) {
                if (!KeysAt(reader, &item.keys)) {
                    return false;
                }
            }
            if (item.keys.empty()) {
                return reader.Fail("ahead needs keys on its line");
            }
        } else {
            // Going back lets KeysAt read the word again, and an unknown key is reported as it was
            // typed and not in capitals.
            reader.pos = start;
            std::vector<uint16_t> keys;
            if (!KeysAt(reader, &keys)) {
                return false;
            }
            // One element is certain here: the word is not quoted, and KeysAt adds exactly one
            // code for a name.
            item.key = keys[0];
        }
        items->push_back(item);
    }
    return true;
}

}  // namespace

int KeyCodeForName(const std::string& name) {
    std::string upper = Upper(name);
    for (const NamedKey& key : kNamedKeys) {
        if (upper == key.name) {
            return key.code;
        }
    }
    if (upper.size() >= 2 && upper.size() <= 3 && upper[0] == 'F') {
        int n = std::atoi(upper.c_str() + 1);
        bool digits = std::isdigit(static_cast<unsigned char>(upper[1])) &&
                      (upper.size() == 2 || std::isdigit(static_cast<unsigned char>(upper[2])));
        // A leading zero is refused, so F0 and F01 are unknown. F10 gives 0x3B00 + (9 << 8) =
        // 0x4400.
        if (digits && n >= 1 && n <= 10 && upper[1] != '0') {
            return key_map::kDosF1 + ((n - 1) << 8);
        }
    }
    if (upper.size() == 6 && upper.compare(0, 5, "CTRL+") == 0 && upper[5] >= 'A' &&
        upper[5] <= 'Z') {
        // CTRL+C gives 3. CTRL+M gives 13, the same code as ENTER.
        return upper[5] - 'A' + 1;
    }
    return -1;
}

bool ParseKeyScript(const std::string& text, std::vector<Item>* items, std::string* error) {
    items->clear();
    size_t start = 0;
    int line = 1;
    // The test includes text.size(), so an empty script or one that ends in a newline has one last
    // empty line, which adds no items.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string lineText = text.substr(start, end - start);
        LineReader reader{lineText, 0, line, error};
        if (!ParseLine(reader, items)) {
            // No partial result is left: after an error the list is empty.
            items->clear();
            return false;
        }
        start = end + 1;
        ++line;
    }
    return true;
}

}  // namespace key_script
