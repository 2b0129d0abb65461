// The tag line of a caller who has none of their own: what an upload gets
// and what the tag editor shows and stores in its place.
#pragma once

#include "records/user_record.h"
#include "support/counted_string.h"

namespace marq {

// "Uploaded by: " and the caller's handle, or the caller's name when the
// handle is empty.
Text defaultTagLine(const UserRecord& caller);

}  // namespace marq
