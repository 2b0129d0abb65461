/*
 * Takes a command line apart in two independent steps: one cuts off the redirections, the other
 * splits a tail into words. Neither opens a file or keeps state between calls. Redirections have
 * to come off first, because the word splitter treats "<" and ">" as ordinary characters.
 */
#include "exec/command_tail.h"

#include "exec/name_qualification.h"

namespace marq {

namespace {

// A double quote ends a name too, so a quoted name after ">" counts as empty and is refused.
bool endsRedirectionName(char c) { return isSeparatorChar(c) && c != '/'; }

}  // namespace

// The line is cut before its redirections are read, so on false it is already shortened and out
// may be partly filled.
bool takeRedirections(std::string& line, Redirections& out) {
    out = Redirections{};
    std::size_t start = line.find_first_of("<>");
    if (start == std::string::npos) return true;
    const std::string part = line.substr(start);
    line.erase(start);

    bool seen[3] = {false, false, false};
    std::size_t i = 0;
    const std::size_t n = part.size();
    // Each pass starts with part[i] on "<" or ">": the first search and the check at the loop's
    // end both ensure it.
    while (true) {
        int handle = 1;
        bool append = false;
        if (part[i] == '<') {
            handle = 0;
            ++i;
        } else {
            ++i;
            if (i < n && part[i] == '>') {
                append = true;
                ++i;
            } else if (i < n && part[i] == '&') {
                handle = 2;
                ++i;
                if (i < n && part[i] == '>') {
                    append = true;
                    ++i;
                }
            }
        }
        while (i < n && isBlankChar(part[i])) ++i;
        std::size_t nameStart = i;
        while (i < n && !endsRedirectionName(part[i])) ++i;
        // ">a >>b" fails here, since both write handle 1; ">a >&b" passes with handles 1 and 2.
        if (i == nameStart || seen[handle]) return false;
        seen[handle] = true;
        std::string name = part.substr(nameStart, i - nameStart);
        switch (handle) {
            case 0:
                out.input = std::move(name);
                break;
            case 1:
                out.output = std::move(name);
                out.appendOutput = append;
                break;
            default:
                out.error = std::move(name);
                out.appendError = append;
                break;
        }
        while (i < n && isBlankChar(part[i])) ++i;
        if (i >= n || (part[i] != '<' && part[i] != '>')) return true;
    }
}

// Quotes may open in mid-word: a"b c"d gives the single word ab cd.
std::vector<std::string> splitCommandWords(std::string_view tail) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : tail) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && isBlankChar(c)) {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is emptied before reuse.
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    // An unclosed quote is no error; its text runs to the end as the last word.
    if (inWord) words.push_back(std::move(word));
    return words;
}

}  // namespace marq
