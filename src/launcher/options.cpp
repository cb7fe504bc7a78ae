// The launcher's options: cvsetup's command line into Options, and the
// drive and adapter values.
#include "launcher/options.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace machine {
namespace {

bool ParseCount(const std::string& text, long long* value) {
    if (text.empty() || text.size() > 18) {
        return false;
    }
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    *value = std::stoll(text);
    return true;
}

}  // namespace

bool ParseDriveSpec(const std::string& text, DriveSpec* mapping, std::string* error) {
    auto fail = [&](const std::string& message) {
        *error = "--drive " + text + ": " + message;
        return false;
    };
    if (text.size() < 4 || text[1] != ':' || text[2] != '=' ||
        !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return fail("expected L:=DIR[,DIR...][,options]");
    }
    DriveSpec out;
    out.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    bool kindGiven = false;
    bool empty = false;
    long long insert = -1;
    // Every part between commas counts: an empty one (",,", or a comma at
    // either end) is refused, not skipped.
    std::vector<std::string> parts;
    std::string rest = text.substr(3);
    for (size_t start = 0;;) {
        size_t comma = rest.find(',', start);
        parts.push_back(rest.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    for (const std::string& part : parts) {
        long long number = 0;
        if (part == "removable" || part == "fixed" || part == "remote") {
            out.kind = part == "removable" ? DriveKind::kRemovable
                       : part == "fixed"   ? DriveKind::kFixed
                                           : DriveKind::kRemote;
            kindGiven = true;
        } else if (part == "readonly") {
            out.readOnly = true;
        } else if (part == "empty") {
            empty = true;
        } else if (part.rfind("free=", 0) == 0) {
            if (!ParseCount(part.substr(5), &number)) {
                return fail("free= needs a number of bytes");
            }
            out.freeBytes = number;
        } else if (part.rfind("insert=", 0) == 0) {
            if (!ParseCount(part.substr(7), &number) || number < 1) {
                return fail("insert= needs a disk number from 1");
            }
            insert = number;
        } else if (part.empty()) {
            return fail("an empty part between commas");
        } else {
            out.disks.push_back(part);
        }
    }
    if (out.disks.empty()) {
        return fail("no directory");
    }
    // A: and B: are floppy drives unless told otherwise, as on a DOS machine.
    if (!kindGiven && (out.disks.size() > 1 || out.letter == 'A' || out.letter == 'B')) {
        out.kind = DriveKind::kRemovable;
    }
    if (out.kind != DriveKind::kRemovable && out.disks.size() > 1) {
        return fail("only a removable drive has several disks");
    }
    if (out.kind != DriveKind::kRemovable && (empty || insert >= 0)) {
        return fail("empty and insert= are for removable drives");
    }
    if (insert > static_cast<long long>(out.disks.size())) {
        return fail("insert=" + std::to_string(insert) + " but only " +
                    std::to_string(out.disks.size()) + " disks");
    }
    out.inserted = empty ? 0 : (insert > 0 ? static_cast<int>(insert) : 1);
    *mapping = out;
    return true;
}

bool ParseAdapter(const std::string& text, Adapter* adapter) {
    static const struct {
        const char* name;
        Adapter adapter;
    } kNames[] = {
        {"vga", Adapter::kVga},
        {"mono", Adapter::kMono},
        {"cga", Adapter::kCga},
        {"ega", Adapter::kEga},
        {"mcga", Adapter::kMcga},
        {"hercules", Adapter::kHercules},
        {"hercules-plus", Adapter::kHerculesPlus},
        {"hercules-incolor", Adapter::kHerculesInColor},
        {"none", Adapter::kNone},
    };
    for (const auto& entry : kNames) {
        if (text == entry.name) {
            *adapter = entry.adapter;
            return true;
        }
    }
    return false;
}

}  // namespace machine

namespace launcher {

bool HasDrive(const machine::Config& config, char letter) {
    for (const auto& drive : config.drives) {
        if (drive.letter == letter) {
            return true;
        }
    }
    return false;
}

bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
    Options out;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            *error = "unexpected argument \"" + arg + "\" (cvsetup takes options only)";
            return false;
        }
        if (arg == "--") {
            optionsEnded = true;  // what follows is no option
            continue;
        }
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            hasValue = true;
        }
        // "--opt value" or "--opt=value". A separate value that begins with
        // "--" is taken for the next option, not for a value: "--start
        // --drive ..." lacks its start path ("--start=--x" gives one).
        auto takeValue = [&]() {
            if (hasValue) {
                return true;
            }
            if (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0) {
                *error = name + " needs a value";
                return false;
            }
            value = argv[++i];
            hasValue = true;
            return true;
        };
        auto noValue = [&]() {
            if (hasValue) {
                *error = name + " takes no value";
                return false;
            }
            return true;
        };
        auto fileValue = [&]() {
            if (!takeValue()) {
                return false;
            }
            if (value.empty()) {
                *error = name + " needs a file name";
                return false;
            }
            return true;
        };
        if (name == "--help" || name == "-h") {
            if (!noValue()) {
                return false;
            }
            out.help = true;
        } else if (name == "--version") {
            if (!noValue()) {
                return false;
            }
            out.version = true;
        } else if (name == "--demo") {
            if (!noValue()) {
                return false;
            }
            out.demo = true;
        } else if (name == "--keep") {
            if (!noValue()) {
                return false;
            }
            out.keep = true;
        } else if (name == "--quiet") {
            if (!noValue()) {
                return false;
            }
            out.quiet = true;
        } else if (name == "--drive") {
            machine::DriveSpec mapping;
            if (!takeValue() || !machine::ParseDriveSpec(value, &mapping, error)) {
                return false;
            }
            // A second mapping of a letter is a mistake, never a correction.
            if (HasDrive(out.config, mapping.letter)) {
                *error = std::string("--drive ") + mapping.letter + ": is given twice";
                return false;
            }
            out.config.drives.push_back(mapping);
        } else if (name == "--floppies") {
            if (!takeValue()) {
                return false;
            }
            if (value != "1" && value != "2") {
                *error = "--floppies takes 1 or 2, not \"" + value + "\"";
                return false;
            }
            out.config.floppies = value[0] - '0';
        } else if (name == "--start") {
            if (!takeValue()) {
                return false;
            }
            out.startGiven = true;
            if (value.empty()) {
                out.config.startPath.reset();
            } else {
                out.config.startPath = value;
            }
        } else if (name == "--cwd") {
            if (!takeValue()) {
                return false;
            }
            out.cwdGiven = true;
            out.config.cwd = value;
        } else if (name == "--env") {
            if (!takeValue()) {
                return false;
            }
            size_t split = value.find('=');
            if (split == std::string::npos || split == 0) {
                *error = "--env takes NAME=VALUE, not \"" + value + "\"";
                return false;
            }
            std::string key = value.substr(0, split);
            for (char& c : key) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            auto& env = out.config.environment;
            env.erase(std::remove_if(env.begin(), env.end(),
                                     [&](const auto& entry) { return entry.first == key; }),
                      env.end());
            env.emplace_back(key, value.substr(split + 1));
        } else if (name == "--adapter") {
            if (!takeValue()) {
                return false;
            }
            if (!machine::ParseAdapter(value, &out.config.adapter)) {
                *error = "--adapter: unknown adapter \"" + value +
                         "\" (vga, mono, cga, ega, mcga, hercules, hercules-plus, "
                         "hercules-incolor, none)";
                return false;
            }
        } else if (name == "--memory") {
            if (!takeValue()) {
                return false;
            }
            long long bytes = 0;
            bool digits = !value.empty() && value.size() <= 12 &&
                          std::all_of(value.begin(), value.end(), [](char c) {
                              return std::isdigit(static_cast<unsigned char>(c));
                          });
            if (digits) {
                bytes = std::stoll(value);
            }
            if (!digits || bytes <= 0) {
                *error = "--memory takes a number of bytes, not \"" + value + "\"";
                return false;
            }
            out.config.memoryBudget = static_cast<size_t>(bytes);
        } else if (name == "--keys") {
            if (!takeValue()) {
                return false;
            }
            if (value.empty()) {
                *error = "--keys needs a file name (- for standard input)";
                return false;
            }
            out.headless = true;
            out.keysFile = value;
        } else if (name == "--screen" || name == "--screen-attr") {
            if (!fileValue()) {
                return false;
            }
            (name == "--screen" ? out.screenFile : out.screenAttrFile) = value;
        } else if (name == "--record") {
            if (!fileValue()) {
                return false;
            }
            out.recordFile = value;
        } else if (name == "--journal") {
            if (!fileValue()) {
                return false;
            }
            out.journalFile = value;
        } else if (name == "--rollback") {
            // Only the joined form takes a value: "--rollback" alone is the
            // usual choice, and a separate word after it is no value of it.
            if (!hasValue) {
                out.rollback = Options::Rollback::kUnlessGoesOn;
            } else if (value == "always") {
                out.rollback = Options::Rollback::kAlways;
            } else if (value == "never") {
                out.rollback = Options::Rollback::kNever;
            } else {
                *error = "--rollback takes always or never (--rollback=always), not \"" + value +
                         "\"";
                return false;
            }
        } else if (name == "--rollback-dir" || name == "--recover") {
            if (!fileValue()) {
                return false;
            }
            (name == "--recover" ? out.recoverDir : out.rollbackDir) = value;
        } else if (name == "--stop-after-change") {
            if (!takeValue()) {
                return false;
            }
            bool digits = !value.empty() && value.size() <= 12 &&
                          std::all_of(value.begin(), value.end(), [](char c) {
                              return std::isdigit(static_cast<unsigned char>(c));
                          });
            if (!digits || std::stol(value) <= 0) {
                *error = "--stop-after-change takes a number of changes from 1, not \"" + value +
                         "\"";
                return false;
            }
            out.stopAfterChange = std::stol(value);
        } else {
            *error = "unknown option \"" + arg + "\"";
            return false;
        }
    }
    if (out.keep && !out.demo) {
        *error = "--keep belongs to --demo";
        return false;
    }
    if (!out.recordFile.empty() && out.headless) {
        *error = "--record records a terminal run; it does not go with --keys";
        return false;
    }
    *options = out;
    return true;
}

}  // namespace launcher
