#include "door/chat/online_message.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/local_emulator.h"
#include "door/runtime/door_hooks.h"
#include "door/door_output_fixture.h"
#include "door/runtime/door_state.h"
#include "door/input/key_input.h"
#include "door/screen/output.h"
#include "door/screen/screen_save.h"
#include "door/door_test_support.h"
#include "fakes/temp_dir.h"
#include "platform/system_log.h"

namespace marq {
namespace {

using testing::DoorOutputTest;
using testing::Emulation;
using testing::endOf;
using testing::esc;

constexpr int kRows = 23;  // the door's window, above the status line

// A node-1 caller on an ANSI line, the semaphore directory in a temporary
// directory, and a model of the caller's terminal fed with every byte sent.
class OnlineMessageTest : public DoorOutputTest {
protected:
    OnlineMessageTest() : callerTerminal_(callerScreen) {
        DoorState& st = doorState();
        st.semaphorePath = sem.path() + "/";
        st.nodeNumber = 1;
        st.doorReady = true;
        st.yieldWhenIdle = true;
        screen().setWindow(1, 1, 80, kRows);
        screen().clearWindow();
        callerScreen.clearWindow();
        // Every idle wait of the door: the test's script runs, then the
        // caller's terminal catches up with what was sent.
        clock.onWait = [this] {
            if (onWait) onWait();
            feedCaller();
        };
    }

    void writeMessage(const std::string& bytes) const { sem.write("NODE1.RA", bytes); }
    bool messageFileThere() const { return sem.exists("NODE1.RA"); }

    // Shows the message with the caller pressing Enter at the first wait;
    // the local screen as it was during the wait is kept in `shown`.
    void showAndPressEnter() {
        entered_ = false;
        onWait = [this] {
            if (!entered_) {
                std::memcpy(shown.data(), screen().memory(), ScreenImage::size);
                line.type("\r");
                entered_ = true;
            }
        };
        showOnlineMessage();
        feedCaller();
    }

    void feedCaller() {
        const std::string all = sent();
        callerTerminal_.feed(std::string_view(all).substr(fed_));
        fed_ = all.size();
    }

    static ScreenImage localImage() {
        ScreenImage image;
        std::memcpy(image.data(), screen().memory(), ScreenImage::size);
        return image;
    }
    ScreenImage callerImage() const {
        ScreenImage image;
        std::memcpy(image.data(), callerScreen.memory(), ScreenImage::size);
        return image;
    }
    static std::string rowOf(const ScreenImage& image, int row) {
        std::string s;
        for (int x = 1; x <= 80; ++x) s += static_cast<char>(image.charAt(x, row));
        return s;
    }
    // The first difference between two images in the door's rows, or "".
    static std::string firstDifference(const ScreenImage& a, const ScreenImage& b) {
        for (int y = 1; y <= kRows; ++y)
            for (int x = 1; x <= 80; ++x)
                if (a.charAt(x, y) != b.charAt(x, y) || a.attributeAt(x, y) != b.attributeAt(x, y))
                    return "cell " + std::to_string(x) + "," + std::to_string(y);
        return "";
    }

