// Lookup in the program's own environment.
#pragma once

#include <string_view>

#include "support/counted_string.h"

namespace marq {

// Longest name part that is compared; longer names are cut to it.
inline constexpr std::size_t kEnvironmentNameLength = 31;

// The value of an environment variable, or an empty text when it is not set.
// The name is upper-cased (only the letters a to z; other bytes stay as they
// are), cut to 31 characters and compared byte for byte with the name part
// of each entry, which runs up to the entry's first "=". The value is cut
// to 255 characters.
Text getEnvironment(std::string_view name);

}  // namespace marq
