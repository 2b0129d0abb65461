// The output path end to end: a door on the real platform, its standard
// output a terminal (so the sysop's view draws) and an ANSI caller on a
// socket pair. The screen the caller's bytes build and the screen the
// sysop's terminal shows must hold the same characters in the same colours,
// outside the two status line rows.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/local_emulator.h"
#include "e2e/lib/run_marq.h"
#include "e2e/lib/terminal_model.h"
#include "fakes/temp_dir.h"
#include "platform/local_console.h"

namespace marq::e2e {
namespace {

struct DriverRun {
    int exitCode = -1;
    std::string terminal;  // what the sysop's terminal was sent
    std::string caller;    // what the caller received
};

DriverRun runDriver(const std::string& emulation, const std::string& displayFile, const std::string& errFile) {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    int sock[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0) throw std::runtime_error("socketpair");

    std::vector<std::string> args{DOOR_OUTPUT_DRIVER, emulation, displayFile};
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "LANG=C", "DOOR_COM1=fd:3"};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        fcntl(slave, F_SETFD, FD_CLOEXEC);
        // The copies made by dup2 are kept across exec, the originals not.
        dup2(in, 0);
        dup2(slave, 1);
        dup2(err, 2);
        dup2(sock[1], 3);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(slave);
    close(sock[1]);

    DriverRun run;
    std::mutex terminalMutex;
    std::thread terminalReader([&] {
        char buf[4096];
        for (;;) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // EIO once the driver has closed the terminal
            std::lock_guard<std::mutex> lock(terminalMutex);
            run.terminal.append(buf, static_cast<std::size_t>(n));
        }
    });

    CallerSession caller(sock[0]);
    bool prompted = caller.waitFor("Press a key: ");
    // The sysop's view draws after the caller's bytes: the key waits for
    // the prompt there too.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(terminalMutex);
            if (run.terminal.find("Press a key: ") != std::string::npos) break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            prompted = false;
            break;
        }
        caller.drain(std::chrono::milliseconds(20));
    }
    caller.send("x");
    caller.waitFor("\r\n");

    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline + kPatience) {
        caller.drain(std::chrono::milliseconds(20));
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    caller.drain(std::chrono::milliseconds(50));
    terminalReader.join();
    close(master);
    run.caller = caller.received();
    caller.close();
    run.exitCode = prompted && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(DoorOutput, CallerAndSysopSeeTheSameScreen) {
    testing::TempDir dir;
    dir.write("WELCOME.ANS",
              "\x1b[1;33;44m Welcome to the door \x1b[0m\r\n"
              "@X0Agreen by code@X07 and \x1b[5;30Hplaced by ANSI\r\n"
              "\x1b[31mred \x1b[1mbright red\x1b[0m back \x1b[7mreversed\x1b[0m\r\n"
              "\x1b[8;10H\xc9\xcd\xcd\xcd\xbb box \x02 smile\r\n"
              "\x1b[10;1H" + std::string(100, '-') + "\r\n"
              "\x1b[12;70Hcut @X1F\x06" "A@X07\r\n");
    DriverRun run = runDriver("ansi", dir.at("WELCOME"), dir.at("stderr.txt"));
    ASSERT_EQ(run.exitCode, 0) << dir.read("stderr.txt") << "\ncaller got: " << ::testing::PrintToString(run.caller);
    EXPECT_NE(run.caller.find("You pressed x."), std::string::npos);

    platform::LocalConsole callerScreen;
    LocalEmulator callerTerminal(callerScreen);
    callerTerminal.feed(run.caller);
    TerminalModel sysopTerminal;
    sysopTerminal.feed(run.terminal);
    // The door's last screen, on the alternate screen it has left.
    const platform::LocalConsole& sysopScreen = sysopTerminal.alternate();

    EXPECT_EQ(sysopScreen.rowText(1).substr(0, 21), " Welcome to the door ");
    EXPECT_EQ(sysopScreen.attributeAt(2, 1), 0x1E);
    EXPECT_EQ(sysopScreen.rowText(15).substr(0, 35), "Hello JOHN SMITH, this is node 1.  ");
    for (int y = 1; y <= 23; ++y) {
        EXPECT_EQ(sysopScreen.rowText(y), callerScreen.rowText(y)) << "row " << y;
        for (int x = 1; x <= 80; ++x)
            if (sysopScreen.attributeAt(x, y) != callerScreen.attributeAt(x, y)) {
                ADD_FAILURE() << "colour of " << x << "," << y << ": sysop " << int(sysopScreen.attributeAt(x, y))
                              << ", caller " << int(callerScreen.attributeAt(x, y));
                break;
            }
    }
}

}  // namespace
}  // namespace marq::e2e
