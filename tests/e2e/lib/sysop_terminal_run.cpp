/*
 * Runs a program on a pseudo-terminal, with a socket pair as the caller's line, and lets a test
 * type, look at the screen and wait for the end. The constructor forks and starts a thread that
 * collects the output from the master side in a string guarded by a mutex; a look at the screen
 * replays that string through a new TerminalModel. The waits run on the test's thread and read the
 * caller's socket meanwhile. The process is reaped by waitForExit or, failing that, by the
 * destructor.
 */
#include "e2e/lib/sysop_terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace marq::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Of inv only args, env and cwd are used; its callbacks, launcher and time limit have no effect
// here.
SysopTerminalRun::SysopTerminalRun(const Invocation& inv, const fs::path& program, long fileSizeLimit,
                                   SysopTerminalShape shape) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(shape.rows);
    size.ws_col = static_cast<unsigned short>(shape.columns);
    int sock[2];
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Read before the fork, so that no change by the program can be in it.
    tcgetattr(slave_, &before_);
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0) throw std::runtime_error("socketpair");
    std::vector<std::string> args{program.string()};
    args.insert(args.end(), inv.args.begin(), inv.args.end());
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "LANG=C", "TERM=xterm"};
    if (inv.env.count("DOOR_COM1") == 0) env.push_back("DOOR_COM1=fd:3");
    for (const auto& [k, v] : inv.env) env.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        int err = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // The pty becomes the controlling terminal, as a sysop's is.
        setsid();
        // The ioctl needs a session leader without a terminal, which setsid has just made of this
        // process.
        if (shape.controlling) ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(err, 2);
        dup2(sock[1], 3);
        if (fileSizeLimit > 0) {
            // An ignored signal stays ignored across execve, so a write past the limit fails with
            // an error and does not kill the program.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Unlike in runMarq an empty cwd is not skipped: chdir fails on it and the run ends with
        // 126.
        if (chdir(inv.cwd.c_str()) != 0) _exit(126);
        if (shape.background) {
            // This process plays the shell, in the terminal's foreground;
            // the program is its job in a process group of its own.
            termios t{};
            tcgetattr(0, &t);
            // With TOSTOP a write from a background group raises SIGTTOU, which by default stops
            // the writer. before_ was read earlier and lacks this change.
            t.c_lflag |= TOSTOP;
            tcsetattr(0, TCSANOW, &t);
            // SIGUSR1 asks it for "fg": the terminal is given to the job.
            sigset_t usr1, old;
            sigemptyset(&usr1);
            sigaddset(&usr1, SIGUSR1);
            // Blocked, the signal stays pending until sigtimedwait takes it; otherwise its default
            // action would end this process. The job puts the old mask back, since execve keeps
            // the mask.
            sigprocmask(SIG_BLOCK, &usr1, &old);
            const pid_t job = fork();
            if (job == 0) {
                sigprocmask(SIG_SETMASK, &old, nullptr);
                setpgid(0, 0);
                execve(argv[0], argv.data(), envp.data());
                _exit(127);
            }
            // Parent and child both set the group, so it exists whichever of them runs first.
            setpgid(job, job);
            int status = 0;
            for (;;) {
                // WUNTRACED makes a stop end the loop as an exit does.
                const pid_t done = waitpid(job, &status, WUNTRACED | WNOHANG);
                if (done == job) break;
                if (done < 0 && errno != EINTR) _exit(126);
                const timespec wait{0, 20000000};
                // The wait of 20 ms also paces the loop between two looks at the job.
                if (sigtimedwait(&usr1, nullptr, &wait) == SIGUSR1) tcsetpgrp(0, job);
            }
            if (WIFSTOPPED(status)) {
                kill(job, SIGKILL);
                _exit(kStoppedByTheTerminal);
            }
            // The job's end is passed on as a plain exit code, so a job killed by signal 9 reaches
            // waitForExit as 137.
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(sock[1]);
    caller_ = std::make_unique<CallerSession>(sock[0]);
    reader_ = std::thread([this] {
        char buf[4096];
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            const int r = poll(&p, 1, 20);
            if (r < 0 && errno == EINTR) continue;
            if (r == 0) {
                // stop_ is looked at only when nothing has come for 20 ms, so output still waiting
                // is read first. slave_ is open in this process, so the program's end alone brings
                // no end of file here.
                if (stop_) break;
                continue;
            }
            ssize_t n = read(master_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            std::lock_guard<std::mutex> lock(mutex_);
            terminal_.append(buf, static_cast<std::size_t>(n));
        }
    });
}

// A reaped process id may already belong to another process, hence the look at exited_. The reader
// is joined before master_ is closed, because it polls that descriptor.
SysopTerminalRun::~SysopTerminalRun() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
    close(slave_);
    caller_->close();
}

void SysopTerminalRun::type(const std::string& keys) {
    // A short write counts as a failure too; the test is marked failed but runs on.
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "pty write";
}

void SysopTerminalRun::closeTerminal() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(master_);
    // Tells the destructor that this side is closed already.
    master_ = -1;
}

// Only for the background shape, where pid_ is the process playing the shell; otherwise the signal
// would go to the program itself.
void SysopTerminalRun::bringToForeground() { kill(pid_, SIGUSR1); }

// The flush goes through the slave side, whose input queue holds the keys the program has not
// read.
void SysopTerminalRun::discardTyped() { tcflush(slave_, TCIFLUSH); }

// The model is built from the first byte each time and does not follow later output.
TerminalModel SysopTerminalRun::terminal() {
    TerminalModel model;
    model.feed(written());
    return model;
}

std::string SysopTerminalRun::written() {
    std::lock_guard<std::mutex> lock(mutex_);
    return terminal_;
}

bool SysopTerminalRun::waitForScreen(const std::function<bool(const platform::LocalConsole&)>& test,
                                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (test(screen())) return true;
        // Draining is also the pause between two looks, 20 ms when the caller's line is silent.
        caller_->drain(20ms);
    }
    // A last look catches what was drawn during the last drain, and gives a timeout of zero one
    // test.
    return test(screen());
}

// On -1 the program is left running, for another wait or for the destructor. After a success a
// further call finds no child and returns -1 when its time is up.
int SysopTerminalRun::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            // The slave stays open here: the reader ends once nothing more
            // comes.
            stop_ = true;
            if (reader_.joinable()) reader_.join();
            caller_->drain(50ms);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        caller_->drain(20ms);
    }
    return -1;
}

termios SysopTerminalRun::mode() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

// The separate speed fields of termios are not compared.
bool sameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// A row shorter than text does not match, and an empty text matches every row.
bool rowStartsWith(const platform::LocalConsole& s, int row, const std::string& text) {
    return s.rowText(row).compare(0, text.size(), text) == 0;
}

}  // namespace marq::e2e
