#include "usered/number_text.h"

#include <algorithm>

#include "support/text_routines.h"

namespace marq {

std::uint8_t byteFromText(std::string_view text) {
    return static_cast<std::uint8_t>(std::min<std::uint16_t>(textToWord(text), 255));
}

std::uint16_t wordFromText(std::string_view text) { return textToWord(text); }

std::int32_t longFromText(std::string_view text) { return textToLong(text); }

std::optional<std::int16_t> signedFromText(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

}  // namespace marq