    testing::TempDir sem;
    platform::LocalConsole callerScreen;
    ScreenImage shown;
    std::function<void()> onWait;

private:
    LocalEmulator callerTerminal_;
    std::size_t fed_ = 0;
    bool entered_ = false;
};

const std::string kTop = "\xDA" + std::string(31, '\xC4') + "[ONLINE MESSAGE]" + std::string(31, '\xC4') + "\xBF";
const std::string kBottom = "\xC0" + std::string(34, '\xC4') + "[HiT ENTER]" + std::string(33, '\xC4') + "\xD9";
std::string framed(const std::string& text) { return "\xB3" + text + std::string(78 - text.size(), ' ') + "\xB3"; }

TEST_F(OnlineMessageTest, NoMessageFileDoesNothingNotEvenASave) {
    screen().gotoXY(5, 2);
    ScreenImage image;
    saveScreen(image);
    screen().gotoXY(9, 9);
    showOnlineMessage();
    EXPECT_EQ(sent(), "");
    // The cursor the earlier save remembered is still the one put back.
    restoreSavedColourAndCursor();
    EXPECT_EQ(screen().whereX(), 5);
    EXPECT_EQ(screen().whereY(), 2);
}

TEST_F(OnlineMessageTest, TheBoxFramesTheLinesAfterLeadingEmptyOnesAndRingsTheBell) {
    writeMessage("\r\n\r\nHello\r\nFrom node 2\x01here\r\n\r\nbye\r\n");
    showAndPressEnter();
    EXPECT_EQ(rowOf(shown, 1), kTop);
    EXPECT_EQ(rowOf(shown, 2), framed("Hello"));
    // Ctrl-A shows as a space instead of waiting for Enter inside the box.
    EXPECT_EQ(rowOf(shown, 3), framed("From node 2 here"));
    EXPECT_EQ(rowOf(shown, 4), framed(""));
    EXPECT_EQ(rowOf(shown, 5), framed("bye"));
    EXPECT_EQ(rowOf(shown, 6), kBottom);
    EXPECT_EQ(rowOf(shown, 7), std::string(80, ' '));
    // Frame dark grey, brackets light grey, words and text bright white.
    EXPECT_EQ(shown.attributeAt(1, 1), 8);
    EXPECT_EQ(shown.attributeAt(33, 1), 7);
    EXPECT_EQ(shown.attributeAt(34, 1), 15);
    EXPECT_EQ(shown.attributeAt(1, 2), 8);
    EXPECT_EQ(shown.attributeAt(2, 2), 15);
    EXPECT_EQ(shown.attributeAt(80, 2), 8);
    EXPECT_EQ(shown.attributeAt(80, 6), 8);
    // The bell at the end of the bottom border, and the file gone.
    EXPECT_NE(sent().find(esc("[6;80H") + "\a"), std::string::npos);
    EXPECT_FALSE(messageFileThere());
}

TEST_F(OnlineMessageTest, ALineEndsWithTheBarInColumn80OnBothScreens) {
    const std::string longest(78, 'w');
    writeMessage("Hello\r\n" + longest + "\r\n");
    ScreenImage caller;
    onWait = [&] {
        feedCaller();
        std::memcpy(shown.data(), screen().memory(), ScreenImage::size);
        std::memcpy(caller.data(), callerScreen.memory(), ScreenImage::size);
        line.type("\r");
        onWait = nullptr;
    };
    showOnlineMessage();
    for (const ScreenImage* image : {&shown, &caller}) {
        SCOPED_TRACE(image == &shown ? "local" : "caller");
        EXPECT_EQ(rowOf(*image, 2), framed("Hello"));
        EXPECT_EQ(rowOf(*image, 3), "\xB3" + longest + "\xB3");
        EXPECT_EQ(rowOf(*image, 4), kBottom);
        EXPECT_EQ(image->attributeAt(6, 2), 15);
        EXPECT_EQ(image->attributeAt(80, 2), 8);
        EXPECT_EQ(image->attributeAt(79, 3), 15);
        EXPECT_EQ(image->attributeAt(80, 3), 8);
    }
}

TEST_F(OnlineMessageTest, EnterPutsBackExactlyTheCoveredCellsRawOnBothScreens) {
    for (Emulation e : {Emulation::ansi, Emulation::avatar}) {
        SCOPED_TRACE(e == Emulation::ansi ? "ANSI" : "AVATAR");
        setEmulation(e);
        setColor(0x07);
        clearScreen();
        // A screen drawn for the caller: "@" characters that read as codes
        // when they go through the code reader, and colours.
        gotoXY(1, 2);
        setColor(0x1E);
        writeRaw("mail@host @X0F @@ @CLS@");
        gotoXY(70, 3);
        setColor(0x4F);
        writeRaw("@X");
        setColor(0x07);
        writeRaw("@");
        gotoXY(1, 12);
        writeRaw("below the box");
        gotoXY(12, 7);
        setColor(0x0A);
        feedCaller();
        const ScreenImage localBefore = localImage();
        const ScreenImage callerBefore = callerImage();

        writeMessage("one\r\ntwo\r\n");
        showAndPressEnter();
        ASSERT_EQ(rowOf(shown, 2), framed("one"));

        EXPECT_EQ(firstDifference(localImage(), localBefore), "");
        EXPECT_EQ(firstDifference(callerImage(), callerBefore), "");
        // Colour and cursor as before the box, on both sides.
        EXPECT_EQ(screen().whereX(), 12);
        EXPECT_EQ(screen().whereY(), 7);
        EXPECT_EQ(callerScreen.whereX(), 12);
        EXPECT_EQ(callerScreen.whereY(), 7);
        EXPECT_EQ(doorState().textColor, 0x0A);
        EXPECT_EQ(doorState().textBackground, 0);
        // Only the covered rows are rewritten: nothing is sent for row 12.
        EXPECT_EQ(sent().substr(sent().rfind('\a')).find("below"), std::string::npos);
    }
}

TEST_F(OnlineMessageTest, APlainTextCallerGetsTheBoxAsLinesAndNothingRedrawn) {
    setEmulation(Emulation::plain);
    writeRaw("text before");
    writeMessage("Hello\r\n");
    showAndPressEnter();
    EXPECT_NE(sent().find("[ONLINE MESSAGE]"), std::string::npos);
    // Cells cannot be placed on a plain-text screen: nothing after the bell.
    EXPECT_EQ(sent().substr(sent().rfind('\a')), "\a");
    EXPECT_FALSE(messageFileThere());
}

TEST_F(OnlineMessageTest, ALocalSessionNeverShowsAMessageAndKeepsTheFile) {
    doorState().localMode = true;
    doorState().remoteActive = false;
    writeMessage("Hello\r\n");
    showOnlineMessage();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(screen().rowText(1), std::string(80, ' '));
    EXPECT_TRUE(messageFileThere());
}

TEST_F(OnlineMessageTest, AFileThatCannotBeOpenedOrReadIsLeftAndNothingIsShown) {
    struct Case {
        const char* what;
        std::function<void(const testing::TempDir&)> make;
    } cases[] = {
        {"a directory of that name", [](const testing::TempDir& d) { d.makeDir("NODE1.RA"); }},
        // Opens, but every read fails.
        {"a file whose read fails",
         [](const testing::TempDir& d) { ASSERT_EQ(symlink("/proc/self/mem", d.at("NODE1.RA").c_str()), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        doorState().semaphorePath = dir.path() + "/";
        c.make(dir);
        clearSent();
        const ScreenImage before = localImage();
        showOnlineMessage();
        EXPECT_EQ(sent(), "");
        EXPECT_EQ(firstDifference(localImage(), before), "");
        EXPECT_TRUE(dir.exists("NODE1.RA"));
        // The door goes on: the next pass looks again, just as quietly.
        showOnlineMessage();
        EXPECT_EQ(sent(), "");
    }
}

// The key poll's housekeeping takes a message up while the door waits for a
// key, and takes up no second one while the first is on the screen.
TEST_F(OnlineMessageTest, AMessageArrivesDuringAKeyWaitAndASecondWaitsItsTurn) {
    doorHooks().showOnlineMessage = &showOnlineMessage;
    enum Stage { before, first, second, done } stage = before;
    int waits = 0;
    bool secondShownTooEarly = false;
    onWait = [&] {
        ++waits;
        const std::string row2 = screen().rowText(2);
        switch (stage) {
            case before:
                if (waits == 3) {
                    writeMessage("first\r\n");
                    stage = first;
                    waits = 0;
                }
                break;
            case first:
                if (row2.find("second") != std::string::npos) secondShownTooEarly = true;
                if (row2.find("first") == std::string::npos) waits = 0;  // not up yet
                if (waits == 1) writeMessage("second\r\n");
                // Several housekeeping passes (every 0.9 s) go by first.
                if (waits == 60) {
                    line.type("\r");
                    stage = second;
                }
                break;
            case second:
                if (row2.find("second") != std::string::npos) {
                    line.type("\r");
                    stage = done;
                }
                break;
            case done:
                line.type("x");
                break;
        }
    };
    KeyEvent key;
    for (int i = 0; i < 20000 && key.character() != 'x'; ++i) pollKey(key);
    EXPECT_EQ(key.character(), 'x');
    EXPECT_EQ(stage, done);
    EXPECT_FALSE(secondShownTooEarly);
    EXPECT_FALSE(messageFileThere());
    EXPECT_EQ(screen().rowText(2), std::string(80, ' '));
}

// Occurrences of a text in the caller's stream.
int countOf(const std::string& all, const std::string& what) {
    int n = 0;
    for (std::size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1)) ++n;
    return n;
}

// The text comes from a caller on another node: only its colour codes act.
// Every other code of the display files would let that caller hang up this
// node, change the caller's record, freeze the door, show files or clear the
// screen; here each of those bytes is a character, a control byte a blank.
TEST_F(OnlineMessageTest, TheTextIsShownAsTextWithOnlyItsColourCodesAtWork) {
    sem.write("NEWS.ASC", "NEWS FILE SHOWN");
    doorState().textPath = sem.path() + "/";
    const std::uint8_t attributesBefore = doorState().callerRecord.attributes1();
    writeMessage(std::string("a\x0bXb\x04" "c\x05\x17\x17\x17" "d\x01" "e\x01" "f@CLS@g\x1b[2Jh\x0b!NEWS|i") +
                 "@X1Ej@x0Fk\x07l\x06" "A\x0b[1E\x7fm\r\n");
    std::vector<ScreenImage> pages, callerPages;
    onWait = [&] {
        feedCaller();
        pages.push_back(localImage());
        callerPages.push_back(callerImage());
        line.type("\r");
    };
    const auto end = endOf([&] { showOnlineMessage(); });
    onWait = nullptr;
    EXPECT_FALSE(end.has_value()) << "the code of a hang-up ended the door";
    ASSERT_EQ(pages.size(), 1u) << "one box, one wait for Enter";
    const std::string text = "a Xb c    d e f@CLS@g [2Jh !NEWS|ij@x0Fk l A [1E m";
    EXPECT_EQ(rowOf(pages[0], 2), framed(text));
    EXPECT_EQ(rowOf(callerPages[0], 2), framed(text));
    // "@X1E" coloured what follows it, to the end of its line.
    const int j = static_cast<int>(text.find('j')) + 2;
    EXPECT_EQ(pages[0].attributeAt(j - 1, 2), 15);
    EXPECT_EQ(pages[0].attributeAt(j, 2), 0x1E);
    EXPECT_EQ(pages[0].attributeAt(80, 2), 8);
    EXPECT_EQ(doorState().callerRecord.attributes1(), attributesBefore);
    EXPECT_EQ(clock.sleptMs(), 0) << "no pause";
    const std::string all = sent();
    EXPECT_EQ(all.find("NEWS FILE"), std::string::npos);
    EXPECT_EQ(all.find(esc("[2J")), std::string::npos);
    EXPECT_EQ(countOf(all, "ONLINE MESSAGE"), 1);
    EXPECT_EQ(countOf(all, "\x07"), 1) << "the box's own bell only";
    EXPECT_FALSE(messageFileThere());
}

// The box never scrolls either screen: a message taller than the window is
// shown a page at a time, each with its own "HiT ENTER", and a line wider
// than the box goes on in the next row. Afterwards the screens are as they
// were, cell for cell.
TEST_F(OnlineMessageTest, ATallMessageIsShownInPagesAndLongLinesGoOnInTheNextRow) {
    for (int y = 1; y <= kRows; ++y) {
        gotoXY(1, static_cast<std::uint8_t>(y));
        setColor(static_cast<std::uint8_t>(y % 2 == 0 ? 0x1E : 0x07));
        writeRaw("screen row " + std::to_string(y) + std::string(60, y % 2 == 0 ? '=' : '-'));
    }
    gotoXY(7, 5);
    setColor(0x0A);
    feedCaller();
    const ScreenImage localBefore = localImage();
    const ScreenImage callerBefore = callerImage();

    std::string message;
    for (int i = 1; i <= 29; ++i) message += "line " + std::to_string(i) + "\r\n";
    std::string wide;
    for (int i = 0; i < 10; ++i) wide += "0123456789";
    message += wide + "\r\n";
    writeMessage(message);

    std::vector<ScreenImage> localPages, callerPages;
    onWait = [&] {
        feedCaller();
        localPages.push_back(localImage());
        callerPages.push_back(callerImage());
        line.type("\r");
    };
    showOnlineMessage();
    onWait = nullptr;
    feedCaller();
    ASSERT_EQ(localPages.size(), 2u);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "local" : "caller");
        const std::vector<ScreenImage>& pages = side == 0 ? localPages : callerPages;
        const ScreenImage& before = side == 0 ? localBefore : callerBefore;
        // 20 lines a page in a window of 23 rows: the bottom border is
        // never on the last row, where its last cell would scroll.
        EXPECT_EQ(rowOf(pages[0], 1), kTop);
        EXPECT_EQ(rowOf(pages[0], 2), framed("line 1"));
        EXPECT_EQ(rowOf(pages[0], 21), framed("line 20"));
        EXPECT_EQ(rowOf(pages[0], 22), kBottom);
        EXPECT_EQ(rowOf(pages[0], 23), rowOf(before, 23));
        EXPECT_EQ(rowOf(pages[1], 1), kTop);
        EXPECT_EQ(rowOf(pages[1], 2), framed("line 21"));
        EXPECT_EQ(rowOf(pages[1], 10), framed("line 29"));
        EXPECT_EQ(rowOf(pages[1], 11), "\xB3" + wide.substr(0, 78) + "\xB3");
        EXPECT_EQ(rowOf(pages[1], 12), framed(wide.substr(78)));
        EXPECT_EQ(pages[1].attributeAt(80, 11), 8);
        EXPECT_EQ(rowOf(pages[1], 13), kBottom);
        // The rows the first page covered below the second are back.
        for (int y = 14; y <= kRows; ++y) EXPECT_EQ(rowOf(pages[1], y), rowOf(before, y)) << "row " << y;
    }
    EXPECT_EQ(firstDifference(localImage(), localBefore), "");
    EXPECT_EQ(firstDifference(callerImage(), callerBefore), "");
    EXPECT_EQ(screen().whereX(), 7);
    EXPECT_EQ(screen().whereY(), 5);
    EXPECT_EQ(callerScreen.whereX(), 7);
    EXPECT_EQ(callerScreen.whereY(), 5);
}

// A message file may hold anything another node or a fault put there. Of a
// huge one the box shows a few screens: the first 16 KB, at most the 210
// rows they fill at the box's width (eleven pages of this window), and the
// log says the rest was dropped. The file goes as any shown message does.
TEST_F(OnlineMessageTest, AHugeMessageIsShownUpToABoundAndTheLogSaysTheRestWasDropped) {
    std::vector<std::string> logged;
    platform::setSystemLogSink([&](platform::LogLevel level, std::string_view l) {
        EXPECT_EQ(level, platform::LogLevel::Warning);
        logged.emplace_back(l);
    });
    struct SinkOff {
        ~SinkOff() { platform::setSystemLogSink(nullptr); }
    } sinkOff;
    auto numbered = [](int lines, std::size_t width) {
        std::string m;
        for (int i = 1; i <= lines; ++i) {
            std::string l = "line " + std::to_string(i) + " ";
            m += l + std::string(width - l.size(), '.') + "\r\n";
        }
        return m;
    };
    struct Case {
        const char* what;
        std::string message;
        int pages;
        std::string lastRow;  // the last row of the last page
    } cases[] = {
        // 204 lines of 80 bytes, and 64 bytes of the 205th.
        {"full lines", numbered(1000, 78), 11, std::string("line 205 ") + std::string(55, '.')},
        {"short lines", numbered(40000, 12), 11, "line 210 ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logged.clear();
        const std::size_t mark = sent().size();
        writeMessage(c.message);
        std::string lastRow;
        onWait = [&] {
            // The row above the bottom border of the page shown.
            for (int y = 2; y <= kRows; ++y)
                if (screen().rowText(y).find("HiT ENTER") != std::string::npos) lastRow = screen().rowText(y - 1);
            line.type("\r");
        };
        showOnlineMessage();
        onWait = nullptr;
        EXPECT_EQ(countOf(sent().substr(mark), "HiT ENTER"), c.pages);
        EXPECT_EQ(lastRow, framed(c.lastRow));
        EXPECT_FALSE(messageFileThere());
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("NODE1.RA"), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find("of " + std::to_string(c.message.size()) + " bytes"), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find("the rest dropped"), std::string::npos) << logged[0];
    }
    // A message within the bounds is shown whole, without a word in the log.
    logged.clear();
    const std::size_t mark = sent().size();
    writeMessage(numbered(200, 78));
    onWait = [&] { line.type("\r"); };
    showOnlineMessage();
    onWait = nullptr;
    EXPECT_EQ(countOf(sent().substr(mark), "HiT ENTER"), 10);
    EXPECT_TRUE(logged.empty());
}

// A plain-text caller's box cannot be placed: it starts on a line of its own.
TEST_F(OnlineMessageTest, APlainTextCallersBoxStartsOnANewLine) {
    setEmulation(Emulation::plain);
    writeText("Your choice: ");
    std::size_t mark = sent().size();
    writeMessage("Hello\r\n");
    showAndPressEnter();
    EXPECT_EQ(sent().substr(mark, 3), "\r\n\xDA");
    EXPECT_EQ(rowOf(shown, 2).substr(0, 2), "\xDA\xC4");
    // At the start of a line already: no empty line first.
    writeText("\r\n");
    mark = sent().size();
    writeMessage("Hello\r\n");
    showAndPressEnter();
    EXPECT_EQ(sent().substr(mark, 1), "\xDA");
}

// A directory whose entries cannot be removed, for the life of the object:
// made immutable when the tests run as root (who may delete anything
// otherwise), write-protected when not.
class UndeletableEntries {
public:
    explicit UndeletableEntries(const std::string& dir) : dir_(dir) {
        if (geteuid() != 0) {
            held_ = chmod(dir.c_str(), 0555) == 0;
            return;
        }
        const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            held_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) close(fd);
    }
    ~UndeletableEntries() {
        if (!held_) return;
        if (geteuid() != 0) {
            chmod(dir_.c_str(), 0755);
            return;
        }
        const int fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0) close(fd);
    }
    UndeletableEntries(const UndeletableEntries&) = delete;
    UndeletableEntries& operator=(const UndeletableEntries&) = delete;
    bool held() const { return held_; }

private:
    std::string dir_;
    bool held_ = false;
};

