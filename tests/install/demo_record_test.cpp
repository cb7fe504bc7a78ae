// A whole demo installation typed in a real terminal (tmux) with --record
// and --journal, then played again headless from the recorded key script:
// the same exit code, the same closing screen, the same files on the
// machine's drive and the same journal. The journal is also checked against
// the files found on the drive afterwards. Skipped where tmux is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The one sandbox --demo --keep left under dir.
fs::path Sandbox(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind("cvsetup-demo-", 0) == 0)
            return entry.path();
    }
    return {};
}

// Every file under root, by its path below root, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
        }
    }
    return files;
}

// The journal with the sandbox's host paths made neutral, and the dates
// set: those come from the sources' times, which each sandbox's copy of the
// demo gets afresh.
std::string Neutral(std::string journal, const std::string& sandbox) {
    for (size_t at; (at = journal.find(sandbox)) != std::string::npos;) {
        journal.replace(at, sandbox.size(), "SANDBOX");
    }
    std::string out;
    for (std::string line : Lines(journal)) {
        size_t colon = line.find(": ");
        size_t host = line.rfind(" (host ");
        if (line.rfind("dated ", 0) == 0 && colon != std::string::npos && host > colon) {
            line.replace(colon + 2, host - colon - 2, "DATE");
        }
        out += line + "\n";
    }
    return out;
}

// "written C:\LEARN\X.EXE: 1234 bytes (host /s/machine/LEARN/X.EXE)": every
// file the journal says was written, with its last size, and every file
// made, deleted or renamed away, from the journal's lines in order.
struct JournalFiles {
    std::map<std::string, long long> size;  // host path -> last written size
    std::map<std::string, bool> present;    // host path -> there at the end
};

JournalFiles Read(const std::string& journal) {
    JournalFiles files;
    for (const std::string& line : Lines(journal)) {
        size_t host = line.rfind(" (host ");
        if (host == std::string::npos || line.back() != ')') {
            ADD_FAILURE() << "journal line without its host path: " << line;
            continue;
        }
        std::string path = line.substr(host + 7, line.size() - host - 8);
        std::string head = line.substr(0, host);
        if (head.rfind("created ", 0) == 0) {
            files.present[path] = true;
        } else if (head.rfind("written ", 0) == 0) {
            size_t colon = head.rfind(": ");
            if (colon == std::string::npos) {
                ADD_FAILURE() << "a written file without its size: " << line;
                continue;
            }
            files.size[path] = std::stoll(head.substr(colon + 2));
            files.present[path] = true;
        } else if (head.rfind("deleted ", 0) == 0) {
            files.present[path] = false;
            files.size.erase(path);
        } else if (head.rfind("renamed ", 0) == 0) {
            // "renamed C:\A -> C:\B (host OLD -> NEW)"
            size_t to = path.find(" -> ");
            if (to == std::string::npos) {
                ADD_FAILURE() << "a rename without its new host path: " << line;
                continue;
            }
            std::string target = path.substr(to + 4);
            path.resize(to);
            files.present[path] = false;
            files.present[target] = true;
            if (files.size.count(path))
                files.size[target] = files.size[path];
            files.size.erase(path);
        }
    }
    return files;
}

