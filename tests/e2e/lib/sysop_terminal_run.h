// The built program with the sysop's terminal on a pty and the caller on a
// socket pair: the sysop types keys and reads the screen back through the
// terminal model, the caller is a CallerSession.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/lib/run_marq.h"
#include "e2e/lib/terminal_model.h"
#include "platform/local_console.h"

namespace marq::e2e {

// The program with the sysop's terminal on a pty (its standard input and
// output) and the caller on a socket pair.
class SysopTerminalRun {
public:
    SysopTerminalRun(const Invocation& inv, const std::filesystem::path& program) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        int slave = -1;
        int sock[2];
        if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0) throw std::runtime_error("socketpair");
        std::vector<std::string> args{program.string()};
        args.insert(args.end(), inv.args.begin(), inv.args.end());
        std::vector<std::string> env{"PATH=/usr/bin:/bin", "LANG=C", "TERM=xterm", "DOOR_COM1=fd:3"};
        for (const auto& [k, v] : inv.env) env.push_back(k + "=" + v);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        pid_ = fork();
        if (pid_ == 0) {
            close(master_);
            int err = open("/dev/null", O_WRONLY | O_CLOEXEC);
            fcntl(slave, F_SETFD, FD_CLOEXEC);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(err, 2);
            dup2(sock[1], 3);
            if (chdir(inv.cwd.c_str()) != 0) _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(slave);
        close(sock[1]);
        caller_ = std::make_unique<CallerSession>(sock[0]);
        reader_ = std::thread([this] {
            char buf[4096];
            for (;;) {
                ssize_t n = read(master_, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;  // EIO once the program has closed the terminal
                std::lock_guard<std::mutex> lock(mutex_);
                terminal_.append(buf, static_cast<std::size_t>(n));
            }
        });
    }
    ~SysopTerminalRun() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
        close(master_);
        caller_->close();
    }

    CallerSession& caller() { return *caller_; }
    // The sysop types on the terminal.
    void type(const std::string& keys) {
        if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "pty write";
    }
    // The sysop's screen as drawn so far.
    platform::LocalConsole screen() {
        platform::LocalConsole s;
        TerminalModel model(s);
        std::lock_guard<std::mutex> lock(mutex_);
        model.feed(terminal_);
        return s;
    }
    // The cursor style the terminal was last given (0: its own).
    int cursorStyle() {
        platform::LocalConsole s;
        TerminalModel model(s);
        std::lock_guard<std::mutex> lock(mutex_);
        model.feed(terminal_);
        return model.cursorStyle();
    }
    // Waits until the screen satisfies the test, reading the caller's side
    // meanwhile so that the program never blocks on it.
    bool waitForScreen(const std::function<bool(const platform::LocalConsole&)>& test,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (test(screen())) return true;
            caller_->drain(std::chrono::milliseconds(20));
        }
        return test(screen());
    }
    // The exit code, or -1 when the program did not end in time.
    int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                reader_.join();
                caller_->drain(std::chrono::milliseconds(50));
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            caller_->drain(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::unique_ptr<CallerSession> caller_;
    std::thread reader_;
    std::mutex mutex_;
    std::string terminal_;
};

}  // namespace marq::e2e
