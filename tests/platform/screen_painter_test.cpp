// The bytes that bring a terminal up to the screen image.
#include "platform/screen_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace marq::platform {
namespace {

class PainterTest : public ::testing::Test {
protected:
    // Paints once so that the terminal shows the blank console.
    void SetUp() override { paint(); }
    std::string paint() {
        std::string out;
        painter.paint(con, out);
        return out;
    }
    LocalConsole con;
    ScreenPainter painter;
};

constexpr char kHide[] = "\x1b[?25l";
constexpr char kShow[] = "\x1b[?25h";

TEST_F(PainterTest, FirstPaintDrawsEveryCell) {
    ScreenPainter fresh;
    std::string out;
    fresh.paint(con, out);
    const std::string head = std::string(kHide) + "\x1b[1;1H\x1b[0;37;40m";
    ASSERT_EQ(out.substr(0, head.size()), head);
    // A row is 80 blanks; after column 80 every row starts with a move.
    std::string expect = head;
    for (int y = 1; y <= 25; ++y) {
        if (y > 1) expect += "\x1b[" + std::to_string(y) + ";1H";
        expect += std::string(80, ' ');
    }
    expect += "\x1b[1;1H";
    expect += kShow;
    EXPECT_EQ(out, expect);
}

TEST_F(PainterTest, NothingChangedWritesNothing) { EXPECT_EQ(paint(), ""); }

TEST_F(PainterTest, TheCursorShapeGoesAsTheTerminalsCursorStyleWhenItChanges) {
    con.setCursorShape(LocalConsole::CursorShape::Underline);
    EXPECT_EQ(paint(), "\x1b[4 q");
    EXPECT_EQ(paint(), "");
    EXPECT_TRUE(painter.cursorStyled());
    con.setCursorShape(LocalConsole::CursorShape::Block);
    EXPECT_EQ(paint(), "\x1b[2 q");
    con.setCursorShape(LocalConsole::CursorShape::TerminalDefault);
    EXPECT_EQ(paint(), "\x1b[0 q");
    EXPECT_FALSE(painter.cursorStyled());
}

TEST_F(PainterTest, OnlyTheChangedCellIsDrawn) {
    con.putCell(10, 5, 'X', 0x1E);
    EXPECT_EQ(paint(), std::string(kHide) + "\x1b[5;10H\x1b[0;93;44mX\x1b[1;1H" + kShow);
    EXPECT_EQ(paint(), "");
}

TEST_F(PainterTest, AdjacentCellsNeedNoMoveAndSameColoursNoChange) {
    con.putCell(10, 5, 'X', 0x1E);
    con.putCell(11, 5, 'Y', 0x1E);
    con.putCell(3, 6, 'Z', 0x1E);
    EXPECT_EQ(paint(), std::string(kHide) + "\x1b[5;10H\x1b[0;93;44mXY\x1b[6;3HZ\x1b[1;1H" + kShow);
}

TEST_F(PainterTest, ColoursAndGlyphs) {
    // The terminal cursor is at 1,1 already: no move first.
    con.putCell(1, 1, 0xB3, 0x9C);  // blinking light red on blue
    con.putCell(2, 1, 0x00, 0x61);  // blue on brown; byte 0 is a blank
    con.putCell(3, 1, 0xFE, 0x61);
    EXPECT_EQ(paint(), std::string(kHide) + "\x1b[0;91;44;5m\xE2\x94\x82\x1b[0;34;43m \xE2\x96\xA0\x1b[1;1H" + kShow);
}

TEST_F(PainterTest, CursorOnlyMoveAndWindowRelativeCursor) {
    con.gotoXY(5, 3);
    EXPECT_EQ(paint(), "\x1b[3;5H");
    con.setWindow(11, 6, 70, 20);  // cursor to the window's top left
    con.gotoXY(2, 2);
    EXPECT_EQ(paint(), "\x1b[7;12H");
}

TEST_F(PainterTest, AfterTheLastColumnTheCursorIsPlacedAgain) {
    con.putCell(80, 2, 'a', 7);
    con.putCell(1, 3, 'b', 7);
    con.putCell(80, 25, 'c', 7);
    EXPECT_EQ(paint(), std::string(kHide) + "\x1b[2;80Ha\x1b[3;1Hb\x1b[25;80Hc\x1b[1;1H" + kShow);
}

TEST_F(PainterTest, InvalidateRedrawsEverything) {
    painter.invalidate();
    const std::string out = paint();
    EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 2000);
    EXPECT_EQ(paint(), "");
}

// An 80 x 24 terminal shows image rows 2..25 at its rows 1..24, so the two
// status rows at the bottom stay whole; a narrower one loses the columns
// at the right. The cursor stays within what is shown.
TEST_F(PainterTest, ASmallerTerminalKeepsTheBottomRowsAndTheLeftColumns) {
    painter.setTerminalSize(80, 24);
    EXPECT_FALSE(painter.fits());
    std::string out = paint();
    EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 80 * 24);
    EXPECT_EQ(out.find("\x1b[25;"), std::string::npos);
    con.putCell(1, 1, 'T', 7);   // not shown
    con.putCell(5, 24, 'S', 7);  // the status line's first row
    con.putCell(80, 25, 'E', 7);
    con.gotoXY(3, 1);            // on the row not shown: at the top row
    EXPECT_EQ(paint(), std::string(kHide) + "\x1b[23;5HS\x1b[24;80HE\x1b[1;3H" + kShow);

    painter.setTerminalSize(60, 30);  // taller than the image: all its rows
    out = paint();
    EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 60 * 25 - 2);
    EXPECT_NE(out.find("\x1b[24;1H    S"), std::string::npos);
    EXPECT_EQ(out.find('E'), std::string::npos);
    con.putCell(61, 3, 'R', 7);
    EXPECT_EQ(paint(), "");

    painter.setTerminalSize(0, 0);  // no size known: the whole image
    EXPECT_TRUE(painter.fits());
    EXPECT_NE(paint().find(std::string(79, ' ') + "E"), std::string::npos);
}

}  // namespace
}  // namespace marq::platform
