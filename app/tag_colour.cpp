#include "app/tag_colour.h"

#include "support/text_routines.h"

namespace marq {

namespace {

constexpr std::uint8_t kBright = 0x08;
constexpr std::uint8_t kBlink = 0x80;
constexpr std::uint8_t kLightGrey = 7;

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr const char* kForeground[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
constexpr const char* kBackground[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};

}  // namespace

CountedString<15> colourChangeSequence(std::uint8_t newAttribute, std::uint8_t oldAttribute) {
    CountedString<15> seq;
    if (newAttribute == oldAttribute) return seq;
    std::uint8_t diff = newAttribute ^ oldAttribute;
    seq.append("\x1b[");
    if ((diff & (kBright | kBlink)) != 0) {
        // ANSI has no "bright off" or "blink off": only a reset clears them.
        if ((diff & (kBright | kBlink) & ~newAttribute) != 0) {
            seq.append("0;");
            diff = newAttribute ^ kLightGrey;
        }
        if ((diff & kBright) != 0) seq.append("1;");
        if ((diff & kBlink) != 0) seq.append("5;");
    }
    if ((diff & 0x07) != 0) seq.append(kForeground[newAttribute & 7]).append(';');
    if ((diff & 0x70) != 0) seq.append(kBackground[(newAttribute >> 4) & 7]).append(';');
    // There is always a trailing ";" here: diff was not 0, and a reset
    // leaves "0;" even when nothing else differs from light grey.
    seq[seq.size() - 1] = 'm';
    return seq;
}

void convertColourCodes(Text& text) {
    std::uint8_t current = kLightGrey;
    std::size_t pos = 0;
    for (;;) {
        std::size_t at = text.view().find("@X", pos);
        if (at == std::string_view::npos) break;
        bool valid = at + 3 < text.size() && hexDigitValue(text[at + 2]) <= 15 && hexDigitValue(text[at + 3]) <= 15;
        if (!valid) {
            pos = at + 2;
            continue;
        }
        auto attribute = static_cast<std::uint8_t>(hexDigitValue(text[at + 2]) * 16 + hexDigitValue(text[at + 3]));
        CountedString<15> seq = colourChangeSequence(attribute, current);
        text.erase(at, 4);
        text.insert(at, seq.view());
        current = attribute;
        // The sequence holds no "@", so no code can start inside it.
        pos = at + seq.size();
    }
    text.insert(0, "\x1b[0m");
}

}  // namespace marq
