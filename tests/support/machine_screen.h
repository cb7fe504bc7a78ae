// The final screen of a machine run read back as rows or cells, for the
// fixtures that run the program and the failure messages of their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/text_output.h"
#include "machine/machine.h"

namespace script_run {

// The text of a screen, one string per row, always kConsoleRows rows.
inline std::vector<std::string> SplitRows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) rows.push_back(line);
    rows.resize(kConsoleRows);
    return rows;
}

// The rows of a screen dumped by a "dump @DIR/NAME" event.
inline std::vector<std::string> DumpedRows(const std::string& dir, const std::string& name) {
    std::ifstream in(std::filesystem::path(dir) / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return SplitRows(text.str());
}

inline uint8_t AttributeAt(int row, int column) {
    return machine::ScreenCells()[row * kConsoleColumns + column].attribute;
}

inline uint8_t CharacterAt(int row, int column) {
    return machine::ScreenCells()[row * kConsoleColumns + column].character;
}

// The cells of one row from column, count cells, as raw CP437 bytes.
inline std::string CellText(int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>(CharacterAt(row, column + i));
    return text;
}

// The rows numbered, for failure messages.
inline std::string Dump(const std::vector<std::string>& rows) {
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        text += (i < 10 ? " " : "") + std::to_string(i) + "|" + rows[i] + "\n";
    }
    return text;
}

}  // namespace script_run
