// The launcher's options: cvsetup's command line into Options, and the
// drive and adapter values.
#include "launcher/options.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "launcher/command_line.h"

namespace machine {
namespace {

// Takes plain decimal digits only, so an empty text, a sign or a space is refused, and *value is
// written only on success. The limit of 18 characters keeps std::stoll from throwing: the largest
// text accepted, 999999999999999999, still fits a long long. Leading zeros count towards the 18.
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

// Builds the mapping in a local and copies it out at the end, so *mapping is unchanged on failure.
// Directories and options may come in any order, which is why every check that needs the whole
// list waits until after the loop. For example "b:=d1,d2,insert=2" gives letter B, disks d1 and
// d2, a removable drive and disk 2 inserted.
bool ParseDriveSpec(const std::string& text, DriveSpec* mapping, std::string* error) {
    auto fail = [&](const std::string& message) {
        *error = "--drive " + text + ": " + message;
        return false;
    };
    // The size is tested first, so the three indexed characters exist. Four characters are the
    // least that leaves something after "L:=".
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
    // A text without a comma gives one part, and a comma at the end gives a last empty part,
    // because substr at the very end returns an empty string. So "d1,,d2" becomes "d1", "" and
    // "d2", and the loop below sees the gap.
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
        // Option words are matched exactly and in lower case before anything is taken as a
        // directory. A directory that is itself called "fixed" has to be written another way, such
        // as "./fixed". Of several kind words the last one holds.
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
            // Disk numbers start at 1, so insert=0 is refused here. The upper bound can't be
            // tested yet, since more directories may follow this part.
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
    // Only a stated fixed or remote can fail here, because without a kind word several disks have
    // already made the drive removable.
    if (out.kind != DriveKind::kRemovable && out.disks.size() > 1) {
        return fail("only a removable drive has several disks");
    }
    // insert starts at -1 and is otherwise at least 1, so insert >= 0 means that insert= was
    // given.
    if (out.kind != DriveKind::kRemovable && (empty || insert >= 0)) {
        return fail("empty and insert= are for removable drives");
    }
    if (insert > static_cast<long long>(out.disks.size())) {
        return fail("insert=" + std::to_string(insert) + " but only " +
                    std::to_string(out.disks.size()) + (out.disks.size() == 1 ? " disk" : " disks"));
    }
    // The inserted disk is numbered from 1, and 0 stands for no disk in the drive. Without insert=
    // the first disk is in; when both empty and insert= are given, empty wins.
    out.inserted = empty ? 0 : (insert > 0 ? static_cast<int>(insert) : 1);
    *mapping = out;
    return true;
}

// Names match exactly, in lower case. *adapter is left as it was when no name fits, so a caller
// can pass the live setting directly.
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

// Compares the letter as it is. ParseDriveSpec stores upper case, so ask with an upper-case
// letter: 'a' does not find drive A.
bool HasDrive(const machine::Config& config, char letter) {
    for (const auto& drive : config.drives) {
        if (drive.letter == letter) {
            return true;
        }
    }
    return false;
}

namespace {

// A value taker of the table below: false with a one-line message.
using Taker = bool (*)(const command_line::Option& option, Options* out, std::string* error);

// One taker serves all the flags by pairing two arrays by index: names[i] sets the member
// flags[i]. Both must keep the same order and length. A name found in neither sets nothing and
// still returns true, so a new flag in kLauncherOptions that uses this taker needs an entry in
// both.
bool TakeFlag(const command_line::Option& option, Options* out, std::string*) {
    const std::string& name = option.name;
    bool Options::*const flags[] = {&Options::help, &Options::version, &Options::demo,
                                    &Options::keep, &Options::quiet, &Options::images};
    const char* const names[] = {"--help", "--version", "--demo", "--keep", "--quiet", "--images"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        if (name == names[i]) {
            out->*flags[i] = true;
        }
    }
    return true;
}

// ParseDriveSpec has already raised the letter to upper case, so "a:=x" after "A:=y" counts as the
// same drive and is refused.
bool TakeDrive(const command_line::Option& option, Options* out, std::string* error) {
    const std::string& value = option.value;
    machine::DriveSpec mapping;
    if (!machine::ParseDriveSpec(value, &mapping, error)) {
        return false;
    }
    // A second mapping of a letter is a mistake, never a correction.
    if (HasDrive(out->config, mapping.letter)) {
        *error = std::string("--drive ") + mapping.letter + ": is given twice";
        return false;
    }
    out->config.drives.push_back(mapping);
    return true;
}

bool TakeFloppies(const command_line::Option& option, Options* out, std::string* error) {
    const std::string& value = option.value;
    if (value != "1" && value != "2") {
        *error = "--floppies takes 1 or 2, not \"" + value + "\"";
        return false;
    }
    out->config.floppies = value[0] - '0';
    return true;
}

// An empty value clears the start path instead of storing an empty one, which BuildMachine would
// refuse for having no drive letter. startGiven is set either way, so a cleared path can be told
// from an option that was not given.
bool TakeStart(const command_line::Option& option, Options* out, std::string*) {
    const std::string& value = option.value;
    out->startGiven = true;
    if (value.empty()) {
        out->config.startPath.reset();
    } else {
        out->config.startPath = value;
    }
    return true;
}

bool TakeCwd(const command_line::Option& option, Options* out, std::string*) {
    const std::string& value = option.value;
    out->cwdGiven = true;
    out->config.cwd = value;
    return true;
}

// Splits at the first '=', so the value may hold more of them or be empty, but the name may not be
// empty. Only the name is raised to upper case: "path=C:\Dos" becomes PATH with the value C:\Dos.
bool TakeEnv(const command_line::Option& option, Options* out, std::string* error) {
    const std::string& value = option.value;
    size_t split = value.find('=');
    if (split == std::string::npos || split == 0) {
        *error = "--env takes NAME=VALUE, not \"" + value + "\"";
        return false;
    }
    std::string key = value.substr(0, split);
    for (char& c : key) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    auto& env = out->config.environment;
    // Removing the old entry before appending keeps each name set here once. The later value wins
    // and takes its place at the end of the list.
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&](const auto& entry) { return entry.first == key; }),
              env.end());
    env.emplace_back(key, value.substr(split + 1));
    return true;
}

