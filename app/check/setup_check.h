// marq --check: run in a node's directory with the BBS's environment, it
// reads what a run reads and tries what a run needs of the tree's file
// system, prints one line for each thing (check_report.h) and a closing
// line, and writes one line of its own to the system log. It changes
// nothing: no presence file, no drop file, no store, no other log line.
#pragma once

#include <string>
#include <vector>

namespace marq {

// words: the command line's words, "--check" among them; -L checks the
// call as a local one, as the upload processor runs it with -L. The exit
// code: 1 when something a run needs is wrong, else 0.
int runSetupCheck(const std::vector<std::string>& words);

}  // namespace marq
