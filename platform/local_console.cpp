#include "platform/local_console.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"

namespace marq::platform {

namespace {
constexpr std::size_t kRowBytes = 160;
// Plain image offset that ignores the ring, so it is right only after settle().
std::size_t cellOffset(int x, int y) { return static_cast<std::size_t>(y - 1) * kRowBytes + static_cast<std::size_t>(x - 1) * 2; }
}  // namespace

LocalConsole::LocalConsole(ScreenView* const* view) : view_(view) { reset(); }

void LocalConsole::reset() {
    window_ = Window{};
    attribute_ = 7;
    cursorShape_ = CursorShape::TerminalDefault;
    // Comes last, as it fills with the window and attribute just set. A turned ring may stay
    // turned, because every row is blanked.
    clearWindow();
}

void LocalConsole::setWindow(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom) return;
    window_ = Window{left, top, right, bottom};
    cursorX_ = 1;
    cursorY_ = 1;
}

void LocalConsole::scrollWindowUp() {
    // The window's rows move up one, its bottom row is blanked.
    const int height = window_.bottom - window_.top + 1;
    if (window_.left == 1 && window_.right == kColumns) {
        // Full rows: the ring turns by one (another window's ring is
        // settled first).
        if (ringShift_ != 0 && (ringTop_ != window_.top || ringRows_ != height)) settle();
        ringTop_ = window_.top;
        ringRows_ = height;
        ringShift_ = ringShift_ + 1 == height ? 0 : ringShift_ + 1;
    } else {
        settle();
        const std::size_t rowBytes = static_cast<std::size_t>(window_.right - window_.left + 1) * 2;
        std::uint8_t* top = memory_.data() + cellOffset(window_.left, window_.top);
        // Going from the top down, each row is copied before the next step overwrites it.
        for (int y = window_.top; y < window_.bottom; ++y, top += kRowBytes) std::memmove(top, top + kRowBytes, rowBytes);
    }
    // In the ring case the bottom row now maps to the storage of the old top row, so this must
    // follow the turn.
    fillCells(window_.left, window_.bottom, window_.right - window_.left + 1, ' ');
}

void LocalConsole::settle() const {
    if (ringShift_ == 0) return;
    std::uint8_t* first = memory_.data() + static_cast<std::size_t>(ringTop_ - 1) * kRowBytes;
    // Screen row ringTop_ is stored ringShift_ rows further down; the rotation brings it back to
    // the front.
    std::rotate(first, first + static_cast<std::size_t>(ringShift_) * kRowBytes,
                first + static_cast<std::size_t>(ringRows_) * kRowBytes);
    ringShift_ = 0;
}

void LocalConsole::newLine() {
    if (cursorY_ < window_.bottom - window_.top + 1)
        ++cursorY_;
    else
        scrollWindowUp();
}

void LocalConsole::write(std::string_view bytes) {
    static constexpr std::array<bool, 256> kDrawn = [] {
        std::array<bool, 256> t{};
        t.fill(true);
        for (std::uint8_t b : {ascii::kBell, ascii::kBackspace, ascii::kLineFeed, ascii::kReturn}) t[b] = false;
        return t;
    }();
    while (!bytes.empty()) {
        bytes.remove_prefix(writeWhile(bytes, kDrawn));
        if (bytes.empty()) break;
        switch (static_cast<std::uint8_t>(bytes.front())) {
            case ascii::kBell:
                if (view_ != nullptr && *view_ != nullptr) (*view_)->bell();
                break;
            case ascii::kBackspace:
                if (cursorX_ > 1) --cursorX_;
                break;
            case ascii::kLineFeed:
                newLine();
                break;
            default:  // ascii::kReturn
                cursorX_ = 1;
                break;
        }
        bytes.remove_prefix(1);
    }
}

void LocalConsole::writeStdout(std::string_view bytes) {
    write(bytes);
    if (view_ != nullptr && *view_ != nullptr) (*view_)->plainText(bytes);
}

void LocalConsole::clearWindow() {
    for (int y = window_.top; y <= window_.bottom; ++y) fillCells(window_.left, y, window_.right - window_.left + 1, ' ');
    cursorX_ = 1;
    cursorY_ = 1;
}

void LocalConsole::clearToEol() {
    // The cursor's column on the screen: with left 10, right 20 and cursor 5, x is 14 and 7 cells
    // are cleared.
    const int x = window_.left + cursorX_ - 1;
    fillCells(x, window_.top + cursorY_ - 1, window_.right - x + 1, ' ');
}

void LocalConsole::fillCells(int x, int y, int count, std::uint8_t ch) {
    // Eight cells (16 bytes) a store, then the rest one by one: a scroll
    // blanks a whole row this way for every line the drawing goes down.
    const std::uint16_t one = static_cast<std::uint16_t>(ch | (attribute_ << 8));
    // Repeats the cell four times: a blank in attribute 7 is 0720h, giving 0720072007200720h. The
    // character byte lands first in memory because the low byte is stored first.
    const std::uint64_t four = 0x0001000100010001ull * one;
    const std::uint64_t eight[2] = {four, four};
    std::uint8_t* cell = cellAt(x, y);
    int i = 0;
    for (; i + 8 <= count; i += 8, cell += 16) std::memcpy(cell, eight, 16);
    for (; i < count; ++i, cell += 2) std::memcpy(cell, &one, 2);
}

// Unlike putCell(), the two readers expect coordinates that are already on the screen.
std::uint8_t LocalConsole::charAt(int x, int y) const { return cellAt(x, y)[0]; }
std::uint8_t LocalConsole::attributeAt(int x, int y) const { return cellAt(x, y)[1]; }

void LocalConsole::putCell(int x, int y, std::uint8_t ch, std::uint8_t attribute) {
    if (x < 1 || y < 1 || x > kColumns || y > kRows) return;
    std::uint8_t* cell = cellAt(x, y);
    cell[0] = ch;
    cell[1] = attribute;
}

// Always 80 characters, with trailing blanks kept.
std::string LocalConsole::rowText(int y) const {
    std::string s;
    for (int x = 1; x <= kColumns; ++x) s.push_back(static_cast<char>(charAt(x, y)));
    return s;
}

}  // namespace marq::platform
