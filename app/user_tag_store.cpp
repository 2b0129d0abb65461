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
#include "support/shared_locks.h"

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
// What a disk writes whole, at most: a write of bytes in place that spans
// two pages may reach it in part.
constexpr std::uint64_t kPageSize = 4096;

bool withinOnePage(std::uint64_t at, std::size_t n) { return n == 0 || at / kPageSize == (at + n - 1) / kPageSize; }
// Whether the bytes of the slot offset that differ between two entries at
// place lie within one page: only then does a write of the new one in
// place leave the old offset or the new one, never a mix. (The payload
// length behind it is never read back.)
bool offsetChangeWithinOnePage(const TagIndexEntry& before, const TagIndexEntry& after, std::uint64_t place) {
    std::size_t first = TagIndexEntry::kSlotOffset + 4, last = 0;
    for (std::size_t i = TagIndexEntry::kSlotOffset; i < TagIndexEntry::kSlotOffset + 4; ++i) {
        if (before.data()[i] == after.data()[i]) continue;
        first = std::min(first, i);
        last = i;
    }
    return first > last || withinOnePage(place + first, last - first + 1);
}
std::uint64_t indexPlace(std::int32_t number) { return std::uint64_t{kIndexRecordSize} * static_cast<std::uint32_t>(number); }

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
// The C library has asked the processor for its features before main, and
// answers from what it found. libgcc's __builtin_cpu_supports would add a
// start-up constructor of its own that asks again in every run, the usage
// text's included, and on a virtual machine each of those questions traps
// to the host. The header is C (its _Bool is no C++ keyword), which g++
// takes and clang++ (the fuzz build) does not.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define MARQ_HAS_AVX2() CPU_FEATURE_ACTIVE(AVX2)
#else
#define MARQ_HAS_AVX2() __builtin_cpu_supports("avx2")
#endif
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
    static const bool avx2 = MARQ_HAS_AVX2();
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
    : directory_(directory), extension_(workFiles ? kTagWorkExtension : kTagStoreExtension) {}

UserTagStore::~UserTagStore() = default;

bool UserTagStore::open() {
    if (open_) return true;
    // lockResult() tells of this open only.
    dataLock_ = RegionLock();
    // Work files start empty on every open; the permanent ones are made on
    // first use.
    OpenMode mode = extension_ == kTagWorkExtension ? OpenMode::Create : OpenMode::ExistingOrCreate;
    // Files made afresh hold nothing of what an earlier search saw.
    if (mode == OpenMode::Create) searched_ = false;
    std::string base(directory_.view());
    if (!openFile(indexFile_, base + tagStoreFile(kTagIndexName, extension_.view()), kIndexRecordSize, mode)) return false;
    if (!openFile(dataFile_, base + tagStoreFile(kTagDataName, extension_.view()), 1, mode)) {
        indexFile_.host().close();
        return false;
    }
    dataLock_ = RegionLock(dataFile_, 0, kWholeFile, kTagStoreWaitMs);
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

bool UserTagStore::readHeaderAt(std::uint32_t offset, TagStoreHeader& header) {
    dataFile_.seek(offset);
    return dataFile_.blockRead(header.data(), kHeaderSize) == kHeaderSize;
}

UserTagStore::EntryCheck UserTagStore::examine(const TagIndexEntry& entry, std::uint64_t dataSize,
                                               TagStoreHeader& header) {
    if (entry.key() != key_) return EntryCheck::OtherKey;
    if (!readHeaderAt(entry.slotOffset(), header)) return EntryCheck::Rejected;
    // A slot that belongs to someone else is no record of this user: an
    // entry left pointing past the end of a data file cut short points into
    // whatever slot is appended there later.
    if (!header.hasMagic() || header.key() != key_ || header.abandoned()) return EntryCheck::Rejected;
    if (header.kind() != kind_) return EntryCheck::OtherKind;
    // The whole slot, header and payload, must lie within the data file.
    if (std::uint64_t{entry.slotOffset()} + kHeaderSize + header.payloadLength() > dataSize)
        return EntryCheck::Rejected;
    return EntryCheck::Accepted;
}

bool UserTagStore::note(std::int32_t number, const TagIndexEntry& entry, EntryCheck check) {
    switch (check) {
        case EntryCheck::OtherKey:
            return false;
        case EntryCheck::Rejected:
            rejectedEntries_.push_back(number);
            passedEntries_.push_back(number);
            return false;
        case EntryCheck::OtherKind:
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
            if (note(number, entry, examine(entry, dataSize, header_))) return;
        }
        blockStart += got;
    }
    searchedTo_ = blockStart;
}

