#include "platform/pc_keys.h"

#include "platform/ascii.h"

namespace marq::platform::keys {

namespace {
// Scan codes of the letter keys a..z.
constexpr std::uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
}  // namespace

std::uint8_t scanCodeOf(char c) {
    if (c >= 'a' && c <= 'z') return kLetterScan[c - 'a'];
    if (c >= 'A' && c <= 'Z') return kLetterScan[c - 'A'];
    // The digit row's codes run upward from 1: '1' is 02h and '9' is 0Ah. '0' sits after '9' on
    // the keyboard, so it is handled apart as 0Bh.
    if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(0x02 + (c - '1'));
    switch (c) {
        case '0': case ')': return 0x0B;
        case '!': return 0x02;
        case '@': return 0x03;
        case '#': return 0x04;
        case '$': return 0x05;
        case '%': return 0x06;
        case '^': return 0x07;
        case '&': return 0x08;
        case '*': return 0x09;
        case '(': return 0x0A;
        case '-': case '_': return 0x0C;
        case '=': case '+': return 0x0D;
        case '[': case '{': return 0x1A;
        case ']': case '}': return 0x1B;
        case ';': case ':': return 0x27;
        case '\'': case '"': return 0x28;
        case '`': case '~': return 0x29;
        case '\\': case '|': return 0x2B;
        case ',': case '<': return 0x33;
        case '.': case '>': return 0x34;
        case '/': case '?': return 0x35;
        case ' ': return 0x39;
        default: return 0;
    }
}

std::uint16_t asciiKey(std::uint8_t c) {
    switch (c) {
        case ascii::kNul: return 0x0300;  // Ctrl-@ is an extended key on the PC
        case ascii::kBackspace: case ascii::kDelete: return kBackspace;
        case ascii::kTab: return kTab;
        case ascii::kLineFeed: return 0x1C0A;
        case ascii::kReturn: return kEnter;
        case ascii::kEscape: return kEscape;
        case 28: return 0x2B1C;
        case 29: return 0x1B1D;
        case 30: return 0x071E;
        case 31: return 0x0C1F;
        default: break;
    }
    if (c >= 1 && c <= 26) return static_cast<std::uint16_t>((kLetterScan[c - 1] << 8) | c);
    if (c >= 0x80) return c;
    return static_cast<std::uint16_t>((scanCodeOf(static_cast<char>(c)) << 8) | c);
}

std::uint16_t altKey(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return static_cast<std::uint16_t>(scanCodeOf(c) << 8);
    // Alt-1..Alt-9 are 7800h..8000h, Alt-0 8100h.
    if (c >= '1' && c <= '9') return static_cast<std::uint16_t>((0x78 + (c - '1')) << 8);
    if (c == '0') return 0x8100;
    return 0;
}

}  // namespace marq::platform::keys
