// cvinf show --all --format html on the demo script, opened in headless
// Chromium: every screen of the script is on the page, titled with its name,
// and no screen overlaps its neighbour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cvinf_run.h"

namespace {

namespace fs = std::filesystem;
using cvinf_run::Cvinf;
using cvinf_run::Quote;

std::string Browser() {
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        std::string probe = std::string("command -v ") + name + " > /dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return name;
    }
    return std::string();
}

// Measures the page in the browser: the number of sections, the names in
// their titles, and the pairs of sections whose boxes intersect.
const char kMeasure[] = R"(<script>
window.addEventListener('load', () => {
  const sections = [...document.querySelectorAll('section')];
  const boxes = sections.map(s => s.getBoundingClientRect());
  let overlaps = 0;
  for (let i = 0; i < boxes.length; i++)
    for (let j = i + 1; j < boxes.length; j++) {
      const a = boxes[i], b = boxes[j];
      if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) overlaps++;
    }
  let empty = 0;
  for (const s of sections) {
    const pre = s.querySelector('pre');
    if (!pre || pre.getBoundingClientRect().height < 100 || pre.textContent.split('\n').length < 25) empty++;
  }
  const names = sections.map(s => s.querySelector('h2').textContent).join(',');
  const out = document.createElement('div');
  out.id = 'measured';
  out.textContent = 'sections=' + sections.length + ' overlaps=' + overlaps + ' empty=' + empty +
                    ' names=' + names;
  document.body.appendChild(out);
});
</script>
)";

TEST(CvinfSheet, EveryScreenOfTheDemoIsOnThePageWithoutOverlap) {
    std::string browser = Browser();
    if (browser.empty())
        GTEST_SKIP() << "no headless browser on this machine";
    auto dir = cvinf_run::Scratch("sheet");
    std::string demo = std::string(CVSETUP_SOURCE_DIR) + "/examples/demo/SETUP.INF";
    cvinf_run::Run run = Cvinf(dir, "show " + Quote(demo) + " --all --format html");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string page = run.out;
    size_t end = page.rfind("</body>");
    ASSERT_NE(end, std::string::npos);
    page.insert(end, kMeasure);
    std::ofstream(dir / "sheet.html", std::ios::binary) << page;

    std::string command = "timeout 90 " + browser +
                          " --headless --no-sandbox --disable-gpu --window-size=1400,900"
                          " --user-data-dir=" +
                          Quote((dir / "profile").string()) + " --dump-dom " +
                          Quote("file://" + (dir / "sheet.html").string()) + " > " +
                          Quote((dir / "dom").string()) + " 2> /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string dom = cvinf_run::ReadFile(dir / "dom");
    size_t at = dom.find("<div id=\"measured\">");
    ASSERT_NE(at, std::string::npos) << dom.substr(0, 400);
    std::string measured = dom.substr(at + 19, dom.find("</div>", at) - at - 19);
    // The demo script defines all 48 screens.
    EXPECT_EQ(
        measured.rfind("sections=48 overlaps=0 empty=0 names=[screen header],[screen footer],", 0),
        0u)
        << measured;
    EXPECT_NE(measured.find(",[screen netless]"), std::string::npos) << measured;
}

}  // namespace
