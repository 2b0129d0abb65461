// What the program does with signals.
//
// Fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGABRT: run-time error 216;
// SIGFPE: 200) end the program as a DOS program ended on a run-time error:
// through its exit procedures, so that the node's presence files are
// removed and the error report is written even after a crash. The handler
// runs on its own stack (a stack overflow is a SIGSEGV too), gives the
// sysop's terminal back first (the report that follows is printed on its
// normal screen), calls the action installed here with the
// error number and the faulting instruction, and ends the process with
// _exit(number). SA_RESETHAND: a second fault inside the handler ends the
// process by the default action instead of looping, and a time limit (an
// alarm) ends it should the exit procedures hang, for instance on a lock
// the crashed code held inside the C library.
//
// SIGHUP (the caller's line hung up), SIGTERM and SIGINT are not acted on
// in the handler: it only notes the signal, and the key poll ends the
// program at its next pass (takePendingEndSignal). Ending at that safe
// point rather than inside the handler means a file of the BBS is never
// left half written by an end that struck in the middle of writing it.
//
// SIGPIPE is ignored: a caller who drops a socket line makes writes to it
// fail with EPIPE, which the line reports as a lost carrier, instead of
// killing the door before it can tidy up.
//
// SIGRTMIN belongs to the wait for a region lock (platform/lock_wait.h): its
// timer ends a blocked lock call at the deadline, so its handler is
// installed there, without SA_RESTART, and SIGALRM stays the crash
// handler's.
#pragma once

namespace marq::platform {

// Called once inside the fatal-signal handler, after the terminal has been
// given back; the process ends when it returns.
using FatalSignalAction = void (*)(int runtimeErrorNumber, const void* faultAddress);

// Installs the handlers described above. Safe to call again (the action is
// replaced).
void installSignalHandlers(FatalSignalAction onFatal);

// The run-time error number a fatal signal stands for; 0 for a signal that
// is not fatal here.
int runtimeErrorForSignal(int signalNumber);

// The end signal that arrived since the last call (SIGHUP, SIGTERM or
// SIGINT; a hang-up wins over the others), and forgets it; 0 when none.
int takePendingEndSignal();

// The instruction address saved in a signal's machine context; null where
// the machine is not known.
const void* faultingInstruction(const void* ucontext);

}  // namespace marq::platform
