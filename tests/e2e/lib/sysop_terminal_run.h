// The built program with the sysop's terminal on a pseudo-terminal (its
// standard input and output, and its controlling terminal) and the caller on
// a socket pair (DOOR_COM1 = fd:3), as a sysop watches a node.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/lib/run_marq.h"
#include "e2e/lib/terminal_model.h"

namespace marq::e2e {

// The sysop's terminal: its size, and whether the program runs on it as a
// background job (started with "&" by a job-control shell, with TOSTOP
// set, so that any write or mode change would stop it).
struct SysopTerminalShape {
    int rows = 25;
    int columns = 80;
    bool background = false;
    // The pty is the program's controlling terminal, whose hang-up sends it
    // SIGHUP; otherwise only its standard input and output (a terminal a
    // front end hands over).
    bool controlling = true;
};

class SysopTerminalRun {
public:
    // Runs program with inv's words, environment and directory (a
    // DOOR_COM1 there replaces the socket pair's fd:3). A
    // fileSizeLimit above 0 caps the size of every file the program writes
    // (RLIMIT_FSIZE, SIGXFSZ ignored), so that a write fails as on a full
    // disk.
    // The exit code of a background job the terminal stopped.
    static constexpr int kStoppedByTheTerminal = 250;

    SysopTerminalRun(const Invocation& inv, const std::filesystem::path& program, long fileSizeLimit = 0,
                     SysopTerminalShape shape = {});
    ~SysopTerminalRun();
    SysopTerminalRun(const SysopTerminalRun&) = delete;
    SysopTerminalRun& operator=(const SysopTerminalRun&) = delete;

    CallerSession& caller() { return *caller_; }
    pid_t pid() const { return pid_; }
    // The sysop types on the terminal.
    void type(const std::string& keys);
    // What was typed and not read is thrown away.
    void discardTyped();
    // The sysop's terminal goes away: its pty is closed on the terminal's
    // side. What was drawn until then stays readable.
    void closeTerminal();
    // A background job is given the terminal, as by the shell's "fg".
    void bringToForeground();
    // The terminal as the bytes drawn so far leave it.
    TerminalModel terminal();
    // The screen shown now.
    platform::LocalConsole screen() { return terminal().shown(); }
    // Everything the program wrote on the terminal.
    std::string written();
    // Waits until the shown screen satisfies the test, reading the caller's
    // side meanwhile so that the program never blocks on it.
    bool waitForScreen(const std::function<bool(const platform::LocalConsole&)>& test,
                       std::chrono::milliseconds timeout = kPatience);
    // The exit code (128 + the signal for a signal's end), or -1 when the
    // program did not end in time. Afterwards everything it wrote has been
    // read.
    int waitForExit(std::chrono::milliseconds timeout = kPatience);
    // The cursor style the terminal was last given (0: its own).
    int cursorStyle() { return terminal().cursorStyle(); }
    // The terminal's mode now, and as it was before the program started.
    termios mode() const;
    const termios& modeBefore() const { return before_; }

private:
    int master_ = -1;
    int slave_ = -1;  // kept open, so that the mode can be read after the end
    pid_t pid_ = -1;
    bool exited_ = false;
    termios before_{};
    std::unique_ptr<CallerSession> caller_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string terminal_;
};

// Whether two terminal modes are the same in every flag and control
// character.
bool sameMode(const termios& a, const termios& b);

bool rowStartsWith(const platform::LocalConsole& s, int row, const std::string& text);

}  // namespace marq::e2e
