#include "exec/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "exec/child_process.h"
#include "exec/command_interpreter.h"
#include "exec/command_tail.h"
#include "exec/name_qualification.h"
#include "exec/program_resolution.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/services.h"

namespace marq {

namespace {

// The redirection files, opened before the child starts and closed when the
// run is over.
class RedirectionFiles {
public:
    RedirectionFiles() = default;
    RedirectionFiles(const RedirectionFiles&) = delete;
    RedirectionFiles& operator=(const RedirectionFiles&) = delete;
    ~RedirectionFiles() {
        for (int fd : fds_)
            if (fd >= 0) close(fd);
    }

    // 0 when every file is open, else the DOS error code of the one that
    // failed.
    int open(const Redirections& r) {
        if (!r.input.empty()) {
            if (int e = openOne(0, r.input, O_RDONLY, false)) return e;
        }
        if (!r.output.empty()) {
            if (int e = openOne(1, r.output, r.appendOutput ? O_RDWR | O_CREAT | O_APPEND : O_WRONLY | O_CREAT | O_TRUNC, true))
                return e;
        }
        if (!r.error.empty()) {
            if (int e = openOne(2, r.error, r.appendError ? O_RDWR | O_CREAT | O_APPEND : O_WRONLY | O_CREAT | O_TRUNC, true))
                return e;
        }
        return 0;
    }

    int fd(int handle) const { return fds_[handle]; }

private:
    int openOne(int handle, const std::string& dosName, int flags, bool create) {
        platform::HostPath host = create ? platform::hostPathForCreate(dosName) : platform::hostPathOf(dosName);
        if (!host.ok()) return host.dosError;
        int fd = ::open(host.path.c_str(), flags | O_CLOEXEC, 0666);
        if (fd < 0) return platform::dosErrorFromErrno(errno);
        if (fd <= 2) {
            // Only when the door runs with a standard handle closed: keep
            // the file clear of the numbers it is to be put on.
            int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
            int err = errno;
            ::close(fd);
            if (moved < 0) return platform::dosErrorFromErrno(err);
            fd = moved;
        }
        fds_[handle] = fd;
        return 0;
    }

    int fds_[3] = {-1, -1, -1};
};

// The sysop's terminal in its normal mode while the child has it.
class ViewSuspended {
public:
    ViewSuspended() : view_(platform::services().view) {
        if (view_ != nullptr) view_->suspend();
    }
    ~ViewSuspended() {
        if (view_ != nullptr) view_->resume();
    }
    ViewSuspended(const ViewSuspended&) = delete;
    ViewSuspended& operator=(const ViewSuspended&) = delete;

private:
    platform::ScreenView* view_;
};

// DOS error codes of a failed start where the exec itself has a better one
// than the file-access mapping.
int dosErrorOfStart(int err) {
    switch (err) {
        case ENOEXEC:
            return platform::kDosBadFormat;
        case ENOMEM:
        case EAGAIN:
            return platform::kDosNotEnoughMemory;
        case E2BIG:
            return platform::kDosBadEnvironment;  // the argument space is shared with it)
        default:
            return platform::dosErrorFromErrno(err);
    }
}

std::uint16_t resultOf(const ChildOutcome& outcome) {
    if (!outcome.started)
        return static_cast<std::uint16_t>(runresult::kNotStarted | (dosErrorOfStart(outcome.startErrno) & 0xFF));
    int status = outcome.waitStatus;
    if (WIFEXITED(status)) return static_cast<std::uint16_t>(WEXITSTATUS(status) & 0xFF);
    if (WIFSIGNALED(status)) {
        int sig = WTERMSIG(status);
        std::uint16_t high = sig == SIGINT ? runresult::kEndedBySigint : runresult::kEndedBySignal;
        return static_cast<std::uint16_t>(high | (sig & 0xFF));
    }
    return runresult::kEndedBySignal;
}

void appendWords(std::vector<std::string>& argv, std::string_view text) {
    for (std::string& w : splitCommandWords(text)) argv.push_back(std::move(w));
}

}  // namespace

std::uint16_t findProgramToRun(Text& name, ProgramKind& kind, bool withLiteralWords) {
    resolveInterpreter();
    kind = resolveProgram(name);
    if (kind <= kProgramNotFound) return static_cast<std::uint16_t>(runresult::kNotFound + (-kind));
    if (kind == kBatchFile || kind == kInterpreterOnly) {
        if (interpreterPath().empty()) return runresult::kNoInterpreter;
        // An interpreter run without a script takes its first operand as a
        // script file to run; outside words must never get there.
        if (kind == kInterpreterOnly && withLiteralWords)
            return static_cast<std::uint16_t>(runresult::kNotFound - nameerror::kBadName);
    }
    return 0;
}

std::uint16_t runProgram(const Text& program, const Text& commandLine, const std::vector<std::string>& literalWords,
                         bool* childRan) {
    if (childRan != nullptr) *childRan = false;

    Text name = program;
    ProgramKind kind = kProgramNotFound;
    if (const std::uint16_t failure = findProgramToRun(name, kind, !literalWords.empty())) return failure;

    ChildRequest child;
    if (kind == kBatchFile || kind == kInterpreterOnly) {
        child.program = interpreterPath().str();
        child.argv.push_back(child.program);
        appendWords(child.argv, interpreterArgs().view());
        // The batch file is its own argument, so that neither a blank in its
        // name nor the interpreter's parsing can change what runs.
        if (kind == kBatchFile) child.argv.push_back(name.str());
    } else {
        child.program = name.str();
        child.argv.push_back(child.program);
    }

    std::string tail(commandLine.view());
    Redirections redirections;
    if (!takeRedirections(tail, redirections)) return runresult::kRedirection;
    appendWords(child.argv, tail);
    child.argv.insert(child.argv.end(), literalWords.begin(), literalWords.end());

    RedirectionFiles files;
    if (int err = files.open(redirections)) return static_cast<std::uint16_t>(runresult::kRedirection | (err & 0xFF));
    child.stdinFd = files.fd(0);
    child.stdoutFd = files.fd(1);
    child.stderrFd = files.fd(2);
    platform::CallerLine* line = platform::services().line;
    child.lineFd = line != nullptr ? line->inputFd() : -1;

    platform::flushBeforeWait();
    ChildOutcome outcome;
    {
        ViewSuspended suspended;
        outcome = runChild(child);
    }
    if (childRan != nullptr) *childRan = outcome.started;
    return resultOf(outcome);
}

}  // namespace marq
