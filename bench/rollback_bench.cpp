// The cost of --rollback on the whole demo installation, headless: the demo's
// disks and machine copied to a scratch directory and installed with and
// without --rollback, once onto the fresh machine and once over an earlier
// installation (its LUM.BAK, DESKMGR.BAK and installed files in place),
// each as a run that goes on (exit 1, the record discarded) and as one that
// is undone (--rollback=always). Prints the median wall time of each and the
// largest size the rollback directory reached (sampled every 0.2 ms while
// the run goes).
//
//     rollback_bench [CVSETUP] [RUNS]
//
// CVSETUP defaults to the cvsetup beside this program; the demo disks are
// the ones the build laid out beside it (demo/DISK1 ...).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "headless_child.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kKeys[] = "ENTER ENTER ENTER ENTER insert A: 2 ENTER insert A: 3 ENTER ENTER\n";

unsigned long long TreeBytes(const fs::path& root) {
    unsigned long long bytes = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        if (it->is_regular_file(ignored)) {
            bytes += it->file_size(ignored);
        }
    }
    return bytes;
}

struct Measure {
    double seconds = 0;
    unsigned long long peakBytes = 0;
    int exitCode = -1;
};

Measure RunOnce(const std::vector<std::string>& args, const fs::path& state) {
    Measure measure;
    std::atomic<bool> done{false};
    std::atomic<unsigned long long> peak{0};
    std::thread watcher([&] {
        while (!done) {
            peak = std::max(peak.load(), TreeBytes(state));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    auto start = Clock::now();
    pid_t pid = bench::StartHeadless(args);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        measure.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    measure.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    done = true;
    watcher.join();
    measure.peakBytes = peak;
    return measure;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path here = fs::path(argv[0]).parent_path();
    std::string cvsetup = argc > 1 ? argv[1] : (here / "cvsetup").string();
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    fs::path disks = fs::path(cvsetup).parent_path() / "demo";
    fs::path machineDir = fs::path(CVSETUP_SOURCE_DIR) / "examples/machine";
    fs::path scratch = fs::temp_directory_path() / ("rollback-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    fs::path keys = scratch / "keys.txt";
    std::ofstream(keys) << kKeys;
    fs::path state = scratch / "state";

    // The machine as a case starts from, and the run's command line.
    auto prepare = [&](bool earlier) {
        fs::remove_all(scratch / "c");
        fs::copy(machineDir, scratch / "c", fs::copy_options::recursive);
        std::vector<std::string> args = {
            cvsetup,
            "--drive",
            "A:=" + (disks / "DISK1").string() + "," + (disks / "DISK2").string() + "," +
                (disks / "DISK3").string(),
            "--drive",
            "C:=" + (scratch / "c").string(),
            "--env",
            "PATH=C:\\DOS;C:\\LUMEN",
            "--env",
            "COMSPEC=C:\\COMMAND.COM",
            "--keys",
            keys.string(),
            "--rollback-dir",
            state.string(),
        };
        if (earlier && RunOnce(args, state).exitCode != 1) {
            std::fprintf(stderr, "the earlier installation did not end with exit 1\n");
            std::exit(1);
        }
        return args;
    };

    const struct {
        const char* what;
        bool earlier;
        const char* rollback;
    } kCases[] = {
        {"fresh machine, no --rollback", false, nullptr},
        {"fresh machine, --rollback, goes on", false, "--rollback"},
        {"fresh machine, --rollback=always, undone", false, "--rollback=always"},
        {"over an earlier installation, no --rollback", true, nullptr},
        {"over an earlier installation, --rollback, goes on", true, "--rollback"},
        {"over an earlier installation, --rollback=always, undone", true, "--rollback=always"},
    };
    std::printf("the demo installation with and without --rollback, %d runs each\n", runs);
    for (const auto& c : kCases) {
        std::vector<double> seconds;
        unsigned long long peak = 0;
        for (int i = 0; i < runs; ++i) {
            std::vector<std::string> args = prepare(c.earlier);
            if (c.rollback != nullptr) {
                args.push_back(c.rollback);
            }
            Measure m = RunOnce(args, state);
            if (m.exitCode != 1) {
                std::fprintf(stderr, "%s: exit %d\n", c.what, m.exitCode);
                fs::remove_all(scratch);
                return 1;
            }
            seconds.push_back(m.seconds);
            peak = std::max(peak, m.peakBytes);
        }
        std::sort(seconds.begin(), seconds.end());
        std::printf("  %-56s median %6.1f ms, rollback directory up to %llu bytes\n", c.what,
                    seconds[seconds.size() / 2] * 1000, peak);
    }
    fs::remove_all(scratch);
    return 0;
}
