/*
 * Builds the fallback tag line from the caller's record, preferring handle over name.
 */
#include "app/default_tag_line.h"

namespace marq {

Text defaultTagLine(const UserRecord& caller) {
    Text line("Uploaded by: ");
    CountedString<35> handle = caller.handle();
    line.append(handle.empty() ? caller.name().view() : handle.view());
    return line;
}

}  // namespace marq
