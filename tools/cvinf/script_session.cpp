// Runs cvinf's tasks inside a fresh virtual machine with the installer's own
// code: the script is read by LoadSetupInf exactly as the installer reads
// it, and screens are drawn and run by ShowScreen, RunScreenMenu,
// EditPathField and WaitForEnter.
#include "script_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "console/video_detect.h"
#include "driver/start_up.h"
#include "driver/video_mode.h"
#include "frontends/terminal_frontend.h"
#include "inf/fatal.h"
#include "inf/lists.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "machine/dos_memory.h"
#include "machine/dos_process.h"
#include "machine/scratch_dir.h"
#include "screen_render.h"
#include "script_report.h"
#include "script_warnings.h"
#include "ui/entry_field.h"
#include "ui/menus.h"
#include "ui/screen.h"
#include "ui/screen_display.h"
#include "ui/screen_history.h"

namespace cvinf {
namespace {

// The path questions' field: 47 characters, typing replaces the proposal.
constexpr int kTryPathLength = 47;
// The screen of the destination question.
constexpr int kDirectoryScreen = 30;

// What the entry point inside the machine works on; set before the run.
SessionRequest* Current = nullptr;
SessionResult* Outcome = nullptr;

// The start-up of the installer up to and including reading the script.
void StartLikeInstaller() {
    StartUpOptions options;
    options.beforeScript = StartRecordingLines;
    StartUp(StartUpStep::kReadScript, options);
}

// --set: only names the script defines as variables; the rest was refused
// before the run.
void ApplyVariables() {
    for (const auto& [name, value] : Current->variables) SetVariable(name.c_str(), value.c_str());
}

void Finish() {
    Outcome->completed = true;
    dos::DosExit(0);
}

// The value of a script variable, "" when the script has none.
std::string ScriptValue(const char* name) {
    int kind = -1;
    const void* symbol = FindSymbol(name, &kind);
    if (symbol == nullptr || kind != kSymbolVariable)
        return std::string();
    const char* value = static_cast<const Variable*>(symbol)->value;
    return value != nullptr ? value : "";
}

// Values for the variables the installer sets while it runs, taken from the
// script, so that a preview shows what the installer would: the copy of the
// first file of filestocopy from drive A: into DEFAULTDEST, from disk 1 as
// sdisks names it. DPATH is DEFAULTDEST itself, as the closing screen shows
// it once the files are copied.
std::vector<std::pair<std::string, std::string>> SampleValues() {
    std::string destination = ScriptValue("DEFAULTDEST");
    if (destination.empty())
        destination = "C:\\";
    std::string diskName = "Disk 1";
    std::string source = "SETUP.EXE";
    std::string renamed;
    if (Lists != nullptr && ListCount > 0 && Lists[0] != nullptr) {
        InfListRow** rows = FlattenList(Lists[0]);
        for (int i = 0; rows != nullptr && rows[i] != nullptr; ++i) {
            if (rows[i]->disk == 1 && rows[i]->text != nullptr) {
                diskName = rows[i]->text;
                break;
            }
        }
        dos::NearFree(rows);
    }
    if (Lists != nullptr && ListCount > 1 && Lists[1] != nullptr) {
        InfListRow** rows = FlattenList(Lists[1]);
        // The first row that names one file (no wildcard, not a directory).
        for (int i = 0; rows != nullptr && rows[i] != nullptr; ++i) {
            std::string name = rows[i]->name != nullptr ? rows[i]->name : "";
            if (name.empty() || name.back() == '\\' ||
                name.find_first_of("*?") != std::string::npos)
                continue;
            source = name;
            if ((rows[i]->number & 0x03) != 0 && rows[i]->text != nullptr &&
                rows[i]->text[0] != '\0')
                renamed = rows[i]->text;
            break;
        }
        dos::NearFree(rows);
    }
    const size_t slash = source.rfind('\\');
    const std::string directory = slash == std::string::npos ? "" : source.substr(0, slash + 1);
    const std::string file = source.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string destinationFile = renamed.empty() ? file : renamed;
    const size_t renamedSlash = destinationFile.rfind('\\');
    if (renamedSlash != std::string::npos)
        destinationFile = destinationFile.substr(renamedSlash + 1);
    std::string missing = ScriptValue("LUM_INI");
    return {
        {"SPATH", "A:\\" + directory},
        {"SFILE", file},
        {"SECTION", "list filestocopy"},
        {"NUM", "1"},
        {"DRIVE", "A:"},
        {"DPATH", destination},
        {"DISKNAME", diskName},
        {"DFILE", destinationFile},
        {"MissingFile", missing.empty() ? "LUM.INI" : missing},
    };
}

// The sample values, then --set over them.
void ApplySampleValues() {
    for (const auto& [name, value] : SampleValues()) {
        int kind = -1;
        if (FindSymbol(name.c_str(), &kind) != nullptr && kind == kSymbolVariable)
            SetVariable(name.c_str(), value.c_str());
    }
    ApplyVariables();
}

void ShowAll() {
    ApplySampleValues();
    static Screen backdrop;
    for (int i = 0; i < ScreenCount; ++i) {
        if (Screens[i] == nullptr)
            continue;
        backdrop = Screen{};
        ShowScreen(&backdrop);
        ShowScreen(Screens[i]);
        Outcome->screens.push_back(ShownScreen{
            FixedScreenNames[i], RenderScreen(static_cast<ScreenFormat>(Current->format))});
    }
    Finish();
}

Screen* RequestedScreen() {
    int index = Current->screenIndex;
    if (Screens == nullptr || index < 0 || index >= ScreenCount)
        return nullptr;
    return Screens[index];
}

void SessionEntry() {
    StartLikeInstaller();
    if (Current->task == Task::kCheck) {
        Outcome->memoryAtStart = machine::PeakMemory();
        Outcome->report = DescribeScript();
        Outcome->warnings = ScriptWarnings(Current->shownName);
        Finish();
    }
    for (const auto& entry : Current->variables) {
        int kind = -1;
        if (FindSymbol(entry.first.c_str(), &kind) == nullptr || kind != kSymbolVariable) {
            Outcome->error = "the script defines no variable " + entry.first;
            Finish();
        }
    }
    if (Current->task == Task::kShowAll)
        ShowAll();
    Screen* screen = RequestedScreen();
    if (screen == nullptr) {
        Outcome->error = std::string("the script does not define the screen ") +
                         FixedScreenNames[Current->screenIndex];
        Finish();
    }
    ApplySampleValues();
    // The installer shows its dialogs over a full screen; an empty one stands
    // in for it, so that help closing redraws the whole display.
    static Screen backdrop;
    backdrop = Screen{};
    ShowScreen(&backdrop);
    ShowScreen(screen);
    if (Current->task == Task::kShow)
        Finish();

    if (screen->menu != nullptr) {
        int16_t value = RunScreenMenu(screen, -1);
        Outcome->outcome = "value " + std::to_string(value);
    } else if (screen->inputWidth != 0) {
        char buffer[kTryPathLength + kFieldSpare];
        std::string proposal = Current->initialText;
        // The directory question proposes DEFAULTDEST, as the installer does.
        if (!Current->haveInitialText && Current->screenIndex == kDirectoryScreen)
            proposal = ScriptValue("DEFAULTDEST");
        snprintf(buffer, sizeof buffer, "%s", proposal.c_str());
        EditPathField(buffer, buffer, sizeof buffer, kTryPathLength, 1, screen->inputColumn,
                      screen->inputRow, screen->inputWidth);
        Outcome->outcome = std::string("path ") + buffer;
    } else {
        WaitForEnter();
        Outcome->outcome = "enter";
    }
    Finish();
}

// The message line the installer's fatal exit writes (row 22).
std::string MessageLine() {
    std::string text = machine::ScreenText();
    size_t start = 0;
    for (int row = 0; row < 22 && start != std::string::npos; ++row) {
        start = text.find('\n', start);
        if (start != std::string::npos)
            ++start;
    }
    if (start == std::string::npos)
        return std::string();
    size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// Copies the script, or standard input for "-", to path, block by block as
// it comes.
bool CopyScript(const std::string& from, const std::filesystem::path& to) {
    int in = from == "-" ? 0 : open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    std::ofstream out(to, std::ios::binary);
    char block[16384];
    bool ok = true;
    for (;;) {
        ssize_t got = read(in, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        out.write(block, got);
        out.flush();
    }
    if (in != 0)
        close(in);
    return ok && static_cast<bool>(out);
}

// The scratch directory of one session, removed on every way out of it
// (stopping signals included: see scratch_dir.h).
class Scratch {
  public:
    explicit Scratch(std::string* error) : dir_(scratch::MakeDir("cvinf-", error)) {}
    ~Scratch() { scratch::RemoveDir(dir_); }
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
};

}  // namespace

SessionResult RunSession(SessionRequest request) {
    SessionResult result;
    Scratch scratch(&result.error);
    if (scratch.dir().empty())
        return result;
    if (!CopyScript(request.scriptPath, std::filesystem::path(scratch.dir()) / "SETUP.INF")) {
        result.error = "cannot read " + request.scriptPath;
        return result;
    }

    machine::Config config;
    machine::DriveSpec drive;
    drive.letter = 'C';
    drive.kind = machine::DriveKind::kFixed;
    drive.disks = {scratch.dir()};
    config.drives.push_back(drive);
    config.startPath = std::string("C:\\SETUP.EXE");
    config.cwd = "C:\\";
    if (request.memoryBudget != 0)
        config.memoryBudget = request.memoryBudget;
    if (!machine::Boot(config, &result.error))
        return result;
    if (!request.frontend && request.terminal) {
        request.frontend = machine::MakeTerminalFrontend(config, &result.error);
        if (!request.frontend)
            return result;
    }
    result.booted = true;

    Current = &request;
    Outcome = &result;
    result.exitCode = machine::Run(SessionEntry, request.frontend.get());
    // Gives the terminal back before the outcome is printed.
    request.frontend.reset();
    Current = nullptr;
    Outcome = nullptr;
    if (!result.completed)
        result.message = MessageLine();
    result.line = InfLineNumber();
    result.note = LastInfNote();
    return result;
}

}  // namespace cvinf