// A message file the door cannot delete would come back at every pass and
// hold the caller in front of the same box. It is shown once, again only
// when its text changes, and the log says once why it stays.
TEST_F(OnlineMessageTest, AFileThatCannotBeDeletedIsShownOnceAndAgainOnlyWhenItChanges) {
    std::vector<std::string> logged;
    platform::setSystemLogSink([&](platform::LogLevel, std::string_view l) { logged.emplace_back(l); });
    struct SinkOff {
        ~SinkOff() { platform::setSystemLogSink(nullptr); }
    } sinkOff;
    writeMessage("From node 2\r\n");
    const UndeletableEntries undeletable(sem.path());
    if (!undeletable.held()) GTEST_SKIP() << "the directory's entries cannot be held here";
    onWait = [&] { line.type("\r"); };

    showOnlineMessage();
    EXPECT_EQ(countOf(sent(), "ONLINE MESSAGE"), 1);
    EXPECT_TRUE(messageFileThere());
    for (int pass = 0; pass < 3; ++pass) showOnlineMessage();
    EXPECT_EQ(countOf(sent(), "ONLINE MESSAGE"), 1) << "the same text again";

    // The BBS writes a new message over it (in place: no new entry).
    std::ofstream(sem.at("NODE1.RA"), std::ios::binary | std::ios::trunc) << "Second one\r\n";
    showOnlineMessage();
    showOnlineMessage();
    EXPECT_EQ(countOf(sent(), "ONLINE MESSAGE"), 2);
    EXPECT_EQ(countOf(sent(), "Second one"), 1);
    onWait = nullptr;

    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("NODE1.RA"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("could not be deleted"), std::string::npos) << logged[0];
}

}  // namespace
}  // namespace marq