TEST(DemoRecord, ATerminalInstallPlaysAgainHeadlessToTheSameFiles) {
    if (!tmux_test::Session::Available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    const fs::path scratch = fs::path(CVSETUP_BINARY_DIR) / "install-scratch" / "DemoRecord";
    fs::remove_all(scratch);
    fs::create_directories(scratch / "live");
    fs::create_directories(scratch / "replay");
    const std::string cvsetup = std::string(CVSETUP_BINARY_DIR) + "/cvsetup";
    const fs::path keys = scratch / "session.keys";
    tmux_test::Session tmux("cvsetup-record");
    const std::string command =
        "TMPDIR=" + tmux_test::Quote((scratch / "live").string()) + " TERM=xterm-256color " +
        tmux_test::Quote(cvsetup) + " --demo --keep --record " + tmux_test::Quote(keys.string()) +
        " --journal " + tmux_test::Quote((scratch / "live.journal").string()) +
        " >/dev/null; echo EXIT=$?; sleep 60";
    ASSERT_TRUE(tmux.Start(command, 80, 27));
    struct Step {
        const char* waitFor;
        const char* keys;
    } steps[] = {
        {"Welcome to Setup for Learning Lumen", "Enter"},
        {"Before You Begin", "Enter"},
        {"Lumen Found", "Enter"},
        {"Choose a Directory", "Enter"},
        {"Please insert Learning Lumen Disk 2", "F11"},
        {"A: disk 2/3 (DISK2)", "Enter"},
        {"Please insert Learning Lumen Disk 3", "F11"},
        {"A: disk 3/3 (DISK3)", "Enter"},
        {"Ready to Continue in Lumen", nullptr},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(tmux.WaitFor(step.waitFor)) << step.waitFor << "\n" << tmux.Capture();
        if (step.keys)
            tmux.Keys(step.keys);
    }
    // The closing screen as the terminal shows it, before the last Enter.
    std::vector<std::string> live = Lines(tmux.Capture());
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("EXIT=1", true)) << tmux.Capture(true);

    const std::string recorded = ReadFile(keys);
    EXPECT_NE(recorded.find("insert A: 2\nENTER\ninsert A: 3\nENTER\nENTER\n"), std::string::npos)
        << recorded;
    // Played again, with a dump where the terminal was read.
    const size_t last = recorded.rfind("ENTER");
    ASSERT_NE(last, std::string::npos);
    const fs::path replayKeys = scratch / "replay.keys";
    std::ofstream(replayKeys) << recorded.substr(0, last) << "dump "
                              << (scratch / "closing.txt").string() << "\n"
                              << recorded.substr(last);
    const std::string replay = "TMPDIR=" + tmux_test::Quote((scratch / "replay").string()) + " " +
                               tmux_test::Quote(cvsetup) + " --demo --keep --keys " +
                               tmux_test::Quote(replayKeys.string()) + " --journal " +
                               tmux_test::Quote((scratch / "replay.journal").string()) +
                               " >/dev/null 2>" + tmux_test::Quote((scratch / "err").string());
    int status = std::system(replay.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(ReadFile(scratch / "err"), "cvsetup: exit 1: closing screen lumen\n");

    std::vector<std::string> closing = Lines(ReadFile(scratch / "closing.txt"));
    ASSERT_EQ(closing.size(), 25u);
    for (size_t row = 0; row < 25; ++row) {
        std::string shown = row < live.size() ? live[row] : "";
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        EXPECT_EQ(closing[row], shown) << "row " << row;
    }

    const fs::path liveBox = Sandbox(scratch / "live");
    const fs::path replayBox = Sandbox(scratch / "replay");
    ASSERT_FALSE(liveBox.empty());
    ASSERT_FALSE(replayBox.empty());
    std::map<std::string, std::string> liveFiles = Tree(liveBox / "machine");
    std::map<std::string, std::string> replayFiles = Tree(replayBox / "machine");
    EXPECT_EQ(liveFiles.size(), replayFiles.size());
    for (const auto& [path, bytes] : liveFiles) {
        auto other = replayFiles.find(path);
        ASSERT_NE(other, replayFiles.end()) << path << " missing after the replay";
        EXPECT_TRUE(other->second == bytes) << path << " differs after the replay";
    }
    EXPECT_GT(liveFiles.count("LEARN/SETUP.SUB"), 0u);

    const std::string liveJournal = ReadFile(scratch / "live.journal");
    const std::string replayJournal = ReadFile(scratch / "replay.journal");
    EXPECT_FALSE(liveJournal.empty());
    EXPECT_EQ(Neutral(liveJournal, liveBox.string()), Neutral(replayJournal, replayBox.string()));

    // The journal against the drive: every file it says is there is, with
    // the size it last wrote; every file on C: that the demo machine did not
    // bring is in the journal.
    JournalFiles journal = Read(liveJournal);
    for (const auto& [path, there] : journal.present) {
        EXPECT_EQ(fs::is_regular_file(path) || fs::is_directory(path), there) << path;
    }
    for (const auto& [path, size] : journal.size) {
        EXPECT_EQ(static_cast<long long>(fs::file_size(path)), size) << path;
    }
    const fs::path machine = fs::path(CVSETUP_SOURCE_DIR) / "examples/machine";
    for (const auto& [path, bytes] : liveFiles) {
        std::string host = (liveBox / "machine" / path).string();
        bool brought = fs::exists(machine / path) && ReadFile(machine / path) == bytes;
        if (!brought) {
            EXPECT_TRUE(journal.present.count(host) && journal.present[host])
                << host << " changed but is not in the journal\n"
                << liveJournal;
        }
    }
    fs::remove_all(scratch);
}

}  // namespace
