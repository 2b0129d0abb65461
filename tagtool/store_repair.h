// check --repair: what check rejects in the store, made right in one step
// under the store's lock, through the store class itself.
//
// Every entry check rejects is given up (its key set to FFFFFFFFh, as an
// abandoned entry): none of them is the one the door reads, so every line
// the door reads stays. A record whose items run past its payload is
// written back with the items that can be read, which are all the door
// reads of it. A part entry at the end of the index, and bytes behind the
// data file's last whole slot that no entry points into, are cut off (a
// write cut short by a power cut leaves them). Damage in the middle of the
// data file is left as it is, for check to go on reporting.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tagtool/user_names.h"

namespace marq::tags {

// What was done, a line each (users shown by key and name); nothing when
// the store could not be opened (*lockResult, where given, as in
// store_access.h).
std::optional<std::vector<std::string>> repairStore(std::string_view directory, const UserNames& names,
                                                    int* lockResult = nullptr);

}  // namespace marq::tags
