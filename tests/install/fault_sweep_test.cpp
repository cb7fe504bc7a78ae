// The fault sweep over the whole demo installation (see fault_sweep.h): one
// test per installation and kind of call, each sweeping the call points on
// A: and C: that the fault-free run reaches. ctest runs a fixed subset of
// the call points; scripts/fault_sweep.sh runs them all and prints the table.
#include "fault_sweep.h"

#include <chrono>
#include <cstdio>
#include <tuple>

namespace demo_install::sweep {
namespace {

// Prints the table of everything swept in this process at its end.
class SweepTableReport : public ::testing::Environment {
  public:
    // googletest calls this once after the last test. The table is empty when no sweep ran, for
    // instance when a filter picked other tests, and then nothing is printed.
    void TearDown() override {
        if (Table().empty()) {
            return;
        }
        std::printf("\nFault sweep (%s call points):\n%s",
                    WholeSweep() ? "all" : "the ctest subset of", TableText().c_str());
        for (const std::string& line : DamageLog()) {
            std::printf("%s\n", line.c_str());
        }
        for (const std::string& line : StrayLog()) {
            std::printf("%s\n", line.c_str());
        }
        std::fflush(stdout);
    }
};
// The initializer registers the report before main runs, and googletest takes ownership of the
// object and deletes it, so nothing here may free it.
[[maybe_unused]] ::testing::Environment* const kReport =
    ::testing::AddGlobalTestEnvironment(new SweepTableReport);

// Whether a base name a dialog showed names the file: its installed name or
// its source name, or either in its packed form (the extension's last
// character replaced).
bool NamesFile(const std::string& shown, const std::string& installed, const std::string& source) {
    auto base = [](const std::string& path) {
        size_t slash = path.find_last_of("/\\");
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    for (const std::string& name : {base(installed), base(source)}) {
        // A packed name has the same length and differs in its last character only: LUMHELP.HL_
        // against LUMHELP.HLP agrees in the first 10 of 11 characters and matches. The empty name
        // that DialogFile gives when it finds no path is kept out, since size() - 1 would wrap
        // around.
        if (shown == name || (shown.size() == name.size() && !shown.empty() &&
                              shown.compare(0, shown.size() - 1, name, 0, name.size() - 1) == 0)) {
            return true;
        }
    }
    return false;
}

using Param = std::tuple<int, int>;  // scenario, kind

// The test fills earlierFiles and then right before it calls RunOnce, because Prepare reads the
// first and Judge reads both. Each RunOnce rebuilds C:, installs with one fault and judges the
// tree while it is still on disk.
class FaultSweep : public DemoInstall, public ::testing::WithParamInterface<Param> {
  protected:
    // C: as the scenario has it before the run, and the drives mapped.
    void Prepare(const Scenario& scenario) {
        // C: is built anew for every run, so nothing a failed run left behind can be held against
        // the next one.
        fs::remove_all(root / "c");
        fs::copy(kMachine, root / "c", fs::copy_options::recursive);
        if (scenario.earlier) {
            const fs::path learn = root / "c/LEARN";
            for (const auto& [installed, source] : earlierFiles) {
                fs::create_directories((learn / installed).parent_path());
                // The stream is a temporary and closes at the end of this statement, so the date
                // set next is not overwritten by a late flush. In this loop source holds the bytes
                // of the earlier file, not a source name.
                std::ofstream(learn / installed, std::ios::binary) << source;
                // Older than the distribution's files: nothing asks about it.
                fs::last_write_time(learn / installed, fs::file_time_type::clock::now() -
                                                           std::chrono::hours(24 * 3650));
            }
            std::ofstream(root / "c/LUMEN/LUM.BAK", std::ios::binary) << kOldLumBak;
            std::ofstream(root / "c/LUMEN/DESKMGR.BAK", std::ios::binary) << kOldDeskmgrBak;
        }
        config.drives.clear();
        MapDemo();
    }

    // Every file gets a text with its own name in it, so Judge can tell an untouched earlier
    // version from a new or a cut one. The map is filled for the floppy scenario too, where
    // scenario.earlier keeps it out of use.
    void EarlierFiles() {
        earlierFiles.clear();
        for (const auto& [installed, source] : InstalledProduct()) {
            earlierFiles[installed] = "earlier " + installed + "\r\n";
        }
        for (const char* file :
             {"LLUMHELP.EXE", "LUMHELP.HLP", "SETUP.SUB", "LEARN.BAT", "SU2.BAT", "SU3.BAT"}) {
            earlierFiles[file] = std::string("earlier ") + file + "\r\n";
        }
    }

    // Runs the installation with the fault (none when nth is 0) and judges it.
    RunResult RunOnce(const Scenario& scenario, Answer answer, machine::Fault kind, char drive,
                      int nth, bool fromThenOn) {
        Prepare(scenario);
        SweepUser user(answer);
        RunResult run;
        run.label = std::string(scenario.name) + " " + machine::FaultKindName(kind) + ":" + drive +
                    ":" + std::to_string(nth) + (fromThenOn ? "+" : "") + " " + AnswerName(answer);
        run.exitCode = Install(&user, [&] {
            if (nth > 0) {
                machine::InjectFault(kind, drive, nth, fromThenOn);
            }
        });
        run.closing = user.closing;
        // The user may have noticed the loop itself, or the installation ended because no more
        // keys came. In the second case alone why can be empty.
        run.stuck = user.stuck || run.exitCode == machine::kExitKeysExhausted;
        run.why = user.why;
        // This tells about the first dialog only. The test reads it from the Exit run to decide
        // whether an Ignore run at the same call makes sense.
        run.ignoreOffered = user.firstOffersIgnore;
        Judge(scenario, user, &run);
        return run;
    }

    void Judge(const Scenario& scenario, const SweepUser& user, RunResult* run) {
        auto damage = [&](const std::string& text) { run->damage.push_back(text); };
        // Exit 1 is the strict case: every file must then be right or given up by the user. After
        // any other exit a file may also be absent or still the earlier version, apart from the
        // hand-over files.
        const bool completed = run->exitCode == 1;
        const std::map<std::string, std::string> product = InstalledProduct();
        // A dialog may have named the file on the disk or the one on C:, so both names are tried.
        // A file that is not in the product list has no source name and is compared by its
        // installed name alone.
        auto givenUp = [&](const std::string& installed) {
            auto source = product.find(installed);
            for (const SweepUser::Ignored& ignored : user.ignored) {
                if (NamesFile(ignored.file, installed,
                              source == product.end() ? installed : source->second)) {
                    return true;
                }
            }
            return false;
        };
        const fs::path learn = root / "c/LEARN";
        const std::string helpOriginal = ReadFile(kMachine / "LUMEN/LUMHELP.EXE");
        // Holds two kinds of path: names relative to C:\LEARN from the loop below, and later the
        // machine's own files relative to C:. The search for stray files relies on both.
        std::set<std::string> known;
        for (const auto& [name, bytes] : right) {
            known.insert(name);
            const fs::path path = learn / name;
            auto earlier = earlierFiles.find(name);
            const bool hasEarlier = scenario.earlier && earlier != earlierFiles.end();
            if (!fs::exists(path)) {
                // A product file being copied when the user leaves is given
                // up; a hand-over file is replaced only by a whole new one.
                if (hasEarlier && kHandOver.count(name) != 0) {
                    damage(name + " lost (the earlier installation had it)");
                } else if (completed && !givenUp(name)) {
                    damage(name + " missing at exit 1");
                }
                continue;
            }
            const std::string have = ReadFile(path);
            if (have == bytes) {
                continue;
            }
            if (hasEarlier && have == earlier->second) {
                if (completed && !givenUp(name)) {
                    damage(name + " still the earlier version at exit 1");
                }
                continue;
            }
            // This file is patched from Lumen's LUMHELP.EXE, and a run that ends early may leave
            // the patch half done. Each byte must then be the original one or the right one: with
            // original 1 2 3 and right 1 7 8, a file 1 7 3 passes and 1 5 3 is damage.
            if (name == "LLUMHELP.EXE" && !completed && have.size() == helpOriginal.size()) {
                bool partPatched = true;
                for (size_t i = 0; i < have.size() && partPatched; ++i) {
                    partPatched = have[i] == helpOriginal[i] || have[i] == bytes[i];
                }
                if (partPatched) {
                    continue;
                }
            }
            damage(name + " damaged (" + std::to_string(have.size()) + " bytes, " +
                   std::to_string(bytes.size()) + " right)");
        }
        // Lumen: LUM.INI original or edited, the backups whole, the rest as it was.
        const fs::path lumen = root / "c/LUMEN";
        // A missing file reads as empty here, and the check below tells it from a file that is
        // there but empty.
        const std::string ini = fs::exists(lumen / "LUM.INI") ? ReadFile(lumen / "LUM.INI") : "";
        bool edited = false;
        if (!fs::exists(lumen / "LUM.INI")) {
            damage("LUM.INI missing");
        } else if (ini == EditedIni(lumIni, false) || ini == EditedIni(lumIni, true)) {
            // An edit that changes nothing does not count as one, so no backup is demanded for it.
            edited = ini != lumIni;
        } else if (ini != lumIni) {
            damage("LUM.INI damaged (" + std::to_string(ini.size()) + " bytes)");
        }
        // Gives back the backup's bytes, or an empty string when there is none. On a fresh C: a
        // missing backup is no damage in itself, but one that was there before the run must
        // survive, either as it was or replaced by a whole new one.
        auto checkBackup = [&](const char* name, const std::string& whole, const std::string& old) {
            const fs::path path = lumen / name;
            if (!fs::exists(path)) {
                if (scenario.earlier) {
                    damage(std::string(name) + " lost (an earlier backup was there)");
                }
                return std::string();
            }
            const std::string have = ReadFile(path);
            if (have != whole && !(scenario.earlier && have == old)) {
                damage(std::string(name) + " cut or damaged (" + std::to_string(have.size()) +
                       " bytes)");
            }
            return have;
        };
        const std::string bak = checkBackup("LUM.BAK", lumIni, kOldLumBak);
        checkBackup("DESKMGR.BAK", deskmgrIni, kOldDeskmgrBak);
        // An old backup that checkBackup accepted is not enough here: once LUM.INI is changed,
        // LUM.BAK must hold its original text. The exception is a user who chose Ignore at a
        // dialog about either file before the closing screen, and so went on without the backup.
        if (edited && bak != lumIni) {
            bool ignoredAtBackup = false;
            for (const SweepUser::Ignored& ignored : user.ignored) {
                ignoredAtBackup =
                    ignoredAtBackup || (ignored.beforeClosing &&
                                        (ignored.file == "LUM.BAK" || ignored.file == "LUM.INI"));
            }
            if (!ignoredAtBackup) {
                damage("LUM.INI edited without a whole LUM.BAK");
            }
        }
        // The installation may change nothing else of Lumen's machine, so each file is compared
        // byte for byte with the master copy. LUM.INI has been judged above.
        for (const std::string& file : TreeFiles(kMachine)) {
            if (file == "LUMEN/LUM.INI") {
                continue;
            }
            if (!fs::exists(root / "c" / file)) {
                damage(file + " missing");
            } else if (ReadFile(root / "c" / file) != ReadFile(kMachine / file)) {
                damage(file + " changed");
            }
            known.insert(file);
        }
        for (const std::string& file : TreeFiles(root / "c")) {
            // The prefix LEARN/ is 6 characters long, so LEARN/SU2.BAT is looked up as SU2.BAT,
            // the form in which the first loop stored it.
            if (file.rfind("LEARN/", 0) == 0 && known.count(file.substr(6)) != 0) {
                continue;
            }
            if (known.count(file) != 0 || file == "LUMEN/LUM.INI" || file == "LUMEN/LUM.BAK" ||
                file == "LUMEN/DESKMGR.BAK") {
                continue;
            }
            // Stray files are kept apart from damage: they are counted and logged, but in a run
            // with a fault they do not fail the test.
            run->stray.push_back(file);
        }
    }

    // Losing one of these is damage at any exit code if the earlier installation had it, while a
    // product file may be gone after a run that did not complete.
    inline static const std::set<std::string> kHandOver = {"SETUP.SUB", "LEARN.BAT", "SU2.BAT",
                                                           "SU3.BAT"};
    static constexpr const char* kOldLumBak = "[lumen]\r\nLOAD=old.exe\r\n";
    static constexpr const char* kOldDeskmgrBak = "[deskmgr]\r\nold=1\r\n";
    std::map<std::string, std::string> right;         // C:\LEARN after the fault-free run
    std::map<std::string, std::string> earlierFiles;  // the earlier installation's C:\LEARN
};

TEST_P(FaultSweep, EveryCallPointFailed) {
    const Scenario& scenario = kScenarios[std::get<0>(GetParam())];
    const machine::Fault kind = kKinds[std::get<1>(GetParam())];
    const auto started = std::chrono::steady_clock::now();
    EarlierFiles();

    // The fault-free run: what is right, and how many calls there are.
    Prepare(scenario);
    {
        SweepUser user(Answer::kRetry);
        ASSERT_EQ(Install(&user), 1) << user.LastScreen();
        // The yardstick is what the program itself installs without faults, so the sweep finds
        // only the differences that faults cause.
        right = TreeBytes(root / "c/LEARN");
    }
    // Taken before RunOnce installs again, so these are the counts of the fault-free run. They
    // bound the call points below.
    int calls[std::size(kDrives)];
    for (size_t d = 0; d < std::size(kDrives); ++d) {
        calls[d] = machine::FaultCalls(kind, kDrives[d]);
    }
    // The same run once more, now through Prepare and Judge. If the judge found fault with a good
    // run, every later finding would be worthless, so the test stops here. The kind and drive only
    // go into the label, as nth is 0.
    RunResult clean = RunOnce(scenario, Answer::kRetry, kind, 'A', 0, false);
    ASSERT_TRUE(clean.damage.empty() && clean.stray.empty() && clean.exitCode == 1)
        << "the fault-free run itself: " << (clean.damage.empty() ? "" : clean.damage[0]);

    int failures = 0;
    for (size_t d = 0; d < std::size(kDrives); ++d) {
        const char drive = kDrives[d];
        Row row;
        row.name =
            std::string(scenario.name) + " " + machine::FaultKindName(kind) + ":" + drive + ":";
        row.calls = calls[d];
        // Counts runs, not findings: a run that damaged three files adds one to damaged, and its
        // three findings share one log line.
        auto record = [&](const RunResult& run) {
            ++row.runs;
            ++row.outcomes[Outcome(run)];
            row.stuck += run.stuck ? 1 : 0;
            row.stray += run.stray.empty() ? 0 : 1;
            if (!run.damage.empty()) {
                ++row.damaged;
            }
            if (!run.stray.empty()) {
                std::string text = run.label + ": " + Outcome(run) + "; left behind:";
                for (const std::string& file : run.stray) {
                    text += " " + file;
                }
                StrayLog().push_back(text);
            }
            if (!run.damage.empty() || run.stuck) {
                std::string text = run.label + ": " + Outcome(run);
                if (run.stuck) {
                    text += " (" +
                            (run.why.empty() ? std::string("the key script ended") : run.why) + ")";
                }
                for (const std::string& finding : run.damage) {
                    text += "; " + finding;
                }
                DamageLog().push_back(text);
                // Every bad run is counted and logged, but only the first 20 are reported as
                // failures of their own. The 21st shows up in the final count and in the log.
                if (++failures <= 20) {
                    ADD_FAILURE() << text;
                }
            }
        };
        // Calls are numbered from 1. With 12 calls the subset is 1, 2, 3, 5, 10 and 12, which
        // makes 12 runs, or up to 18 where Ignore is offered.
        for (int nth = 1; nth <= calls[d]; ++nth) {
            if (!Selected(nth, calls[d])) {
                continue;
            }
            // Retry gets a fault that strikes once, so trying again must succeed. Exit and Ignore
            // get one that lasts, so whatever the program does on its way out meets failing calls
            // as well.
            record(RunOnce(scenario, Answer::kRetry, kind, drive, nth, false));
            RunResult exit = RunOnce(scenario, Answer::kExit, kind, drive, nth, true);
            record(exit);
            if (exit.ignoreOffered) {
                record(RunOnce(scenario, Answer::kIgnore, kind, drive, nth, true));
            }
        }
        // A kind of call that the installation does not make on this drive has no runs and gets no
        // row.
        if (row.calls > 0) {
            Table().push_back(row);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s %s: %.2f s\n", scenario.name, machine::FaultKindName(kind), seconds);
    EXPECT_EQ(failures, 0) << "runs with damage or stuck (the first 20 above)";
}

// The ranges follow the sizes of the two arrays, 2 scenarios by 11 kinds or 22 tests now, so a new
// entry in either is swept without a change here.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FaultSweep,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kScenarios))),
                       ::testing::Range(0, static_cast<int>(std::size(kKinds)))),
    [](const ::testing::TestParamInfo<Param>& test) {
        // googletest accepts only letters, digits and underscores in a test name, and each name
        // must be unique, so scenario and kind names have to keep to that.
        return std::string(kScenarios[std::get<0>(test.param)].name) + "_" +
               machine::FaultKindName(kKinds[std::get<1>(test.param)]);
    });

}  // namespace
}  // namespace demo_install::sweep
