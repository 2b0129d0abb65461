/*
 * Checks two ways of taking a command line apart: splitCommandWords() breaks text into words,
 * while takeRedirections() reads the file names behind <, > and >& into a Redirections and cuts
 * that series off the line. The second changes the line it is given, so each case hands it a fresh
 * string.
 */
#include "exec/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marq {
namespace {

using Words = std::vector<std::string>;

TEST(SplitCommandWords, BlanksSeparateAndDoubleQuotesGroup) {
    struct Case {
        const char* tail;
        Words words;
    };
    // A quote groups text without ending the word, so x"y z"w is the single word xy zw, and ""
    // gives an empty word. A backslash does not escape a quote: in "C:\X Y\" the last quote closes
    // the group.
    const Case cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a  b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\" x", {"", "x"}},
        {"\"open quote runs to the end", {"open quote runs to the end"}},
        {"C:\\DIR\\ \"C:\\X Y\\\" z", {"C:\\DIR\\", "C:\\X Y\\", "z"}},
        {"'single' $HOME;x", {"'single'", "$HOME;x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitCommandWords(c.tail), c.words) << c.tail;
}

TEST(TakeRedirections, ReadsTheSeriesAndCutsItOffTheLine) {
    struct Case {
        const char* line;
        const char* rest;
        Redirections r;
    };
    // The fields run input, output, error, appendOutput, appendError. In "a >&>err.txt <  in" the
    // second > asks for appending to the error file, and the blanks before in are skipped.
    const Case cases[] = {
        {"a b", "a b", {}},
        {"a <in.txt >out.txt", "a ", {"in.txt", "out.txt", "", false, false}},
        {"a >>log.txt", "a ", {"", "log.txt", "", true, false}},
        {"a >&err.txt", "a ", {"", "", "err.txt", false, false}},
        {"a >&>err.txt <  in", "a ", {"in", "", "err.txt", false, true}},
        {"a<in>out", "a", {"in", "out", "", false, false}},
        {"a >C:\\LOGS\\X.TXT", "a ", {"", "C:\\LOGS\\X.TXT", "", false, false}},
        {"a >/var/log/x.txt", "a ", {"", "/var/log/x.txt", "", false, false}},
        // Reading stops at text that is no redirection; it goes with the rest.
        {"a >out b c", "a ", {"", "out", "", false, false}},
        {"a >out;b", "a ", {"", "out", "", false, false}},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        Redirections r;
        ASSERT_TRUE(takeRedirections(line, r)) << c.line;
        EXPECT_EQ(line, c.rest) << c.line;
        EXPECT_EQ(r.input, c.r.input) << c.line;
        EXPECT_EQ(r.output, c.r.output) << c.line;
        EXPECT_EQ(r.error, c.r.error) << c.line;
        EXPECT_EQ(r.appendOutput, c.r.appendOutput) << c.line;
        EXPECT_EQ(r.appendError, c.r.appendError) << c.line;
    }
}

TEST(TakeRedirections, TheSameHandleTwiceOrAnEmptyNameFails) {
    // > and >> share one handle, so >x >>y fails just as >x >y does. A semicolon or a quote cannot
    // begin a name, which leaves <;x without one.
    for (const char* bad : {"a >x >y", "a >x >>y", "a <p <q", "a >&x >&>y", "a >", "a > ", "a <;x", "a >\"q\"",
                            "a >x <"}) {
        std::string line = bad;
        Redirections r;
        EXPECT_FALSE(takeRedirections(line, r)) << bad;
    }
}

}  // namespace
}  // namespace marq