bool TakeAdapter(const command_line::Option& option, Options* out, std::string* error) {
    const std::string& value = option.value;
    if (!machine::ParseAdapter(value, &out->config.adapter)) {
        *error = "--adapter: unknown adapter \"" + value +
                 "\" (vga, mono, cga, ega, mcga, hercules, hercules-plus, "
                 "hercules-incolor, none)";
        return false;
    }
    return true;
}

// A plain byte count without a suffix: 655360 is accepted, 640K is not. Twelve digits at most keep
// std::stoll within range, and it is called only once the digits are known to be good.
bool TakeMemory(const command_line::Option& option, Options* out, std::string* error) {
    const std::string& value = option.value;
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
    out->config.memoryBudget = static_cast<size_t>(bytes);
    return true;
}

// Giving a key script is what makes the run headless. "-" is stored as it is, and ReadKeyScript
// turns it into standard input later.
bool TakeKeys(const command_line::Option& option, Options* out, std::string* error) {
    const std::string& value = option.value;
    if (value.empty()) {
        *error = "--keys needs a file name (- for standard input)";
        return false;
    }
    out->headless = true;
    out->keysFile = value;
    return true;
}

// Pairs names[i] with files[i] as TakeFlag does, so the two arrays must stay in step. An empty
// name is refused because RunLauncher reads an empty field as an output that was not asked for.
bool TakeFile(const command_line::Option& option, Options* out, std::string* error) {
    const std::string& name = option.name;
    const std::string& value = option.value;
    if (value.empty()) {
        *error = name + " needs a file name";
        return false;
    }
    std::string Options::*const files[] = {&Options::screenFile, &Options::screenAttrFile,
                                           &Options::recordFile, &Options::journalFile,
                                           &Options::lastScreenFile};
    const char* const names[] = {"--screen", "--screen-attr", "--record", "--journal",
                                 "--last-screen"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        if (name == names[i]) {
            out->*files[i] = value;
        }
    }
    return true;
}

bool TakeRollback(const command_line::Option& option, Options* out, std::string* error) {
    // Only the joined form takes a value: "--rollback" alone is the usual
    // choice, and a separate word after it is no value of it.
    if (!option.hasValue) {
        out->rollback = Options::Rollback::kUnlessGoesOn;
    } else if (option.value == "always") {
        out->rollback = Options::Rollback::kAlways;
    } else if (option.value == "never") {
        out->rollback = Options::Rollback::kNever;
    } else {
        *error = "--rollback takes always or never (--rollback=always), not \"" + option.value +
                 "\"";
        return false;
    }
    return true;
}

// Serves two options, and the name picks the field that receives the value. The empty value must
// be refused: RunLauncher takes a non-empty recoverDir as the sign to recover, so an empty one
// would start an ordinary run instead.
bool TakeRollbackDir(const command_line::Option& option, Options* out, std::string* error) {
    if (option.value.empty()) {
        *error = option.name + " needs a file name";
        return false;
    }
    (option.name == "--recover" ? out->recoverDir : out->rollbackDir) = option.value;
    return true;
}

