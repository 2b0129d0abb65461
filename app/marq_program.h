#pragma once

namespace marq {

// The whole program: start-up in its fixed order, the dispatch on the
// command line, and the end through the exit procedures. Returns the exit
// code.
int runMarq(int argc, char** argv);

}  // namespace marq