void UserTagStore::findEntry() {
    entryNumber_ = -1;
    rejectedEntries_.clear();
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
    rejectedEntries_.clear();
    for (std::int32_t number : again) {
        // Another node may have rewritten the entry (a new slot offset),
        // abandoned it (its key gone) or moved the record (the slot's header
        // abandoned): it is read and judged again, as a search would.
        TagIndexEntry entry;
        indexFile_.seek(static_cast<std::uint32_t>(number));
        indexFile_.read(entry.data());
        if (note(number, entry, examine(entry, dataSize, header_))) return;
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
    expectedEntries_ = entries;
    passedEntries_ = std::move(entries);
    entryNumber_ = -1;
    searchedTo_ = from;
    expectedFrom_ = from;
    expected_ = Expected::Pending;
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
    // What expectEntries told holds for this load (of its record) only.
    expected_ = expected_ == Expected::Pending && searchedKey_ == key_ && searchedKind_ == kind_ ? Expected::Active
                                                                                                 : Expected::None;
    buffer_.reset();
    rejectedEntries_.clear();
    if (open_ && storable()) {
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
            // The payload runs past the end of the data file after all: check
            // rejects the entry.
            rejectedEntries_.push_back(entryNumber_);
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

// The order of a save. Each write is durable before a write that points at
// it, so that a power cut (what it may leave of a write: platform/
// file_system.h) or a kill at any point leaves the user's old line or the
// new one, and never an older line in front of a newer one:
//
//   in place: the slot is big enough, and its header and line (old and
//   new) lie within one 4 KB page of the data file
//     1  the slot: header and data area                     data
//     2  sync                                               data
//     3  the entry's payload length, when it changed        index  (never read back: in no order)
//   a new user
//     1  the slot at the end                                data
//     2  sync                                               data   before anything points at it
//     3  the entry at the end                               index
//     4  sync                                               index
//   a move: the slot is too small, or it lies across a page boundary,
//   where a write in place could reach the disk in part
//     1  the slot at the end                                data
//     2  sync                                               data
//     3  the user's entry pointed at it: its slot offset    index  one write: a reader takes the first
//        and payload length, in place                              accepted entry, and it is this one
//     4  sync                                               index
//     5  the old slot's header marked abandoned (one byte)  data   nothing points there any more
//   a move where the bytes of the entry's slot offset that change lie across
//   a page boundary (1 entry in 2,045 has its offset across one, and the
//   new slot must lie in another 64 KB of the data file): as above to 2,
//   then
//     3  a new entry at the end                             index
//     4  sync                                               index  the old entry, first, still reads the old line
//     5  the old entry given up (its key, within one page)  index
//     6  sync                                               index
//     7  the old slot marked abandoned                      data
//
// Every save also gives up the user's entries that check rejects (a slot
// that is not theirs, one past the end of the data file, a second live
// entry behind the one read), in the index sync of the save, which they
// make if it has none. No write in place spans two pages: a write that
// would is made in two, each within its page, and only where nothing that
// is read back lies across the boundary (a slot's header and line, an
// entry's slot offset). An end between two writes leaves at worst a slot
// no entry points at, or a second entry that the next save gives up.
bool UserTagStore::save() {
    if (!open_ || !storable()) return false;
    if (!dirty_) return true;
    writesDone_ = 0;

    const std::vector<std::int32_t> behind = rejectedBehind();
    std::vector<std::int32_t> givenUp = rejectedEntries_;
    givenUp.insert(givenUp.end(), behind.begin(), behind.end());
    rejectedEntries_.clear();

    const bool hadEntry = entryNumber_ >= 0;
    const std::size_t oldLength = header_.payloadLength();
    const std::size_t slotRoom = oldLength + header_.spare();
    const bool inPlace = hadEntry && slotRoom >= used_ && withinOnePage(slotOffset_, kHeaderSize + std::max(oldLength, used_));
    const std::uint32_t oldSlotOffset = slotOffset_;
    const TagStoreHeader oldHeader = header_;
    const TagIndexEntry oldEntry = foundEntry_;

    TagIndexEntry entry;
    entry.setKey(key_);
    bool indexToSync = !givenUp.empty();
    if (inPlace) {
        writeSlot(static_cast<std::uint16_t>(std::min<std::size_t>(slotRoom - used_, 0xFFFF)), true);
        dataFile_.makeDurable();
        entry = oldEntry;
        entry.setPayloadLength(static_cast<std::uint16_t>(used_));
        if (oldEntry.payloadLength() != used_)
            writeInPages(indexFile_, indexPlace(entryNumber_) + TagIndexEntry::kPayloadLength,
                         entry.data() + TagIndexEntry::kPayloadLength, 2);
    } else {
        slotOffset_ = appendPlace();
        writeSlot(kNewSlotSpare, false);
        dataFile_.makeDurable();
        entry.setSlotOffset(slotOffset_);
        entry.setPayloadLength(static_cast<std::uint16_t>(used_));
        if (hadEntry && offsetChangeWithinOnePage(oldEntry, entry, indexPlace(entryNumber_))) {
            writeInPages(indexFile_, indexPlace(entryNumber_) + TagIndexEntry::kSlotOffset,
                         entry.data() + TagIndexEntry::kSlotOffset, TagIndexEntry::size - TagIndexEntry::kSlotOffset);
        } else {
            // Whole entries only: a part entry at the end of the index (an
            // append cut short) is written over.
            const auto number = static_cast<std::int32_t>(indexFile_.size());
            writeAppended(indexFile_, indexPlace(number), entry.data(), TagIndexEntry::size);
            if (hadEntry) {
                indexFile_.makeDurable();
                givenUp.push_back(entryNumber_);
            }
            entryNumber_ = number;
        }
        indexToSync = true;
    }
    for (std::int32_t number : givenUp) giveUpEntry(number);
    if (indexToSync) indexFile_.makeDurable();
    if (hadEntry && !inPlace) markAbandoned(oldSlotOffset, oldHeader);

    foundEntry_ = entry;
    // A later load on this object starts from the record as saved; the
    // whole index has been looked at.
    searchedTo_ = std::max(searchedTo_, static_cast<std::uint32_t>(indexFile_.size()));
    dirty_ = false;
    return true;
}

std::vector<std::int32_t> UserTagStore::rejectedBehind() {
    std::vector<std::int32_t> found;
    if (entryNumber_ < 0) return found;
    // The load stopped at the first accepted entry; every entry of the key
    // behind it is one check rejects, but one of another kind.
    const std::uint64_t dataSize = dataFile_.size();
    auto first = static_cast<std::uint32_t>(entryNumber_) + 1;
    // Told where the key's entries lie (expectEntries): those behind the
    // accepted one, then the index from where that list ends.
    if (expected_ == Expected::Active && expectedFrom_ > first && indexFile_.size() >= expectedFrom_) {
        for (const std::int32_t number : expectedEntries_) {
            if (number <= entryNumber_) continue;
            TagIndexEntry e;
            indexFile_.seek(static_cast<std::uint32_t>(number));
            indexFile_.read(e.data());
            TagStoreHeader h;
            if (e.key() == key_ && examine(e, dataSize, h) != EntryCheck::OtherKind) found.push_back(number);
        }
        first = expectedFrom_;
    }
    indexFile_.seek(first);
    auto block = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{kIndexRecordSize} * kEntriesPerRead);
    for (std::uint32_t got; (got = indexFile_.blockRead(block.get(), kEntriesPerRead)) != 0; first += got) {
        for (std::size_t i = 0;; ++i) {
            i += firstEntryWithKey(block.get() + i * kIndexRecordSize, got - i, key_);
            if (i == got) break;
            TagIndexEntry e;
            std::memcpy(e.data(), block.get() + i * kIndexRecordSize, kIndexRecordSize);
            TagStoreHeader h;
            const auto number = static_cast<std::int32_t>(first + i);
            if (examine(e, dataSize, h) != EntryCheck::OtherKind) found.push_back(number);
        }
    }
    return found;
}

std::uint32_t UserTagStore::appendPlace() {
    const std::uint32_t size = dataFile_.size();
    // A slot cut short by a power cut ends the data file at a page boundary.
    // What lies behind the last whole slot there is no slot, and no entry
    // points at it: the new slot goes in its place, so that the slots can
    // still be walked one after the other.
    if (size == 0 || size % kPageSize != 0) return size;
    const std::uint32_t end = endOfWholeSlots(size);
    if (end == size) return size;
    dataFile_.seek(end);
    dataFile_.truncate();
    wrote();
    return end;
}

std::uint32_t UserTagStore::endOfWholeSlots(std::uint32_t size) {
    // The last slot a live entry points at, within the file.
    std::uint32_t last = 0;
    bool pointed = false;
    indexFile_.seek(0);
    auto block = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{kIndexRecordSize} * kEntriesPerRead);
    for (std::uint32_t got; (got = indexFile_.blockRead(block.get(), kEntriesPerRead)) != 0;) {
        for (std::uint32_t i = 0; i < got; ++i) {
            const std::uint8_t* e = block.get() + i * kIndexRecordSize;
            const std::uint32_t at = le::u32(e + TagIndexEntry::kSlotOffset);
            if (le::u32(e + TagIndexEntry::kKey) == TagIndexEntry::kAbandonedKey || at >= size) continue;
            last = std::max(last, at);
            pointed = true;
        }
    }
    std::uint32_t at = last;
    for (TagStoreHeader h; at < size;) {
        if (!readHeaderAt(at, h) || !h.hasMagic()) break;
        const std::uint64_t end = std::uint64_t{at} + kHeaderSize + h.payloadLength() + h.spare();
        if (end > size) break;
        at = static_cast<std::uint32_t>(end);
    }
    // Only what lies behind a whole slot that an entry points at (or, in a
    // file no entry points into, behind the whole slots from its start)
    // counts as cut off.
    return at >= size || (pointed && at <= last) ? size : at;
}

UserTagStore::Repair UserTagStore::repair() {
    Repair done;
    if (!open_ || !storable()) return done;
    if (entryNumber_ >= 0 && used_ < header_.payloadLength()) {
        // The items that cannot be read are dropped by the save, which
        // gives up the rejected entries as well.
        done.droppedBytes = header_.payloadLength() - used_;
        done.givenUp = rejectedEntries_;
        const std::vector<std::int32_t> behind = rejectedBehind();
        done.givenUp.insert(done.givenUp.end(), behind.begin(), behind.end());
        dirty_ = true;
        done.rewritten = save();
        return done;
    }
    done.givenUp = rejectedEntries_;
    const std::vector<std::int32_t> behind = rejectedBehind();
    done.givenUp.insert(done.givenUp.end(), behind.begin(), behind.end());
    writesDone_ = 0;
    for (std::int32_t number : done.givenUp) giveUpEntry(number);
    if (!done.givenUp.empty()) indexFile_.makeDurable();
    rejectedEntries_.clear();
    return done;
}

UserTagStore::TailsCut UserTagStore::cutTails() {
    TailsCut cut;
    if (!open_) return cut;
    writesDone_ = 0;
    const long long indexBytes = indexFile_.host().size();
    if (indexBytes < 0) runtimeError(platform::kDosReadError);
    cut.indexBytes = static_cast<std::uint64_t>(indexBytes) % kIndexRecordSize;
    if (cut.indexBytes != 0) {
        indexFile_.seek(indexFile_.size());
        indexFile_.truncate();
        indexFile_.makeDurable();
    }
    const std::uint32_t size = dataFile_.size();
    const std::uint32_t end = endOfWholeSlots(size);
    cut.dataBytes = size - end;
    if (cut.dataBytes != 0) {
        dataFile_.seek(end);
        dataFile_.truncate();
        dataFile_.makeDurable();
    }
    return cut;
}

void UserTagStore::writeSlot(std::uint16_t spare, bool inPlace) {
    header_.setMagic();
    header_.setPayloadLength(static_cast<std::uint16_t>(used_));
    header_.setSpare(spare);
    header_.setKey(key_);
    std::uint32_t flags = header_.flags() & ~(TagStoreHeader::kFlagAbandoned | TagStoreHeader::kFlagKind);
    if (kind_ != 0) flags |= TagStoreHeader::kFlagKind;
    header_.setFlags(flags);
    // The header and the data area in one write; in place, one per page.
    std::fill(buffer_.get() + used_, buffer_.get() + capacity_, std::uint8_t{0});
    const std::size_t area = std::min<std::size_t>(used_ + spare, capacity_);
    std::vector<std::uint8_t> slot(header_.data(), header_.data() + kHeaderSize);
    slot.insert(slot.end(), buffer_.get(), buffer_.get() + area);
    if (inPlace) writeInPages(dataFile_, slotOffset_, slot.data(), slot.size());
    else writeAppended(dataFile_, slotOffset_, slot.data(), slot.size());
}

void UserTagStore::giveUpEntry(std::int32_t number) {
    std::uint8_t key[4];
    le::putU32(key, TagIndexEntry::kAbandonedKey);
    writeInPages(indexFile_, indexPlace(number) + TagIndexEntry::kKey, key, sizeof key);
}

void UserTagStore::markAbandoned(std::uint32_t offset, const TagStoreHeader& header) {
    // Bit 0 of the flags lies in their first byte; the other bits stay as
    // read.
    const std::uint8_t flags = static_cast<std::uint8_t>(header.flags() | TagStoreHeader::kFlagAbandoned);
    writeInPages(dataFile_, std::uint64_t{offset} + TagStoreHeader::kFlags, &flags, 1);
}

void UserTagStore::writeAppended(DosFile& file, std::uint64_t at, const std::uint8_t* bytes, std::size_t n) {
    // At a byte offset, whatever the file's record size.
    platform::HostFile& host = file.host();
    if (!host.isOpen() || !host.seek(at)) runtimeError(platform::kDosReadError);
    if (host.write(bytes, n) != static_cast<long long>(n)) runtimeError(platform::kDosWriteError);
    wrote();
}

void UserTagStore::writeInPages(DosFile& file, std::uint64_t at, const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
        const std::size_t piece = std::min<std::size_t>(n, kPageSize - at % kPageSize);
        writeAppended(file, at, bytes, piece);
        at += piece;
        bytes += piece;
        n -= piece;
    }
}

void UserTagStore::wrote() {
    ++writesDone_;
    if (writeHook) writeHook(writesDone_);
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
