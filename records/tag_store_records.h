// The tag store's two records: the 10-byte index entry (vxm_idx) and the
// 16-byte header of a slot in the data file (vxm_usr).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/byte_image.h"

namespace marq {

// The store's two files in its directory, each a name and an extension:
// ".bbs" for the store every node shares, ".$$$" for the work files a
// store opened on them makes afresh.
inline constexpr std::string_view kTagIndexName = "vxm_idx";
inline constexpr std::string_view kTagDataName = "vxm_usr";
inline constexpr std::string_view kTagStoreExtension = ".bbs";
inline constexpr std::string_view kTagWorkExtension = ".$$$";

// A file's name with its extension ("vxm_idx.bbs").
inline std::string tagStoreFile(std::string_view name, std::string_view extension = kTagStoreExtension) {
    std::string file(name);
    file += extension;
    return file;
}

class TagIndexEntry : public ByteImage<10> {
public:
    enum Offset : std::size_t { kKey = 0, kSlotOffset = 4, kPayloadLength = 8 };
    static constexpr std::uint32_t kAbandonedKey = 0xFFFFFFFFu;

    std::uint32_t key() const { return u32(kKey); }
    void setKey(std::uint32_t v) { setU32(kKey, v); }
    std::uint32_t slotOffset() const { return u32(kSlotOffset); }
    void setSlotOffset(std::uint32_t v) { setU32(kSlotOffset, v); }
    // The payload length when the entry was written; never read back.
    std::uint16_t payloadLength() const { return u16(kPayloadLength); }
    void setPayloadLength(std::uint16_t v) { setU16(kPayloadLength, v); }
};

class TagStoreHeader : public ByteImage<16> {
public:
    enum Offset : std::size_t { kMagic = 0, kPayloadLength = 4, kSpare = 6, kKey = 8, kFlags = 12 };
    static constexpr std::uint32_t kFlagAbandoned = 1u << 0;
    static constexpr std::uint32_t kFlagKind = 1u << 1;

    bool hasMagic() const { return data()[0] == 'V' && data()[1] == 'X' && data()[2] == 'M' && data()[3] == '!'; }
    void setMagic() {
        data()[0] = 'V';
        data()[1] = 'X';
        data()[2] = 'M';
        data()[3] = '!';
    }
    std::uint16_t payloadLength() const { return u16(kPayloadLength); }
    void setPayloadLength(std::uint16_t v) { setU16(kPayloadLength, v); }
    // Bytes of the slot's data area behind the payload.
    std::uint16_t spare() const { return u16(kSpare); }
    void setSpare(std::uint16_t v) { setU16(kSpare, v); }
    std::uint32_t key() const { return u32(kKey); }
    void setKey(std::uint32_t v) { setU32(kKey, v); }
    // Bit 0 abandoned, bit 1 the record kind; the other bits are carried.
    std::uint32_t flags() const { return u32(kFlags); }
    void setFlags(std::uint32_t v) { setU32(kFlags, v); }
    bool abandoned() const { return (flags() & kFlagAbandoned) != 0; }
    std::uint8_t kind() const { return (flags() & kFlagKind) != 0 ? 1 : 0; }
};

}  // namespace marq
