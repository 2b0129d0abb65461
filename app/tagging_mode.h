// The tagging mode: the BBS starts the program after an upload with the
// uploaded file's path as the first word and up to three more words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marq {

// words: the command line's words from the upload's path on (switches in
// front of it are none of them). With at least two of them and a non-empty
// executeCommand (the control file's EXECUTE), runs that command with the
// first four words as its arguments, the upload's path first, each word one argument as the BBS
// gave it, except that a path on a mapped drive (C:\...) goes as the file's
// host path. Then tags the upload. The result is the exit code: the low byte
// of the command's result, 0 when no command is configured, 127 (with a
// message to the sysop) when the command could not be run.
std::uint8_t runTaggingMode(std::string_view executeCommand, const std::vector<std::string>& words);

}  // namespace marq
