#include "app/user_tag_store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "support/file_access.h"
#include "support/name_crc.h"
#include "support/program_end.h"

namespace marq {

namespace {

constexpr std::uint32_t kIndexRecordSize = 10;
constexpr std::uint32_t kHeaderSize = 16;
// The index is read in blocks of 80 KB (whole pages of the file, and a
// buffer that stays in the processor's cache): a store of a million users
// takes 123 reads, not 15,625 of the 64 entries a DOS buffer held.
constexpr std::uint32_t kEntriesPerRead = 8192;
// Room a loaded record gets in memory beyond its payload.
constexpr std::size_t kBufferRoom = 1024;
// An item: 32-bit id, 16-bit length, then the bytes.
constexpr std::size_t kItemHead = 6;
constexpr std::size_t kMaxPayload = 0xFFFF;
constexpr std::size_t kNameKeyLength = 35;
constexpr std::uint32_t kWholeFile = 0xFFFFFFFFu;

void (*writeHook)(int) = nullptr;

// The number of the first of count index entries from p whose key is key;
// count when none is. The keys are compared where they lie, as the bytes of
// the file in the host's order, so that the scan of a large index costs
// little more than reading it. With the compiler's vector types, eight
// entries (80 bytes) are looked at a step for the key's first two bytes at
// any even place; only a step with such a pair is gone through entry by
// entry.
std::size_t firstEntryWithKey(const std::uint8_t* p, std::size_t count, std::uint32_t key) {
    std::uint8_t keyBytes[4];
    le::putU32(keyBytes, key);
    std::uint32_t fileKey;
    std::memcpy(&fileKey, keyBytes, 4);
    auto isKeyAt = [fileKey](const std::uint8_t* entry) {
        std::uint32_t k;
        std::memcpy(&k, entry + TagIndexEntry::kKey, 4);
        return k == fileKey;
    };
    std::size_t i = 0;
#if defined(__GNUC__)
    using Words = std::uint16_t __attribute__((vector_size(16)));
    constexpr std::size_t kStep = 8;
    std::uint16_t firstHalf;
    std::memcpy(&firstHalf, keyBytes, 2);
    Words wanted;
    for (int w = 0; w < 8; ++w) wanted[w] = firstHalf;
    for (; i + kStep <= count; i += kStep, p += kStep * kIndexRecordSize) {
        Words a, b, c, d, e;
        std::memcpy(&a, p, 16);
        std::memcpy(&b, p + 16, 16);
        std::memcpy(&c, p + 32, 16);
        std::memcpy(&d, p + 48, 16);
        std::memcpy(&e, p + 64, 16);
        const auto hits = (a == wanted) | (b == wanted) | (c == wanted) | (d == wanted) | (e == wanted);
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        if ((halves[0] | halves[1]) == 0) continue;
        for (std::size_t j = 0; j < kStep; ++j)
            if (isKeyAt(p + j * kIndexRecordSize)) return i + j;
    }
#endif
    for (; i < count; ++i, p += kIndexRecordSize)
        if (isKeyAt(p)) return i;
    return count;
}

}  // namespace

void setTagStoreWriteHook(void (*hook)(int writesDone)) { writeHook = hook; }

UserTagStore::UserTagStore(std::string_view directory, bool workFiles)
    : directory_(directory), extension_(workFiles ? ".$$$" : ".bbs") {}

UserTagStore::~UserTagStore() = default;

bool UserTagStore::open() {
    if (open_) return true;
    // Work files start empty on every open; the permanent ones are made on
    // first use.
    OpenMode mode = extension_ == ".$$$" ? OpenMode::Create : OpenMode::ExistingOrCreate;
    std::string base(directory_.view());
    if (!openFile(indexFile_, base + "vxm_idx" + std::string(extension_.view()), kIndexRecordSize, mode)) return false;
    if (!openFile(dataFile_, base + "vxm_usr" + std::string(extension_.view()), 1, mode)) {
        indexFile_.host().close();
        return false;
    }
    if (lockRegionRetry(dataFile_, 0, kWholeFile, kLock) != 0) {
        // Nothing was written: an unchecked close loses nothing.
        dataFile_.host().close();
        indexFile_.host().close();
        return false;
    }
    open_ = true;
    return true;
}

bool UserTagStore::close() {
    if (!open_) return true;
    // Closing drops the lock as well; the unlock comes first so that another
    // node can go on at once, and its result does not matter.
    lockRegionRetry(dataFile_, 0, kWholeFile, kUnlock);
    open_ = false;
    indexFile_.close();
    dataFile_.close();
    return true;
}

bool UserTagStore::readHeaderAt(std::uint32_t offset) {
    dataFile_.seek(offset);
    return dataFile_.blockRead(header_.data(), kHeaderSize) == kHeaderSize;
}

bool UserTagStore::isSlotOfThisRecord() const {
    // A slot that belongs to someone else is no record of this user: an
    // entry left pointing past the end of a data file cut short points into
    // whatever slot is appended there later.
    return header_.hasMagic() && header_.key() == key_ && !header_.abandoned() && header_.kind() == kind_;
}

void UserTagStore::findEntry() {
    entryNumber_ = -1;
    damagedEntries_.clear();
    indexFile_.seek(0);
    auto block = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{kIndexRecordSize} * kEntriesPerRead);
    std::int32_t first = 0;
    // The whole slot, header and payload, must lie within the data file.
    const std::uint64_t dataSize = dataFile_.size();
    for (;;) {
        // Whole entries only: a part entry at the end of the index is none.
        const std::uint32_t got = indexFile_.blockRead(block.get(), kEntriesPerRead);
        if (got == 0) return;
        for (std::size_t i = 0;; ++i) {
            i += firstEntryWithKey(block.get() + i * kIndexRecordSize, got - i, key_);
            if (i == got) break;
            const std::uint8_t* p = block.get() + i * kIndexRecordSize;
            const auto number = first + static_cast<std::int32_t>(i);
            TagIndexEntry entry;
            std::memcpy(entry.data(), p, kIndexRecordSize);
            if (!readHeaderAt(entry.slotOffset())) {
                damagedEntries_.push_back(number);
                continue;
            }
            if (!isSlotOfThisRecord()) continue;
            if (std::uint64_t{entry.slotOffset()} + kHeaderSize + header_.payloadLength() > dataSize) {
                damagedEntries_.push_back(number);
                continue;
            }
            entryNumber_ = number;
            slotOffset_ = entry.slotOffset();
            foundEntry_ = entry;
            return;
        }
        first += static_cast<std::int32_t>(got);
    }
}

