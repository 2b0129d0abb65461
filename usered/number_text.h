// How the number editors read back the text the sysop typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace marq {

// Digits (for the long one with a "-" in front) read as a number, an empty
// or invalid text as 0, a value beyond the type's range as its nearest.
std::uint8_t byteFromText(std::string_view text);
std::uint16_t wordFromText(std::string_view text);
std::int32_t longFromText(std::string_view text);
// An optional "-" and at least one digit, nothing else; the value limited
// to -32768..32767. Anything else is no number.
std::optional<std::int16_t> signedFromText(std::string_view text);

}  // namespace marq
