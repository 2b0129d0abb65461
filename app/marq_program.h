#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace marq {

// How many of the words, from the first on, are switches (-L, /l, -D+,
// -Lxyz): those come before the upload's path or /U.
std::size_t leadingSwitchCount(const std::vector<std::string>& words);

// The whole program: start-up in its fixed order, the dispatch on the
// command line, and the end through the exit procedures. Returns the exit
// code.
int runMarq(int argc, char** argv);

}  // namespace marq
