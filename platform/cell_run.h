// Runs of characters stored into the screen's cells 32 at a time: the inner
// step of the local console's writing, and of the interpreter, which hands
// it nearly every byte of a display.
//
// A cell is a character byte followed by its attribute byte, so 32
// characters fill 64 bytes. A step looks at 32 bytes of text: where the
// first byte below 32 is (the caller looks at that one on its own: a
// control character or the start of a sequence), and it merges the
// characters before it, with the attribute, into the 64 bytes of cells:
// the bytes of the cells past the run are written back as they were. The
// screen's image must reach 64 bytes past any cell of it, and the text 32
// bytes past where the step starts.
//
// With SSE2 (every x86-64) that is a handful of vector instructions; the
// portable form does the same on 64-bit words.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace marq::platform::cell_run {

namespace portable {

// The bit of each of the 32 bytes at text that is below 32, and bit 32.
inline std::uint64_t below32Bits(const std::uint8_t* text) {
    std::uint64_t bits = std::uint64_t{1} << 32;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
        for (int w = 0; w < 4; ++w) {
            std::uint64_t x;
            std::memcpy(&x, text + 8 * w, 8);
            // The high bit of each byte below 32 (exact for every byte: no
            // carry crosses a byte); the multiply gathers the eight bits,
            // one from each byte, into the top byte.
            const std::uint64_t high = ~(((x & kLow7) + 0x6060606060606060ull) | x) & kHigh;
            bits |= (((high >> 7) * 0x0102040810204080ull) >> 56) << (8 * w);
        }
    } else {
        for (int i = 0; i < 32; ++i)
            if (text[i] < 32) bits |= std::uint64_t{1} << i;
    }
    return bits;
}

// The first n (0..32) of the 32 characters at text into the cells, in the
// attribute.
inline void storeCells(std::uint8_t* cells, const std::uint8_t* text, int n, std::uint8_t attribute) {
    for (int i = 0; i < n; ++i) {
        cells[2 * i] = text[i];
        cells[2 * i + 1] = attribute;
    }
}

}  // namespace portable

#if defined(__SSE2__)
namespace sse2 {

// 64 bytes of FFh, then 64 of 0: the 64 bytes from 64 - k on mark the
// first k bytes of 64.
alignas(64) inline constexpr std::array<std::uint8_t, 128> kLeadingBytes = [] {
    std::array<std::uint8_t, 128> t{};
    for (std::size_t i = 0; i < 64; ++i) t[i] = 0xFF;
    return t;
}();

// The bit of each of the sixteen bytes that is below 32.
inline unsigned below32Of(__m128i text) {
    // Compared as signed bytes once the sign bit is turned.
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(
        _mm_xor_si128(text, _mm_set1_epi8(static_cast<char>(0x80))), _mm_set1_epi8(static_cast<char>(32 ^ 0x80)))));
}

inline std::uint64_t below32Bits(const std::uint8_t* text) {
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16));
    return below32Of(x0) | (std::uint64_t{below32Of(x1)} << 16) | (std::uint64_t{1} << 32);
}

// Sixteen characters as sixteen cells in the attributes, merged into the
// 32 bytes at cells where `keep` (32 bytes) marks them.
inline void mergeCells16(std::uint8_t* cells, __m128i text, __m128i attributes, const std::uint8_t* keep) {
    const __m128i keepLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep));
    const __m128i keepHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + 16));
    auto* const out = reinterpret_cast<__m128i*>(cells);
    const __m128i low = _mm_loadu_si128(out), high = _mm_loadu_si128(out + 1);
    // old ^ ((old ^ new) & keep): the new bytes where kept, the old elsewhere.
    _mm_storeu_si128(out, _mm_xor_si128(low, _mm_and_si128(_mm_xor_si128(low, _mm_unpacklo_epi8(text, attributes)), keepLow)));
    _mm_storeu_si128(out + 1,
                     _mm_xor_si128(high, _mm_and_si128(_mm_xor_si128(high, _mm_unpackhi_epi8(text, attributes)), keepHigh)));
}

// Both halves without a branch between them: a run's length is hard to
// foretell.
inline void storeCells(std::uint8_t* cells, const std::uint8_t* text, int n, std::uint8_t attribute) {
    const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
    const std::uint8_t* const keep = kLeadingBytes.data() + 64 - 2 * n;
    mergeCells16(cells, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), attributes, keep);
    mergeCells16(cells + 32, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16)), attributes, keep + 32);
}

}  // namespace sse2
namespace fast = sse2;
#else
namespace fast = portable;
#endif

// Of the 32 bytes at text: the bit of each that is below 32, and bit 32
// set, so that the lowest set bit is the length of the run they start.
inline std::uint64_t below32Bits(const std::uint8_t* text) { return fast::below32Bits(text); }

// Stores the first n (0..32) of the 32 characters at text into the cells,
// in the attribute; the other bytes of the 64 at cells keep theirs.
inline void storeCells(std::uint8_t* cells, const std::uint8_t* text, int n, std::uint8_t attribute) {
    fast::storeCells(cells, text, n, attribute);
}

}  // namespace marq::platform::cell_run
