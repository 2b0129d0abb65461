#include "door/screen/screen_save.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/local_emulator.h"
#include "door/door_output_fixture.h"
#include "door/runtime/door_hooks.h"
#include "door/runtime/door_state.h"
#include "door/sysop/hot_keys_second.h"
#include "door/screen/output.h"

namespace marq {
namespace {

using testing::DoorOutputTest;
using testing::Emulation;

using testing::bytes;
using testing::esc;

class ScreenSaveTest : public DoorOutputTest {
protected:
    ScreenSaveTest() {
        // The door's window ends above the status line.
        screen().setWindow(1, 1, 80, 23);
        screen().setAttribute(7);
        screen().clearWindow();
    }

    void put(int x, int y, std::string_view text, std::uint8_t attribute = 7) {
        for (char c : text) screen().putCell(x++, y, static_cast<std::uint8_t>(c), attribute);
    }

    // Saves what is on the screen with the cursor at (col, row), scribbles
    // over it, and clears what the caller was sent so far.
    ScreenImage saveAndCover(int col = 5, int row = 2) {
        screen().gotoXY(col, row);
        ScreenImage image;
        saveScreen(image);
        screen().clearWindow();
        put(1, 1, "covering text");
        clearSent();
        return image;
    }
};

TEST_F(ScreenSaveTest, AnsiLongBlankRunBecomesACursorMove) {
    doorState().callerRows = 2;
    put(1, 1, "A");
    put(12, 1, "B");
    restoreScreen(saveAndCover(5, 2));
    EXPECT_EQ(sent(), esc("[0;36m") + esc("[2J") + esc("[H") + esc("[37m") + "A" + esc("[10C") + "B" + esc("[0m") + esc("[2;5H"));
    EXPECT_EQ(screen().whereX(), 5);
    EXPECT_EQ(screen().whereY(), 2);
}

TEST_F(ScreenSaveTest, AnsiShortBlankRunIsSentAsSpacesInColourThree) {
    doorState().callerRows = 1;
    put(1, 1, "A");
    put(5, 1, "B");
    restoreScreen(saveAndCover(1, 1));
    EXPECT_EQ(sent(), esc("[0;36m") + esc("[2J") + esc("[H") + esc("[37m") + "A" + esc("[36m") + "   " + esc("[37m") + "B" +
                          esc("[0m") + esc("[1;1H"));
}

TEST_F(ScreenSaveTest, AnsiRowEndsAndBlankRows) {
    doorState().callerRows = 4;
    put(1, 1, "top");
    put(80, 1, "Z");
    put(1, 3, "low");
    put(1, 4, "end");
    put(80, 4, "E");
    restoreScreen(saveAndCover(1, 1));
    // A full row moves the caller to the next one; after blank rows the next
    // drawn row is placed; the bottom-right cell is never sent.
    EXPECT_EQ(sent(), esc("[0;36m") + esc("[2J") + esc("[H") + esc("[37m") + "top" + esc("[76C") + "Z" + esc("[2;1H") + esc("[3;1H") +
                          "low" + esc("[4;1H") + "end" + esc("[76C") + esc("[5;1H") + esc("[0m") + esc("[1;1H"));
}

TEST_F(ScreenSaveTest, AvatarRepeatsARowOfOneCharacter) {
    setEmulation(Emulation::avatar);
    doorState().callerRows = 1;
    put(1, 1, std::string(80, '-'));
    restoreScreen(saveAndCover(3, 1));
    EXPECT_EQ(sent(), bytes({22, 1, 3, 12, 22, 1, 7, 25, '-', 80, 22, 8, 2, 1, 22, 1, 7, 22, 8, 1, 3}));
}

TEST_F(ScreenSaveTest, AvatarShortRunsAreCopiesAndSpacesMerge) {
    setEmulation(Emulation::avatar);
    doorState().callerRows = 1;
    // Spaces after "ab" take its foreground: "b" and the three spaces after
    // it in 0x1E do not merge ("b" is another character), the spaces do.
    put(1, 1, "aab", 0x1E);
    put(4, 1, "   ", 0x10);
    put(7, 1, "cccc", 0x1E);
    restoreScreen(saveAndCover(1, 1));
    EXPECT_EQ(sent(), bytes({22, 1, 3, 12, 22, 1, 0x1E, 'a', 'a', 'b', ' ', ' ', ' ', 25, 'c', 4, 22, 1, 7, 22, 8, 1, 1}));
}

TEST_F(ScreenSaveTest, RedrawStopsAtTheLocalWindow) {
    doorState().callerRows = 24;
    for (int y = 1; y <= 24; ++y) {
        put(1, y, std::string(1, static_cast<char>('a' + y - 1)));
        put(80, y, "|");
    }
    restoreScreen(saveAndCover());
    const std::string s = sent();
    EXPECT_NE(s.find('w'), std::string::npos);  // row 23
    EXPECT_EQ(s.find('x'), std::string::npos);  // row 24
    EXPECT_EQ(std::count(s.begin(), s.end(), '|'), 22);
}

TEST_F(ScreenSaveTest, PlainTextCallerKeepsWhatCoversTheScreen) {
    setEmulation(Emulation::plain);
    put(1, 1, "saved");
    ScreenImage image = saveAndCover();
    restoreScreen(image);
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(localRow(1), "covering text");
}

TEST_F(ScreenSaveTest, SavedColourIsSentEvenWhenInForce) {
    doorState().callerRows = 1;
    setColor(0x1E);
    put(1, 1, "x", 0x1E);
    restoreScreen(saveAndCover(1, 1));
    // The last cell drawn had 0x1E too; the colour is still sent again.
    const std::string s = sent();
    EXPECT_EQ(s.substr(s.size() - 18), esc("[0;1;33;44m") + esc("[1;1H"));
}

// The caller's screen, as the bytes sent build it, and the local screen
// after the redraw show the same characters in the same colours.
TEST_F(ScreenSaveTest, BothScreensShowTheSavedScreenAgain) {
    for (Emulation e : {Emulation::ansi, Emulation::avatar}) {
        SCOPED_TRACE(e == Emulation::ansi ? "ansi" : "avatar");
        setEmulation(e);
        doorState().callerRows = 23;
        screen().clearWindow();
        for (int y = 1; y <= 23; y += 3) {
            put(2 + y, y, "Title line", static_cast<std::uint8_t>(0x10 + y % 7));
            put(30, y, "    ", 0x40);
            put(40, y, std::string(12, '='), 0x0E);
            put(70, y, "\x01\x03!", 0x0B);
        }
        put(1, 22, std::string(80, '#'), 0x2F);
        put(1, 23, std::string(80, '*'), 0x31);
        const ScreenImage image = saveAndCover(7, 9);
        restoreScreen(image);

        platform::LocalConsole caller;
        LocalEmulator terminal(caller);
        terminal.feed(sent());
        for (int y = 1; y <= 23; ++y)
            for (int x = 1; x <= 80; ++x) {
                if (x == 80 && y == 23 && e == Emulation::ansi) continue;  // not sent, so as not to scroll
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
                const std::uint8_t ch = image.charAt(x, y);
                ASSERT_EQ(screen().charAt(x, y), ch);
                ASSERT_EQ(caller.charAt(x, y), ch);
                // A space shows only its background; the redraw may give it
                // any foreground.
                const std::uint8_t shown = ch == ' ' ? 0x70 : 0xFF;
                if (ch != ' ' || (image.attributeAt(x, y) & 0x70) != 0) {
                    ASSERT_EQ(screen().attributeAt(x, y) & shown, image.attributeAt(x, y) & shown);
                    ASSERT_EQ(caller.attributeAt(x, y) & shown, image.attributeAt(x, y) & shown);
                }
            }
        EXPECT_EQ(screen().whereX(), 7);
        EXPECT_EQ(screen().whereY(), 9);
    }
}

// The user editor is drawn on the sysop's screen alone. A plain-text caller's
// screen cannot be redrawn and needs nothing, but the sysop's must get its
// picture back, or the editor stays on it under the text that follows.
TEST_F(ScreenSaveTest, AfterTheUserEditorAPlainTextCallersLocalScreenComesBack) {
    setEmulation(Emulation::plain);
    writeText("Hello caller\r\nYour choice: ");
    screen().putCell(1, 24, 'S', 0x70);  // the status line's rows are the editor's own
    ScreenImage before;
    saveScreen(before);
    const std::size_t sentBefore = sent().size();
    doorHooks().userEditor = [] {
        screen().setAttribute(0x1F);
        screen().clearWindow();
        screen().gotoXY(30, 12);
        screen().write("Name: John Smith");
        screen().putCell(1, 24, 'E', 0x70);
    };
    userEditorWithScreenKept();
    ScreenImage after;
    saveScreen(after);
    for (int y = 1; y <= 23; ++y)
        for (int x = 1; x <= 80; ++x) {
            ASSERT_EQ(after.charAt(x, y), before.charAt(x, y)) << "cell " << x << "," << y;
            ASSERT_EQ(after.attributeAt(x, y), before.attributeAt(x, y)) << "cell " << x << "," << y;
        }
    EXPECT_EQ(after.charAt(1, 24), 'E');
    EXPECT_EQ(screen().whereX(), 14);
    EXPECT_EQ(screen().whereY(), 2);
    EXPECT_EQ(screen().attribute(), 7);
    EXPECT_EQ(sent().size(), sentBefore) << "nothing for the caller";
}

}  // namespace
}  // namespace marq
