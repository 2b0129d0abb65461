// The per-user tag store: a small record per user, keyed by the checksum of
// the user's name, in two files that every node of the BBS shares.
//
//   directory + "vxm_idx" + extension   index: 10-byte TagIndexEntry records
//   directory + "vxm_usr" + extension   data: slots, each a 16-byte
//                                       TagStoreHeader, then payload + spare
//
// A user's payload is a list of items (32-bit id, 16-bit length n, n bytes);
// this program keeps one, the tag line (kTagLineItem). A record is loaded
// whole, changed in memory and written back; one that outgrows its slot
// (or whose slot lies across a 4 KB page boundary) moves to a new slot at
// the end of the data file: the user's entry is pointed at it and the old
// slot is marked abandoned (header flag bit 0). Nothing is ever compacted.
// Every save is durable, in the order written beside save(), so that a
// power cut leaves each user's old line or the new one.
//
// One use: construct, open, load, get/put and save, close, destroy. Between
// open and close the data file is locked as a whole, which serialises all
// nodes; the index file is protected by that lock alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "records/tag_store_records.h"
#include "support/byte_image.h"
#include "support/counted_string.h"
#include "support/dos_file.h"
#include "support/region_lock.h"

namespace marq {

// For the tests: save (and the tool's repair) calls the hook after each of
// its writes with the number of writes done so far, so that a test can end
// the process between two writes and see what an interrupted save leaves
// behind. None by default.
void setTagStoreWriteHook(void (*hook)(int writesDone));

class UserTagStore {
public:
    // The item that holds the user's tag line.
    static constexpr std::uint32_t kTagLineItem = 10;
    // Free bytes a new slot gets behind its payload, so that a line can grow
    // a little without moving.
    static constexpr std::uint16_t kNewSlotSpare = 64;

    // directory: where the two files are (its first 79 characters, ending in
    // a separator). workFiles: ".$$$" files created afresh on every open
    // instead of the permanent ".bbs" ones. No file is touched here.
    UserTagStore(std::string_view directory, bool workFiles);
    // Frees the buffer; on a store still open (an early end) the lock is
    // given up with one unlock call and the files are closed unchecked.
    ~UserTagStore();
    UserTagStore(const UserTagStore&) = delete;
    UserTagStore& operator=(const UserTagStore&) = delete;

    // Opens both files (".bbs": created when missing; ".$$$": created afresh)
    // and locks the data file as a whole, waiting up to kTagStoreWaitMs
    // (support/shared_locks.h) while another node holds it. True when all
    // of it worked; otherwise whatever was opened is closed again, a failed
    // open having shown its I/O error (a failed lock shows nothing).
    bool open();
    // Unlocks and closes both files; true. Nothing to do for a store that is
    // not open.
    bool close();

    // Makes the record of name (its first 35 characters, letter case not
    // counted) and kind (0 or 1) current. On a store that is not open, and
    // for a name with the abandoned entries' key, the record is empty, as
    // for a user without one. An entry whose slot lies
    // (partly) past the end of the data file, or whose slot header is not
    // this record's, is no record; the search goes on behind it. Items
    // behind one that claims more bytes than the payload holds are dropped.
    // A second load of the same record on one object (the door reads the
    // line at its start and again before it stores the new one) checks the
    // entries found the first time and the index added since, instead of
    // the whole index; the record it finds is the same.
    void load(std::string_view name, std::uint8_t kind);
    // Copies up to room bytes of item id to destination; the item's length,
    // 0 when there is none.
    std::uint16_t getItem(std::uint32_t id, std::uint8_t* destination, std::size_t room) const;
    // Item id as text (its first 255 bytes); empty when there is none.
    Text getText(std::uint32_t id) const;
    // Replaces item id (every item of that id, as a damaged or foreign
    // record may hold two); length 0 only removes it. An item that does not
    // fit the buffer (64 bytes kept free) is dropped without a message.
    void putItem(std::uint32_t id, const std::uint8_t* bytes, std::uint16_t length);
    void putText(std::uint32_t id, std::string_view text);
    // Writes the current record back when it was changed; true when it is
    // on the disk, or nothing had changed. False, with nothing written, on a
    // store that is not open and for a record that cannot be stored: one
    // whose name has the key FFFFFFFFh (the empty name), the mark of an
    // abandoned entry, which every reader skips. The slot is durable before
    // the index entry that points at it, and the user's entries that check
    // rejects are given up (see the order beside the code).
    bool save();

