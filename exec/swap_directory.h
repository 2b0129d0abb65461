// The directory for temporary files of program execution.
//
// On DOS the door's memory was swapped out to a file there while a child
// ran. Nothing is swapped on Linux (see run_program.h); the choice is kept
// for callers that need a scratch directory by the same rule.
#pragma once

#include "support/counted_string.h"

namespace marq {

// The first usable directory of TMP, TEMP, ".\" and "\" (empty values are
// passed over): it must exist, be a directory, and be writable by this
// process. True with its full host name, ending in "/", in directory.
bool findSwapDirectory(Text& directory);

}  // namespace marq
