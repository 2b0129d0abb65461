// marq-tags: the sysop's tool for the tag store that marq's door writes and
// its upload tagging reads. Finds the store as marq does (RA, CONFIG.RA's
// message-base directory, DOOR_DRIVE_<L>), runs one command and ends with
// its exit code.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "tagtool/commands.h"

namespace marq::tags {

// The store's directory from RA and CONFIG.RA, or an error text.
struct Located {
    std::string directory;
    std::string error;
};
Located locateStore();

// The whole program on these words (the ones behind the program's name).
// colour: standard output is a terminal and NO_COLOR is not set.
int runTagTool(const std::vector<std::string>& words, std::istream& in, std::ostream& out, std::ostream& err,
               bool colour);

// The help texts, for the manual and the tests.
std::string programHelp();
std::string commandHelp(const std::string& command);

}  // namespace marq::tags
