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

// The user's line (empty: none); nothing when the store could not be
// opened (another node kept its lock through every attempt, or a file
// could not be opened, which was reported).
std::optional<std::string> readLine(std::string_view directory, std::string_view loadName);

enum class WriteResult { Stored, NotOpened, NotKept };
// Puts line as the user's tag line item (empty: no item any more), with
// every other copy of the item taken out first so that none can show
// through, and saves. NotKept: the line did not fit the record.
WriteResult writeLine(std::string_view directory, std::string_view loadName, std::string_view line);

// Both files' bytes, read in one step under the store's lock; nothing when
// the store could not be opened.
std::optional<UserTagStore::FileBytes> readStoreFiles(std::string_view directory);

// Whether both files of the store exist in directory.
bool storeExists(std::string_view directory);

}  // namespace marq::tags
