#include "tagtool/store_lines.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "records/tag_store_records.h"
#include "support/dos_file.h"
#include "support/region_lock.h"
#include "support/timing.h"
#include "tagtool/key_table.h"

namespace marq::tags {

namespace {

// The longest the lock is held at a time, and how long it is then left to
// others. A waiting node gets the lock the moment it is given back, but so
// could this loop's next open: the gap lets the nodes queued behind it
// pass one after the other (each holds it for one save, a few ms). A node
// waits at most a hold and a gap, well within its 9.5 s.
constexpr std::int64_t kHoldMs = 2000;
constexpr int kGiveWayMs = 600;
constexpr std::uint32_t kEntriesPerRead = 8192;

// Every entry of the index by its key, in index order, up to `covered`:
// the table holds each key's first entry, and each entry leads to the next
// one of its key.
class EntryTable {
public:
    std::uint32_t covered() const { return covered_; }

    // Reads the entries added since the last time (all of them at first).
    // Called with the store open, so under its lock. An index shorter than
    // what was read before is another one (put back from a backup): it is
    // read from the start.
    void catchUp(std::string_view directory) {
        DosFile index;
        if (index.open(std::string(directory) + tagStoreFile(kTagIndexName), TagIndexEntry::size, OpenMode::ReadOnly) != 0) return;
        const std::uint32_t size = index.size();
        if (size < covered_) *this = EntryTable();
        if (covered_ == 0) firstOfKey_ = KeyTable(size);
        index.seek(covered_);
        std::vector<std::uint8_t> block(std::size_t{TagIndexEntry::size} * kEntriesPerRead);
        for (;;) {
            const std::uint32_t got = index.blockRead(block.data(), kEntriesPerRead);
            for (std::uint32_t i = 0; i < got; ++i) {
                TagIndexEntry e;
                std::memcpy(e.data(), block.data() + std::size_t{i} * TagIndexEntry::size, TagIndexEntry::size);
                add(e.key());
            }
            if (got < kEntriesPerRead) break;
        }
        index.host().close();
    }

    // The key's entries, in index order.
    std::vector<std::int32_t> entriesOf(std::uint32_t key) const {
        std::vector<std::int32_t> entries;
        for (std::uint32_t e = firstOfKey_.find(key); e != KeyTable::kNone; e = next_[e])
            entries.push_back(static_cast<std::int32_t>(e));
        return entries;
    }

    // The entry `covered` (the next one at the end of the index) now holds
    // key.
    void add(std::uint32_t key) {
        const std::uint32_t e = covered_++;
        next_.push_back(KeyTable::kNone);
        last_.push_back(e);
        // Abandoned entries are of no key.
        if (key == TagIndexEntry::kAbandonedKey) return;
        const std::uint32_t first = firstOfKey_.insert(key, e);
        if (first == e) return;
        next_[last_[first]] = e;
        last_[first] = e;
    }

private:
    KeyTable firstOfKey_;
    std::vector<std::uint32_t> next_;  // by entry: the next entry of its key
    std::vector<std::uint32_t> last_;  // by a key's first entry: its last
    std::uint32_t covered_ = 0;
};

}  // namespace

LinesStored storeLines(std::string_view directory, const std::vector<ImportLine>& lines) {
    LinesStored result;
    UserTagStore store(directory, false);
    EntryTable table;
    while (result.stored < lines.size()) {
        if (!store.open()) {
            result.stopped = WriteResult::NotOpened;
            result.lockResult = store.lockResult();
            return result;
        }
        table.catchUp(directory);
        const std::int64_t until = steadyMs() + kHoldMs;
        do {
            const ImportLine& l = lines[result.stored];
            store.expectEntries(l.key, 0, table.entriesOf(l.key), table.covered());
            store.load(l.loadName, 0);
            if (!putLine(store, l.bytes)) {
                store.close();
                result.stopped = WriteResult::NotKept;
                return result;
            }
            store.save();
            // A new entry (a new user, or a record that moved) is the
            // index's last; had the index grown otherwise, it is read.
            if (const std::int32_t e = store.entryNumber(); e >= 0 && static_cast<std::uint32_t>(e) >= table.covered()) {
                if (static_cast<std::uint32_t>(e) == table.covered())
                    table.add(l.key);
                else
                    table.catchUp(directory);
            }
            ++result.stored;
        } while (result.stored < lines.size() && steadyMs() < until);
        store.close();
        if (result.stored < lines.size()) pauseMs(kGiveWayMs);
    }
    return result;
}

}  // namespace marq::tags
