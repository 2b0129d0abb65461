// The messages of the tagging job: for the sysop only, on the local
// standard output, each on a line of its own and followed by a pause of 18
// clock ticks (about a second) so that it can be read before the BBS takes
// the screen back.
#pragma once

#include <string_view>

namespace marq {

void taggingMessage(std::string_view text);

}  // namespace marq
