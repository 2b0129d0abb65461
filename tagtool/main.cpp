// marq-tags: lists, shows, sets, removes, exports, imports and checks the
// tag lines of marq's tag store.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/standard_descriptors.h"
#include "tagtool/tag_tool.h"

int main(int argc, char** argv) {
    // Before any file is opened: a store file or an export must never
    // become standard output and take the tool's report.
    marq::platform::openClosedStandardDescriptors();
    std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    const char* noColor = std::getenv("NO_COLOR");
    const bool colour = isatty(STDOUT_FILENO) == 1 && (noColor == nullptr || *noColor == '\0');
    const int code = marq::tags::runTagTool(words, std::cin, std::cout, std::cerr, colour);
    std::cout.flush();
    return std::cout.good() ? code : 1;
}
