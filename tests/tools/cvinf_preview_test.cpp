// Previews with the script's own values: cvinf show and try of one screen,
// and show --all, fill the variables the installer sets from the script
// (DEFAULTDEST, disk 1's sdisks name, the first file of filestocopy, drive
// A:), --set overrides them; show --format svg draws a screen as a picture,
// opened in headless Chromium as the HTML sheet is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "cvinf_run.h"
#include "headless_browser.h"

namespace {

namespace fs = std::filesystem;
using cvinf_run::Cvinf;
using cvinf_run::Quote;

// A script that stops after badsdisk, whose text shows every value a disk
// prompt and the copy page use.
std::string StarsScript() {
    std::string script =
        "[macro]\nDEFAULTDEST = \"C:\\STARS\\\"\n"
        "[list sdisks]\n0:COMMAND.COM,\"the DOS system disk\"\n1:SETUP.INF,\"Stars Disk 1\"\n"
        "2:MAPS\\SKY.MAP,\"Stars Disk 2\"\n"
        "[list filestocopy]\n1:MAPS\\*.MAP\n1:DATA\\STARS.EXE,\"STARS2.EXE\",1\n2:MAPS\\SKY.MAP\n";
    for (const char* name :
         {"header", "footer", "footer1", "footer2", "installing", "timestamperr", "nonvital",
          "pathtoolong", "helpframe", "mcopying", "badmacro", "insnewdisk", "insdiskpath", "nohelp",
          "insdiskpath2", "insdisknopath"}) {
        script += std::string("[screen ") + name + "]\n";
    }
    script +=
        "[screen badsdisk]\n{at 2 3}\nDrive %DRIVE is not ready: insert %DISKNAME.\n"
        "Copying %SPATH%SFILE to %DPATH%DFILE.\n";
    return script;
}

TEST(CvinfPreview, OneScreenShowsTheScriptsOwnValues) {
    auto dir = cvinf_run::Scratch("preview-values");
    std::ofstream(dir / "SETUP.INF") << StarsScript();
    const char kDrive[] = "Drive A: is not ready: insert Stars Disk 1.";
    const char kCopy[] = "Copying A:\\DATA\\STARS.EXE to C:\\STARS\\STARS2.EXE.";
    cvinf_run::Run show = Cvinf(dir, "show SETUP.INF badsdisk");
    ASSERT_EQ(show.exitCode, 0) << show.err;
    EXPECT_NE(show.out.find(kDrive), std::string::npos) << show.out;
    EXPECT_NE(show.out.find(kCopy), std::string::npos) << show.out;

    cvinf_run::Run all = Cvinf(dir, "show SETUP.INF --all");
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_NE(all.out.find(kDrive), std::string::npos) << all.out;
    EXPECT_NE(all.out.find(kCopy), std::string::npos);

    std::ofstream(dir / "keys") << "ENTER\n";
    cvinf_run::Run tried = Cvinf(dir, "try SETUP.INF badsdisk --keys keys --screen screen");
    EXPECT_EQ(tried.exitCode, 0) << tried.err;
    EXPECT_NE(cvinf_run::ReadFile(dir / "screen").find(kDrive), std::string::npos);

    cvinf_run::Run set = Cvinf(dir, "show SETUP.INF badsdisk --set DRIVE=B: --set 'DPATH=D:\\'");
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_NE(set.out.find("Drive B: is not ready: insert Stars Disk 1."), std::string::npos)
        << set.out;
    EXPECT_NE(set.out.find("to D:\\STARS2.EXE."), std::string::npos) << set.out;
}

TEST(CvinfPreview, AScreenNameWithASlipGetsTheNearestName) {
    auto dir = cvinf_run::Scratch("preview-name");
    std::ofstream(dir / "SETUP.INF") << StarsScript();
    cvinf_run::Run run = Cvinf(dir, "show SETUP.INF badsdsk");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "cvinf: the installer has no screen named badsdsk; did you mean badsdisk?; try "
              "'--help'\n");
    run = Cvinf(dir, "show SETUP.INF nothinglikeit");
    EXPECT_EQ(run.err, "cvinf: the installer has no screen named nothinglikeit; try '--help'\n");
}

// The picture measured in the browser: its size, the texts drawn, and
// whether the title, a box corner and the message are among them.
const char kMeasure[] = R"(<script>
window.addEventListener('load', () => {
  const svg = document.querySelector('svg');
  const box = svg.getBoundingClientRect();
  const texts = [...svg.querySelectorAll('text')];
  const all = texts.map(t => t.textContent).join('\n');
  let wide = 0;
  for (const t of texts) {
    const r = t.getBoundingClientRect();
    if (r.right > box.right + 1 || r.left < box.left - 1) wide++;
  }
  const out = document.createElement('div');
  out.id = 'measured';
  out.textContent = 'size=' + Math.round(box.width) + 'x' + Math.round(box.height) +
      ' outside=' + wide + ' corner=' + all.includes('\u2554') +
      ' message=' + all.includes('ready.') + ' note=' + all.includes('blinks');
  document.body.appendChild(out);
});
</script>
)";

TEST(CvinfPreview, AnSvgPictureOfAScreenOpensInTheBrowser) {
    auto dir = cvinf_run::Scratch("preview-svg");
    std::string demo = std::string(CVSETUP_SOURCE_DIR) + "/examples/demo/SETUP.INF";
    cvinf_run::Run run = Cvinf(dir, "show " + Quote(demo) + " badsdisk --format svg");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.out.rfind("<?xml", 0), 0u);
    EXPECT_NE(run.out.find("fill=\"#00aaaa\""), std::string::npos) << "the dialog's cyan";
    EXPECT_NE(run.out.find("\u2554"), std::string::npos) << "box drawing as Unicode";

    std::string browser = headless_browser::Browser();
    if (browser.empty())
        GTEST_SKIP() << "no headless browser on this machine";
    std::string svg = run.out.substr(run.out.find("<svg"));
    std::ofstream(dir / "picture.html", std::ios::binary)
        << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n"
        << svg << kMeasure << "</body></html>\n";
    std::string measured;
    ASSERT_NO_FATAL_FAILURE(
        headless_browser::Measure(browser, dir / "picture.html", "900,700", &measured));
    EXPECT_EQ(measured, "size=640x400 outside=0 corner=true message=true note=false");
}

}  // namespace
