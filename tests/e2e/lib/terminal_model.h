// A terminal as the program drives it, read back into screen images.
//
// As the sysop's terminal (Encoding::utf8): the normal screen (the shell's,
// where the program was started) and the alternate screen the door draws
// on, switched by ESC [ ? 1049 h and l (which save and restore the normal
// screen's cursor); cursor positioning, SGR colours (0, 30-37, 90-97,
// 40-47, 5), clears, the cursor style (ESC [ n SP q), line feeds that
// scroll at the bottom, and UTF-8 glyphs turned back into code page 437
// cells. The alternate image stays readable after the program has left it:
// it is the last screen the door drew. A terminal drops it; tests look at
// it.
//
// As a caller's ANSI terminal (Encoding::cp437) it takes the bytes as code
// page 437 cells and wraps after column 80 as terminals do, so that what a
// caller received can be compared with the local screen.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/local_console.h"

namespace marq::e2e {

class TerminalModel {
public:
    enum class Encoding { utf8, cp437 };
    explicit TerminalModel(Encoding encoding = Encoding::utf8) : cp437_(encoding == Encoding::cp437) {
        normal_.reset();
        alternate_.reset();
    }

    void feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                i = sequence(bytes, i);
            } else if (b == '\r') {
                x_ = 1;
                pendingWrap_ = false;
                ++i;
            } else if (b == '\n') {
                lineFeed();
                pendingWrap_ = false;
                ++i;
            } else if (b == '\b') {
                if (x_ > 1) --x_;
                pendingWrap_ = false;
                ++i;
            } else if (b < 0x20) {
                ++i;
            } else {
                i = glyph(bytes, i);
            }
        }
    }

    const platform::LocalConsole& normal() const { return normal_; }
    const platform::LocalConsole& alternate() const { return alternate_; }
    // The screen shown now.
    const platform::LocalConsole& shown() const { return onAlternate_ ? alternate_ : normal_; }
    bool onAlternateScreen() const { return onAlternate_; }
    // How often the alternate screen was entered and left.
    int alternateEntered() const { return entered_; }
    int alternateLeft() const { return left_; }
    // The last cursor style set: 0 the terminal's own.
    int cursorStyle() const { return cursorStyle_; }

private:
    platform::LocalConsole& screen() { return onAlternate_ ? alternate_ : normal_; }

    void lineFeed() {
        if (y_ < 25) {
            ++y_;
            return;
        }
        platform::LocalConsole& s = screen();
        for (int y = 1; y < 25; ++y)
            for (int x = 1; x <= 80; ++x) s.putCell(x, y, s.charAt(x, y + 1), s.attributeAt(x, y + 1));
        for (int x = 1; x <= 80; ++x) s.putCell(x, 25, ' ', 7);
    }

    void privateMode(int mode, char final) {
        if (mode != 1049) return;
        if (final == 'h' && !onAlternate_) {
            savedX_ = x_;
            savedY_ = y_;
            onAlternate_ = true;
            ++entered_;
            alternate_.reset();
        } else if (final == 'l' && onAlternate_) {
            onAlternate_ = false;
            ++left_;
            x_ = savedX_;
            y_ = savedY_;
        }
    }

    std::size_t sequence(const std::string& s, std::size_t i) {
        if (i + 1 >= s.size() || s[i + 1] != '[') return i + 2;
        std::size_t j = i + 2;
        const bool isPrivate = j < s.size() && s[j] == '?';
        if (isPrivate) ++j;
        std::string params;
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) params += s[j++];
        // Intermediate bytes (the blank of the cursor-style sequence) come
        // before the final byte.
        std::string intermediates;
        while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x2F) intermediates += s[j++];
        if (j >= s.size()) return j;
        const char final = s[j];
        if (final == 'q' && intermediates == " ") {
            cursorStyle_ = params.empty() ? 0 : std::stoi(params);
            return j + 1;
        }
        if (!intermediates.empty()) return j + 1;
        pendingWrap_ = false;
        std::vector<int> p;
        std::size_t at = 0;
        while (at <= params.size()) {
            std::size_t semi = params.find(';', at);
            std::string part = params.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
            p.push_back(part.empty() ? 0 : std::stoi(part));
            if (semi == std::string::npos) break;
            at = semi + 1;
        }
        if (isPrivate) {
            privateMode(p[0], final);
        } else if (final == 'H') {
            y_ = p.size() > 0 && p[0] > 0 ? p[0] : 1;
            x_ = p.size() > 1 && p[1] > 0 ? p[1] : 1;
        } else if (final == 'K') {
            for (int x = x_; x <= 80; ++x) screen().putCell(x, y_, ' ', static_cast<std::uint8_t>(attribute_));
        } else if (final == 'C') {
            x_ = std::min(80, x_ + (p.empty() || p[0] == 0 ? 1 : p[0]));
        } else if (final == 'J') {
            for (int y = 1; y <= 25; ++y)
                for (int x = 1; x <= 80; ++x) screen().putCell(x, y, ' ', 7);
            // A BBS caller's terminal homes the cursor with the clear, as
            // ANSI.SYS did.
            if (cp437_) x_ = y_ = 1;
        } else if (final == 'm') {
            static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
            for (int n : p) {
                if (n == 0) attribute_ = 7;
                else if (n == 5) attribute_ |= 0x80;
                // A caller's terminal keeps bold (1) across colour changes.
                else if (n == 1 && cp437_) attribute_ |= 8;
                else if (n >= 30 && n <= 37) attribute_ = (attribute_ & (cp437_ ? 0xF8 : 0xF0)) | kAnsiToPc[n - 30];
                else if (n >= 90 && n <= 97) attribute_ = (attribute_ & 0xF0) | 8 | kAnsiToPc[n - 90];
                else if (n >= 40 && n <= 47) attribute_ = (attribute_ & 0x8F) | (kAnsiToPc[n - 40] << 4);
            }
        }
        return j + 1;
    }

    std::size_t glyph(const std::string& s, std::size_t i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (cp437_) {
            if (pendingWrap_) {
                x_ = 1;
                lineFeed();
                pendingWrap_ = false;
            }
            screen().putCell(x_, y_, b, static_cast<std::uint8_t>(attribute_));
            if (x_ < 80)
                ++x_;
            else
                pendingWrap_ = true;
            return i + 1;
        }
        int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        const int ch = platform::unicodeToCp437(cp);
        screen().putCell(x_, y_, static_cast<std::uint8_t>(ch < 0 ? '?' : ch), static_cast<std::uint8_t>(attribute_));
        if (x_ < 80) ++x_;
        return i + static_cast<std::size_t>(len);
    }

    platform::LocalConsole normal_;
    platform::LocalConsole alternate_;
    bool cp437_ = false;
    bool pendingWrap_ = false;
    bool onAlternate_ = false;
    int entered_ = 0, left_ = 0;
    int x_ = 1, y_ = 1;
    int savedX_ = 1, savedY_ = 1;
    int attribute_ = 7;
    int cursorStyle_ = 0;
};

}  // namespace marq::e2e