std::size_t UserTagStore::readableLength(std::size_t length) const {
    std::size_t pos = 0;
    while (pos + kItemHead <= length) {
        std::size_t n = le::u16(buffer_.get() + pos + 4);
        if (pos + kItemHead + n > length) break;
        pos += kItemHead + n;
    }
    return pos;
}

void UserTagStore::load(std::string_view name, std::uint8_t kind) {
    key_ = nameCrc(name.substr(0, std::min(name.size(), kNameKeyLength)));
    kind_ = kind;
    buffer_.reset();
    entryNumber_ = -1;
    damagedEntries_.clear();
    if (open_) findEntry();
    if (entryNumber_ >= 0) {
        std::size_t length = header_.payloadLength();
        capacity_ = length + kBufferRoom;
        buffer_ = std::make_unique<std::uint8_t[]>(capacity_);
        dataFile_.seek(slotOffset_ + kHeaderSize);
        if (dataFile_.blockRead(buffer_.get(), static_cast<std::uint32_t>(length)) == length) {
            // Items that cannot be read (one claims more bytes than the
            // payload holds) hide everything behind them: they are dropped,
            // so that an item put in now is found again after the save.
            used_ = readableLength(length);
        } else {
            // The payload runs past the end of the data file after all.
            damagedEntries_.push_back(entryNumber_);
            entryNumber_ = -1;
        }
    }
    if (entryNumber_ < 0) {
        header_.clear();
        capacity_ = kBufferRoom;
        buffer_ = std::make_unique<std::uint8_t[]>(capacity_);
        used_ = 0;
    }
    dirty_ = false;
}

std::int64_t UserTagStore::findItem(std::uint32_t id) const {
    if (!buffer_) return -1;
    std::size_t pos = 0;
    while (pos + kItemHead <= used_) {
        std::size_t n = le::u16(buffer_.get() + pos + 4);
        // A damaged payload must not send the walk past its end.
        if (pos + kItemHead + n > used_) return -1;
        if (le::u32(buffer_.get() + pos) == id) return static_cast<std::int64_t>(pos);
        pos += kItemHead + n;
    }
    return -1;
}

std::uint16_t UserTagStore::getItem(std::uint32_t id, std::uint8_t* destination, std::size_t room) const {
    std::int64_t at = findItem(id);
    if (at < 0) return 0;
    auto pos = static_cast<std::size_t>(at);
    std::uint16_t n = le::u16(buffer_.get() + pos + 4);
    std::memcpy(destination, buffer_.get() + pos + kItemHead, std::min<std::size_t>(n, room));
    return n;
}

