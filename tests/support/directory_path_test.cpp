/*
 * Checks that a directory path loses its outer blanks and ends in a separator, unless nothing is
 * left of it.
 */
#include "support/directory_path.h"

#include <gtest/gtest.h>

#include <utility>

namespace marq {
namespace {

// A path with both kinds of separator gains a backslash here, and so does one with neither.
TEST(NormalizePath, TrimsAndEndsInTheSeparatorThePathUses) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\RA", "C:\\RA\\"},         {"C:\\RA\\ ", "C:\\RA\\"},     {"  C:\\RA\\", "C:\\RA\\"},
        {"", ""},                       {"   ", ""},                   {"/srv/bbs", "/srv/bbs/"},
        {"/srv/bbs/", "/srv/bbs/"},     {"C:/BBS\\RA", "C:/BBS\\RA\\"}, {"RA", "RA\\"},
        {"C:\\RA/", "C:\\RA/"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalizePath(in), out) << in;
}

}  // namespace
}  // namespace marq
