/*
 * Trims a directory path before looking at its last character, so a path of blanks stays empty
 * instead of becoming the root.
 */
#include "support/directory_path.h"

#include "platform/dos_path.h"
#include "support/text_routines.h"

namespace marq {

Text normalizePath(std::string_view path) {
    Text out(trimmedSpaces(path));
    if (out.empty() || platform::isPathSeparator(out.back())) return out;
    out.append(platform::separatorToAppend(out.view()));
    return out;
}

}  // namespace marq
