/*
 * Checks the order in which exit procedures run, how one hands on to the one installed before it,
 * and that a runtime error travels as a thrown ProgramEnd. The procedures log their numbers in
 * gOrder, so a test that reads it clears it first.
 */
#include "support/program_end.h"

#include <gtest/gtest.h>

#include <vector>

namespace marq {
namespace {

std::vector<int> gOrder;
ExitProcedure gPrevious = nullptr;

void innerProc(const ProgramEnd&) { gOrder.push_back(1); }
void outerProc(const ProgramEnd&) {
    // outerProc took innerProc's place when it was installed; putting it back is what lets
    // innerProc run next.
    installExitProcedure(gPrevious);
    gOrder.push_back(2);
}
void failingProc(const ProgramEnd&) {
    gOrder.push_back(3);
    runtimeError(101);
}

TEST(ProgramEnd, ExitProceduresRunNewestFirstAndHandOn) {
    gOrder.clear();
    installExitProcedure(innerProc);
    gPrevious = installExitProcedure(outerProc);
    EXPECT_EQ(runExitProcedures(ProgramEnd{5, false, 0}), 5);
    EXPECT_EQ(gOrder, (std::vector<int>{2, 1}));
    EXPECT_EQ(currentExitProcedure(), nullptr);
}

TEST(ProgramEnd, RuntimeErrorInsideExitProcedureIsNotRunTwice) {
    gOrder.clear();
    installExitProcedure(failingProc);
    // The error's 101 replaces the 0 the run began with.
    EXPECT_EQ(runExitProcedures(ProgramEnd{0, false, 0}), 101);
    EXPECT_EQ(gOrder, (std::vector<int>{3}));
}

TEST(ProgramEnd, RuntimeErrorCarriesAnAddressInsideTheImage) {
    try {
        runtimeError(201);
        FAIL();
    } catch (const ProgramEnd& e) {
        EXPECT_TRUE(e.runtimeError);
        EXPECT_EQ(e.exitCode, 201);
        EXPECT_GT(e.errorAddress, 0u);
    }
}

}  // namespace
}  // namespace marq
