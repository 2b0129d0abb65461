#include "door/online_message.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "console/local_emulator.h"
#include "door/door_hooks.h"
#include "door/door_output_fixture.h"
#include "door/door_state.h"
#include "door/key_input.h"
#include "door/output.h"
#include "door/screen_save.h"
#include "fakes/temp_dir.h"

namespace marq {
namespace {

using testing::DoorOutputTest;
using testing::Emulation;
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

}  // namespace
}  // namespace marq
