/*
 * Converts between the store's code page 437 bytes and UTF-8 text for the sysop, and between keys
 * and their "#" form. glyphForm and fromGlyphForm are each other's inverse, which lets import read
 * what export wrote; appendGlyph and the decoder must therefore agree on the symbol for byte 0.
 * userForm picks the key form where a name would be misread, and colouredForm adds terminal
 * colours to the same glyphs.
 */
#include "tagtool/text_form.h"

#include <cstdio>

#include "platform/cp437.h"
#include "support/text_routines.h"

namespace marq::tags {

namespace {

constexpr char32_t kNullSymbol = 0x2400;
constexpr std::string_view kReset = "\x1b[0m";
// ANSI colour numbers of the PC's colours 0..7.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendGlyph(std::string& out, std::uint8_t byte) {
    platform::appendUtf8(out, byte == 0 ? kNullSymbol : platform::cp437ToUnicode(byte));
}

// Turns a PC attribute byte into an escape sequence. For 0x1E the low three bits are 6, which maps
// to 3, and the bright bit makes it 93; background 1 maps to 4 and gives 44. The leading 0 clears
// what an earlier code set, so blinking does not carry over.
std::string sgr(std::uint8_t attribute) {
    const int fg = kAnsiColour[attribute & 7] + ((attribute & 8) != 0 ? 90 : 30);
    const int bg = kAnsiColour[(attribute >> 4) & 7] + 40;
    std::string s = "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg);
    if ((attribute & 0x80) != 0) s += ";5";
    return s + "m";
}

std::string codePointName(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

}  // namespace

std::string glyphForm(std::string_view cp437) {
    std::string out;
    // A glyph of code page 437 takes at most three bytes in UTF-8, so the text grows without a new
    // allocation.
    out.reserve(cp437.size() * 3);
    for (char c : cp437) appendGlyph(out, static_cast<std::uint8_t>(c));
    return out;
}

// Decodes strictly and stops at the first bad character. The bytes before it are then still in the
// result, so error must be tested before bytes is used.
Decoded fromGlyphForm(std::string_view utf8) {
    Decoded d;
    std::size_t i = 0;
    for (int character = 1; i < utf8.size(); ++character) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        int more = 0;
        char32_t cp = lead;
        char32_t smallest = 0;
        if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3, cp = lead & 0x07, smallest = 0x10000;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2, cp = lead & 0x0F, smallest = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1, cp = lead & 0x1F, smallest = 0x80;
        } else if (lead >= 0x80) {
            more = -1;
        }
        bool ok = more >= 0 && i + static_cast<std::size_t>(more) < utf8.size();
        for (int k = 1; ok && k <= more; ++k) {
            const auto b = static_cast<std::uint8_t>(utf8[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80) ok = false;
            // Each following byte adds six bits: "○" is E2 97 8B, which goes from 0x2 over 0x97 to
            // 0x25CB.
            cp = (cp << 6) | (b & 0x3F);
        }
        // Refuses a longer encoding than the character needs, such as E0 80 8A for a line feed, as
        // well as surrogates and values above the end of Unicode.
        if (ok && (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            d.error = "character " + std::to_string(character) + " is not UTF-8";
            return d;
        }
        i += 1 + static_cast<std::size_t>(more);
        const int byte = cp == kNullSymbol ? 0 : platform::unicodeToCp437(cp);
        if (byte < 0) {
            std::string glyph;
            platform::appendUtf8(glyph, cp);
            d.error = "character " + std::to_string(character) + " (" + glyph + ", " + codePointName(cp) +
                      ") has no code page 437 counterpart";
            return d;
        }
        d.bytes.push_back(static_cast<char>(byte));
    }
    return d;
}

std::string keyForm(std::uint32_t key) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "#%08X", static_cast<unsigned>(key));
    return buf;
}

std::optional<std::uint32_t> parseKeyForm(std::string_view text) {
    if (text.size() != 9 || text[0] != '#') return std::nullopt;
    std::uint32_t key = 0;
    for (char c : text.substr(1)) {
        const std::uint8_t v = hexDigitValue(c);
        if (v >= 16) return std::nullopt;
        // Exactly eight digits were required above, so they fill the 32 bits and none is shifted
        // out.
        key = key << 4 | v;
    }
    return key;
}

// A "#" alone does no harm: "#1 Fan" stays a name, but a user really named "#0000BEEF" is shown by
// the key of that name.
std::string userForm(std::string_view name, std::uint32_t key) {
    const bool readsAsOther = name.empty() || name.starts_with("# ") || name.starts_with("#\t") ||
                              parseKeyForm(name).has_value();
    return readsAsOther ? keyForm(key) : glyphForm(name);
}

std::string colouredForm(std::string_view text) {
    std::string out;
    auto glyphs = [&out](std::string_view part) {
        for (char c : part) appendGlyph(out, static_cast<std::uint8_t>(c));
    };
    bool coloured = false;
    for (std::size_t at; (at = text.find("@X")) != std::string_view::npos;) {
        glyphs(text.substr(0, at));
        text.remove_prefix(at);
        if (text.size() >= 4 && hexDigitValue(text[2]) < 16 && hexDigitValue(text[3]) < 16) {
            // The code itself as typed, in the terminal's own colours.
            if (coloured) out += kReset;
            glyphs(text.substr(0, 4));
            const auto attribute = static_cast<std::uint8_t>(hexDigitValue(text[2]) * 16 + hexDigitValue(text[3]));
            out += sgr(attribute);
            coloured = true;
            text.remove_prefix(4);
        } else {
            // No two hexadecimal digits follow, so "@X" is plain text. Only these two characters
            // are passed over, so in "@X@X0C" the second code is still found.
            glyphs(text.substr(0, 2));
            text.remove_prefix(2);
        }
    }
    glyphs(text);
    if (coloured) out += kReset;
    return out;
}

}  // namespace marq::tags
