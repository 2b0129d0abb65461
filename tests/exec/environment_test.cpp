#include "exec/environment.h"

#include <gtest/gtest.h>

#include <string>

#include "exec_fixture.h"

namespace marq {
namespace {

using testing::ScopedEnv;

TEST(GetEnvironment, NameIsUpperCasedInItsLettersOnly) {
    ScopedEnv var("MARQ_T_VAR9", "value");
    EXPECT_EQ(getEnvironment("marq_t_var9"), "value");
    EXPECT_EQ(getEnvironment("Marq_T_Var9"), "value");
    EXPECT_EQ(getEnvironment("MARQ_T_VAR9"), "value");

    // Compared byte for byte after upper-casing: an entry written in lower
    // case cannot be found, and bytes beyond a..z are not folded.
    ScopedEnv lower("marq_t_lower", "x");
    EXPECT_EQ(getEnvironment("marq_t_lower"), "");
    ScopedEnv high("MARQ_\x84X", "umlaut");
    EXPECT_EQ(getEnvironment("marq_\x84x"), "umlaut");
    EXPECT_EQ(getEnvironment("marq_\x8Ex"), "");
}

TEST(GetEnvironment, OnlyThirtyOneCharactersOfTheNameCount) {
    const std::string name31 = "MARQ_ABCDEFGHIJKLMNOPQRSTUVWXY";
    ASSERT_EQ(name31.size(), 30u);
    const std::string exact = name31 + "Z";  // 31 characters
    ScopedEnv var(exact, "cut");
    EXPECT_EQ(getEnvironment(exact + "EXTRA"), "cut");

    ScopedEnv longer(exact + "Q", "too long");
    EXPECT_EQ(getEnvironment(exact + "Q"), "cut");  // the lookup is cut, the entry is not
}

TEST(GetEnvironment, ValueIsTheTextBehindTheFirstEqualsCutTo255) {
    ScopedEnv eq("MARQ_T_EQ", "a=b=c");
    EXPECT_EQ(getEnvironment("marq_t_eq"), "a=b=c");

    ScopedEnv big("MARQ_T_BIG", std::string(300, 'v'));
    EXPECT_EQ(getEnvironment("MARQ_T_BIG").view(), std::string(255, 'v'));

    ScopedEnv unset("MARQ_T_UNSET", std::nullopt);
    EXPECT_TRUE(getEnvironment("MARQ_T_UNSET").empty());
    // A name holding "=" matches no entry's name part.
    EXPECT_TRUE(getEnvironment("MARQ_T_EQ=a").empty());
}

}  // namespace
}  // namespace marq
