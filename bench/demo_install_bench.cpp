// The whole demo installation, headless, as a user starts it: `cvsetup
// --demo --keys FILE` (the sandbox made, the three floppy disks installed
// onto C: with two disk changes, LUM.INI edited, the sandbox removed), run
// several times. Prints the wall time of each run (median and fastest) and
// the peak resident memory of the process.
//
//     demo_install_bench [CVSETUP] [RUNS]
//
// CVSETUP defaults to the cvsetup beside this program.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// welcome, inlumen, lumconfirm, directory; disks 2 and 3 when asked for;
// Enter on the closing screen lumen.
const char kKeys[] =
    "ENTER ENTER ENTER ENTER\n"
    "insert A: 2\nENTER\n"
    "insert A: 3\nENTER\n"
    "ENTER\n";

struct RunResult {
    int exitCode = -1;
    double seconds = 0;
    long maxRssKb = 0;
};

RunResult RunOnce(const std::string& cvsetup, const std::string& keys, const std::string& log) {
    RunResult result;
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        std::FILE* out = std::freopen(log.c_str(), "w", stdout);
        std::FILE* err = std::freopen(log.c_str(), "a", stderr);
        (void)out;
        (void)err;
        setsid();  // no controlling terminal: the run stays headless
        execl(cvsetup.c_str(), cvsetup.c_str(), "--demo", "--keys", keys.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.maxRssKb = usage.ru_maxrss;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string cvsetup =
        argc > 1 ? argv[1] : (fs::path(argv[0]).parent_path() / "cvsetup").string();
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    fs::path scratch =
        fs::temp_directory_path() / ("demo-install-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    std::string keys = (scratch / "keys.txt").string();
    std::string log = (scratch / "run.log").string();
    std::ofstream(keys) << kKeys;

    std::vector<double> seconds;
    long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        RunResult run = RunOnce(cvsetup, keys, log);
        if (run.exitCode != 1) {
            std::ifstream in(log);
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            std::fprintf(stderr, "run %d ended with exit code %d, not 1:\n%s", i + 1, run.exitCode,
                         text.c_str());
            fs::remove_all(scratch);
            return 1;
        }
        seconds.push_back(run.seconds);
        peakKb = std::max(peakKb, run.maxRssKb);
    }
    fs::remove_all(scratch);
    std::sort(seconds.begin(), seconds.end());
    std::printf("whole demo install (cvsetup --demo --keys), %d runs\n", runs);
    std::printf("  wall time: median %.1f ms, fastest %.1f ms, slowest %.1f ms\n",
                seconds[seconds.size() / 2] * 1000, seconds.front() * 1000, seconds.back() * 1000);
    std::printf("  peak resident memory of the process: %ld KB\n", peakKb);
    return 0;
}
