#include "e2e/lib/sysop_terminal_run.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "e2e/lib/terminal_model.h"

namespace marq::e2e {

using namespace std::chrono_literals;

SysopTerminalRun::SysopTerminalRun(const std::filesystem::path& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& cwd, const std::map<std::string, std::string>& env) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave = -1;
    int sock[2];
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0) throw std::runtime_error("socketpair");
    std::vector<std::string> argStrings{program.string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings{"PATH=/usr/bin:/bin", "LANG=C", "TERM=xterm", "DOOR_COM1=fd:3"};
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        close(master_);
        int err = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // The pty becomes the controlling terminal, as a sysop's is.
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        fcntl(slave, F_SETFD, FD_CLOEXEC);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(err, 2);
        dup2(sock[1], 3);
        if (chdir(cwd.c_str()) != 0) _exit(126);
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
            if (n <= 0) break;  // EIO once the program and its children have closed the terminal
            std::lock_guard<std::mutex> lock(mutex_);
            terminal_.append(buf, static_cast<std::size_t>(n));
        }
        readerDone_ = true;
    });
}

SysopTerminalRun::~SysopTerminalRun() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // The reader ends when the last holder of the terminal has gone.
    if (reader_.joinable()) reader_.join();
    close(master_);
    caller_->close();
}

void SysopTerminalRun::type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("pty write");
}

std::string SysopTerminalRun::terminalOutput() {
    std::lock_guard<std::mutex> lock(mutex_);
    return terminal_;
}

platform::LocalConsole SysopTerminalRun::screen() {
    platform::LocalConsole s;
    TerminalModel model(s);
    model.feed(terminalOutput());
    return s;
}

int SysopTerminalRun::cursorStyle() {
    platform::LocalConsole s;
    TerminalModel model(s);
    model.feed(terminalOutput());
    return model.cursorStyle();
}

termios SysopTerminalRun::terminalMode() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
}

bool SysopTerminalRun::waitForScreen(const std::function<bool(const platform::LocalConsole&)>& test,
                                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (test(screen())) return true;
        caller_->drain(20ms);
    }
    return test(screen());
}

int SysopTerminalRun::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            // The terminal's last bytes (the state given back at the exit)
            // may still wait in the pty for the reader, on a loaded machine.
            const auto readDeadline = std::chrono::steady_clock::now() + 5s;
            while (!readerDone_ && std::chrono::steady_clock::now() < readDeadline) caller_->drain(20ms);
            caller_->drain(50ms);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        caller_->drain(20ms);
    }
    return -1;
}

}  // namespace marq::e2e
