#include "platform/signals.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/services.h"

namespace marq::platform {

namespace {

constexpr int kGeneralProtectionFault = 216;
constexpr int kDivisionByZero = 200;
// Long enough for the exit procedures with their error sound (under 2 s).
constexpr unsigned kFatalTimeLimitSeconds = 10;
constexpr std::size_t kAltStackSize = 256 * 1024;

FatalSignalAction gOnFatal = nullptr;
// Lock-free, so the handler and the poll may both touch it.
std::atomic<int> gPendingEnd{0};
static_assert(std::atomic<int>::is_always_lock_free);
volatile sig_atomic_t gInFatal = 0;
// The stack a fatal signal's handler runs on (a stack overflow leaves no
// room on the program's own). Static: its pages are only touched when a
// handler runs, and no start pays a mapping for it.
alignas(64) char gAltStack[kAltStackSize];
bool gAltStackSet = false;

void fatalHandler(int sig, siginfo_t*, void* context) {
    if (gInFatal != 0) _exit(runtimeErrorForSignal(sig));
    gInFatal = 1;
    alarm(kFatalTimeLimitSeconds);
    const int number = runtimeErrorForSignal(sig);
    if (services().view != nullptr) services().view->restore();
    if (gOnFatal != nullptr) gOnFatal(number, faultingInstruction(context));
    // Both numbers, 216 and 200, fit the 8 bits an exit status keeps.
    _exit(number & 0xFF);
}

// The one slot ranks a hang-up first and otherwise keeps the earliest: SIGTERM then SIGHUP leaves
// SIGHUP, while SIGINT then SIGTERM leaves SIGINT.
void endSignalHandler(int sig) {
    if (sig == SIGHUP) {
        gPendingEnd.store(sig);
        return;
    }
    // The exchange succeeds only while the slot is 0; a failed one writes the held signal into
    // none, hence the local variable.
    int none = 0;
    gPendingEnd.compare_exchange_strong(none, sig);
}

void install(int sig, void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction sa {};
    sa.sa_sigaction = handler;
    sigfillset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigaction(sig, &sa, nullptr);
}

void installDeferred(int sig) {
    struct sigaction sa {};
    sa.sa_handler = endSignalHandler;
    sigemptyset(&sa.sa_mask);
    // Restarted calls keep file I/O whole; the idle wait (poll) still
    // returns early, so the poll sees the signal at once.
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void installSignalHandlers(FatalSignalAction onFatal) {
    gOnFatal = onFatal;
    if (!gAltStackSet) {
        gAltStackSet = true;
        stack_t ss {};
        ss.ss_sp = gAltStack;
        ss.ss_size = kAltStackSize;
        sigaltstack(&ss, nullptr);
    }
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGFPE}) install(sig, fatalHandler);
    for (int sig : {SIGHUP, SIGTERM, SIGINT}) installDeferred(sig);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

int runtimeErrorForSignal(int signalNumber) {
    switch (signalNumber) {
        case SIGFPE: return kDivisionByZero;
        case SIGSEGV:
        case SIGBUS:
        case SIGILL:
        case SIGABRT: return kGeneralProtectionFault;
        default: return 0;
    }
}

// Reading and clearing are one atomic step, so a signal landing between them cannot be wiped
// unseen.
int takePendingEndSignal() {
    return gPendingEnd.exchange(0);
}

const void* faultingInstruction(const void* ucontext) {
    if (ucontext == nullptr) return nullptr;
    const auto* uc = static_cast<const ucontext_t*>(ucontext);
#if defined(__x86_64__)
    return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return nullptr;
#endif
}

}  // namespace marq::platform
