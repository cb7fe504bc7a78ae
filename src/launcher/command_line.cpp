// The command line of cvsetup, cvinf and cvpack (see command_line.h).
#include "launcher/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace command_line {

bool Parsed::Has(const std::string& name) const {
    for (const Option& option : options) {
        if (option.name == name) {
            return true;
        }
    }
    return false;
}

std::string Parsed::Value(const std::string& name, const std::string& fallback) const {
    std::string value = fallback;
    for (const Option& option : options) {
        if (option.name == name) {
            value = option.value;
        }
    }
    return value;
}

namespace {

const OptionRule* FindRule(const std::vector<OptionRule>& rules, const std::string& name) {
    for (const OptionRule& rule : rules) {
        if (name == rule.name || (rule.shortName != nullptr && name == rule.shortName)) {
            return &rule;
        }
    }
    return nullptr;
}

}  // namespace

bool Parse(const std::vector<std::string>& args, const std::vector<OptionRule>& rules,
           Parsed* parsed, std::string* problem) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& argument = args[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            parsed->operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Only a long option is joined to its value with '='.
        Option option;
        std::string name = argument;
        size_t equals = argument.find('=');
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            option.value = argument.substr(equals + 1);
            option.hasValue = true;
        }
        const OptionRule* rule = FindRule(rules, name);
        if (rule == nullptr) {
            *problem = "unknown option \"" + name + "\"";
            return false;
        }
        option.name = rule->name;
        option.typed = name;
        // A problem names the option as it was typed ("-o", not "--output").
        if (rule->value == ValueKind::kNone && option.hasValue) {
            *problem = name + " takes no value";
            return false;
        }
        if (rule->value == ValueKind::kRequired && !option.hasValue) {
            // A separate value that begins with "--" is the next option, not
            // a value: "--screen --quiet" lacks its file ("--screen=--x"
            // names one).
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                *problem = name + " needs a value";
                return false;
            }
            option.value = args[++i];
            option.hasValue = true;
        }
        parsed->options.push_back(std::move(option));
    }
    return true;
}

bool Parse(int argc, const char* const* argv, int first, const std::vector<OptionRule>& rules,
           Parsed* parsed, std::string* problem) {
    std::vector<std::string> args;
    for (int i = first; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return Parse(args, rules, parsed, problem);
}

std::vector<OptionRule> Join(std::initializer_list<const std::vector<OptionRule>*> tables) {
    std::vector<OptionRule> joined;
    for (const std::vector<OptionRule>* table : tables) {
        for (const OptionRule& rule : *table) {
            if (FindRule(joined, rule.name) == nullptr) {
                joined.push_back(rule);
            }
        }
    }
    return joined;
}

int UsageError(const char* tool, const std::string& problem, int code) {
    std::fprintf(stderr, "%s: %s; try '--help'\n", tool, problem.c_str());
    return code;
}

std::string InputProblem(const std::string& path) {
    if (path == "-") {
        return "";
    }
    // Non-blocking, so that a FIFO without a writer is no reason to wait.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return "cannot read " + path + ": " + std::strerror(errno);
    }
    struct stat info {};
    bool directory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    (void)::close(fd);  // opened only to see that it can be; nothing was read
    return directory ? "cannot read " + path + ": it is a directory" : "";
}

}  // namespace command_line
