// The command-line conventions of the authoring tools: "--opt=value" as well
// as "--opt value", options before, between or after operands, "--" ends
// the options (everything after it is an operand, "-" included), a usage
// error is one line on standard error that ends in "try '--help'", as
// cvpack's and the launcher's do.
// Header only, so that every tool folder can use it without a library.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace command_line {

struct OptionForm {
    const char* name;       // "--format"
    bool takesValue;        // "--format html" or "--format=html"
    const char* shortName;  // "-f" or null
};

struct Option {
    std::string name;   // the form's long name, whichever spelling was used
    std::string value;  // empty for a flag
};

struct Parsed {
    std::vector<std::string> operands;
    std::vector<Option> options;  // in command-line order

    bool Has(const std::string& name) const {
        for (const Option& option : options) {
            if (option.name == name)
                return true;
        }
        return false;
    }
    // The last value given for name, or fallback.
    std::string Value(const std::string& name, const std::string& fallback = "") const {
        std::string value = fallback;
        for (const Option& option : options) {
            if (option.name == name)
                value = option.value;
        }
        return value;
    }
};

// Parses argv[first..argc). False with problem set on an unknown option, a
// missing value or a value given to a flag.
inline bool Parse(int argc, char** argv, int first, const std::vector<OptionForm>& forms,
                  Parsed* parsed, std::string* problem) {
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        std::string argument = argv[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            parsed->operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = argument;
        std::string value;
        bool hasValue = false;
        size_t equals = argument.find('=');
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            hasValue = true;
        }
        const OptionForm* form = nullptr;
        for (const OptionForm& candidate : forms) {
            if (name == candidate.name ||
                (candidate.shortName != nullptr && name == candidate.shortName)) {
                form = &candidate;
                break;
            }
        }
        if (form == nullptr) {
            *problem = "unknown option \"" + name + "\"";
            return false;
        }
        if (!form->takesValue && hasValue) {
            *problem = std::string(form->name) + " takes no value";
            return false;
        }
        if (form->takesValue && !hasValue) {
            if (i + 1 >= argc) {
                *problem = std::string(form->name) + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        parsed->options.push_back(Option{form->name, value});
    }
    return true;
}

// The one line of a usage error on standard error; returns the usage exit
// code.
inline int UsageError(const char* tool, const std::string& problem, int code = 2) {
    std::fprintf(stderr, "%s: %s; try '--help'\n", tool, problem.c_str());
    return code;
}

}  // namespace command_line
