// The ncursesw frontend. Cells keep their code page 437 bytes and become
// Unicode (or ASCII stand-ins without a UTF-8 locale) only when drawn; only
// cells that changed since the last drawing are sent. Input is read as raw
// bytes and decoded by the key map, so an unknown escape sequence is
// swallowed whole and Esc is told apart by a 25 ms wait.
#include "frontends/terminal_frontend.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontends/colour_map.h"
#include "machine/cp437.h"
#include "frontends/key_map.h"
#include "machine/scratch_dir.h"
#include "machine/stop_request.h"
#include "machine/video_bios.h"

namespace machine {
namespace {

// Shows the program's screen through curses on /dev/tty and reads keys from the same descriptor
// without curses. Open saves the terminal settings, starts curses and installs signal handlers;
// Close undoes this in a fixed order and then prints the last screen as plain text. In between,
// the key calls handle resizes and host keys, and Draw compares the screen cells with a shadow
// copy. The handlers share one global record with the class and wake a waiting poll through a
// pipe.
constexpr int kRows = bios::kScreenRows;
constexpr int kColumns = bios::kScreenColumns;
constexpr int kEscapeWaitMs = 25;  // Esc alone, or the start of a sequence
// At most about 25 drawings a second while the program writes to the screen.
constexpr long kRedrawIntervalMs = 40;
constexpr const char kTooSmall[] = "The terminal is smaller than 80x25; please enlarge it.";
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
constexpr int kFatalSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);

// The monotonic clock keeps the intervals right when the system time is changed.
long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// What a signal handler needs to put the terminal back: plain data only.
struct SignalRestore {
    volatile sig_atomic_t active;
    int fd;
    termios saved;
    // The escape sequences are collected ahead of time in Open, because looking them up is not
    // something a signal handler may do.
    char reset[128];
    size_t resetLength;
    // The handlers found at Open, in the order of kFatalSignals; Close puts them back by the same
    // index.
    struct sigaction previous[kFatalSignalCount];
    struct sigaction previousWinch;
    // The write end of the wake pipe, or -1 when there is none. Open sets it before it installs a
    // handler.
    int wakeWrite;
    volatile sig_atomic_t resized;
};

SignalRestore g_restore = {};

void RestoreFromSignal(int signal) {
    // A run being recorded for a rollback ends at the program's next key
    // wait instead, so that its changes are undone before the process goes;
    // the launcher ends the process by the signal afterwards.
    if (machine::StopsDeferred() && (signal == SIGINT || signal == SIGTERM || signal == SIGHUP)) {
        machine::RequestStop(signal);
        // The byte makes a poll in progress return, so that NextKey gets to look at the stop
        // request.
        if (g_restore.wakeWrite >= 0) {
            char byte = 0;
            ssize_t ignored = write(g_restore.wakeWrite, &byte, 1);
            (void)ignored;
        }
        return;
    }
    if (g_restore.active) {
        // Cleared first, so that another fatal signal arriving during the restore does not start
        // it again.
        g_restore.active = 0;
        if (g_restore.resetLength > 0) {
            ssize_t ignored = write(g_restore.fd, g_restore.reset, g_restore.resetLength);
            (void)ignored;
        }
        tcsetattr(g_restore.fd, TCSANOW, &g_restore.saved);
    }
    // A tool's scratch files go too (their own handler is not run: the one
    // ncurses put in place before this one would end the process with 1).
    scratch::RemoveAllFromSignal();
    // With the default action back in place, the raised signal ends the process and its parent
    // sees the true cause. The signal is blocked while its own handler runs, so it takes effect
    // once the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

// Only sets the flag and wakes the poll; NextKey does the resizing, since curses may not be called
// from a handler.
void OnWinch(int) {
    g_restore.resized = 1;
    if (g_restore.wakeWrite >= 0) {
        char byte = 0;
        ssize_t ignored = write(g_restore.wakeWrite, &byte, 1);
        (void)ignored;
    }
}

// Adds one terminfo string to the reset bytes. tigetstr gives null for a capability the terminal
// lacks and -1 for a name that is not a string capability. One that would not fit is left out
// whole, as half an escape sequence would garble the terminal.
void AppendCapability(const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
        return;
    }
    size_t length = std::strlen(value);
    if (g_restore.resetLength + length < sizeof(g_restore.reset)) {
        std::memcpy(g_restore.reset + g_restore.resetLength, value, length);
        g_restore.resetLength += length;
    }
}

struct RemovableDrive {
    char letter = 'A';
};

class TerminalFrontend : public Frontend {
  public:
    TerminalFrontend() = default;
    ~TerminalFrontend() override { Close(); }

