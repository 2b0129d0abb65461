// Deleting a file of the BBS by its DOS path.
#pragma once

#include <string_view>

namespace marq {

// Deletes the file of dosPath (its first 79 characters; the name is found
// without regard to case). 0, or the DOS error code: 2 no such file, 3 the
// directory is missing, 5 access denied (a directory, a write-protected
// directory). Nothing is reported.
int eraseFile(std::string_view dosPath);

}  // namespace marq
