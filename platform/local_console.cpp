#include "platform/local_console.h"

#include "platform/services.h"

namespace marq::platform {

namespace {
std::size_t cellOffset(int x, int y) { return static_cast<std::size_t>((y - 1) * 160 + (x - 1) * 2); }
}  // namespace

LocalConsole::LocalConsole() { reset(); }

void LocalConsole::reset() {
    window_ = Window{};
    attribute_ = 7;
    cursorShape_ = CursorShape::TerminalDefault;
    clearWindow();
}

void LocalConsole::setWindow(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom) return;
    window_ = Window{left, top, right, bottom};
    cursorX_ = 1;
    cursorY_ = 1;
}

void LocalConsole::gotoXY(int x, int y) {
    if (x < 1 || y < 1 || x > window_.right - window_.left + 1 || y > window_.bottom - window_.top + 1) return;
    cursorX_ = x;
    cursorY_ = y;
}

void LocalConsole::scrollWindowUp() {
    for (int y = window_.top; y < window_.bottom; ++y)
        for (int x = window_.left; x <= window_.right; ++x)
            putCell(x, y, charAt(x, y + 1), attributeAt(x, y + 1));
    for (int x = window_.left; x <= window_.right; ++x) putCell(x, window_.bottom, ' ', attribute_);
}

void LocalConsole::newLine() {
    if (cursorY_ < window_.bottom - window_.top + 1)
        ++cursorY_;
    else
        scrollWindowUp();
}

void LocalConsole::write(std::string_view bytes) {
    const int width = window_.right - window_.left + 1;
    for (char c : bytes) {
        auto b = static_cast<std::uint8_t>(c);
        switch (b) {
            case 7:
                if (services().view != nullptr) services().view->bell();
                break;
            case 8:
                if (cursorX_ > 1) --cursorX_;
                break;
            case 10:
                newLine();
                break;
            case 13:
                cursorX_ = 1;
                break;
            default:
                putCell(window_.left + cursorX_ - 1, window_.top + cursorY_ - 1, b, attribute_);
                if (++cursorX_ > width) {
                    cursorX_ = 1;
                    newLine();
                }
                break;
        }
    }
}

void LocalConsole::writeStdout(std::string_view bytes) {
    write(bytes);
    if (services().view != nullptr) services().view->plainText(bytes);
}

void LocalConsole::clearWindow() {
    for (int y = window_.top; y <= window_.bottom; ++y)
        for (int x = window_.left; x <= window_.right; ++x) putCell(x, y, ' ', attribute_);
    cursorX_ = 1;
    cursorY_ = 1;
}

void LocalConsole::clearToEol() {
    int y = window_.top + cursorY_ - 1;
    for (int x = window_.left + cursorX_ - 1; x <= window_.right; ++x) putCell(x, y, ' ', attribute_);
}

std::uint8_t LocalConsole::charAt(int x, int y) const { return memory_[cellOffset(x, y)]; }
std::uint8_t LocalConsole::attributeAt(int x, int y) const { return memory_[cellOffset(x, y) + 1]; }

void LocalConsole::putCell(int x, int y, std::uint8_t ch, std::uint8_t attribute) {
    if (x < 1 || y < 1 || x > kColumns || y > kRows) return;
    memory_[cellOffset(x, y)] = ch;
    memory_[cellOffset(x, y) + 1] = attribute;
}

std::string LocalConsole::rowText(int y) const {
    std::string s;
    for (int x = 1; x <= kColumns; ++x) s.push_back(static_cast<char>(charAt(x, y)));
    return s;
}

}  // namespace marq::platform