    bool Open(const Config& config, std::string* error);

    int WaitKey() override;
    int PollKey() override;
    void Beep() override {
        if (open_) {
            beep();
        }
    }
    void ScreenChanged() override {
        // Stays set when the drawing is put off, so that a later PollKey can catch up.
        dirty_ = true;
        if (open_ && NowMs() - lastDraw_ >= kRedrawIntervalMs) {
            Draw();
        }
    }
    // The status line follows a file being written, at the redraw rate.
    void FileWritten() override {
        if (open_ && !tooSmall_ && NowMs() - lastStatus_ >= kRedrawIntervalMs) {
            int rows = 0;
            int columns = 0;
            getmaxyx(stdscr, rows, columns);
            (void)columns;
            DrawStatus(rows);
            refresh();
        }
    }
    void Close() override;
    void LeaveScreenText();

  private:
    // One decoded key: a DOS code (>= 0), or -1 when none came in time.
    int NextKey(int timeoutMs);
    bool ReadBytes(int timeoutMs);
    void HandleResize();
    void HandleHostKey(int hostKey);
    void Draw();
    void DrawStatus(int rows);
    std::string DriveLabel(const RemovableDrive& drive) const;
    // Gives pair 0, the terminal's default colours, when there is no colour to choose.
    short PairFor(const colour_map::TerminalColour& colour) const;

    bool open_ = false;
    // Owns the descriptor that g_restore.fd also names; closing the stream closes both uses.
    std::FILE* tty_ = nullptr;
    SCREEN* screen_ = nullptr;
    // Read and write ends of the wake pipe, both -1 when it could not be made.
    int wake_[2] = {-1, -1};
    bool utf8_ = false;
    // 0 without colour support, otherwise 8 or 16 foreground colours.
    int colours_ = 0;
    bool dirty_ = true;
    // False forces the next drawing to send each cell, whatever the shadow holds.
    bool shadowValid_ = false;
    bool tooSmall_ = false;
    bool hungUp_ = false;  // the terminal closed: WaitKey answers -1
    long lastDraw_ = 0;
    long lastStatus_ = 0;
    Cell shadow_[kRows * kColumns] = {};
    // Bytes read but not yet decoded. Keys typed ahead wait here between calls.
    std::vector<uint8_t> input_;
    std::vector<RemovableDrive> removable_;
};

// Takes the terminal over step by step. Until the last lines open_ stays false, so after a failure
// Close does nothing and the failing branch itself must release what was acquired.
bool TerminalFrontend::Open(const Config& config, std::string* error) {
    for (const DriveSpec& mapping : config.drives) {
        if (mapping.kind == DriveKind::kRemovable) {
            RemovableDrive drive;
            drive.letter = mapping.letter;
            removable_.push_back(drive);
        }
    }
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = "no terminal (/dev/tty) to show the screen on; use --keys for a headless run";
        return false;
    }
    tty_ = fdopen(fd, "r+");
    if (tty_ == nullptr) {
        ::close(fd);
        *error = "cannot use the terminal";
        return false;
    }
    if (pipe(wake_) != 0) {
        // The frontend works without the pipe; ReadBytes then polls the terminal alone.
        wake_[0] = wake_[1] = -1;
    } else {
        // Both ends must not block: the reader drains until nothing is left, and a handler must
        // not hang on a full pipe.
        fcntl(wake_[0], F_SETFL, O_NONBLOCK);
        fcntl(wake_[1], F_SETFL, O_NONBLOCK);
        fcntl(wake_[0], F_SETFD, FD_CLOEXEC);
        fcntl(wake_[1], F_SETFD, FD_CLOEXEC);
    }
    // Has to come before newterm, because the wide-character curses takes its encoding from the
    // locale.
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset != nullptr &&
            (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);

