// The program's own path, as it was started.
//
// A BBS keeps the control file beside the program in its door directory.
// That directory may hold a symbolic link to a program installed elsewhere
// (/usr/local/bin/marq): the program started through the link belongs to
// the door directory, not to where the link points. So the path is the one
// the program was started with (argv[0], made absolute against the
// directory it was started in) when that names a path; a bare name, found
// by the shell along PATH, says nothing of a directory, and then the
// program's own file (/proc/self/exe) counts.
#pragma once

#include <string>

namespace marq::platform {

// Notes argv[0] and the current directory; called first thing at start.
void noteProgramStart(const char* argv0);

// The program's full path as above; /proc/self/exe before
// noteProgramStart() and for a bare name; empty when that cannot be read.
std::string programPath();

// The path for a start with argv0 in directory cwd (empty: a bare name).
// Lexically normalised ("./marq" and "a/../marq" lose their steps); a
// symbolic link is kept as it is.
std::string startedPath(const std::string& argv0, const std::string& cwd);

}  // namespace marq::platform
