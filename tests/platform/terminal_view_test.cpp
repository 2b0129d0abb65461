// The sysop's terminal view on a pseudo-terminal: raw mode on start, the
// bytes it draws, and the way back to the terminal's own mode.
#include "platform/terminal_view.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace marq::platform {
namespace {

// A pseudo-terminal pair: the view draws on the slave, the test reads what
// it drew from the master.
struct Pty {
    int master = -1;
    int slave = -1;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    // Everything written to the slave so far.
    std::string drain() const {
        std::string out;
        char buf[4096];
        pollfd pfd{master, POLLIN, 0};
        while (::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN)) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    termios mode() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
};

bool sameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

bool isRaw(const termios& t) {
    return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (t.c_oflag & OPOST) == 0 && (t.c_iflag & (ICRNL | IXON)) == 0;
}

class TerminalViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(pty.slave, 0) << "no pseudo-terminal";
        original = pty.mode();
        ASSERT_FALSE(isRaw(original));
    }
    Pty pty;
    termios original{};
    LocalConsole con;
};

constexpr char kTake[] = "\x1b[?1049h\x1b[0m\x1b[H\x1b[2J";
constexpr char kGiveBack[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

TEST_F(TerminalViewTest, StartTakesRawModeAndTheClearedAlternateScreen) {
    TtyScreenView view(pty.slave);
    EXPECT_TRUE(isRaw(pty.mode()));
    EXPECT_EQ(pty.drain(), kTake);
}

TEST_F(TerminalViewTest, PresentDrawsOnlyTheChangedCells) {
    TtyScreenView view(pty.slave);
    view.present(con);
    const std::string first = pty.drain();
    EXPECT_GT(first.size(), 2000u);
    con.putCell(10, 5, 'X', 0x1E);
    con.gotoXY(3, 4);
    view.present(con);
    EXPECT_EQ(pty.drain(), "\x1b[?25l\x1b[5;10H\x1b[0;93;44mX\x1b[4;3H\x1b[?25h");
    view.present(con);
    EXPECT_EQ(pty.drain(), "");
}

TEST_F(TerminalViewTest, RestoreGivesTheModeBackOnce) {
    TtyScreenView view(pty.slave);
    view.present(con);
    pty.drain();
    view.restore();
    EXPECT_TRUE(sameMode(pty.mode(), original));
    EXPECT_EQ(pty.drain(), kGiveBack);

    // A second restore, and presents after it, write nothing and keep the
    // sysop's mode, even one changed in between.
    termios changed = original;
    changed.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(pty.slave, TCSANOW, &changed);
    view.restore();
    con.putCell(1, 1, 'Q', 7);
    view.present(con);
    view.suspend();
    view.resume();
    EXPECT_EQ(pty.drain(), "");
    EXPECT_TRUE(sameMode(pty.mode(), changed));
}

TEST_F(TerminalViewTest, ACursorStyleOfTheProgramsIsGivenBackBeforeAChildAndAtTheEnd) {
    TtyScreenView view(pty.slave);
    con.setCursorShape(LocalConsole::CursorShape::Block);
    view.present(con);
    pty.drain();
    view.suspend();
    EXPECT_EQ(pty.drain(), std::string(kGiveBack) + "\x1b[0 q");
    view.resume();
    view.present(con);
    EXPECT_NE(pty.drain().find("\x1b[2 q"), std::string::npos) << "the style is set again after the child";
    view.restore();
    EXPECT_EQ(pty.drain(), std::string(kGiveBack) + "\x1b[0 q");
}

// The standard-output text drawn on the alternate screen is printed on the
// normal one once it is back, as plain lines; what comes after (a crash's
// report) is printed at once, beeps included.
TEST_F(TerminalViewTest, StandardOutputTextIsReadableOnTheNormalScreenAfterRestore) {
    TtyScreenView view(pty.slave);
    view.plainText("\r! FILE\tX NOT FOUND\r\n");
    view.plainText("\xfe EXITING...");
    view.present(con);
    const std::string drawn = pty.drain();
    EXPECT_EQ(drawn.find("EXITING"), std::string::npos);
    view.restore();
    EXPECT_EQ(pty.drain(), std::string(kGiveBack) + "! FILE\tX NOT FOUND\r\n\u25a0 EXITING...\r\n");
    view.plainText("ERROR: General Protection fault (216) at 0000:1234.\r\n");
    view.bell();
    EXPECT_EQ(pty.drain(), "ERROR: General Protection fault (216) at 0000:1234.\r\n\a");
}

TEST_F(TerminalViewTest, DestructionRestores) {
    {
        TtyScreenView view(pty.slave);
        EXPECT_TRUE(isRaw(pty.mode()));
    }
    EXPECT_TRUE(sameMode(pty.mode(), original));
}

TtyScreenView* gSignalledView = nullptr;
void restoreOnSignal(int) { gSignalledView->restore(); }

TEST_F(TerminalViewTest, RestoreWorksFromASignalHandler) {
    TtyScreenView view(pty.slave);
    gSignalledView = &view;
    struct sigaction sa {};
    struct sigaction old {};
    sa.sa_handler = restoreOnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, &old);
    raise(SIGUSR1);
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_TRUE(sameMode(pty.mode(), original));
}

