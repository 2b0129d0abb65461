// Writing the export into a file the sysop names on the command line: a
// host path of any length (not a DOS path of 79 characters), replaced as a
// whole so that a backup cut short never takes the place of the last good
// one.
#pragma once

#include <string>
#include <string_view>

namespace marq::tags {

// Writes bytes to a new file beside path (".NAME." and six characters, as
// support/replace_file.h makes them), flushes it to the disk and renames it
// over path; the file keeps the old one's permission bits (a new one gets
// 0666 less the umask). What a killed export left there is cleared away
// first. An error text (naming the path and the reason) when that fails;
// the old file is then as it was and the new one is gone.
std::string replaceHostFile(const std::string& path, std::string_view bytes);

}  // namespace marq::tags
