// Starting one child program and waiting for its end.
//
// The child gets the program's environment, its standard input, output and
// error (or the files given for them), and one further descriptor that it
// shares with the door: the caller's line. Every other descriptor the door
// holds is closed for the child, so that it cannot read or write the door's
// files or sockets, nor keep them open after the door has closed them.
#pragma once

#include <string>
#include <vector>

namespace marq {

struct ChildRequest {
    std::string program;            // host path, executed as it stands (no PATH search)
    std::vector<std::string> argv;  // argv[0] included
    // Descriptors to put on standard input, output and error; -1 keeps the
    // door's own.
    int stdinFd = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
    // The caller's line, inherited under its own number; -1 for none.
    int lineFd = -1;
};

struct ChildOutcome {
    bool started = false;
    int startErrno = 0;  // why it could not be started
    int waitStatus = 0;  // as waitpid() reports it, when started
};

// Runs the child to its end. SIGINT and SIGQUIT are ignored by the door
// while it waits (the sysop's Ctrl-C at the terminal is meant for the
// child); the child gets them, and SIGPIPE, in their default handling, with
// no signal blocked.
ChildOutcome runChild(const ChildRequest& request);

}  // namespace marq
