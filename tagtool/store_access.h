// One user's line, read and changed through the store class itself, as the
// door reads and changes it: the same lock, held as long, and the same save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/user_tag_store.h"

namespace marq::tags {

// A name whose record in the store is the record of key: a user the store
// knows only by the key (no name in USERS.BBS has it) is reached through
// the store's own load by name. The checksum can be steered to any value by
// four bytes behind a short prefix; the name is made of bytes that upper-
// casing leaves alone. Not for key FFFFFFFFh, which marks abandoned entries.
std::string nameOfKey(std::uint32_t key);

// When an open of the store fails, *lockResult (where given) is what the
// store's lockResult() gave: 0 when one of its files could not be opened
// (the open reported why), else the lock's DOS code.

// The user's line (empty: none); nothing when the store could not be
// opened.
std::optional<std::string> readLine(std::string_view directory, std::string_view loadName,
                                    int* lockResult = nullptr);

// Puts line as the loaded record's tag line item (empty: no item any more),
// with every other copy of the item taken out first so that none can show
// through; false when the line does not fit the record (nothing to save).
bool putLine(UserTagStore& store, std::string_view line);

enum class WriteResult { Stored, NotOpened, NotKept };
// Opens the store, puts the user's line (putLine) and saves. NotKept: the
// line did not fit the record. *before (where given): the line the user
// had.
WriteResult writeLine(std::string_view directory, std::string_view loadName, std::string_view line,
                      int* lockResult = nullptr, std::string* before = nullptr);

// Both files' bytes, read in one step under the store's lock; nothing when
// the store could not be opened.
std::optional<UserTagStore::FileBytes> readStoreFiles(std::string_view directory, int* lockResult = nullptr);

// Which of the store's two files are in directory. None: no tag line has
// been stored there yet, which is an empty store; NoDirectory: neither is,
// nor is the directory itself (a wrong setting, not an empty store).
enum class StorePresence { None, Whole, IndexMissing, DataMissing, NoDirectory };
StorePresence storePresence(std::string_view directory);

}  // namespace marq::tags
