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
#include <string>
#include <thread>
#include <vector>

#include "console/local_emulator.h"
#include "e2e/lib/run_marq.h"
#include "fakes/temp_dir.h"
#include "platform/cp437.h"
#include "platform/local_console.h"

namespace marq::e2e {
namespace {

// The sysop's terminal as the screen painter drives it: cursor positioning,
// SGR colours (0, 30-37, 90-97, 40-47, 5), clears, and UTF-8 glyphs, read
// back into code page 437 cells.
class TerminalModel {
public:
    explicit TerminalModel(platform::LocalConsole& screen) : screen_(screen) {}

    void feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                i = sequence(bytes, i);
            } else if (b == '\r') {
                x_ = 1;
                ++i;
            } else if (b == '\n') {
                ++y_;
                ++i;
            } else if (b < 0x20) {
                ++i;
            } else {
                i = glyph(bytes, i);
            }
        }
    }

private:
    std::size_t sequence(const std::string& s, std::size_t i) {
        if (i + 1 >= s.size() || s[i + 1] != '[') return i + 2;
        std::size_t j = i + 2;
        std::string params;
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == '?')) params += s[j++];
        if (j >= s.size()) return j;
        const char final = s[j];
        std::vector<int> p;
        std::size_t at = 0;
        while (at <= params.size()) {
            std::size_t semi = params.find(';', at);
            std::string part = params.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
            p.push_back(part.empty() || part[0] == '?' ? 0 : std::stoi(part));
            if (semi == std::string::npos) break;
            at = semi + 1;
        }
        if (final == 'H') {
            y_ = p.size() > 0 && p[0] > 0 ? p[0] : 1;
            x_ = p.size() > 1 && p[1] > 0 ? p[1] : 1;
        } else if (final == 'J') {
            for (int y = 1; y <= 25; ++y)
                for (int x = 1; x <= 80; ++x) screen_.putCell(x, y, ' ', 7);
        } else if (final == 'm') {
            static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
            for (int n : p) {
                if (n == 0) attribute_ = 7;
                else if (n == 5) attribute_ |= 0x80;
                else if (n >= 30 && n <= 37) attribute_ = (attribute_ & 0xF0) | kAnsiToPc[n - 30];
                else if (n >= 90 && n <= 97) attribute_ = (attribute_ & 0xF0) | 8 | kAnsiToPc[n - 90];
                else if (n >= 40 && n <= 47) attribute_ = (attribute_ & 0x8F) | (kAnsiToPc[n - 40] << 4);
            }
        }
        return j + 1;
    }

    std::size_t glyph(const std::string& s, std::size_t i) {
        const auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        const int ch = platform::unicodeToCp437(cp);
        screen_.putCell(x_, y_, static_cast<std::uint8_t>(ch < 0 ? '?' : ch), static_cast<std::uint8_t>(attribute_));
        if (x_ < 80) ++x_;
        return i + static_cast<std::size_t>(len);
    }

    platform::LocalConsole& screen_;
    int x_ = 1, y_ = 1;
    int attribute_ = 7;
};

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
    std::thread terminalReader([&] {
        char buf[4096];
        for (;;) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // EIO once the driver has closed the terminal
            run.terminal.append(buf, static_cast<std::size_t>(n));
        }
    });

    CallerSession caller(sock[0]);
    const bool prompted = caller.waitFor("Press a key: ", std::chrono::seconds(10));
    // Give the sysop's view its redraw, which follows the caller's bytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    caller.send("x");
    caller.waitFor("\r\n", std::chrono::seconds(5));

    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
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
    platform::LocalConsole sysopScreen;
    TerminalModel sysopTerminal(sysopScreen);
    sysopTerminal.feed(run.terminal);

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
