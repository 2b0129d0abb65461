/*
 * Turns typed text into integers, limiting a wider value to the target range before it is
 * narrowed, so that it cannot wrap.
 */
#include "usered/number_text.h"

#include <algorithm>
#include <limits>

#include "support/text_routines.h"

namespace marq {

std::uint8_t byteFromText(std::string_view text) {
    // Limited while still sixteen bits wide: 300 gives 255, where the cast alone would give 44.
    return static_cast<std::uint8_t>(std::min<std::uint16_t>(textToWord(text), 255));
}

std::uint16_t wordFromText(std::string_view text) { return textToWord(text); }

std::int32_t longFromText(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    // Eleven digits do not all fit: the nearest value, not none.
    constexpr std::int64_t kBeyond = std::int64_t{1} << 32;
    std::int64_t value = 0;
    // The cap after each digit keeps the product within 64 bits however long the text is, yet lies
    // beyond the 32-bit range, so 99999999999 still ends as 2147483647.
    for (char c : digits) value = std::min(value * 10 + (c - '0'), kBeyond);
    if (negative) value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::int16_t> signedFromText(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    // Ten digits reach at most 9999999999, which needs no cap in 64 bits. Leading zeros count
    // towards the ten.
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
