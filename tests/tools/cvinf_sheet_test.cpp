// cvinf show --all --format html on the demo script, opened in headless
// Chromium: every screen of the script is on the page, titled with its name,
// and no screen overlaps its neighbour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cvinf_run.h"
#include "headless_browser.h"

namespace {

namespace fs = std::filesystem;
using cvinf_run::Cvinf;
using cvinf_run::Quote;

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
    std::string browser = headless_browser::Browser();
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

    std::string measured;
    ASSERT_NO_FATAL_FAILURE(
        headless_browser::Measure(browser, dir / "sheet.html", "1400,900", &measured));
    // The demo script defines all 48 screens.
    EXPECT_EQ(
        measured.rfind("sections=48 overlaps=0 empty=0 names=[screen header],[screen footer],", 0),
        0u)
        << measured;
    EXPECT_NE(measured.find(",[screen netless]"), std::string::npos) << measured;
}

}  // namespace
