// Runs cvinf's tasks inside a fresh virtual machine with the installer's own
// code: the script is read by LoadSetupInf exactly as the installer reads
// it, and screens are drawn and run by ShowScreen, RunScreenMenu,
// EditPathField and WaitForEnter.
#include "script_session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "console/keyboard.h"
#include "console/text_output.h"
#include "console/video_detect.h"
#include "driver/setup_main.h"
#include "driver/video_mode.h"
#include "inf/fatal.h"
#include "inf/lists.h"
#include "inf/reader.h"
#include "inf/symbols.h"
#include "platform/dos_memory.h"
#include "platform/dos_process.h"
#include "platform/terminal_frontend.h"
#include "script_report.h"
#include "ui/entry_field.h"
#include "ui/menus.h"
#include "ui/screen.h"
#include "ui/screen_display.h"
#include "ui/screen_history.h"

namespace cvinf {
namespace {

// The path questions' field: 47 characters, typing replaces the proposal.
constexpr int kTryPathLength = 47;

// What the entry point inside the machine works on; set before the run.
SessionRequest* Current = nullptr;
SessionResult* Outcome = nullptr;

// The start-up of the installer up to and including reading the script.
void StartLikeInstaller() {
    ResetProgramData();
    SetAllForegrounds(7);
    SetAllBackgrounds(1);
    ColorSlots[kSlotEntry].foreground = 0;
    ColorSlots[kSlotEntry].background = 7;
    DetectVideo();
    SaveVideoMode();
    InstallCriticalErrorHandler();
    IgnoreBreak();
    InitScreen();
    LoadSetupInf();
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

Screen* RequestedScreen() {
    int index = Current->screenIndex;
    if (Screens == nullptr || index < 0 || index >= ScreenCount)
        return nullptr;
    return Screens[index];
}

void SessionEntry() {
    StartLikeInstaller();
    if (Current->task == Task::kCheck) {
        Outcome->report = DescribeScript();
        Finish();
    }
    for (const auto& entry : Current->variables) {
        int kind = -1;
        if (FindSymbol(entry.first.c_str(), &kind) == nullptr || kind != kSymbolVariable) {
            Outcome->error = "the script defines no variable " + entry.first;
            Finish();
        }
    }
    Screen* screen = RequestedScreen();
    if (screen == nullptr) {
        Outcome->error = std::string("the script does not define the screen ") +
                         FixedScreenNames[Current->screenIndex];
        Finish();
    }
    ApplyVariables();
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
        snprintf(buffer, sizeof buffer, "%s", Current->initialText.c_str());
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

// A scratch directory for drive C: that holds only the script.
std::filesystem::path MakeScratch(std::string* error) {
    std::string pattern = (std::filesystem::temp_directory_path() / "cvinf-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (mkdtemp(name.data()) == nullptr) {
        *error = "cannot make a scratch directory";
        return {};
    }
    return std::filesystem::path(name.data());
}

}  // namespace

SessionResult RunSession(SessionRequest request) {
    SessionResult result;
    std::filesystem::path scratch = MakeScratch(&result.error);
    if (scratch.empty())
        return result;
    std::error_code failure;
    std::filesystem::copy_file(request.scriptPath, scratch / "SETUP.INF", failure);
    if (failure) {
        result.error = "cannot read " + request.scriptPath;
        std::filesystem::remove_all(scratch, failure);
        return result;
    }

    machine::Config config;
    machine::DriveSpec drive;
    drive.letter = 'C';
    drive.kind = machine::DriveKind::kFixed;
    drive.disks = {scratch.string()};
    config.drives.push_back(drive);
    config.startPath = std::string("C:\\SETUP.EXE");
    config.cwd = "C:\\";
    if (!machine::Boot(config, &result.error)) {
        std::filesystem::remove_all(scratch, failure);
        return result;
    }
    if (!request.frontend && request.terminal) {
        request.frontend = machine::MakeTerminalFrontend(config, &result.error);
        if (!request.frontend) {
            std::filesystem::remove_all(scratch, failure);
            return result;
        }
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
    std::filesystem::remove_all(scratch, failure);
    return result;
}

}  // namespace cvinf
