/*
 * Starts a program in a child process with chosen arguments, environment and directory, and
 * gathers what it writes and how it ends. runMarq forks, reads standard output and error on a
 * thread each, and gives the test's callback the parent's end of an optional socket pair as a
 * CallerSession. The callbacks run on the calling thread before the wait for the end begins, so
 * the time limit counts from their return. CallerSession keeps the received bytes in one string,
 * with a mark that its successful waits move forward.
 */
#include "e2e/lib/run_marq.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tools/bbs_builder.h"

namespace marq::e2e {

namespace fs = std::filesystem;

fs::path builtProgram() { return fs::path(MARQ_BINARY); }

// The keys begin with root as it was given, so two snapshots compare only when both name it the
// same way.
std::map<fs::path, std::string> snapshot(const fs::path& root) {
    std::map<fs::path, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            files[e.path()] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return files;
}

void CallerSession::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The socket may take only a part, so the loop goes on from done. MSG_NOSIGNAL turns a
        // line the program has closed into an error; SIGPIPE would end the test process.
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// False stands for silence, the end of the line and an error alike. One call takes at most 4096
// bytes.
bool CallerSession::readSome(int timeoutMs) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    int r = poll(&p, 1, timeoutMs);
    if (r <= 0) return false;
    char buf[4096];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    received_.append(buf, static_cast<std::size_t>(n));
    return true;
}

bool CallerSession::waitFor(const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The search comes before the look at the clock, so text already received is found even
        // with no time left. It starts from mark_ each time, which also finds text split over two
        // reads.
        std::size_t at = received_.find(text, mark_);
        if (at != std::string::npos) {
            // With "Name? Name? " received, a first wait for "Name?" leaves the mark at 5, and a
            // second matches at 6 and leaves it at 11.
            mark_ = at + text.size();
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (!readSome(static_cast<int>(left.count())) && std::chrono::steady_clock::now() >= deadline) return false;
    }
}

void CallerSession::drain(std::chrono::milliseconds quiet) {
    // The time starts anew with each piece received: it bounds the silence, not the whole call.
    while (readSome(static_cast<int>(quiet.count()))) {
    }
}

void CallerSession::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

namespace {

// Owns fd and closes it. The end comes only when no process holds the write end any more, so
// runMarq closes its own copies after the fork.
void drainPipe(int fd, std::string* into) {
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        into->append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
}

fs::path installedProgram(const fs::path& dir, const fs::path& program) {
    const fs::path source = program.empty() ? builtProgram() : program;
    if (dir.empty()) return source;
    fs::create_directories(dir);
    fs::path target = dir / "marq";
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return target;
}

}  // namespace

std::string zoneBeforeAMinute(std::chrono::seconds ahead) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const long second = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now).count() % 60);
    // A minus sign in TZ means east of UTC, so the shift is added to the clock. At second 45 with
    // ahead 10 it is 5, and the local clock shows 50. At second 55 the difference is -5, which the
    // second modulo makes 55: 110 seconds, again 50 past a minute.
    const long shift = ((60 - ahead.count() - second) % 60 + 60) % 60;
    return "MRQ-00:00:" + std::string(shift < 10 ? "0" : "") + std::to_string(shift);
}

// withCallerSocket stays false here; a test that wants a caller on the line sets it.
Invocation doorInvocation(const tools::SampleInstallation& inst, std::vector<std::string> args) {
    Invocation inv;
    inv.args = std::move(args);
    inv.cwd = inst.nodeDir;
    inv.programDir = inst.doorDir;
    inv.env = {{"DOOR_DRIVE_C", inst.root.string()}, {"RA", inst.raPath}};
    return inv;
}

Result runMarq(const Invocation& inv) {
    fs::path program = installedProgram(inv.programDir, inv.program);
    int outPipe[2], errPipe[2], sock[2] = {-1, -1};
    // Close-on-exec keeps these descriptors out of the program, which gets only the copies made by
    // dup2.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (inv.withCallerSocket && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0)
        throw std::runtime_error("socketpair");

    std::vector<std::string> envStrings;
    // The clean environment's values, unless the invocation gives its own.
    for (const char* clean : {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/tmp", "LANG=C"}) {
        const std::string name(clean, std::strchr(clean, '='));
        if (inv.env.find(name) == inv.env.end()) envStrings.emplace_back(clean);
    }
    std::map<std::string, std::string> env = inv.env;
    if (inv.withCallerSocket && env.find("DOOR_COM1") == env.end()) env["DOOR_COM1"] = "fd:3";
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp;
    // The pointers lead into the strings themselves, so envStrings must not change from here until
    // execve. The same holds for argStrings.
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = inv.launcher;
    argStrings.push_back(program.string());
    argStrings.insert(argStrings.end(), inv.args.begin(), inv.args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        if (sock[1] >= 0) {
            dup2(sock[1], 3);  // dup2 clears close-on-exec on the copy
        }
        // This follows the dup2 calls, which would open the same numbers again.
        for (int fd : inv.closedDescriptors) close(fd);
        // 126 tells a failed chdir and 127 a failed execve. _exit keeps the child from running the
        // test process's exit handlers.
        if (!inv.cwd.empty() && chdir(inv.cwd.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // While this copy were open, the session would see no end of the line after the program's end.
    if (sock[1] >= 0) ::close(sock[1]);

    Result res;
    // Both pipes are read at once, since a program blocked on one full pipe would never finish the
    // other.
    std::thread outReader(drainPipe, outPipe[0], &res.out);
    std::thread errReader(drainPipe, errPipe[0], &res.err);

    CallerSession session(sock[0]);
    if (inv.caller && sock[0] >= 0) inv.caller(session);
    if (inv.whileRunning) inv.whileRunning(pid);

    auto deadline = std::chrono::steady_clock::now() + inv.timeout;
    int status = 0;
    for (;;) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            res.timedOut = true;
            kill(pid, SIGKILL);
            // The killed child is still reaped, which fills status: the exit code becomes 128 + 9
            // = 137.
            waitpid(pid, &status, 0);
            break;
        }
        // Keep reading the caller's side so that the program never blocks
        // on a full socket buffer.
        if (session.fd() >= 0)
            session.drain(std::chrono::milliseconds(20));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // What the program sent just before its end may still lie in the socket.
    if (session.fd() >= 0) session.drain(std::chrono::milliseconds(50));
    session.close();
    // The threads write into res, so both must be done before it is returned.
    outReader.join();
    errReader.join();
    res.callerReceived = session.received();
    if (WIFEXITED(status)) res.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) res.exitCode = 128 + WTERMSIG(status);
    return res;
}

}  // namespace marq::e2e
