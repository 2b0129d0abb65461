/*
 * Keeps a chat window's lines and its typing row, and draws each change through the ChatScreen it
 * is handed. A filled line or Enter goes through advance, which steps down or scrolls; a word that
 * reached the edge is then carried over. Rows below the typing row are empty, because typing goes
 * back up only from an empty line.
 */
#include "door/chat/chat_window.h"

#include <string>

namespace marq {

namespace {
// Lines that stay on screen when a window scrolls.
constexpr int kKeptLines = 4;
constexpr std::string_view kRubOut = "\b \b";
}  // namespace

std::size_t wrapPosition(std::string_view full) {
    for (std::size_t s = full.size(); s >= 2; --s)
        if (full[s - 1] == ' ') return s;
    return 0;
}

void ChatWindow::backspace(ChatScreen& screen) {
    Line& current = lineAt(row_);
    if (!current.empty()) {
        current.popBack();
        screen.writeRaw(kRubOut);
        return;
    }
    if (row_ == first_) return;
    --row_;
    Line& above = lineAt(row_);
    if (above.size() == kWidth) {
        // The cursor cannot stand behind a full row: blank its last cell
        // and stay on it.
        screen.moveTo(static_cast<int>(kWidth), row_);
        screen.writeRaw(" ");
        screen.moveTo(static_cast<int>(kWidth), row_);
        above.popBack();
    } else {
        screen.moveTo(static_cast<int>(above.size()) + 1, row_);
        above.popBack();
        screen.writeRaw(kRubOut);
    }
}

void ChatWindow::type(char ch, ChatScreen& screen) {
    Line& current = lineAt(row_);
    current += ch;
    screen.echo(std::string_view(&ch, 1), false);
    if (current.size() < kWidth) return;
    // Read before advance, whose scroll empties the line that current refers to. The cast keeps
    // bytes from 128 up from counting as negative where char is signed.
    const bool endsInWord = static_cast<std::uint8_t>(current.back()) > ' ';
    advance(screen);
    if (endsInWord) wrapWord(screen);
}

void ChatWindow::wipe(ChatScreen& screen) {
    for (Line& l : lines_) l.clear();
    for (int r = lastRow(); r >= first_; --r) {
        screen.moveTo(1, r);
        screen.clearToEol();
    }
    row_ = first_;
}

void ChatWindow::clearLine(ChatScreen& screen) {
    lineAt(row_).clear();
    screen.moveTo(1, row_);
    screen.clearToEol();
}

void ChatWindow::enter(ChatScreen& screen) {
    advance(screen);
    screen.moveTo(1, row_);
}

void ChatWindow::advance(ChatScreen& screen) {
    if (row_ < lastRow()) {
        ++row_;
        return;
    }
    // With first row 2, rows 7 to 10 become rows 2 to 5, the rest are emptied and typing goes on
    // in row 6.
    std::array<Line, kRows> moved{};
    for (int i = 0; i < kKeptLines; ++i) moved[static_cast<std::size_t>(i)] = lineAt(lastRow() - kKeptLines + 1 + i);
    lines_ = moved;
    for (int r = lastRow(); r >= first_; --r) {
        screen.moveTo(1, r);
        screen.clearToEol();
        if (r < first_ + kKeptLines) screen.echo(line(r).view(), true);
    }
    row_ = first_ + kKeptLines;
}

void ChatWindow::wrapWord(ChatScreen& screen) {
    // After a scroll this is still the line just filled, as it moved up with the others.
    Line& full = lineAt(row_ - 1);
    const std::size_t s = wrapPosition(full.view());
    if (s == 0) return;
    // With the last space at position 76, the four characters from 77 on move down, and columns 76
    // to 80 are blanked.
    const std::string word(full.view().substr(s));
    lineAt(row_) = Line(word);
    full.cut(s - 1);
    screen.moveTo(static_cast<int>(s), row_ - 1);
    screen.writeRaw(std::string(kWidth + 1 - s, ' '));
    screen.moveTo(1, row_);
    screen.echo(word, false);
}

}  // namespace marq
