// An area's file database: the 41-byte IDX entries and the 194-byte HDR
// records parallel to them, each pointing at its description in the TXT file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/byte_image.h"
#include "support/counted_string.h"

namespace marq {

class FileIndexEntry : public ByteImage<41> {
public:
    enum Offset : std::size_t { kName = 0, kDescriptionOffset = 37 };
    static constexpr std::size_t kNameCapacity = 12;
    // Where the name's characters start (behind its length byte).
    static constexpr std::size_t kNameCharacters = kName + 1;

    CountedString<kNameCapacity> name() const { return text<kNameCapacity>(kName); }
    // The name of an entry where it lies, in a block of entries read whole,
    // without a copy; a length above the capacity reads as the capacity.
    static std::string_view nameAt(const std::uint8_t* entry) {
        return {reinterpret_cast<const char*>(entry + kNameCharacters),
                std::min<std::size_t>(entry[kName], kNameCapacity)};
    }
    std::uint32_t descriptionOffset() const { return u32(kDescriptionOffset); }
    void setDescriptionOffset(std::uint32_t v) { setU32(kDescriptionOffset, v); }
};

class FileHeaderRecord : public ByteImage<194> {
public:
    enum Offset : std::size_t { kDescriptionOffset = 170 };
    std::uint32_t descriptionOffset() const { return u32(kDescriptionOffset); }
    void setDescriptionOffset(std::uint32_t v) { setU32(kDescriptionOffset, v); }
};

}  // namespace marq