    g_restore.fd = fd;
    // Has to come before newterm and raw, which change these settings; this copy is what Close and
    // the signal handler put back.
    tcgetattr(fd, &g_restore.saved);
    g_restore.wakeWrite = wake_[1];
    g_restore.resized = 0;
    // Our own SIGWINCH handler, installed first, keeps curses from taking
    // the signal; a resize then wakes the input wait.
    struct sigaction winch {};
    winch.sa_handler = OnWinch;
    sigemptyset(&winch.sa_mask);
    sigaction(SIGWINCH, &winch, &g_restore.previousWinch);

    set_escdelay(kEscapeWaitMs);
    screen_ = newterm(nullptr, tty_, tty_);
    if (screen_ != nullptr) {
        set_term(screen_);
        // A terminal that cannot move its cursor cannot show the DOS screen.
        char* move = tigetstr(const_cast<char*>("cup"));
        if (move == nullptr || move == reinterpret_cast<char*>(-1)) {
            endwin();
            delscreen(screen_);
            screen_ = nullptr;
            tcsetattr(fd, TCSANOW, &g_restore.saved);
        }
    }
    if (screen_ == nullptr) {
        sigaction(SIGWINCH, &g_restore.previousWinch, nullptr);
        // Withdrawn before the pipe is closed below, so that a handler cannot write to a closed or
        // reused descriptor.
        g_restore.wakeWrite = -1;
        const char* term = std::getenv("TERM");
        *error = std::string("cannot drive the terminal (TERM=") + (term ? term : "") + ")";
        std::fclose(tty_);
        tty_ = nullptr;
        for (int& end : wake_) {
            if (end >= 0) {
                ::close(end);
                end = -1;
            }
        }
        return false;
    }
    raw();  // Ctrl+C, Ctrl+S, Ctrl+Z and the rest are keys, not signals
    noecho();
    // Enter must arrive as carriage return, 0x0D, which is its DOS code. Translated to newline it
    // would be read as Ctrl+J.
    nonl();
    // Keys are read as bytes and decoded by the key map, so curses is not asked to recognise them.
    keypad(stdscr, FALSE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    curs_set(0);
    if (has_colors()) {
        start_color();
        // Sixteen foregrounds with 8 backgrounds need pairs 1 to 128, hence more than 128 in total
        // because pair 0 is reserved.
        colours_ = (COLORS >= 16 && COLOR_PAIRS > 16 * 8) ? 16 : 8;
        for (int fore = 0; fore < colours_; ++fore) {
            for (int back = 0; back < 8; ++back) {
                // PairFor uses the same formula and must change with it. Foreground 7 on
                // background 1 is pair 1 + 56 + 1 = 58.
                init_pair(static_cast<short>(1 + fore * 8 + back), static_cast<short>(fore),
                          static_cast<short>(back));
            }
        }
    }
    g_restore.resetLength = 0;
    AppendCapability("sgr0");
    AppendCapability("cnorm");
    AppendCapability("rmcup");
    struct sigaction fatal {};
    // Installed after newterm, so these replace the handlers curses sets up, and those are what
    // previous holds.
    fatal.sa_handler = RestoreFromSignal;
    sigemptyset(&fatal.sa_mask);
    for (int i = 0; i < kFatalSignalCount; ++i) {
        sigaction(kFatalSignals[i], &fatal, &g_restore.previous[i]);
    }
    g_restore.active = 1;
    open_ = true;
    return true;
}

// Safe to repeat: the destructor calls it too, and only the first call after a successful Open
// does anything.
void TerminalFrontend::Close() {
    if (!open_) {
        return;
    }
    open_ = false;
    // From here on a fatal signal leaves the terminal to the steps below.
    g_restore.active = 0;
    curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    tcsetattr(g_restore.fd, TCSANOW, &g_restore.saved);
    for (int i = 0; i < kFatalSignalCount; ++i) {
        sigaction(kFatalSignals[i], &g_restore.previous[i], nullptr);
    }
    sigaction(SIGWINCH, &g_restore.previousWinch, nullptr);
    g_restore.wakeWrite = -1;
    // Runs after endwin and the restored settings, so that the text lands on the user's own
    // screen, and before tty_ is closed, since it writes there.
    LeaveScreenText();
    std::fclose(tty_);
    tty_ = nullptr;
    for (int& fd : wake_) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

// A DOS program's last screen stays on the display when it ends (a fatal
// message on row 22, for one); the terminal's own screen is back by now, so
// the rows that hold text are written onto it, without colours.
void TerminalFrontend::LeaveScreenText() {
    const machine::Cell* cells = machine::ScreenCells();
    // The number of columns up to the last character that is neither a space nor 0. A row with
    // only "C:\>" gives 4, an empty row 0.
    auto rowEnd = [&](int row) {
        int end = bios::kScreenColumns;
        while (end > 0 && (cells[row * bios::kScreenColumns + end - 1].character == ' ' ||
                           cells[row * bios::kScreenColumns + end - 1].character == 0)) {
            --end;
        }
        return end;
    };
    // Empty rows are cut at the top and bottom but kept between rows of text. On an empty screen
    // first runs past last and nothing is written.
    int first = 0;
    int last = bios::kScreenRows - 1;
    while (first <= last && rowEnd(first) == 0) ++first;
    while (last >= first && rowEnd(last) == 0) --last;
    for (int row = first; row <= last; ++row) {
        std::string line;
        for (int column = 0; column < rowEnd(row); ++column) {
            uint8_t byte = cells[row * bios::kScreenColumns + column].character;
            if (utf8_) {
                char glyph[4];
                line.append(glyph, cp437::ToUtf8(byte, glyph));
            } else {
                line += cp437::ToAscii(byte);
            }
        }
        line += '\n';
        std::fputs(line.c_str(), tty_);
    }
    std::fflush(tty_);
}

short TerminalFrontend::PairFor(const colour_map::TerminalColour& colour) const {
    if (colours_ == 0 || colour.foreground < 0) {
        return 0;
    }
    return static_cast<short>(1 + colour.foreground * 8 + colour.background);
}

void TerminalFrontend::HandleResize() {
    // Cleared before the size is read, so a resize that arrives in the meantime sets it again and
    // is handled on the next pass.
    g_restore.resized = 0;
    winsize size{};
    if (ioctl(fileno(tty_), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resize_term(size.ws_row, size.ws_col);
    }
    // The display may have lost or moved its contents, so neither the shadow nor the curses copy
    // can be relied on for skipping cells.
    shadowValid_ = false;
    clearok(stdscr, TRUE);
    Draw();
}

std::string TerminalFrontend::DriveLabel(const RemovableDrive& drive) const {
    std::string label(1, drive.letter);
    label += ": ";
    if (DoorOpen(drive.letter)) {
        return label + "door open";
    }
    int disk = InsertedDiskNumber(drive.letter);
    std::string host = DriveHostDirectory(drive.letter);
    if (disk <= 0 || host.empty()) {
        return label + "empty";
    }
    // Takes the last part of the path, ignoring slashes at its end: in "/d/DISK1/" end is 7 and
    // slash is 2, which gives 5 characters from position 3, "DISK1". A path of slashes alone is
    // shown as it is.
    size_t end = host.find_last_not_of('/');
    size_t slash = end == std::string::npos ? std::string::npos : host.find_last_of('/', end);
    std::string name = end == std::string::npos
                           ? host
                           : host.substr(slash == std::string::npos ? 0 : slash + 1,
                                         end - (slash == std::string::npos ? 0 : slash + 1) + 1);
    return label + "disk " + std::to_string(disk) + "/" + std::to_string(DiskCount(drive.letter)) +
           " (" + name + ")";
}

// " A: disk 1/3 (DISK1)  writing C:\CV\X.EXE 12345 bytes  F11 next disk,
// F12 door": what each removable drive holds, the file the program is
// writing and how far it has got, and the host keys.
void TerminalFrontend::DrawStatus(int rows) {
    WriteProgress progress = CurrentWrite();
    // The status line uses the row below the DOS screen, so the terminal needs at least 26 rows
    // for it.
    if (rows <= kRows || (removable_.empty() && progress.dosPath.empty())) {
        return;
    }
    lastStatus_ = NowMs();
    std::string line;
    for (const RemovableDrive& drive : removable_) {
        line += " " + DriveLabel(drive) + " ";
    }
    if (!progress.dosPath.empty()) {
        line += " writing " + progress.dosPath + " " + std::to_string(progress.bytes) + " bytes ";
    }
    if (!removable_.empty()) {
        line += " F11 next disk, F12 door";
        if (removable_.size() > 1) {
            line += std::string(" (Shift: ") + removable_[1].letter + ":)";
        }
    }
    if (static_cast<int>(line.size()) > kColumns) {
        line.resize(kColumns);
    }
    // Padding to the full width overwrites what a longer line left behind.
    line.resize(kColumns, ' ');
    attrset(A_REVERSE);
    mvaddnstr(kRows, 0, line.c_str(), kColumns);
    attrset(A_NORMAL);
}

void TerminalFrontend::Draw() {
    if (!open_) {
        return;
    }
    lastDraw_ = NowMs();
    int rows = 0;
    int columns = 0;
    getmaxyx(stdscr, rows, columns);
    if (rows < kRows || columns < kColumns) {
        if (!tooSmall_) {
            // Done once on entering this state, so that the message does not stand among remains
            // of the DOS screen.
            erase();
        }
        tooSmall_ = true;
        // When the terminal is large enough again, the erased cells must all be sent.
        shadowValid_ = false;
        curs_set(0);
        mvaddnstr(0, 0, kTooSmall, columns);
        refresh();
        return;
    }
    if (tooSmall_) {
        tooSmall_ = false;
        erase();
    }
    const Cell* cells = ScreenCells();
    for (int i = 0; i < kRows * kColumns; ++i) {
        const Cell& cell = cells[i];
        if (shadowValid_ && cell.character == shadow_[i].character &&
            cell.attribute == shadow_[i].attribute) {
            continue;
        }
        shadow_[i] = cell;
        colour_map::TerminalColour colour = colour_map::MapAttribute(cell.attribute, colours_);
        attr_t attributes = A_NORMAL;
        if (colour.bold) {
            attributes |= A_BOLD;
        }
        if (colour.blink) {
            attributes |= A_BLINK;
        }
        if (colour.reverse) {
            attributes |= A_REVERSE;
        }
        wchar_t text[2] = {utf8_ ? static_cast<wchar_t>(cp437::ToUnicode(cell.character))
                                 : static_cast<wchar_t>(cp437::ToAscii(cell.character)),
                           0};
        cchar_t drawn{};
        setcchar(&drawn, text, attributes, PairFor(colour), nullptr);
        mvadd_wch(i / kColumns, i % kColumns, &drawn);
    }
    shadowValid_ = true;
    DrawStatus(rows);
    // The cursor is placed last because writing cells and the status line moves it.
    CursorState cursor = machine::Cursor();
    if (cursor.visible) {
        move(cursor.row, cursor.column);
        curs_set(1);
    } else {
        curs_set(0);
    }
    refresh();
    dirty_ = false;
}

// Waits for terminal input and appends it to input_. True only when bytes were added; a wake
// through the pipe alone gives false, so that the caller can check its flags.
bool TerminalFrontend::ReadBytes(int timeoutMs) {
    if (hungUp_) {
        return false;
    }
    pollfd fds[2] = {{fileno(tty_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int count = wake_[0] >= 0 ? 2 : 1;
    int ready = poll(fds, static_cast<nfds_t>(count), timeoutMs);
    if (ready <= 0) {
        return false;  // timed out, or a signal (a resize) came
    }
    if (count == 2 && (fds[1].revents & POLLIN)) {
        char drain[16];
        // Emptied completely, or the leftover bytes would make the next poll return at once.
        while (read(wake_[0], drain, sizeof drain) > 0) {
        }
    }
    // Input is looked at before a hangup, so bytes that are still readable when the terminal
    // closes are not lost.
    if (!(fds[0].revents & POLLIN)) {
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            hungUp_ = true;
        }
        return false;
    }
    uint8_t buffer[256];
    ssize_t got = read(fileno(tty_), buffer, sizeof buffer);
    if (got <= 0) {
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            hungUp_ = true;  // the terminal has gone: no key will ever come
        }
        return false;
    }
    input_.insert(input_.end(), buffer, buffer + got);
    return true;
}

int TerminalFrontend::NextKey(int timeoutMs) {
    long deadline = NowMs() + timeoutMs;
    while (true) {
        // A resize just before the poll is not missed either: its byte in the pipe makes the poll
        // return, and the loop comes back here.
        if (g_restore.resized) {
            HandleResize();
        }
        if (!input_.empty()) {
            key_map::TerminalKey key{};
            // For Esc alone this gives 0, and when no byte follows in 25 ms the final call below
            // makes it the Esc key. If "[A" follows in time, the three bytes become the Up key.
            size_t used = key_map::DecodeTerminalKey(input_.data(), input_.size(), false, &key);
            if (used == 0) {
                // The start of a sequence: wait briefly for the rest of it.
                long waitUntil = NowMs() + kEscapeWaitMs;
                while (used == 0) {
                    long left = waitUntil - NowMs();
                    if (left <= 0 || !ReadBytes(static_cast<int>(left))) {
                        used = key_map::DecodeTerminalKey(input_.data(), input_.size(), true, &key);
                        break;
                    }
                    used = key_map::DecodeTerminalKey(input_.data(), input_.size(), false, &key);
                }
            }
            // Only the bytes of this key go; what follows stays for the next call.
            input_.erase(input_.begin(), input_.begin() + static_cast<long>(used));
            if (key.kind == key_map::KeyKind::kHost) {
                HandleHostKey(key.code);
                continue;
            }
            if (key.kind == key_map::KeyKind::kDos && !tooSmall_) {
                return key.code;
            }
            continue;  // swallowed, or typed while the screen cannot show
        }
        // Tested only once the buffer is empty, so keys already read are still delivered before a
        // stop or hangup is answered with -1.
        if (hungUp_ || machine::StopRequested() != 0) {
            return -1;
        }
        // A negative timeout means no limit, and poll takes -1 the same way; the deadline is then
        // not used.
        long left = timeoutMs < 0 ? -1 : deadline - NowMs();
        if (timeoutMs >= 0 && left <= 0) {
            return -1;
        }
        if (!ReadBytes(static_cast<int>(left)) && timeoutMs >= 0 && NowMs() >= deadline) {
            return -1;
        }
    }
}

int TerminalFrontend::WaitKey() {
    if (!open_) {
        return -1;
    }
    // The user is about to answer what is on the screen, so it is brought up to date whatever the
    // redraw interval says.
    Draw();
    while (true) {
        int key = NextKey(-1);
        if (key >= 0 || hungUp_ || machine::StopRequested() != 0) {
            return key;
        }
    }
}

int TerminalFrontend::PollKey() {
    if (!open_) {
        return -1;
    }
    if (dirty_ && NowMs() - lastDraw_ >= kRedrawIntervalMs) {
        Draw();
    }
    return NextKey(0);
}

void TerminalFrontend::HandleHostKey(int hostKey) {
    // The Shift keys choose the second removable drive in the order of the configuration. The key
    // does nothing when there is no such drive.
    size_t index = (hostKey == key_map::kHostNextDisk2 || hostKey == key_map::kHostDoor2) ? 1 : 0;
    if (index >= removable_.size()) {
        return;
    }
    const RemovableDrive& drive = removable_[index];
    if (hostKey == key_map::kHostDoor || hostKey == key_map::kHostDoor2) {
        SetDoorOpen(drive.letter, !DoorOpen(drive.letter));
    } else {
        // The next disk of the set goes in (after the last, the first), and
        // the door is closed on it.
        int count = DiskCount(drive.letter);
        if (count > 0) {
            int current = InsertedDiskNumber(drive.letter);
            // With 3 disks, 0 (empty) gives 1, 1 gives 2 and 3 gives 1 again. A count of 0 is
            // excluded above, as it would divide by zero.
            InsertDisk(drive.letter, current % count + 1);  // closes the door too
        }
    }
    // Shows the new disk or door state at once; the program itself may be waiting and change
    // nothing on the screen.
    Draw();
}

}  // namespace

std::unique_ptr<Frontend> MakeTerminalFrontend(const Config& config, std::string* error) {
    auto frontend = std::make_unique<TerminalFrontend>();
    // Open always writes its message, while the caller may pass a null error, so a local string
    // takes it first.
    std::string message;
    if (!frontend->Open(config, &message)) {
        if (error) {
            *error = message;
        }
        return nullptr;
    }
    return frontend;
}

}  // namespace machine
