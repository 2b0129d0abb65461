// A BBS record kept as the bytes that are on disk.
//
// Records are never mapped onto compiler structs: each field is read or
// written through an accessor at its byte offset, little-endian, so that the
// bytes no one names pass through a read and a write untouched.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "support/counted_string.h"

namespace marq {

// Little-endian field access on any byte span.
namespace le {
inline std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void putU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace le

template <std::size_t Size>
class ByteImage {
public:
    static constexpr std::size_t size = Size;

    void clear() { bytes_.fill(0); }

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::array<std::uint8_t, Size>& bytes() { return bytes_; }
    const std::array<std::uint8_t, Size>& bytes() const { return bytes_; }

    std::uint8_t u8(std::size_t off) const { return at(off, 1)[0]; }
    std::uint16_t u16(std::size_t off) const { return le::u16(at(off, 2)); }
    std::int16_t i16(std::size_t off) const { return static_cast<std::int16_t>(u16(off)); }
    std::uint32_t u32(std::size_t off) const { return le::u32(at(off, 4)); }
    std::int32_t i32(std::size_t off) const { return static_cast<std::int32_t>(u32(off)); }

    void setU8(std::size_t off, std::uint8_t v) { at(off, 1)[0] = v; }
    void setU16(std::size_t off, std::uint16_t v) { le::putU16(at(off, 2), v); }
    void setI16(std::size_t off, std::int16_t v) { setU16(off, static_cast<std::uint16_t>(v)); }
    void setU32(std::size_t off, std::uint32_t v) { le::putU32(at(off, 4), v); }
    void setI32(std::size_t off, std::int32_t v) { setU32(off, static_cast<std::uint32_t>(v)); }

    // A counted string of the given capacity stored at off: length byte, then
    // Capacity character bytes. A stored length above the capacity is read as
    // the capacity.
    template <std::size_t Capacity>
    CountedString<Capacity> text(std::size_t off) const {
        const std::uint8_t* p = at(off, Capacity + 1);
        std::size_t n = p[0] < Capacity ? p[0] : Capacity;
        return CountedString<Capacity>(std::string_view(reinterpret_cast<const char*>(p + 1), n));
    }
    // Writes the length byte and the characters; the bytes behind the new
    // length keep whatever they held.
    template <std::size_t Capacity>
    void setText(std::size_t off, std::string_view s) {
        std::uint8_t* p = at(off, Capacity + 1);
        std::size_t n = s.size() < Capacity ? s.size() : Capacity;
        p[0] = static_cast<std::uint8_t>(n);
        std::memcpy(p + 1, s.data(), n);
    }

    friend bool operator==(const ByteImage& a, const ByteImage& b) { return a.bytes_ == b.bytes_; }

private:
    std::uint8_t* at(std::size_t off, std::size_t width) {
        assert(off + width <= Size);
        (void)width;
        return bytes_.data() + off;
    }
    const std::uint8_t* at(std::size_t off, std::size_t width) const {
        assert(off + width <= Size);
        (void)width;
        return bytes_.data() + off;
    }

    std::array<std::uint8_t, Size> bytes_{};
};

}  // namespace marq
