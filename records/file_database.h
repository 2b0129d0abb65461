// An area's file database: the 41-byte IDX entries and the 194-byte HDR
// records parallel to them, each pointing at its description in the TXT file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/byte_image.h"
#include "support/counted_string.h"

namespace marq {

class FileIndexEntry : public ByteImage<41> {
public:
    enum Offset : std::size_t { kName = 0, kDescriptionOffset = 37 };
    CountedString<12> name() const { return text<12>(kName); }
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
