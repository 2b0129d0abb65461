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
#include "support/region_lock.h"

namespace marq {

namespace {

constexpr std::uint32_t kIndexRecordSize = TagIndexEntry::size;
constexpr std::uint32_t kHeaderSize = TagStoreHeader::size;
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
// little more than reading it: with the compiler's vector types, a step
// looks at the entries in kBytes-byte vectors (five of them: 8 entries of
// 10 bytes in 16-byte vectors, 16 in 32-byte ones) for the key's first two
// bytes at any even place, and only a step with such a pair is gone through
// entry by entry.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MARQ_SCAN_AVX2 1
#endif

inline bool isKeyAt(const std::uint8_t* entry, std::uint32_t fileKey) {
    std::uint32_t k;
    std::memcpy(&k, entry + TagIndexEntry::kKey, 4);
    return k == fileKey;
}

#if defined(__GNUC__)
using Words16 = std::uint16_t __attribute__((vector_size(16)));
using Words32 = std::uint16_t __attribute__((vector_size(32)));

template <typename Words>
__attribute__((always_inline)) inline std::size_t scanSteps(const std::uint8_t* p, std::size_t count,
                                                            std::uint32_t fileKey) {
    constexpr std::size_t kBytes = sizeof(Words);
    constexpr std::size_t kLanes = kBytes / 2;
    constexpr std::size_t kStep = kBytes * 5 / kIndexRecordSize;
    std::uint16_t firstHalf;
    std::memcpy(&firstHalf, &fileKey, 2);
    Words wanted;
    for (std::size_t w = 0; w < kLanes; ++w) wanted[w] = firstHalf;
    std::size_t i = 0;
    for (; i + kStep <= count; i += kStep, p += kStep * kIndexRecordSize) {
        Words a, b, c, d, e;
        std::memcpy(&a, p, kBytes);
        std::memcpy(&b, p + kBytes, kBytes);
        std::memcpy(&c, p + 2 * kBytes, kBytes);
        std::memcpy(&d, p + 3 * kBytes, kBytes);
        std::memcpy(&e, p + 4 * kBytes, kBytes);
        const auto hits = (a == wanted) | (b == wanted) | (c == wanted) | (d == wanted) | (e == wanted);
        std::uint64_t parts[kBytes / 8];
        std::memcpy(parts, &hits, sizeof parts);
        std::uint64_t any = 0;
        for (std::uint64_t part : parts) any |= part;
        if (any == 0) continue;
        for (std::size_t j = 0; j < kStep; ++j)
            if (isKeyAt(p + j * kIndexRecordSize, fileKey)) return i + j;
    }
    return i;
}

std::size_t scanSse(const std::uint8_t* p, std::size_t count, std::uint32_t fileKey) {
    return scanSteps<Words16>(p, count, fileKey);
}
#if MARQ_SCAN_AVX2
// Where the processor has them, 32-byte vectors halve the work of a step.
__attribute__((target("avx2"))) std::size_t scanAvx2(const std::uint8_t* p, std::size_t count,
                                                     std::uint32_t fileKey) {
    return scanSteps<Words32>(p, count, fileKey);
}
#endif
#endif

std::size_t firstEntryWithKey(const std::uint8_t* p, std::size_t count, std::uint32_t key) {
    std::uint8_t keyBytes[4];
    le::putU32(keyBytes, key);
    std::uint32_t fileKey;
    std::memcpy(&fileKey, keyBytes, 4);
    std::size_t i = 0;
#if defined(__GNUC__)
#if MARQ_SCAN_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    i = avx2 ? scanAvx2(p, count, fileKey) : scanSse(p, count, fileKey);
#else
    i = scanSse(p, count, fileKey);
#endif
    // A step stops at the first entry with the key, or before the last
    // entries that fill no whole step.
    if (i < count && isKeyAt(p + i * kIndexRecordSize, fileKey)) return i;
#endif
    for (p += i * kIndexRecordSize; i < count; ++i, p += kIndexRecordSize)
        if (isKeyAt(p, fileKey)) return i;
    return count;
}

}  // namespace

void setTagStoreWriteHook(void (*hook)(int writesDone)) { writeHook = hook; }

UserTagStore::UserTagStore(std::string_view directory, bool workFiles)
    : directory_(directory), extension_(workFiles ? ".$$$" : ".bbs") {}

UserTagStore::~UserTagStore() = default;

bool UserTagStore::open() {
    if (open_) return true;
    // lockResult() tells of this open only.
    dataLock_ = RegionLock();
    // Work files start empty on every open; the permanent ones are made on
    // first use.
    OpenMode mode = extension_ == ".$$$" ? OpenMode::Create : OpenMode::ExistingOrCreate;
    // Files made afresh hold nothing of what an earlier search saw.
    if (mode == OpenMode::Create) searched_ = false;
    std::string base(directory_.view());
    if (!openFile(indexFile_, base + "vxm_idx" + std::string(extension_.view()), kIndexRecordSize, mode)) return false;
    if (!openFile(dataFile_, base + "vxm_usr" + std::string(extension_.view()), 1, mode)) {
        indexFile_.host().close();
        return false;
    }
    dataLock_ = RegionLock(dataFile_, 0, kWholeFile, kSharedFileRetry);
    if (!dataLock_) {
        // Nothing was written: an unchecked close loses nothing.
        dataFile_.host().close();
        indexFile_.host().close();
        return false;
    }
    // The index was opened before the lock was taken: what another machine
    // wrote to it meanwhile must not be read from this machine's cache.
    indexFile_.host().revalidate();
    open_ = true;
    return true;
}

bool UserTagStore::close() {
    if (!open_) return true;
    // The index is closed while the lock is still held: on a network file
    // system its writes reach the server at the close, and the next node
    // must find them there once it has the lock. Closing drops the lock as
    // well; the unlock comes before the data file's close so that another
    // node can go on at once, and its result does not matter.
    open_ = false;
    indexFile_.close();
    dataLock_.release();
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

UserTagStore::EntryCheck UserTagStore::examine(const TagIndexEntry& entry, std::uint64_t dataSize) {
    if (entry.key() != key_) return EntryCheck::OtherKey;
    if (!readHeaderAt(entry.slotOffset())) return EntryCheck::Damaged;
    if (!isSlotOfThisRecord()) return EntryCheck::Rejected;
    // The whole slot, header and payload, must lie within the data file.
    if (std::uint64_t{entry.slotOffset()} + kHeaderSize + header_.payloadLength() > dataSize)
        return EntryCheck::Damaged;
    return EntryCheck::Accepted;
}

bool UserTagStore::note(std::int32_t number, const TagIndexEntry& entry, EntryCheck check) {
    switch (check) {
        case EntryCheck::OtherKey:
            return false;
        case EntryCheck::Damaged:
            damagedEntries_.push_back(number);
            passedEntries_.push_back(number);
            return false;
        case EntryCheck::Rejected:
            passedEntries_.push_back(number);
            return false;
        case EntryCheck::Accepted:
            break;
    }
    entryNumber_ = number;
    slotOffset_ = entry.slotOffset();
    foundEntry_ = entry;
    searchedTo_ = static_cast<std::uint32_t>(number) + 1;
    return true;
}

void UserTagStore::scanFrom(std::uint32_t first, std::uint64_t dataSize) {
    indexFile_.seek(first);
    auto block = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{kIndexRecordSize} * kEntriesPerRead);
    std::uint32_t blockStart = first;
    for (;;) {
        // Whole entries only: a part entry at the end of the index is none.
        const std::uint32_t got = indexFile_.blockRead(block.get(), kEntriesPerRead);
        if (got == 0) break;
        for (std::size_t i = 0;; ++i) {
            i += firstEntryWithKey(block.get() + i * kIndexRecordSize, got - i, key_);
            if (i == got) break;
            TagIndexEntry entry;
            std::memcpy(entry.data(), block.get() + i * kIndexRecordSize, kIndexRecordSize);
            const auto number = static_cast<std::int32_t>(blockStart + i);
            if (note(number, entry, examine(entry, dataSize))) return;
        }
        blockStart += got;
    }
    searchedTo_ = blockStart;
}

void UserTagStore::findEntry() {
    entryNumber_ = -1;
    damagedEntries_.clear();
    passedEntries_.clear();
    searched_ = true;
    searchedKey_ = key_;
    searchedKind_ = kind_;
    scanFrom(0, dataFile_.size());
}

void UserTagStore::findEntryAgain() {
    // An index shorter than what was looked at is not the one searched (a
    // sysop put an older copy back): only a search from the start will do.
    if (!searched_ || searchedKey_ != key_ || searchedKind_ != kind_ || indexFile_.size() < searchedTo_) {
        findEntry();
        return;
    }
    const std::uint64_t dataSize = dataFile_.size();
    // In index order: the entries passed over, then the one accepted.
    std::vector<std::int32_t> again = std::move(passedEntries_);
    if (entryNumber_ >= 0) again.push_back(entryNumber_);
    entryNumber_ = -1;
    passedEntries_.clear();
    damagedEntries_.clear();
    for (std::int32_t number : again) {
        // Another node may have rewritten the entry (a new slot offset),
        // abandoned it (its key gone) or moved the record (the slot's header
        // abandoned): it is read and judged again, as a search would.
        TagIndexEntry entry;
        indexFile_.seek(static_cast<std::uint32_t>(number));
        indexFile_.read(entry.data());
        if (note(number, entry, examine(entry, dataSize))) return;
    }
    scanFrom(searchedTo_, dataSize);
}

void UserTagStore::expectEntries(std::uint32_t key, std::uint8_t kind, std::vector<std::int32_t> entries,
                                 std::uint32_t from) {
    // As if a search had passed over these entries and stopped at `from`:
    // the next load of the record looks at them again and goes on there.
    searched_ = true;
    searchedKey_ = key;
    searchedKind_ = kind;
    passedEntries_ = std::move(entries);
    entryNumber_ = -1;
    searchedTo_ = from;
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
    damagedEntries_.clear();
    if (open_) {
        findEntryAgain();
    } else {
        entryNumber_ = -1;
        searched_ = false;
    }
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
            passedEntries_.push_back(entryNumber_);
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
    // Every item of the id goes: a record that holds two (a damaged or a
    // foreign store) would otherwise keep the older one in front, which
    // every later load would find instead of the new one.
    for (std::int64_t at = findItem(id); at >= 0; at = findItem(id)) {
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
    // A later load on this object starts from the record as saved.
    searchedTo_ = std::max(searchedTo_, static_cast<std::uint32_t>(entryNumber_) + 1);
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
