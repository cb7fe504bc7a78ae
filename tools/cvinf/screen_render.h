// The forms in which cvinf prints the virtual machine's screen: plain text
// and attributes (the launcher's --screen and --screen-attr forms), ANSI
// colour text for a terminal, and an HTML page of the 80x25 cells.
#pragma once

#include <string>

namespace cvinf {

enum class ScreenFormat { kText, kAttr, kAnsi, kHtml };

// "text", "attr", "ansi" or "html"; false for anything else.
bool ParseScreenFormat(const std::string& name, ScreenFormat* format);
// The machine's current screen in that form.
std::string RenderScreen(ScreenFormat format);

}  // namespace cvinf
