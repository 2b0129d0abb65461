// The sysop's terminal as the screen painter drives it, read back into a
// screen image: cursor positioning, SGR colours (0, 30-37, 90-97, 40-47,
// 5), clears, the cursor style, and UTF-8 glyphs turned back into code
// page 437 cells.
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
    explicit TerminalModel(platform::LocalConsole& screen, Encoding encoding = Encoding::utf8)
        : screen_(screen), cp437_(encoding == Encoding::cp437) {}

    // The last cursor style set (ESC [ n SP q): 0 the terminal's own.
    int cursorStyle() const { return cursorStyle_; }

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
                ++y_;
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

private:
    std::size_t sequence(const std::string& s, std::size_t i) {
        if (i + 1 >= s.size() || s[i + 1] != '[') return i + 2;
        std::size_t j = i + 2;
        std::string params;
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == '?')) params += s[j++];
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
            p.push_back(part.empty() || part[0] == '?' ? 0 : std::stoi(part));
            if (semi == std::string::npos) break;
            at = semi + 1;
        }
        if (final == 'H') {
            y_ = p.size() > 0 && p[0] > 0 ? p[0] : 1;
            x_ = p.size() > 1 && p[1] > 0 ? p[1] : 1;
        } else if (final == 'K') {
            for (int x = x_; x <= 80; ++x) screen_.putCell(x, y_, ' ', static_cast<std::uint8_t>(attribute_));
        } else if (final == 'C') {
            x_ = std::min(80, x_ + (p.empty() || p[0] == 0 ? 1 : p[0]));
        } else if (final == 'J') {
            for (int y = 1; y <= 25; ++y)
                for (int x = 1; x <= 80; ++x) screen_.putCell(x, y, ' ', 7);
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
                ++y_;
                pendingWrap_ = false;
            }
            screen_.putCell(x_, y_, b, static_cast<std::uint8_t>(attribute_));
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
        screen_.putCell(x_, y_, static_cast<std::uint8_t>(ch < 0 ? '?' : ch), static_cast<std::uint8_t>(attribute_));
        if (x_ < 80) ++x_;
        return i + static_cast<std::size_t>(len);
    }

    platform::LocalConsole& screen_;
    bool cp437_ = false;
    bool pendingWrap_ = false;
    int x_ = 1, y_ = 1;
    int attribute_ = 7;
    int cursorStyle_ = 0;
};

}  // namespace marq::e2e
