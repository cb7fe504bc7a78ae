// Opens a page of the tools' output in a headless browser and reads back what
// a script on the page measured there: the text of its <div id="measured">.
// Tests skip themselves where no browser is installed (Browser is empty).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cvinf_run.h"

namespace headless_browser {

namespace fs = std::filesystem;

// The first headless-capable browser on the path, or "" where there is none.
inline std::string Browser() {
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        std::string probe = std::string("command -v ") + name + " > /dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return name;
    }
    return std::string();
}

// Loads page in browser with a window of windowSize ("900,700"), its profile
// and the DOM it ends with kept beside the page, and gives the measured text.
inline void Measure(const std::string& browser, const fs::path& page, const char* windowSize,
                    std::string* measured) {
    const fs::path dir = page.parent_path();
    std::string command = "timeout 90 " + browser +
                          " --headless --no-sandbox --disable-gpu --window-size=" + windowSize +
                          " --user-data-dir=" + cvinf_run::Quote((dir / "profile").string()) +
                          " --dump-dom " + cvinf_run::Quote("file://" + page.string()) + " > " +
                          cvinf_run::Quote((dir / "dom").string()) + " 2> /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string dom = cvinf_run::ReadFile(dir / "dom");
    size_t at = dom.find("<div id=\"measured\">");
    ASSERT_NE(at, std::string::npos) << dom.substr(0, 400);
    *measured = dom.substr(at + 19, dom.find("</div>", at) - at - 19);
}

}  // namespace headless_browser
