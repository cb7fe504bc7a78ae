// The command line of cvsetup, cvinf and cvpack, read one way from a table
// of the options each takes: "--opt value" and "--opt=value"; a separate
// value that begins with "--" is refused (join it: "--opt=--x"); "--" ends
// the options (everything after it is an operand, "-" included); options
// stand before, between or after the operands; a usage error is one line on
// standard error ending in "; try '--help'". An option given again is kept
// again, in order: a repeatable option is one whose taker adds each value,
// any other keeps its last.
// It lives with the launcher so that cvsetup's launcher can use it and the
// tools above it can too; it includes no host header.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace command_line {

enum class ValueKind {
    kNone,      // a flag: "--quiet"; "--quiet=yes" is refused
    kRequired,  // "--opt value" or "--opt=value"
    kJoined,    // "--opt" alone, or "--opt=value" (cvpack's --name[=NAME])
};

struct OptionRule {
    const char* name;  // "--format"
    ValueKind value;
    const char* shortName;  // "-h", or null
};

struct Option {
    std::string name;  // the rule's long name, whichever spelling was used
    std::string value;
    bool hasValue = false;  // a value was given (it may be empty: "--start=")
    std::string typed;      // the spelling used ("-o" or "--output"), for messages
};

struct Parsed {
    std::vector<std::string> operands;
    std::vector<Option> options;  // in command-line order

    bool Has(const std::string& name) const;
    // The last value given for name, or fallback.
    std::string Value(const std::string& name, const std::string& fallback = "") const;
};

// Parses args against rules. False with a one-line problem (no "; try
// '--help'") on an unknown option, a missing value or a value given to a
// flag; the first such argument is named.
bool Parse(const std::vector<std::string>& args, const std::vector<OptionRule>& rules,
           Parsed* parsed, std::string* problem);
// The same for argv[first..argc).
bool Parse(int argc, const char* const* argv, int first, const std::vector<OptionRule>& rules,
           Parsed* parsed, std::string* problem);

// The rules of several tables as one; a name in more than one is kept once
// (the first table's form).
std::vector<OptionRule> Join(std::initializer_list<const std::vector<OptionRule>*> tables);

// "TOOL: PROBLEM; try '--help'" on standard error; returns code, the
// program's exit code for a usage error.
int UsageError(const char* tool, const std::string& problem, int code);

// A file named on the command line to be read: "" when it can be opened for
// reading and is no directory ("-", standard input, always can), else the
// problem, "cannot read PATH: REASON". Every program calls a missing or
// unreadable input file a usage error.
std::string InputProblem(const std::string& path);

}  // namespace command_line
