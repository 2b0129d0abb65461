/*
 * Checks a chat window's text and its drawing together: characters go in through type, enter,
 * backspace, clearLine and wipe, and each test then compares the stored rows with the calls that
 * reached a logging screen. Most expectations depend on the exact order of those calls, so the log
 * is cleared after the setup and before the action under test. Two windows are used, one starting
 * at row 2 and one at row 14, each nine rows high.
 */
#include "door/chat/chat_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marq {
namespace {

// Logs what the window draws: "goto c,r", "raw <bytes>", "eol", "echo <text>"
// (with " +CRLF" for a line end).
class LoggingScreen final : public ChatScreen {
public:
    // The column comes first, so "goto 76,5" is column 76 of row 5.
    void moveTo(int column, int row) override { log.push_back("goto " + std::to_string(column) + "," + std::to_string(row)); }
    void writeRaw(std::string_view bytes) override { log.push_back("raw " + std::string(bytes)); }
    void clearToEol() override { log.push_back("eol"); }
    void echo(std::string_view text, bool endLine) override {
        log.push_back("echo " + std::string(text) + (endLine ? " +CRLF" : ""));
    }
    std::vector<std::string> log;
};

void typeText(ChatWindow& w, const std::string& text, ChatScreen& screen) {
    for (char c : text) w.type(c, screen);
}

// The sysop's window with rows 2 to 10 holding "row2" ... and typing at 10.
ChatWindow sysopWindowAtLastRow(ChatScreen& screen) {
    ChatWindow w(2);
    // Eight lines, each ended with Enter, fill rows 2 to 9 and leave row 10 empty with the cursor
    // on it.
    for (int r = 2; r <= 9; ++r) {
        typeText(w, "row" + std::to_string(r), screen);
        w.enter(screen);
    }
    return w;
}

TEST(ChatWindow, TheEightiethCharacterAtTheLastRowScrollsAndMovesTheLastWordDown) {
    LoggingScreen screen;
    ChatWindow w = sysopWindowAtLastRow(screen);
    ASSERT_EQ(w.row(), 10);
    const std::string full = std::string(75, 'a') + " wxyz";
    // Typing stops one short of the 80 characters, so that the log holds only what the last one
    // causes.
    typeText(w, full.substr(0, 79), screen);
    screen.log.clear();
    w.type('z', screen);

    EXPECT_EQ(w.row(), 6);
    // The scroll keeps the last four rows: 7, 8, 9 and 10 become 2, 3, 4 and 5. The full line
    // therefore lies on row 5 when its last word is moved to row 6.
    EXPECT_EQ(w.line(2).str(), "row7");
    EXPECT_EQ(w.line(4).str(), "row9");
    EXPECT_EQ(w.line(5).str(), std::string(75, 'a'));
    EXPECT_EQ(w.line(6).str(), "wxyz");
    for (int r = 7; r <= 10; ++r) EXPECT_TRUE(w.line(r).empty()) << r;
    // The echo, the rows cleared from the last up with the kept lines
    // written again, then the word taken off row 5 and written on row 6.
    const std::vector<std::string> expected{
        "echo z",
        "goto 1,10", "eol", "goto 1,9", "eol", "goto 1,8", "eol", "goto 1,7", "eol", "goto 1,6", "eol",
        "goto 1,5", "eol", "echo " + full + " +CRLF",
        "goto 1,4", "eol", "echo row9 +CRLF", "goto 1,3", "eol", "echo row8 +CRLF", "goto 1,2", "eol", "echo row7 +CRLF",
        "goto 76,5", "raw      ", "goto 1,6", "echo wxyz",
    };
    // The space is character 76, so the wrap blanks columns 76 to 80: five blanks for " wxyz". The
    // "raw" entry shows six, the first being the log's own separator.
    EXPECT_EQ(screen.log, expected);
}

TEST(ChatWindow, WrapAndNoWrapOfAFullLine) {
    struct Case {
        const char* label;
        std::string line;
        std::string stays;
        std::string moves;
    } cases[] = {
        {"no space: not wrapped", std::string(80, 'x'), std::string(80, 'x'), ""},
        {"ends in a space: nothing to move", std::string(79, 'x') + " ", std::string(79, 'x') + " ", ""},
        {"a space only in position 1 does not count", " " + std::string(79, 'x'), " " + std::string(79, 'x'), ""},
        {"a space in position 2", "x " + std::string(78, 'y'), "x", std::string(78, 'y')},
        {"the last of several spaces", "one two " + std::string(72, 'z'), "one two", std::string(72, 'z')},
    };
    for (const Case& c : cases) {
        LoggingScreen screen;
        ChatWindow w(14);
        typeText(w, c.line, screen);
        // The row advances after 80 characters whether or not a word moves. When one does, the
        // space before it is dropped from both rows: "one two " plus 72 z leaves "one two".
        EXPECT_EQ(w.row(), 15) << c.label;
        EXPECT_EQ(w.line(14).str(), c.stays) << c.label;
        EXPECT_EQ(w.line(15).str(), c.moves) << c.label;
    }
    // After a line without a space the next character starts the next row.
    LoggingScreen screen;
    ChatWindow w(14);
    typeText(w, std::string(80, 'x') + "y", screen);
    EXPECT_EQ(w.line(15).str(), "y");
}

TEST(ChatWindow, BackspaceRemovesAcrossRowStartsButNotBeforeTheFirstRow) {
    LoggingScreen screen;
    ChatWindow w(2);
    typeText(w, "twelve chars", screen);
    w.enter(screen);
    screen.log.clear();
    w.backspace(screen);
    EXPECT_EQ(w.row(), 2);
    EXPECT_EQ(w.line(2).str(), "twelve char");
    // The cursor goes to column 13, just after the 12 characters, so that backspace, blank,
    // backspace erases column 12. The next backspace needs no move, as the cursor is already in
    // place.
    EXPECT_EQ(screen.log, (std::vector<std::string>{"goto 13,2", "raw \b \b"}));

    screen.log.clear();
    w.backspace(screen);
    EXPECT_EQ(w.line(2).str(), "twelve cha");
    EXPECT_EQ(screen.log, (std::vector<std::string>{"raw \b \b"}));

    // Onto a full row: its last cell blanked, the cursor left on it.
    ChatWindow full(14);
    typeText(full, std::string(80, 'q'), screen);
    screen.log.clear();
    full.backspace(screen);
    EXPECT_EQ(full.row(), 14);
    EXPECT_EQ(full.line(14).size(), 79u);
    // After 80 characters there is no column 81 to step back from, so column 80 is blanked
    // directly. Writing the blank may move the cursor, hence the second goto.
    EXPECT_EQ(screen.log, (std::vector<std::string>{"goto 80,14", "raw  ", "goto 80,14"}));

    ChatWindow empty(2);
    screen.log.clear();
    empty.backspace(screen);
    EXPECT_EQ(empty.row(), 2);
    EXPECT_TRUE(screen.log.empty());
}

TEST(ChatWindow, CtrlWWipesTheWindowFromTheBottomUpAndCtrlYTheLine) {
    LoggingScreen screen;
    ChatWindow w(14);
    typeText(w, "first", screen);
    w.enter(screen);
    typeText(w, "second", screen);
    screen.log.clear();
    w.clearLine(screen);
    EXPECT_TRUE(w.line(15).empty());
    EXPECT_EQ(w.line(14).str(), "first");
    EXPECT_EQ(screen.log, (std::vector<std::string>{"goto 1,15", "eol"}));

    screen.log.clear();
    w.wipe(screen);
    EXPECT_EQ(w.row(), 14);
    EXPECT_TRUE(w.line(14).empty());
    // Nine rows, 22 up to 14, give a goto and an eol each. Entry 16 is thus the ninth goto, which
    // leaves the cursor on the first row.
    ASSERT_EQ(screen.log.size(), 18u);
    EXPECT_EQ(screen.log.front(), "goto 1,22");
    EXPECT_EQ(screen.log[16], "goto 1,14");
}

TEST(ChatWindow, EnterAtTheLastRowScrollsAndGoesToTheStartOfRowSix) {
    LoggingScreen screen;
    ChatWindow w = sysopWindowAtLastRow(screen);
    w.enter(screen);
    EXPECT_EQ(w.row(), 6);
    EXPECT_EQ(w.line(2).str(), "row7");
    // Row 10 was empty when Enter was pressed, and as the last of the four kept rows it becomes an
    // empty row 5.
    EXPECT_EQ(w.line(5).str(), "");
    EXPECT_EQ(screen.log.back(), "goto 1,6");
}

}  // namespace
}  // namespace marq
