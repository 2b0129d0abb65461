/*
 * Reads the bytes of the store's two files, already held in memory, and changes nothing in them.
 * storedLines and checkStore both judge an index entry by slotOf and take a key's first entry that
 * comes out as Record, so they agree on which record belongs to a user. An item list is first
 * measured by readableLength and only then searched by lineOf. checkStore gathers the offsets of
 * all the entries before it hands them to walkSlots, which finds the slots no entry points at, and
 * then goes through the entries one by one.
 */
#include "tagtool/store_walk.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "tagtool/key_table.h"
#include "tagtool/text_form.h"

namespace marq::tags {

namespace {

constexpr std::size_t kEntrySize = 10;
constexpr std::size_t kHeaderSize = 16;
// An item is a 4-byte type, a 2-byte length at offset 4 and then that many bytes of content.
constexpr std::size_t kItemHead = 6;
constexpr std::size_t kTextCapacity = 255;
constexpr std::uint32_t kLine = UserTagStore::kTagLineItem;

// The caller keeps number below wholeEntries; nothing here checks it against the size of the
// index.
TagIndexEntry entryAt(const std::vector<std::uint8_t>& index, std::size_t number) {
    TagIndexEntry e;
    std::memcpy(e.data(), index.data() + number * kEntrySize, kEntrySize);
    return e;
}

// What one index entry points at.
struct Slot {
    // PastEnd is the starting value because slotOf returns early with it, the header then not
    // filled in. In every other state header holds the 16 bytes found at the offset.
    enum class State { PastEnd, Mismatch, OtherKind, PayloadPastEnd, Record } state = State::PastEnd;
    TagStoreHeader header;
    std::string why;  // for Mismatch
};

// The tests go from the header outwards: a length is believed only once magic, key, flag and kind
// fit. With 100 bytes of data, a slot at 84 still has a whole header (84 + 16 = 100), but a
// payload of 1 byte makes it PayloadPastEnd. The offset is held in 64 bits so that the sums cannot
// wrap.
Slot slotOf(const std::vector<std::uint8_t>& data, const TagIndexEntry& e) {
    Slot s;
    const std::uint64_t at = e.slotOffset();
    if (at + kHeaderSize > data.size()) return s;
    std::memcpy(s.header.data(), data.data() + at, kHeaderSize);
    const TagStoreHeader& h = s.header;
    // Set ahead of the tests, so that the branches which only give a reason leave it standing.
    s.state = Slot::State::Mismatch;
    if (!h.hasMagic()) {
        s.why = "no slot header there (no \"VXM!\")";
    } else if (h.key() != e.key()) {
        s.why = "the slot there is " + keyForm(h.key()) + "'s";
    } else if (h.abandoned()) {
        s.why = "the slot there is marked abandoned";
    } else if (h.kind() != 0) {
        s.state = Slot::State::OtherKind;
    } else if (at + kHeaderSize + h.payloadLength() > data.size()) {
        s.state = Slot::State::PayloadPastEnd;
    } else {
        s.state = Slot::State::Record;
    }
    return s;
}

// Meant for an entry that slotOf found to be a Record; for other states the pointer may lie
// outside the data.
const std::uint8_t* payloadOf(const std::vector<std::uint8_t>& data, const TagIndexEntry& e) {
    return data.data() + e.slotOffset() + kHeaderSize;
}

// The payload up to the end of its last item that lies wholly within it.
std::size_t readableLength(const std::uint8_t* p, std::size_t length) {
    std::size_t pos = 0;
    // With a length of 20 and a first item of 5 bytes, pos becomes 11. If the item there claims 9
    // bytes, 11 + 6 + 9 = 26 is past the payload and the result is 11. An item is taken whole or
    // not at all, and nothing behind a bad one is looked at, since its length is what would lead
    // to the next.
    while (pos + kItemHead <= length) {
        const std::size_t n = le::u16(p + pos + 4);
        if (pos + kItemHead + n > length) break;
        pos += kItemHead + n;
    }
    return pos;
}

// used must come from readableLength: the lengths of the items are not checked again here, and a
// raw payload length could lead the copy past the payload. The first line item decides, even when
// it is empty, so an empty result stands for no line item and for an empty one alike.
std::string lineOf(const std::uint8_t* p, std::size_t used) {
    for (std::size_t pos = 0; pos + kItemHead <= used;) {
        const std::size_t n = le::u16(p + pos + 4);
        if (le::u32(p + pos) == kLine)
            return std::string(reinterpret_cast<const char*>(p + pos + kItemHead), std::min(n, kTextCapacity));
        pos += kItemHead + n;
    }
    return {};
}

// The division drops a cut-off entry at the end: 25 bytes make 2 entries, and checkStore reports
// the 5 bytes left over.
std::uint32_t wholeEntries(const UserTagStore::FileBytes& f) {
    return static_cast<std::uint32_t>(f.index.size() / kEntrySize);
}

// The data file's slots one after the other from its start: those at no
// offset of pointedAt are counted as orphans. The walk ends at the end of
// the file, at a header that is cut off or has no magic, or at a slot that
// runs past the end; each but the first is reported. Every step moves on by
// a header at least, so a damaged file cannot hold the walk.
void walkSlots(const std::vector<std::uint8_t>& data, const std::set<std::uint64_t>& pointedAt, CheckReport& r) {
    auto stop = [&r](std::string text) { r.damage.push_back(Finding{-1, 0, std::move(text), true}); };
    const std::uint64_t size = data.size();
    for (std::uint64_t at = 0; at < size;) {
        const std::string where = "byte " + std::to_string(at);
        if (size - at < kHeaderSize) {
            stop("it ends in " + std::to_string(size - at) + " bytes at " + where +
                 " that are no whole slot header (a slot starts with 16); the walk of its slots stops there");
            return;
        }
        TagStoreHeader h;
        std::memcpy(h.data(), data.data() + at, kHeaderSize);
        if (!h.hasMagic()) {
            stop("no slot header (no \"VXM!\") at " + where + ", where a slot should start; the walk of its slots stops there, " +
                 std::to_string(size - at) + " bytes before the end");
            return;
        }
        // Added up in 64 bits, since both lengths come from the file and may be damaged.
        const std::uint64_t extent = kHeaderSize + std::uint64_t{h.payloadLength()} + h.spare();
        // Slots that an entry points at are left out of the counts here. checkStore counts those
        // of abandoned entries itself, and they would be added twice otherwise.
        if (pointedAt.count(at) == 0 && h.abandoned()) {
            // A moved record's old slot: its entry points at the new one.
            ++r.abandonedSlots;
            // Only bytes that are in the file count. A slot at 80 with an extent of 50 in a file
            // of 100 bytes adds 20 here and is reported below as running 30 bytes past the end.
            r.abandonedBytes += std::min(extent, size - at);
        } else if (pointedAt.count(at) == 0) {
            ++r.orphanSlots;
            r.orphanBytes += std::min(extent, size - at);
        }
        if (extent > size - at) {
            stop("the slot at " + where + " (16 + " + std::to_string(h.payloadLength()) + " + " +
                 std::to_string(h.spare()) + " bytes) runs " + std::to_string(extent - (size - at)) +
                 " bytes past the end of the file (" + std::to_string(size) + " bytes)");
            return;
        }
        at += extent;
    }
}

}  // namespace

std::vector<StoredLine> storedLines(const UserTagStore::FileBytes& f) {
    // The entries that point at a record of their key, in index order (the
    // slots mostly follow one another), then the first of each key: sorted
    // by key, a key's entries keep their order.
    std::vector<std::uint64_t> records;
    records.reserve(wholeEntries(f));
    for (std::uint32_t i = 0; i < wholeEntries(f); ++i) {
        const TagIndexEntry e = entryAt(f.index, i);
        if (e.key() != TagIndexEntry::kAbandonedKey && slotOf(f.data, e).state == Slot::State::Record)
            records.push_back(keyPair(e.key(), i));
    }
    sortByKey(records);
    // Marks by entry number bring the result back into index order after the sort by key. Records
    // of keys 7, 3, 7 at entries 0, 1, 2 sort to 3 (entry 1), 7 (entry 0), 7 (entry 2); entries 0
    // and 1 are marked and entry 2 is passed over.
    std::vector<bool> read(wholeEntries(f));
    for (std::size_t r = 0; r < records.size(); ++r)
        if (r == 0 || keyOf(records[r]) != keyOf(records[r - 1])) read[numberOf(records[r])] = true;

    std::vector<StoredLine> lines;
    lines.reserve(records.size());
    for (std::uint32_t i = 0; i < wholeEntries(f); ++i) {
        if (!read[i]) continue;
        const TagIndexEntry e = entryAt(f.index, i);
        TagStoreHeader h;
        // Copied without a bounds check: a marked entry was a Record for slotOf, so its header and
        // payload lie within the data.
        std::memcpy(h.data(), f.data.data() + e.slotOffset(), kHeaderSize);
        const std::uint8_t* p = payloadOf(f.data, e);
        std::string line = lineOf(p, readableLength(p, h.payloadLength()));
        if (!line.empty()) lines.push_back(StoredLine{e.key(), static_cast<std::int32_t>(i), std::move(line)});
    }
    return lines;
}

CheckReport checkStore(const UserTagStore::FileBytes& f) {
    CheckReport r;
    r.entries = wholeEntries(f);
    auto damage = [&r](std::int64_t entry, std::uint32_t key, std::string text) {
        r.damage.push_back(Finding{entry, key, std::move(text)});
    };
    if (f.index.size() % kEntrySize != 0)
        damage(-1, 0, "the index ends in " + std::to_string(f.index.size() % kEntrySize) +
                          " bytes that are no whole entry (an index is made of 10-byte entries)");
    std::set<std::uint64_t> pointedAt;  // by any entry, abandoned ones included
    // The set has to be complete before the walk starts, or the slots of entries not yet added
    // would be counted as orphans.
    for (std::uint32_t i = 0; i < r.entries; ++i) pointedAt.insert(entryAt(f.index, i).slotOffset());
    walkSlots(f.data, pointedAt, r);

    std::map<std::uint32_t, std::uint32_t> recordEntry;  // key -> the entry the door reads
    std::set<std::uint32_t> abandonedOffsets;
    const std::string dataSize = std::to_string(f.data.size());
    for (std::uint32_t i = 0; i < r.entries; ++i) {
        const TagIndexEntry e = entryAt(f.index, i);
        const std::string at = "slot at byte " + std::to_string(e.slotOffset());
        if (e.key() == TagIndexEntry::kAbandonedKey) {
            // Counted once, also where a slot has more than one entry.
            if (!abandonedOffsets.insert(e.slotOffset()).second) continue;
            ++r.abandonedSlots;
            // An abandoned entry counts as a slot even when no header can be read at its offset;
            // only its bytes are then left out, because no length is known.
            if (std::uint64_t{e.slotOffset()} + kHeaderSize <= f.data.size()) {
                TagStoreHeader h;
                std::memcpy(h.data(), f.data.data() + e.slotOffset(), kHeaderSize);
                if (h.hasMagic()) {
                    const std::uint64_t size = kHeaderSize + std::uint64_t{h.payloadLength()} + h.spare();
                    r.abandonedBytes += std::min<std::uint64_t>(size, f.data.size() - e.slotOffset());
                }
            }
            continue;
        }
        ++r.liveEntries;
        const Slot s = slotOf(f.data, e);
        switch (s.state) {
            case Slot::State::PastEnd:
                damage(i, e.key(), "its " + at + " lies past the end of the data file (" + dataSize + " bytes)");
                continue;
            case Slot::State::Mismatch:
                damage(i, e.key(), "the header of its " + at + " does not match the entry: " + s.why);
                continue;
            case Slot::State::PayloadPastEnd:
                damage(i, e.key(), "the payload of its " + at + " (" + std::to_string(s.header.payloadLength()) +
                                       " bytes) runs past the end of the data file (" + dataSize + " bytes)");
                continue;
            // A slot of another kind is neither damage nor the key's record, so a later entry of
            // the same key can still be the first one.
            case Slot::State::OtherKind:
                continue;
            case Slot::State::Record:
                break;
        }
        // Only entries in state Record get this far, so a damaged entry does not take the key's
        // place. If entries 2, 5 and 9 share a key and 2 points past the end, 5 is the record and
        // 9 is reported as the second.
        if (auto first = recordEntry.find(e.key()); first != recordEntry.end()) {
            damage(i, e.key(), "a second live entry for the key (the first is entry " + std::to_string(first->second) +
                                   ", which the door reads; this one is never read)");
            continue;
        }
        recordEntry.emplace(e.key(), i);
        const std::uint8_t* p = payloadOf(f.data, e);
        const std::size_t length = s.header.payloadLength();
        const std::size_t used = readableLength(p, length);
        if (used < length) {
            // Fewer than 6 bytes left cannot hold an item head. With 6 or more the head itself is
            // readable, which makes the read of its length at used + 4 in the other branch stay
            // within the payload. For a length of 20 and 11 used, a head claiming 9 bytes is
            // reported with 3 more held.
            if (length - used < kItemHead)
                damage(i, e.key(), "the item list of its " + at + " ends in " + std::to_string(length - used) +
                                       " bytes that are no whole item head");
            else
                damage(i, e.key(), "the item list of its " + at + " runs past its payload: the item at byte " +
                                       std::to_string(used) + " claims " + std::to_string(le::u16(p + used + 4)) +
                                       " bytes, the payload holds " + std::to_string(length - used - kItemHead) +
                                       " more (the door drops it and what follows)");
        }
        // Counted also when the item list was reported as damaged, as long as a line was read
        // before the damage. The count therefore equals the number of lines storedLines gives for
        // the same bytes.
        if (!lineOf(p, used).empty()) ++r.usersWithLine;
    }
    return r;
}

}  // namespace marq::tags
