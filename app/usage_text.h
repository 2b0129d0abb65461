#pragma once

#include <string>
#include <string_view>

namespace marq {

// The program's usage text on the local screen (standard output).
void showUsageText();

// "VeXIM! MARQ v1.2", the program's name and version.
std::string_view versionText();

// The usage text as plain lines, followed by the switches and the
// questions the program answers, for --help.
std::string helpText();

}  // namespace marq
