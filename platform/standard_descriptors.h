// Descriptors 0, 1 and 2 are standard input, output and error to every
// part of the program and to every child it starts. A program started with
// one of them closed (by a daemon, by a launcher with ">&-") would give
// that number to the next file it opens, since open(2) takes the lowest
// free one: the store's index would become standard output and take the
// sysop's messages, the caller's serial device would become standard
// output and carry them to the caller, a child program would read the
// caller's keys as its standard input. So before anything else is opened,
// each closed one is opened on /dev/null, as daemons and SQLite's file
// layer do; no file of the BBS ever gets a standard descriptor.
#pragma once

namespace marq::platform {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null (read
// and write, inherited by children), or, where /dev/null cannot be opened,
// on the root directory as a path only, which keeps the number taken while
// every read and write on it fails as on a closed one. Called first thing
// at start, before any other open.
void openClosedStandardDescriptors();

}  // namespace marq::platform
