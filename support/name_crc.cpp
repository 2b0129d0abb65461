/*
 * Computes a case-insensitive name checksum by upper-casing the text and feeding it byte by byte
 * through a table built at compile time.
 */
#include "support/name_crc.h"

#include <array>

#include "support/text_routines.h"

namespace marq {

namespace {
constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i;
        // Works out one byte value's effect on the register, low bit first, so that crc32Step
        // needs a single lookup instead of eight shifts.
        for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        table[i] = r;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();
}  // namespace

std::uint32_t crc32Step(std::uint8_t byte, std::uint32_t crc) { return (crc >> 8) ^ kTable[(crc ^ byte) & 0xFF]; }

std::uint32_t nameCrc(std::string_view name) {
    std::uint32_t crc = 0xFFFFFFFFu;
    const CountedString<80> upper = upperText(name);
    for (char c : upper.view()) crc = crc32Step(static_cast<std::uint8_t>(c), crc);
    return crc;
}

}  // namespace marq