bool TakeStopAfterChange(const command_line::Option& option, Options* out, std::string* error) {
    const std::string& value = option.value;
    bool digits = !value.empty() && value.size() <= 12 &&
                  std::all_of(value.begin(), value.end(), [](char c) {
                      return std::isdigit(static_cast<unsigned char>(c));
                  });
    // The digit test comes first, so std::stol never sees an empty or non-numeric text.
    if (!digits || std::stol(value) <= 0) {
        *error = "--stop-after-change takes a number of changes from 1, not \"" + value + "\"";
        return false;
    }
    out->stopAfterChange = std::stol(value);
    return true;
}

bool TakeFault(const command_line::Option& option, Options* out, std::string* error) {
    machine::InjectedFault fault;
    if (!ParseFault(option.value, &fault, error)) {
        return false;
    }
    // Counting here reports too many faults while the command line is read, before any machine is
    // built. InjectFaults still handles a refusal by the machine itself.
    if (out->faults.size() >= static_cast<size_t>(machine::kMaxFaults)) {
        *error = "--fault " + option.value + ": more than " +
                 std::to_string(machine::kMaxFaults) + " faults (the machine holds " +
                 std::to_string(machine::kMaxFaults) + ")";
        return false;
    }
    out->faults.push_back(fault);
    return true;
}

// Joins what the command-line parser needs to know about an option with the function that stores
// its value. The table below feeds both OptionRules and TakeOption, so an option is added in one
// place.
struct LauncherOption {
    command_line::OptionRule rule;
    Taker take;
};

// Every option of cvsetup. A repeatable one (--drive, --env, --fault) adds each value
// it is given; any other given twice keeps its last.
const LauncherOption kLauncherOptions[] = {
    {{"--help", command_line::ValueKind::kNone, "-h"}, TakeFlag},
    {{"--version", command_line::ValueKind::kNone, nullptr}, TakeFlag},
    {{"--demo", command_line::ValueKind::kNone, nullptr}, TakeFlag},
    {{"--keep", command_line::ValueKind::kNone, nullptr}, TakeFlag},
    {{"--images", command_line::ValueKind::kNone, nullptr}, TakeFlag},
    {{"--quiet", command_line::ValueKind::kNone, nullptr}, TakeFlag},
    {{"--drive", command_line::ValueKind::kRequired, nullptr}, TakeDrive},
    {{"--floppies", command_line::ValueKind::kRequired, nullptr}, TakeFloppies},
    {{"--start", command_line::ValueKind::kRequired, nullptr}, TakeStart},
    {{"--cwd", command_line::ValueKind::kRequired, nullptr}, TakeCwd},
    {{"--env", command_line::ValueKind::kRequired, nullptr}, TakeEnv},
    {{"--adapter", command_line::ValueKind::kRequired, nullptr}, TakeAdapter},
    {{"--memory", command_line::ValueKind::kRequired, nullptr}, TakeMemory},
    {{"--keys", command_line::ValueKind::kRequired, nullptr}, TakeKeys},
    {{"--screen", command_line::ValueKind::kRequired, nullptr}, TakeFile},
    {{"--screen-attr", command_line::ValueKind::kRequired, nullptr}, TakeFile},
    {{"--last-screen", command_line::ValueKind::kRequired, nullptr}, TakeFile},
    {{"--record", command_line::ValueKind::kRequired, nullptr}, TakeFile},
    {{"--journal", command_line::ValueKind::kRequired, nullptr}, TakeFile},
    {{"--rollback", command_line::ValueKind::kJoined, nullptr}, TakeRollback},
    {{"--rollback-dir", command_line::ValueKind::kRequired, nullptr}, TakeRollbackDir},
    {{"--recover", command_line::ValueKind::kRequired, nullptr}, TakeRollbackDir},
    {{"--stop-after-change", command_line::ValueKind::kRequired, nullptr}, TakeStopAfterChange},
    {{"--fault", command_line::ValueKind::kRequired, nullptr}, TakeFault},
};

}  // namespace

const std::vector<command_line::OptionRule>& OptionRules() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::vector<command_line::OptionRule> rules = [] {
        std::vector<command_line::OptionRule> out;
        for (const LauncherOption& option : kLauncherOptions) {
            out.push_back(option.rule);
        }
        return out;
    }();
    return rules;
}

// Only rule.name is compared, not the short form, so option.name has to hold the long name. The
// taker's own result and message are passed straight on.
bool TakeOption(const command_line::Option& option, Options* options, std::string* error) {
    for (const LauncherOption& entry : kLauncherOptions) {
        if (option.name == entry.rule.name) {
            return entry.take(option, options, error);
        }
    }
    *error = "unknown option \"" + option.name + "\"";
    return false;
}

