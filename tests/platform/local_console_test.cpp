// The console's writing on the screen image: wrap at the window's right
// edge, scroll inside the window, and nothing outside the window touched.
#include "platform/local_console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/services.h"

namespace marq::platform {
namespace {

class ConsoleWriting : public ::testing::Test {
protected:
    // Every cell '.' in attribute 0x07: whatever the console changes shows.
    void SetUp() override {
        for (int y = 1; y <= LocalConsole::kRows; ++y)
            for (int x = 1; x <= LocalConsole::kColumns; ++x) con.putCell(x, y, '.', 0x07);
    }
    // Row y from column x, n characters.
    std::string text(int x, int y, int n) const { return con.rowText(y).substr(static_cast<std::size_t>(x - 1), n); }
    // True when every cell of row y outside [left, right] is still '.' in 0x07.
    bool untouchedOutside(int y, int left, int right) const {
        for (int x = 1; x <= LocalConsole::kColumns; ++x)
            if ((x < left || x > right) && (con.charAt(x, y) != '.' || con.attributeAt(x, y) != 0x07)) return false;
        return true;
    }

    ScopedServices scoped{Services{}};
    LocalConsole con;
};

TEST_F(ConsoleWriting, AWindowWrapsAtItsRightEdgeAndScrollsOnlyItself) {
    // Columns 11..30, rows 6..9: 20 wide, 4 high.
    con.setWindow(11, 6, 30, 9);
    con.setAttribute(0x1E);
    con.write("ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // 20 on the first row, 6 on the second
    EXPECT_EQ(text(11, 6, 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(text(11, 7, 8), "UVWXYZ..");
    EXPECT_EQ(con.whereX(), 7);
    EXPECT_EQ(con.whereY(), 2);

    con.write("\r\n\n\n");  // down to the last row, then one scroll
    EXPECT_EQ(con.whereX(), 1);
    EXPECT_EQ(con.whereY(), 4);
    EXPECT_EQ(text(11, 6, 20), "UVWXYZ..............");
    EXPECT_EQ(con.attributeAt(11, 6), 0x1E);
    EXPECT_EQ(con.attributeAt(17, 6), 0x07);
    EXPECT_EQ(text(11, 7, 20), std::string(20, '.'));
    EXPECT_EQ(text(11, 9, 20), std::string(20, ' '));  // the row scrolled in: blank, current attribute
    for (int x = 11; x <= 30; ++x) EXPECT_EQ(con.attributeAt(x, 9), 0x1E) << x;
    for (int y = 1; y <= LocalConsole::kRows; ++y)
        EXPECT_TRUE(untouchedOutside(y, y >= 6 && y <= 9 ? 11 : 81, 30)) << "row " << y;

    // A run longer than the window: wraps on the last row and scrolls.
    con.write(std::string(20, 'x') + "yz");
    EXPECT_EQ(text(11, 8, 20), std::string(20, 'x'));
    EXPECT_EQ(text(11, 9, 20), "yz" + std::string(18, ' '));
    EXPECT_EQ(con.whereX(), 3);
    EXPECT_EQ(con.whereY(), 4);
}

TEST_F(ConsoleWriting, AFullWidthWindowBelowTheTopScrollsItsRowsOnly) {
    con.setWindow(1, 3, 80, 5);
    con.write("one\r\ntwo\r\nthree");
    con.write("\r\nfour");
    EXPECT_EQ(text(1, 3, 5), "two..");
    EXPECT_EQ(text(1, 4, 5), "three");
    EXPECT_EQ(text(1, 5, 5), "four ");
    for (int y : {1, 2, 6, 25}) EXPECT_EQ(con.rowText(y), std::string(80, '.')) << y;
}

TEST_F(ConsoleWriting, TextWrapsAtColumn80AndScrollsAtTheBottom) {
    con.gotoXY(75, 25);
    con.write("0123456789");
    EXPECT_EQ(text(75, 24, 6), "012345");
    EXPECT_EQ(text(1, 25, 5), "6789 ");
    EXPECT_EQ(con.rowText(1), std::string(80, '.'));  // row 2 moved up to row 1
    EXPECT_EQ(con.whereX(), 5);
    EXPECT_EQ(con.whereY(), 25);

    // Exactly up to column 80: the cursor wraps at once, before any line end.
    con.gotoXY(71, 10);
    con.write("ABCDEFGHIJ");
    EXPECT_EQ(con.whereX(), 1);
    EXPECT_EQ(con.whereY(), 11);
    EXPECT_EQ(text(71, 10, 10), "ABCDEFGHIJ");
}

TEST_F(ConsoleWriting, TheImageIsInVideoMemoryLayoutAfterScrolling) {
    // The image's row y (from 1) as text, read from memory().
    auto imageRow = [this](int y, int n) {
        std::string s;
        for (int x = 0; x < n; ++x) s.push_back(static_cast<char>(con.memory()[(y - 1) * 160 + x * 2]));
        return s;
    };
    auto line = [](int k) { return std::string(k < 10 ? "L0" : "L") + std::to_string(k) + "\r\n"; };
    for (int k = 1; k <= 30; ++k) con.write(line(k));  // six scrolls of the whole screen
    EXPECT_EQ(imageRow(1, 4), "L07.");
    EXPECT_EQ(imageRow(24, 4), "L30 ");  // rows scrolled in were blank
    EXPECT_EQ(imageRow(25, 4), "    ");
    // Reading the image and writing on go together, in either order.
    con.write("X");
    EXPECT_EQ(con.charAt(1, 25), 'X');
    EXPECT_EQ(imageRow(25, 2), "X ");
    for (int k = 31; k <= 33; ++k) con.write(line(k));
    EXPECT_EQ(con.rowText(1).substr(0, 4), "L10.");
    EXPECT_EQ(imageRow(1, 4), "L10.");
    EXPECT_EQ(imageRow(21, 4), "L30 ");
    EXPECT_EQ(imageRow(22, 4), "XL31");
    EXPECT_EQ(imageRow(24, 4), "L33 ");
    // The bytes behind the 25 rows are not part of the screen.
    for (std::size_t i = 4000; i < LocalConsole::kMemoryBytes; ++i) ASSERT_EQ(con.memory()[i], 0) << i;

    // Then a window of full rows that is not the whole screen.
    con.setWindow(1, 5, 80, 7);
    con.write("a\r\nb\r\nc\r\nd");
    EXPECT_EQ(imageRow(4, 4), "L13.");
    EXPECT_EQ(imageRow(5, 2), "b1");  // "a" went over "L11", then scrolled off
    EXPECT_EQ(imageRow(6, 2), "c1");
    EXPECT_EQ(imageRow(7, 2), "d ");
    EXPECT_EQ(imageRow(8, 4), "L17.");
}

TEST_F(ConsoleWriting, ControlBytesAmongTextActAtTheirPlace) {
    con.write("abc\bX\rY\n");
    EXPECT_EQ(text(1, 1, 4), "YbX.");
    EXPECT_EQ(con.whereX(), 2);  // a line feed only moves down
    EXPECT_EQ(con.whereY(), 2);
}

}  // namespace
}  // namespace marq::platform