TEST_F(TerminalViewTest, SuspendAndResumeAroundAChild) {
    TtyScreenView view(pty.slave);
    view.present(con);
    pty.drain();

    view.suspend();
    EXPECT_TRUE(sameMode(pty.mode(), original));
    EXPECT_EQ(pty.drain(), kGiveBack);
    con.putCell(1, 1, 'Q', 7);
    view.present(con);  // the child has the terminal
    EXPECT_EQ(pty.drain(), "");

    view.resume();
    EXPECT_TRUE(isRaw(pty.mode()));
    EXPECT_EQ(pty.drain(), kTake);
    view.present(con);  // everything again: the child may have drawn anywhere
    const std::string redraw = pty.drain();
    EXPECT_EQ(std::count(redraw.begin(), redraw.end(), ' '), 1999);
    EXPECT_NE(redraw.find('Q'), std::string::npos);
}

// What was written before a child program (the shell's " þ Shelling to
// DOS..." line) is printed on the normal screen before the child starts, in
// its order, and not a second time at the end behind the child's output.
TEST_F(TerminalViewTest, StandardOutputTextBeforeAChildIsPrintedBeforeIt) {
    TtyScreenView view(pty.slave);
    view.plainText(" \xfe Shelling to DOS...\r\n\r\n");
    view.present(con);
    pty.drain();
    view.suspend();
    EXPECT_EQ(pty.drain(), std::string(kGiveBack) + " \u25a0 Shelling to DOS...\r\n\r\n");
    view.resume();
    view.plainText("\xfe EXITING...");
    pty.drain();
    view.restore();
    EXPECT_EQ(pty.drain(), std::string(kGiveBack) + "\u25a0 EXITING...\r\n");
}

TEST_F(TerminalViewTest, KeyboardTerminalIsRawAndRestoredToo) {
    Pty keys;
    ASSERT_GE(keys.slave, 0);
    const termios keysOriginal = keys.mode();
    {
        TtyScreenView view(pty.slave, keys.slave);
        EXPECT_TRUE(isRaw(keys.mode()));
        view.suspend();
        EXPECT_TRUE(sameMode(keys.mode(), keysOriginal));
        view.resume();
        EXPECT_TRUE(isRaw(keys.mode()));
    }
    EXPECT_TRUE(sameMode(keys.mode(), keysOriginal));
    EXPECT_TRUE(sameMode(pty.mode(), original));
}

TEST_F(TerminalViewTest, SameTerminalForKeysAndScreenIsRestoredToItsOriginalMode) {
    {
        TtyScreenView view(pty.slave, pty.slave);
        EXPECT_TRUE(isRaw(pty.mode()));
    }
    EXPECT_TRUE(sameMode(pty.mode(), original));
}

TEST_F(TerminalViewTest, BellRingsAtOnce) {
    TtyScreenView view(pty.slave);
    pty.drain();
    view.bell();
    EXPECT_EQ(pty.drain(), "\a");
}

// A terminal of 80 x 24 shows the image from its second row on; the sysop
// is told once, on the normal screen, what size the view needs. A terminal
// resized to fit is cleared and drawn whole.
TEST_F(TerminalViewTest, ASmallerTerminalIsToldOnceAndAResizeRedrawsWhole) {
    auto resize = [this](int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &size), 0);
    };
    resize(80, 24);
    TtyScreenView view(pty.slave);
    con.putCell(1, 25, 'S', 7);
    view.present(con);
    std::string drawn = pty.drain();
    EXPECT_EQ(drawn.find("\x1b[25;"), std::string::npos);
    EXPECT_NE(drawn.find("\x1b[24;1HS"), std::string::npos);
    resize(100, 30);
    view.present(con);
    drawn = pty.drain();
    EXPECT_EQ(drawn.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_NE(drawn.find("\x1b[25;1HS"), std::string::npos);
    resize(80, 24);
    view.present(con);
    pty.drain();
    view.restore();
    EXPECT_EQ(pty.drain(), std::string(kGiveBack) +
                               "The sysop's view needs a terminal of 80 x 25; this one is 80 x 24, so rows at the top "
                               "or columns at the right were not shown.\r\n");
}

}  // namespace
}  // namespace marq::platform
