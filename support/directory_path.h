// A directory as the BBS's records and the environment name it, made ready
// for a file name to be appended.
#pragma once

#include <string_view>

#include "support/counted_string.h"

namespace marq {

// Blanks off both ends; a path that is not empty gets a trailing separator
// when it has none: "/" for a path written with "/" and no "\", else "\".
Text normalizePath(std::string_view path);

}  // namespace marq
