// The whole store at once, from the bytes of its two files: the lines the
// door would find, one per user, and what is wrong with the files.
//
// A user's record is what the door's load finds: the first index entry of
// the key whose slot lies within the data file, carries the magic, the key,
// no abandoned flag and record kind 0, and whose payload lies within the
// file; its items are read up to the first one that claims more bytes than
// the payload holds, and the line is the first tag line item (its first 255
// bytes).
//
// The check also walks the data file slot by slot from its start, each slot
// a header and its data area, and stops at the first place where no whole
// slot header reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/user_tag_store.h"

namespace marq::tags {

struct StoredLine {
    std::uint32_t key = 0;
    std::int32_t entry = 0;  // the index entry the door reads
    std::string line;        // never empty
};

// The users with a tag line, in the order of their index entries.
std::vector<StoredLine> storedLines(const UserTagStore::FileBytes& files);

struct Finding {
    std::int64_t entry = -1;  // -1: the finding is about a file as a whole
    std::uint32_t key = 0;
    std::string text;
    bool dataFile = false;    // for entry -1: the data file, else the index
};

struct CheckReport {
    std::vector<Finding> damage;
    std::uint32_t entries = 0;          // whole entries in the index
    std::uint32_t liveEntries = 0;      // entries with a user's key
    std::uint32_t usersWithLine = 0;
    std::uint32_t abandonedSlots = 0;   // slots of abandoned entries, and slots marked abandoned that no entry points at
    std::uint64_t abandonedBytes = 0;   // their headers, payloads and spare
    // Slots of the data file that no index entry points at (a save that
    // ended between writing its slot and its entry leaves one), as far as
    // the walk of the slots got.
    std::uint32_t orphanSlots = 0;
    std::uint64_t orphanBytes = 0;
};

CheckReport checkStore(const UserTagStore::FileBytes& files);

}  // namespace marq::tags
