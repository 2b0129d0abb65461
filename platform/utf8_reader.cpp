/*
 * Gathers the payload bits of a lead byte and its continuation bytes into one code point, then
 * maps that to its code page 437 byte.
 */
#include "platform/utf8_reader.h"

#include "platform/cp437.h"

namespace marq::platform {

bool Utf8Reader::begin(std::uint8_t b) {
    if (b < 0xC2 || b > 0xF4) return false;
    continuationLeft_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    smallest_ = b < 0xE0 ? 0x80 : b < 0xF0 ? 0x800 : 0x10000;
    codePoint_ = b & (b < 0xE0 ? 0x1F : b < 0xF0 ? 0x0F : 0x07);
    return true;
}

Utf8Reader::Step Utf8Reader::next(std::uint8_t b, std::uint8_t& byte) {
    if ((b & 0xC0) != 0x80) {
        continuationLeft_ = 0;
        return Step::notContinuation;
    }
    // For é, C3h leaves 3 and A9h adds 29h: 3 << 6 | 29h = E9h, above the 80h minimum of a
    // two-byte form.
    codePoint_ = (codePoint_ << 6) | (b & 0x3F);
    if (--continuationLeft_ > 0) return Step::more;
    if (codePoint_ < smallest_) return Step::dropped;
    const int mapped = unicodeToCp437(codePoint_);
    if (mapped < 0x80) return Step::dropped;  // none, or a control byte's glyph
    byte = static_cast<std::uint8_t>(mapped);
    return Step::character;
}

}  // namespace marq::platform
