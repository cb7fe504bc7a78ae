// The adapter decision in the running program, through the launcher: the
// fatal message line of a start without SETUP.INF is drawn in slot 5's
// reversed colours, white on blue giving 71h, and 70h on the displays that
// get the monochrome mapping.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/test_scratch.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    lines.resize(25);
    return lines;
}

// The row of 80 two-digit attributes, all the same.
std::string Row(const char* attribute) {
    std::string row;
    for (int i = 0; i < 80; ++i) {
        if (i > 0)
            row += ' ';
        row += attribute;
    }
    return row;
}

TEST(LauncherAdapter, FatalLineAttributeFollowsTheAdapter) {
    struct Case {
        const char* adapter;
        const char* messageAttribute;
    };
    const Case cases[] = {
        {"vga", "71"},  {"ega", "71"},  {"cga", "71"},  {"hercules", "71"},
        {"mcga", "70"}, {"mono", "70"}, {"none", "70"}, {"hercules-incolor", "71"},
    };
    for (const Case& c : cases) {
        fs::path dir = fs::path(CVSETUP_BINARY_DIR) / "console-scratch" /
                       script_run::TestScratchName(std::string("launcher/") + c.adapter);
        fs::remove_all(dir);
        fs::create_directories(dir / "a");
        std::ofstream(dir / "keys.txt") << "# no keys\n";
        std::string command =
            std::string(CVSETUP_BINARY_DIR) + "/cvsetup --drive 'A:=" + (dir / "a").string() +
            ",removable' --adapter " + c.adapter + " --keys '" + (dir / "keys.txt").string() +
            "' --screen '" + (dir / "screen.txt").string() + "' --screen-attr '" +
            (dir / "attr.txt").string() + "' >/dev/null 2>&1";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.adapter;
        EXPECT_EQ(WEXITSTATUS(status), 8) << c.adapter;
        std::vector<std::string> text = Lines(dir / "screen.txt");
        std::vector<std::string> attributes = Lines(dir / "attr.txt");
        EXPECT_EQ(text[22], "Information file is not in current directory.") << c.adapter;
        EXPECT_EQ(attributes[22], Row(c.messageAttribute)) << c.adapter;
        EXPECT_EQ(attributes[0], Row("07")) << c.adapter;
        EXPECT_EQ(attributes[24], Row("07")) << c.adapter;
    }
}

}  // namespace
