// The warnings of cvinf check: what the installer accepts but an author
// would not want (text past its box, frame or column 79; UTF-8 or control
// bytes in text; undefined flag bits; disk numbers sdisks does not name; an
// input box or position off the screen; names that are not 8.3; screens the
// installer uses without the menu or input box they need; help links to
// undefined screens; a DEFAULTDEST the directory question would refuse).
// Each is "FILE:LINE: warning: TEXT".
#pragma once

#include <cstdint>
#include <string>

namespace cvinf {

// Forgets the lines of an earlier read and starts recording where each
// record of the script begins (through the reader's record observer).
void StartRecordingLines();

// The warning lines for the script just read; file is the name shown.
std::string ScriptWarnings(const std::string& file);

}  // namespace cvinf
