/*
 * Converts between the code page 437 bytes of the store and text that can be shown, typed and put
 * in a file. appendGlyphForm writes each byte as a glyph from one shared table, and fromGlyphForm
 * goes the other way with strict checks and a message naming the character at fault.
 * appendUserForm writes a name, or the key form where the name could be taken for something else;
 * parseKeyForm is what decides whether a name looks like a key. colouredForm adds terminal colours
 * for the @X codes while keeping the codes visible.
 */
#include "tagtool/text_form.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "support/text_routines.h"

namespace marq::tags {

namespace {

// Stands for byte 0 in both directions: GlyphTable writes it for that byte, and fromGlyphForm
// turns it back into 0 where zero bytes are allowed.
constexpr char32_t kNullSymbol = 0x2400;
constexpr std::string_view kReset = "\x1b[0m";
// ANSI colour numbers of the PC's colours 0..7.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The UTF-8 of every byte's glyph, made once: list and export write a
// million names and lines.
struct GlyphTable {
    // Four bytes a glyph, though at most three are used, so that appendGlyphForm can copy a fixed
    // size; length tells how many of them count.
    char bytes[256][4] = {};
    std::uint8_t length[256] = {};
    GlyphTable() {
        for (int b = 0; b < 256; ++b) {
            std::string utf8;
            platform::appendUtf8(utf8, b == 0 ? kNullSymbol : platform::cp437ToUnicode(static_cast<std::uint8_t>(b)));
            utf8.copy(bytes[b], utf8.size());
            length[b] = static_cast<std::uint8_t>(utf8.size());
        }
    }
};

const GlyphTable& glyphs() {
    static const GlyphTable table;
    return table;
}

void appendGlyph(std::string& out, std::uint8_t byte) { out.append(glyphs().bytes[byte], glyphs().length[byte]); }

// The attribute holds the foreground in bits 0 to 3, the background in bits 4 to 6 and blinking in
// bit 7. 1Eh gives foreground 6, ANSI 3, bright, so 93, and background 1, ANSI 4, so 44:
// ESC[0;93;44m. 9Eh gives the same with ;5 added. The leading 0 clears what an earlier code had
// set.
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

void appendGlyphForm(std::string& out, std::string_view cp437) {
    // Printable ASCII, as most names and lines are, is its own glyph form.
    bool plain = true;
    // Bytes from 80h up fail one of the two tests whether char is signed (negative, below 20h) or
    // unsigned (above 7Eh).
    for (char c : cp437) plain &= c >= 0x20 && c < 0x7F;
    if (plain) {
        out.append(cp437);
        return;
    }
    const GlyphTable& table = glyphs();
    // A glyph takes at most 3 bytes; each is copied as 4.
    const std::size_t start = out.size();
    // The extra byte is for the last copy. Two glyphs of 3 bytes need 6, but the second copy
    // starts at 3 and writes 4 bytes, up to 7.
    out.resize(start + cp437.size() * 3 + 1);
    char* p = out.data() + start;
    for (char c : cp437) {
        const auto b = static_cast<std::uint8_t>(c);
        std::memcpy(p, table.bytes[b], 4);
        p += table.length[b];
    }
    // Cuts off the unused room. Surplus bytes of a copy are overwritten by the next glyph or fall
    // away here.
    out.resize(static_cast<std::size_t>(p - out.data()));
}

std::string glyphForm(std::string_view cp437) {
    std::string out;
    appendGlyphForm(out, cp437);
    return out;
}

// Stops at the first character that cannot be taken. bytes then still holds the characters before
// it, so a caller has to look at error first. Characters are counted from 1, not bytes.
Decoded fromGlyphForm(std::string_view utf8, bool zeroByteAllowed) {
    Decoded d;
    std::size_t i = 0;
    for (int character = 1; i < utf8.size(); ++character) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        int more = 0;
        char32_t cp = lead;
        char32_t smallest = 0;
        // Each lead byte gives the number of bytes to follow, its own payload bits and the
        // smallest value that needs this length. E2 90 80 gives 2, then 90h, then 2400h. Leads
        // C0h, C1h and those above F4h match no range and are refused like a stray continuation
        // byte.
        if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3, cp = lead & 0x07, smallest = 0x10000;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2, cp = lead & 0x0F, smallest = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1, cp = lead & 0x1F, smallest = 0x80;
        } else if (lead >= 0x80) {
            more = -1;
        }
        // Makes sure the last byte of the sequence is there before the loop reads any of them; a
        // sequence cut off at the end of the text is refused.
        bool ok = more >= 0 && i + static_cast<std::size_t>(more) < utf8.size();
        for (int k = 1; ok && k <= more; ++k) {
            const auto b = static_cast<std::uint8_t>(utf8[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Refuses values written longer than they need, such as E0 80 80 for 0, and surrogates,
        // which are not characters.
        if (ok && (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            d.error = "character " + std::to_string(character) + " is not UTF-8";
            return d;
        }
        i += 1 + static_cast<std::size_t>(more);
        // Where zero bytes are allowed, only the symbol gives one: a raw zero passes this test but
        // is refused as a control character by the next.
        if (!zeroByteAllowed && (cp == 0 || cp == kNullSymbol)) {
            d.error = "character " + std::to_string(character) +
                      " is a zero byte (\u2400), which would end the description a tagging puts the line into; "
                      "take it out";
            return d;
        }
        // A control character typed raw would reach the store as a byte that
        // export never writes; its glyph is what stands for it.
        if (cp < 0x20 || cp == 0x7F) {
            std::string glyph;
            appendGlyph(glyph, static_cast<std::uint8_t>(cp));
            d.error = "character " + std::to_string(character) + " is a control character (" + codePointName(cp) +
                      "); write its glyph " + glyph;
            return d;
        }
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

Decoded tagLineFromGlyphForm(std::string_view utf8) { return fromGlyphForm(utf8, false); }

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
        // Eight digits of 4 bits fill the 32 bits exactly, so the length test above also rules out
        // an overflow.
        key = key << 4 | v;
    }
    return key;
}

void appendUserForm(std::string& out, std::string_view name, std::uint32_t key) {
    // These names would be misread in an exported file: an empty one names nobody, "# " starts a
    // comment, and #0000ABCD would pass for a key. The key form is written in their place.
    const bool readsAsOther = name.empty() || name.starts_with("# ") || name.starts_with("#\t") ||
                              parseKeyForm(name).has_value();
    if (readsAsOther)
        out += keyForm(key);
    else
        appendGlyphForm(out, name);
}

std::string userForm(std::string_view name, std::uint32_t key) {
    std::string out;
    appendUserForm(out, name, key);
    return out;
}

// "@X1EHi" becomes the four characters @X1E, then ESC[0;93;44m, then Hi and a reset at the end. A
// text without a valid code gets no escape sequence at all.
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
            // Only the two characters @X are passed on, so that a code right behind them is still
            // found: in "@X@X1E" the second @X sets the colour.
            glyphs(text.substr(0, 2));
            text.remove_prefix(2);
        }
    }
    glyphs(text);
    if (coloured) out += kReset;
    return out;
}

}  // namespace marq::tags
