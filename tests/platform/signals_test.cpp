/*
 * Turns signals into run-time error numbers, pending requests to end, and an exit code. The tests
 * that raise signals do it in a child process, since the handlers and a fatal signal would
 * otherwise change or end the test program itself. The child reports through its exit code, in
 * which a small number tells which check failed.
 */
#include "platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "fakes/fake_platform.h"
#include "fakes/process_crowd.h"

namespace marq::platform {
namespace {

using testing::inChild;

TEST(Signals, FatalSignalsStandForRunTimeErrors) {
    EXPECT_EQ(runtimeErrorForSignal(SIGSEGV), 216);
    EXPECT_EQ(runtimeErrorForSignal(SIGBUS), 216);
    EXPECT_EQ(runtimeErrorForSignal(SIGILL), 216);
    EXPECT_EQ(runtimeErrorForSignal(SIGABRT), 216);
    EXPECT_EQ(runtimeErrorForSignal(SIGFPE), 200);
    // Zero means no run-time error: this signal only asks the program to end.
    EXPECT_EQ(runtimeErrorForSignal(SIGTERM), 0);
}

TEST(Signals, EndSignalsWaitForThePollAndAHangUpComesFirst) {
    int result = inChild([] {
        installSignalHandlers(nullptr);
        if (takePendingEndSignal() != 0) return 1;
        raise(SIGTERM);
        raise(SIGINT);
        if (takePendingEndSignal() != SIGTERM) return 2;  // the first one
        if (takePendingEndSignal() != 0) return 3;        // taken
        raise(SIGINT);
        raise(SIGHUP);
        raise(SIGTERM);
        // SIGINT was raised before it, so order of arrival alone would give SIGINT here.
        if (takePendingEndSignal() != SIGHUP) return 4;   // the line is gone: that wins
        raise(SIGPIPE);                                   // ignored
        return 0;
    });
    EXPECT_EQ(result, 0);
}


TEST(Signals, AFatalSignalGivesTheTerminalBackThenRunsTheActionAndEndsWithTheNumber) {
    int result = inChild([] {
        // The action captures nothing and finds this object's view through services().
        static testing::FakePlatform fake;
        installSignalHandlers([](int number, const void* at) {
            // The terminal was given back before anything else.
            const auto* view = static_cast<testing::RecordingView*>(services().view);
            if (view == nullptr || view->restores != 1 || number != 216 || at == nullptr) _exit(50);
        });
        raise(SIGSEGV);
        // Reached only if raise() returns, so 51 tells a survived signal from the 50 of a failed
        // check.
        return 51;
    });
    EXPECT_EQ(result, 216);
}

}  // namespace
}  // namespace marq::platform