// Cuts the text from both ends: the kind and letter from the front, then =CODE and the '+' from
// the back, which leaves N. For example "KIND:c:3+=5", with a known kind, gives letter C, nth 3,
// fromThenOn set and dosError 5. *fault is written only on success.
bool ParseFault(const std::string& text, machine::InjectedFault* fault, std::string* error) {
    auto fail = [&](const std::string& message) {
        *error = "--fault " + text + ": " + message;
        return false;
    };
    size_t colon = text.find(':');
    // The bound on colon + 2 is tested before either character after the colon is read. "KIND:C:"
    // with nothing behind it passes here and is refused further down, where ParseCount gets an
    // empty N.
    if (colon == std::string::npos || colon + 2 >= text.size() || text[colon + 2] != ':' ||
        !std::isalpha(static_cast<unsigned char>(text[colon + 1]))) {
        return fail("expected KIND:L:N[+][=CODE]");
    }
    machine::InjectedFault out;
    if (!machine::FaultKindFromName(text.substr(0, colon), &out.kind)) {
        // The message lists the kinds from the machine's own names, so it follows any change to
        // them.
        std::string kinds;
        for (int kind = 0; kind < machine::kFaultKinds; ++kind) {
            kinds += std::string(kind == 0 ? "" : ", ") +
                     machine::FaultKindName(static_cast<machine::Fault>(kind));
        }
        return fail("unknown kind \"" + text.substr(0, colon) + "\" (" + kinds + ")");
    }
    out.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[colon + 1])));
    std::string rest = text.substr(colon + 3);
    std::string code;
    // The code must go before the '+' is looked for: "3+=5" leaves "3+", whose last character is
    // then the '+'. In the order "3=5+" the code would be "5+", which ParseCount refuses.
    if (size_t equals = rest.find('='); equals != std::string::npos) {
        code = rest.substr(equals + 1);
        rest = rest.substr(0, equals);
        long long value = 0;
        if (!machine::ParseCount(code, &value) || value < 1 || value > 255) {
            return fail("=CODE takes a DOS error code from 1 to 255");
        }
        out.dosError = static_cast<int>(value);
    }
    if (!rest.empty() && rest.back() == '+') {
        out.fromThenOn = true;
        rest.pop_back();
    }
    long long nth = 0;
    // The upper limit of 1000000000 makes the cast to int below lossless.
    if (!machine::ParseCount(rest, &nth) || nth < 1 || nth > 1000000000) {
        return fail("N counts the calls from 1");
    }
    out.nth = static_cast<int>(nth);
    *fault = out;
    return true;
}

// Writes a fault back in the form ParseFault reads, with the letter in upper case if it came from
// there. A dosError of 0 prints no =CODE, which is unambiguous because ParseFault accepts codes
// only from 1.
std::string FaultText(const machine::InjectedFault& fault) {
    std::string text = std::string(machine::FaultKindName(fault.kind)) + ":" + fault.letter + ":" +
                       std::to_string(fault.nth) + (fault.fromThenOn ? "+" : "");
    if (fault.dosError != 0) {
        text += "=" + std::to_string(fault.dosError);
    }
    return text;
}

// Holds the rules between options. They are checked once all options are stored, so their order on
// the command line makes no difference: "--keep --demo" is as good as "--demo --keep".
bool CheckOptions(const Options& options, std::string* error) {
    if (options.keep && !options.demo) {
        *error = "--keep belongs to --demo";
        return false;
    }
    if (options.images && !options.demo) {
        *error = "--images belongs to --demo";
        return false;
    }
    if (!options.recordFile.empty() && options.headless) {
        *error = "--record records a terminal run; it does not go with --keys";
        return false;
    }
    return true;
}

// Splits the command line by the rules first, starting at index 1 to pass over the program's name,
// then stores each option in order and checks the combination. *options is assigned only when all
// of it succeeds. A command line the parser itself rejects fails even with --help present.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
    command_line::Parsed parsed;
    if (!command_line::Parse(argc, argv, 1, OptionRules(), &parsed, error)) {
        return false;
    }
    // --help and --version answer whatever else is given, as in cvinf and
    // cvpack: an operand or a bad value beside them is no error.
    const bool answers = parsed.Has("--help") || parsed.Has("--version");
    if (!parsed.operands.empty() && !answers) {
        *error = "unexpected argument \"" + parsed.operands.front() +
                 "\" (cvsetup takes options only)";
        return false;
    }
    Options out;
    for (const command_line::Option& option : parsed.options) {
        std::string problem;
        // Each option is still taken when help or version was asked for, since a bad value may
        // stand before the flag that has to be set. The message goes into a local first, so a
        // forgiven problem leaves *error untouched.
        if (!TakeOption(option, &out, &problem) && !answers) {
            *error = problem;
            return false;
        }
    }
    if (!answers && !CheckOptions(out, error)) {
        return false;
    }
    *options = out;
    return true;
}

}  // namespace launcher