    // For the sysop's tool: gives up the loaded record's entries that check
    // rejects (those in front of the one read, and every entry of the key
    // behind it), and writes the record back when items past its payload
    // hid the rest (with the items that can be read). The user's line stays
    // what the door reads.
    struct Repair {
        std::vector<std::int32_t> givenUp;
        std::size_t droppedBytes = 0;
        bool rewritten = false;
    };
    Repair repair();
    // For the sysop's tool: cuts off a part entry at the end of the index,
    // and what lies behind the last whole slot of the data file when no
    // live entry points into it (a write cut short by a power cut leaves
    // both); the bytes cut off.
    struct TailsCut {
        std::uint64_t indexBytes = 0;
        std::uint64_t dataBytes = 0;
    };
    TailsCut cutTails();

    // For the sysop's tool, which stores the lines of many users in one go
    // and has read the index already: the next load of the record of key
    // and kind looks only at these entries (every entry of the key in front
    // of entry `from`, in index order) and at the index from entry `from`
    // on, instead of searching the whole index, and so does its save when
    // it looks for the key's entries behind the record. What is found is
    // what a search of the whole index would find when the list is
    // complete.
    void expectEntries(std::uint32_t key, std::uint8_t kind, std::vector<std::int32_t> entries, std::uint32_t from);
    // What the last open's lock gave: 0 (taken, or not tried because a file
    // could not be opened), else the DOS code of the last attempt (33:
    // another program held the lock through the whole wait).
    int lockResult() const { return dataLock_.result(); }

    bool isOpen() const { return open_; }
    // The loaded record, for the tests and the benchmarks.
    std::int32_t entryNumber() const { return entryNumber_; }
    std::uint32_t slotOffset() const { return slotOffset_; }
    const TagStoreHeader& header() const { return header_; }
    bool dirty() const { return dirty_; }

private:
    // What an index entry of the wanted key is to the search.
    // OtherKind: a record of the user's of the other kind; Rejected: an
    // entry of the key that check rejects (the slot is not a live slot of
    // the key, or lies, payload and all, not within the data file).
    enum class EntryCheck { OtherKey, OtherKind, Accepted, Rejected };

