// --rollback and --recover in the launcher.
#include "launcher/rollback_run.h"

#include <signal.h>

#include <cstdio>
#include <iterator>

#include "launcher/launcher.h"
#include "machine/stop_request.h"

namespace launcher {
namespace {

// The position of a signal here is also its index in g_previous.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct sigaction g_previous[std::size(kStopSignals)];
bool g_handlersInstalled = false;

void OnStopSignal(int signal) {
    machine::RequestStop(signal);
}

// Keeps the earlier action of each signal for RemoveStopHandlers. The zeroed sa_flags leave out
// SA_RESTART, so a blocking call that one of these signals interrupts can fail with EINTR.
void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        sigaction(kStopSignals[i], &action, &g_previous[i]);
    }
    g_handlersInstalled = true;
    machine::DeferStops(true);
}

// The flag makes a call without installed handlers, or a second call, do nothing; otherwise an
// unfilled g_previous would replace the process's real actions. The deferral set by
// InstallStopHandlers stays on until EndBySignalIfStopped ends it.
void RemoveStopHandlers() {
    if (g_handlersInstalled) {
        for (size_t i = 0; i < std::size(kStopSignals); ++i) {
            sigaction(kStopSignals[i], &g_previous[i], nullptr);
        }
        g_handlersInstalled = false;
    }
}

// The places to search, the given directory first. The default is added even when --rollback-dir
// is given, because an earlier run may have recorded there. The two are compared as text, so two
// spellings of one directory are both listed.
std::vector<std::string> RollbackBases(const Options& options) {
    std::vector<std::string> bases;
    if (!options.rollbackDir.empty()) {
        bases.push_back(options.rollbackDir);
    }
    std::string fallback = machine::DefaultRollbackBase();
    if (!fallback.empty() && fallback != options.rollbackDir) {
        bases.push_back(fallback);
    }
    return bases;
}

// An empty report gives "", so a caller can append or print the result without a check.
std::string ReportLines(const machine::RollbackReport& report) {
    std::string text;
    for (const std::string& line : report.undone) {
        text += "rolled back: " + line + "\n";
    }
    for (const std::string& path : report.leftAlone) {
        text += "rolled back: left " + path + " as it is (changed since the run)\n";
    }
    for (const std::string& line : report.failures) {
        text += "rolled back: could not undo: " + line + "\n";
    }
    return text;
}

}  // namespace

std::vector<std::string> DriveRoots(const machine::Config& config) {
    std::vector<std::string> roots;
    for (const machine::DriveSpec& drive : config.drives) {
        roots.insert(roots.end(), drive.disks.begin(), drive.disks.end());
    }
    return roots;
}

// Looks at the drives whatever --rollback says, so a run that records nothing is refused as well.
// Only the first directory found under a base is named; further ones show up at the next attempt.
std::string UnfinishedRollbackRefusal(const Options& options) {
    std::vector<std::string> roots = DriveRoots(options.config);
    for (const std::string& base : RollbackBases(options)) {
        std::vector<std::string> found = machine::UnfinishedRollbacks(base, roots);
        // A recording still in progress is told apart first, since the advice below, to recover or
        // remove the directory, would be wrong while its run goes on.
        if (!found.empty() && machine::RollbackInProgress(found.front())) {
            return "a run in progress records a rollback in " + found.front() +
                   " for a drive of this run; wait until it has ended";
        }
        if (!found.empty()) {
            return "an unfinished rollback in " + found.front() +
                   " names a drive of this run; undo it with --recover " + found.front() +
                   " (or remove that directory)";
        }
    }
    return "";
}

bool StartRollback(const Options& options, std::string* error) {
    // Set before the test for kNever, so the limit is passed on even when nothing is recorded.
    if (options.stopAfterChange > 0) {
        machine::SetStopAfterChange(options.stopAfterChange);
    }
    if (options.rollback == Options::Rollback::kNever) {
        return true;
    }
    // Recording uses a single base, while UnfinishedRollbackRefusal searches both.
    std::string base =
        options.rollbackDir.empty() ? machine::DefaultRollbackBase() : options.rollbackDir;
    if (!machine::RollbackBegin(base, DriveRoots(options.config), error)) {
        return false;
    }
    // Installed only after RollbackBegin succeeded: a failed start leaves the signal actions as
    // they were.
    InstallStopHandlers();
    return true;
}

std::string FinishRollback(const Options& options, int code, bool* rolledBack) {
    *rolledBack = false;
    if (!machine::RollbackActive()) {
        RemoveStopHandlers();
        return "";
    }
    // With kUnlessGoesOn, code 1 keeps the changes and any other code, 0 included, undoes them;
    // with kAlways, code 1 undoes them too.
    bool undo = options.rollback == Options::Rollback::kAlways || code != 1;
    // A signal during the undo waits for its end (the process then ends by
    // it): closing the terminal sends its hang-up just as the run ends.
    machine::RollbackReport report = machine::RollbackFinish(undo);
    RemoveStopHandlers();
    *rolledBack = undo;
    std::string text = ReportLines(report);
    if (!report.failures.empty()) {
        text += "rolled back: what could not be undone is kept in the rollback directory\n";
    }
    return text;
}

// An undo that could not start and one that left failures both return kExitNoMachine. With three
// changes undone and one failure, it prints "3 changes undone; some could not be undone" and does
// not return 0.
int RecoverRun(const Options& options, const char* program) {
    machine::RollbackReport report;
    std::string error;
    if (!machine::RollbackRecover(options.recoverDir, &report, &error)) {
        std::fprintf(stderr, "%s: --recover: %s\n", program, error.c_str());
        return kExitNoMachine;
    }
    std::fputs(ReportLines(report).c_str(), stdout);
    std::printf("%s: recovered %s: %zu %s undone%s\n", program, options.recoverDir.c_str(),
                report.undone.size(), report.undone.size() == 1 ? "change" : "changes",
                report.failures.empty() ? "" : "; some could not be undone (the directory stays)");
    return report.failures.empty() ? 0 : kExitNoMachine;
}

// The signal is read before the deferral ends. The default action is then set, because the action
// restored by RemoveStopHandlers may ignore or catch the signal, and raising it lets the parent
// process see a death by signal instead of an exit code. Without a stop request, only the deferral
// is ended.
void EndBySignalIfStopped() {
    int signal = machine::StopRequested();
    machine::DeferStops(false);
    if (signal != 0) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        raise(signal);
    }
}

}  // namespace launcher
