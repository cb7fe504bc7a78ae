// The forms in which cvinf prints the virtual machine's screen: plain text
// and attributes (the launcher's --screen and --screen-attr forms), ANSI
// colour text for a terminal, an HTML page of the 80x25 cells, and an SVG
// picture of them for authors' documentation.
#pragma once

#include <string>
#include <vector>

namespace cvinf {

// kHtmlScreen: the cells as one <pre> element, for a page of several.
enum class ScreenFormat { kText, kAttr, kAnsi, kHtml, kHtmlScreen, kSvg };

// One screen of a script, as drawn.
struct ShownScreen {
    std::string name;
    std::string rendered;
};

// "text", "attr", "ansi", "html" or "svg"; false for anything else.
bool ParseScreenFormat(const std::string& name, ScreenFormat* format);
// The machine's current screen in that form.
std::string RenderScreen(ScreenFormat format);
// Every screen on one page, each titled with its name: an HTML page (for
// kHtml, the screens rendered as kHtmlScreen) or the text forms one after
// another, each after a line "== [screen NAME]".
std::string RenderAllScreens(const std::string& title, const std::vector<ShownScreen>& screens,
                             ScreenFormat format);

}  // namespace cvinf
