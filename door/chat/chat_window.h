// One window of the split-screen chat: nine lines of up to 80 characters,
// each shown on its own screen row, and the row being typed on.
//
// The window keeps its text and decides what the keys do to it (Backspace
// across rows, the scroll at the last row, word wrap of a full line); what
// has to be drawn it says through a ChatScreen, so the rules can be tested
// without a terminal. Screen rows are absolute: the sysop's window has rows
// 2 to 10, the caller's 14 to 22.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "support/counted_string.h"

namespace marq {

// Where a full line of 80 characters is broken for word wrap: the position
// (from 1) of its last space, searched from the end down to position 2; 0
// when there is none (a space in position 1 does not count).
std::size_t wrapPosition(std::string_view full);

// What a chat window draws with, on both sides (caller and local screen).
class ChatScreen {
public:
    virtual ~ChatScreen() = default;
    virtual void moveTo(int column, int row) = 0;
    virtual void writeRaw(std::string_view bytes) = 0;
    virtual void clearToEol() = 0;
    // The text in the chat's character colours; with endLine, a line end
    // follows unless the text fills the row.
    virtual void echo(std::string_view text, bool endLine) = 0;
};

class ChatWindow {
public:
    static constexpr int kRows = 9;
    static constexpr std::size_t kWidth = 80;
    using Line = CountedString<kWidth>;

    explicit ChatWindow(int firstRow) : first_(firstRow), row_(firstRow) {}

    int firstRow() const { return first_; }
    int lastRow() const { return first_ + kRows - 1; }
    int row() const { return row_; }
    const Line& line(int row) const { return lines_[static_cast<std::size_t>(row - first_)]; }
    const Line& currentLine() const { return line(row_); }

    // Backspace: the last character of the line goes; on an empty line the
    // typing goes back to the end of the row above, whose last character
    // goes. Nothing on an empty first row.
    void backspace(ChatScreen& screen);
    // A character of 32 or above: appended and echoed; a line that is full
    // then moves the typing to the next row, taking its last word along.
    void type(char ch, ChatScreen& screen);
    // Ctrl-W: every line emptied and its row cleared; typing starts at the
    // first row.
    void wipe(ChatScreen& screen);
    // Ctrl-Y: the current line emptied and its row cleared.
    void clearLine(ChatScreen& screen);
    // Enter: on to the start of the next row.
    void enter(ChatScreen& screen);

private:
    Line& lineAt(int row) { return lines_[static_cast<std::size_t>(row - first_)]; }
    // To the next row; at the last row the lower four lines move to the top
    // four rows and typing goes on below them.
    void advance(ChatScreen& screen);
    // The last word of the full line above the current row moves down to it.
    void wrapWord(ChatScreen& screen);

    int first_;
    int row_;
    std::array<Line, kRows> lines_{};
};

}  // namespace marq