Text UserTagStore::getText(std::uint32_t id) const {
    std::array<std::uint8_t, 255> bytes{};
    std::size_t n = std::min<std::size_t>(getItem(id, bytes.data(), bytes.size()), bytes.size());
    return Text(std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
}

void UserTagStore::putItem(std::uint32_t id, const std::uint8_t* bytes, std::uint16_t length) {
    if (!buffer_) return;
    std::int64_t at = findItem(id);
    if (at >= 0) {
        auto pos = static_cast<std::size_t>(at);
        std::size_t size = kItemHead + le::u16(buffer_.get() + pos + 4);
        std::memmove(buffer_.get() + pos, buffer_.get() + pos + size, used_ - pos - size);
        used_ -= size;
        dirty_ = true;
    }
    if (length == 0) return;
    std::size_t grown = used_ + kItemHead + length;
    // 64 bytes of the buffer stay free; and the payload length must fit the
    // 16-bit fields it is stored in.
    if (grown > capacity_ - UserTagStore::kNewSlotSpare || grown > kMaxPayload) return;
    std::uint8_t* p = buffer_.get() + used_;
    le::putU32(p, id);
    le::putU16(p + 4, length);
    std::memcpy(p + kItemHead, bytes, length);
    used_ = grown;
    dirty_ = true;
}

void UserTagStore::putText(std::uint32_t id, std::string_view text) {
    putItem(id, reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint16_t>(text.size()));
}

// The writes come in an order that leaves a store every later load can use,
// whenever the program is ended between two of them: a slot is written
// before the index entry that points at it, and a record that moves gives up
// its old entry before the new entry is added, so that an older line can
// never come back in front of a newer one. An end in between leaves at
// worst an unused slot, or the user without a line (the default line).
void UserTagStore::save() {
    if (!dirty_ || !open_) return;
    int writesDone = 0;
    auto wrote = [&writesDone] {
        ++writesDone;
        if (writeHook) writeHook(writesDone);
    };

    const std::size_t slotRoom = static_cast<std::size_t>(header_.payloadLength()) + header_.spare();
    const bool moves = entryNumber_ >= 0 && slotRoom < used_;
    const std::int32_t oldEntryNumber = entryNumber_;
    const std::uint32_t oldSlotOffset = slotOffset_;
    const TagStoreHeader oldHeader = header_;

    std::uint16_t spare;
    if (entryNumber_ < 0 || moves) {
        // A new entry at the end of the index, a new slot at the end of the
        // data file.
        entryNumber_ = static_cast<std::int32_t>(indexFile_.size());
        slotOffset_ = dataFile_.size();
        spare = kNewSlotSpare;
    } else {
        // The slot keeps its size.
        spare = static_cast<std::uint16_t>(std::min<std::size_t>(slotRoom - used_, 0xFFFF));
    }

    header_.setMagic();
    header_.setPayloadLength(static_cast<std::uint16_t>(used_));
    header_.setSpare(spare);
    header_.setKey(key_);
    std::uint32_t flags = header_.flags() & ~(TagStoreHeader::kFlagAbandoned | TagStoreHeader::kFlagKind);
    if (kind_ != 0) flags |= TagStoreHeader::kFlagKind;
    header_.setFlags(flags);

    // The header and the data area in one write.
    std::fill(buffer_.get() + used_, buffer_.get() + capacity_, std::uint8_t{0});
    const std::size_t area = std::min<std::size_t>(used_ + spare, capacity_);
    std::vector<std::uint8_t> slot(kHeaderSize + area);
    std::memcpy(slot.data(), header_.data(), kHeaderSize);
    std::memcpy(slot.data() + kHeaderSize, buffer_.get(), area);
    dataFile_.seek(slotOffset_);
    dataFile_.blockWrite(slot.data(), static_cast<std::uint32_t>(slot.size()));
    wrote();

    if (moves) {
        // The slot was too small: the old entry and slot are abandoned for
        // good.
        TagIndexEntry abandoned = foundEntry_;
        abandoned.setKey(TagIndexEntry::kAbandonedKey);
        indexFile_.seek(static_cast<std::uint32_t>(oldEntryNumber));
        indexFile_.write(abandoned.data());
        wrote();
    }
    // Entries of this user whose slot ran past the end of the data file are
    // given up too: once the file grows, they would point into new slots.
    for (std::int32_t number : damagedEntries_) {
        TagIndexEntry abandoned;
        indexFile_.seek(static_cast<std::uint32_t>(number));
        indexFile_.read(abandoned.data());
        abandoned.setKey(TagIndexEntry::kAbandonedKey);
        indexFile_.seek(static_cast<std::uint32_t>(number));
        indexFile_.write(abandoned.data());
        wrote();
    }
    damagedEntries_.clear();

    TagIndexEntry entry;
    entry.setKey(key_);
    entry.setSlotOffset(slotOffset_);
    entry.setPayloadLength(static_cast<std::uint16_t>(used_));
    indexFile_.seek(static_cast<std::uint32_t>(entryNumber_));
    indexFile_.write(entry.data());
    wrote();
    foundEntry_ = entry;

    if (moves) {
        TagStoreHeader gone = oldHeader;
        gone.setFlags(gone.flags() | TagStoreHeader::kFlagAbandoned);
        dataFile_.seek(oldSlotOffset);
        dataFile_.blockWrite(gone.data(), kHeaderSize);
        wrote();
    }
}

UserTagStore::FileBytes UserTagStore::readFileBytes() {
    FileBytes bytes;
    if (!open_) return bytes;
    auto readWhole = [](DosFile& file, std::vector<std::uint8_t>& out) {
        platform::HostFile& host = file.host();
        const long long size = host.size();
        if (size < 0 || !host.seek(0)) runtimeError(platform::kDosReadError);
        out.resize(static_cast<std::size_t>(size));
        std::size_t got = 0;
        while (got < out.size()) {
            const long long n = host.read(out.data() + got, out.size() - got);
            if (n < 0) runtimeError(platform::kDosReadError);
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        out.resize(got);
    };
    readWhole(indexFile_, bytes.index);
    readWhole(dataFile_, bytes.data);
    return bytes;
}

}  // namespace marq
