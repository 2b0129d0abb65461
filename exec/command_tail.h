// The command tail of a child program: its redirections and its words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marq {

// Redirections taken off a command line; an empty name means the handle is
// left as it is.
struct Redirections {
    std::string input;     // "<" name
    std::string output;    // ">" name, or ">>" name with appendOutput
    std::string error;     // ">&" name, or ">&>" name with appendError
    bool appendOutput = false;
    bool appendError = false;
};

// Takes the redirections off a command line: everything from its first "<"
// or ">" to the end is removed from the line and read as a series of
// redirections, each an operator, optional blanks and a name that ends at a
// separator character (but "/", which separates directories here) or the
// end of the line; blanks may follow. Reading stops at the first text that
// is not another "<" or ">"; that text is dropped with the rest.
// False when a handle is redirected twice or a name is empty.
bool takeRedirections(std::string& line, Redirections& out);

// Splits a command tail into words as a DOS C run-time does for argv:
// blanks separate words; a double quote starts or ends a quoted stretch, in
// which blanks are part of the word; the quotes themselves are dropped, and
// "" gives an empty word. Backslashes are ordinary characters, so that a
// quoted DOS path ending in "\" stays as written.
std::vector<std::string> splitCommandWords(std::string_view tail);

}  // namespace marq