    // Looks the key up in the index; sets entryNumber_ (-1: none),
    // slotOffset_, header_ and foundEntry_, and remembers how far it looked.
    void findEntry();
    // The search again, for a record this object loaded before: the entries
    // of the key met last time are looked at again (one read each), and the
    // index from where the last search stopped. Every entry in front of
    // that point keeps its key or gives it up (abandoned), since entries are
    // only ever appended, so this finds what a search from the start would.
    void findEntryAgain();
    // Reads the slot header of entry into header and tells what the entry
    // is; dataSize: the data file's size.
    EntryCheck examine(const TagIndexEntry& entry, std::uint64_t dataSize, TagStoreHeader& header);
    // Takes note of entry number as examined; true when it was accepted.
    bool note(std::int32_t number, const TagIndexEntry& entry, EntryCheck check);
    // Searches the index from entry first to its end.
    void scanFrom(std::uint32_t first, std::uint64_t dataSize);
    // Reads the slot header at offset; false when the data file ends first.
    bool readHeaderAt(std::uint32_t offset, TagStoreHeader& header);
    // The parts of a save (its order is written beside save()).
    // The entries of the key behind the one loaded that check rejects.
    std::vector<std::int32_t> rejectedBehind();
    // Where a new slot goes: the end of the data file, or the start of a
    // slot cut short at its end.
    std::uint32_t appendPlace();
    // Where the whole slots behind the last one a live entry points at end,
    // walked one by one; size when they end with the file (or the walk
    // cannot start at a whole slot).
    std::uint32_t endOfWholeSlots(std::uint32_t size);
    // header_ and the buffer as the slot at slotOffset_, in place or at
    // the end of the data file.
    void writeSlot(std::uint16_t spare, bool inPlace);
    void giveUpEntry(std::int32_t number);
    void markAbandoned(std::uint32_t offset, const TagStoreHeader& header);
    // n bytes at a byte offset of file: at its end, in one write; in place,
    // in one write per 4 KB page.
    void writeAppended(DosFile& file, std::uint64_t at, const std::uint8_t* bytes, std::size_t n);
    void writeInPages(DosFile& file, std::uint64_t at, const std::uint8_t* bytes, std::size_t n);
    // Counts a write of the save, for the write hook.
    void wrote();
    // The loaded name's key is not the abandoned entries' mark.
    bool storable() const { return key_ != TagIndexEntry::kAbandonedKey; }
    // The payload's first length bytes up to the end of its last item that
    // lies wholly within them.
    std::size_t readableLength(std::size_t length) const;
    // The position of item id in the payload, or -1; only items that lie
    // wholly within the payload count.
    std::int64_t findItem(std::uint32_t id) const;

    CountedString<79> directory_;
    CountedString<4> extension_;
    DosFile indexFile_;
    DosFile dataFile_;
    // The data file's lock from open to close; declared behind the file, so
    // that it is given up before the file is closed.
    RegionLock dataLock_;
    bool open_ = false;
    std::int32_t entryNumber_ = -1;
    // Entries of the key in front of the one loaded that check rejects,
    // found by the last load; the next save gives them up.
    std::vector<std::int32_t> rejectedEntries_;
    // The writes of the save under way, for the write hook.
    int writesDone_ = 0;
    // Where the last search left off, so that a later load of the same
    // record on this object need not search from the start: the entries of
    // the key passed over (rejected or of the other kind), in index order, and the
    // number of entries looked at (behind the accepted one, or the whole
    // index). Valid while searchedKey_/searchedKind_ are the record's.
    bool searched_ = false;
    std::uint32_t searchedKey_ = 0;
    std::uint8_t searchedKind_ = 0;
    std::vector<std::int32_t> passedEntries_;
    std::uint32_t searchedTo_ = 0;
    // What expectEntries told of the key's entries, for the next load and
    // its save (Pending until that load, Active from it to the next one):
    // the save's look behind the accepted entry then goes through these and
    // the index from expectedFrom_, not the index to its end.
    enum class Expected : std::uint8_t { None, Pending, Active } expected_ = Expected::None;
    std::vector<std::int32_t> expectedEntries_;
    std::uint32_t expectedFrom_ = 0;
    TagIndexEntry foundEntry_;
    TagStoreHeader header_;
    std::uint32_t slotOffset_ = 0;
    std::unique_ptr<std::uint8_t[]> buffer_;
    // Wider than the 16-bit fields they are written to, so that a payload
    // length near 65535 cannot wrap the buffer's size below the payload.
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::uint32_t key_ = 0;
    std::uint8_t kind_ = 0;
    bool dirty_ = false;

public:
    // For the sysop's tool, which looks at the whole store at once: the
    // bytes of both files as they are, read while the store is open (so
    // under its lock); both empty when it is not open. A failed read is
    // run-time error 100.
    struct FileBytes {
        std::vector<std::uint8_t> index;
        std::vector<std::uint8_t> data;
    };
    FileBytes readFileBytes();
};

}  // namespace marq
