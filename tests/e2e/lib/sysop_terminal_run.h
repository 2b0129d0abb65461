// The built program with the sysop's terminal on a pty (its standard input
// and output) and the caller on a socket pair (DOOR_COM1=fd:3), for the
// end-to-end tests of what the sysop does at the keyboard.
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
#include "platform/local_console.h"

namespace marq::e2e {

class SysopTerminalRun {
public:
    // Runs program with args in cwd; env is added to a small clean
    // environment (PATH, LANG=C, TERM=xterm, DOOR_COM1=fd:3).
    SysopTerminalRun(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::filesystem::path& cwd, const std::map<std::string, std::string>& env);
    // The same run described as an invocation (its arguments, environment
    // and directory).
    SysopTerminalRun(const Invocation& inv, const std::filesystem::path& program)
        : SysopTerminalRun(program, inv.args, inv.cwd, inv.env) {}
    ~SysopTerminalRun();
    SysopTerminalRun(const SysopTerminalRun&) = delete;
    SysopTerminalRun& operator=(const SysopTerminalRun&) = delete;

    CallerSession& caller() { return *caller_; }
    // The sysop types on the terminal.
    void type(const std::string& keys);
    // Everything the terminal has shown so far, and the screen it makes.
    std::string terminalOutput();
    platform::LocalConsole screen();
    // The cursor style the terminal was last given (0: its own).
    int cursorStyle();
    // The terminal's mode as the program left it.
    termios terminalMode() const;
    // Waits until the screen satisfies the test, reading the caller's side
    // meanwhile so that the program never blocks on it.
    bool waitForScreen(const std::function<bool(const platform::LocalConsole&)>& test,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The exit code, or -1 when the program did not end in time; what the
    // program wrote on its way out has been read when it returns.
    int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::unique_ptr<CallerSession> caller_;
    std::thread reader_;
    std::atomic<bool> readerDone_{false};
    std::mutex mutex_;
    std::string terminal_;
};

}  // namespace marq::e2e
