// Runs the built program as the BBS would: in the node's directory, with a
// chosen environment, and optionally with the caller on one end of a socket
// pair handed to the program as DOOR_COM1=fd:3.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace marq::tools {
struct SampleInstallation;
}  // namespace marq::tools

namespace marq::e2e {

// How long a test waits for what the program is about to do: a screen, an
// answer, its end. Long, since a loaded machine (a sanitizer build beside
// other builds on two cores) may take many seconds over a step; a passing
// test never waits it out.
inline constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(90);

// The caller's end of the line while the program runs.
class CallerSession {
public:
    explicit CallerSession(int fd) : fd_(fd) {}
    void send(const std::string& bytes);
    // Reads until the received bytes contain `text` (searching from where
    // the last expectation matched) or the timeout passes; true when found.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = kPatience);
    // Reads whatever arrives within the given quiet time.
    void drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(200));
    void close();
    const std::string& received() const { return received_; }
    int fd() const { return fd_; }

private:
    bool readSome(int timeoutMs);
    int fd_;
    std::size_t mark_ = 0;
    std::string received_;
};

struct Invocation {
    std::vector<std::string> args;
    // Added to a small clean environment (PATH, HOME, LANG=C).
    std::map<std::string, std::string> env;
    std::filesystem::path cwd;
    // Directory the program is copied into and run from (its control file
    // lives there). Empty: run the built binary where it is.
    std::filesystem::path programDir;
    // The program to run; empty: the built marq.
    std::filesystem::path program;
    // A program that runs it (its full path first, then its own words, the
    // program's path and words following): a tracer.
    std::vector<std::string> launcher;
    bool withCallerSocket = false;
    std::function<void(CallerSession&)> caller;
    // Standard descriptors (0, 1, 2) the program is started without, as a
    // launcher that closes them (">&-") starts it.
    std::vector<int> closedDescriptors;
    // Called with the program's process id once it runs (after `caller`).
    std::function<void(int pid)> whileRunning;
    std::chrono::milliseconds timeout = 2 * kPatience;
};

struct Result {
    int exitCode = -1;
    bool timedOut = false;
    std::string out;             // standard output
    std::string err;             // standard error
    std::string callerReceived;  // everything the caller got
};

Result runMarq(const Invocation& inv);

// The door on a sample installation as the BBS starts it: in the node's
// directory, copied into the door's directory (its control file is there),
// with drive C: on the installation's root and RA naming its system
// directory. A run on a terminal (SysopTerminalRun) is given the program
// itself and leaves programDir aside.
Invocation doorInvocation(const tools::SampleInstallation& inst, std::vector<std::string> args = {"/U"});

// The door counts the caller's minutes on the local time of day. A time
// zone (TZ, the standard variable: nothing of the door's) whose offset has
// seconds in it puts that clock `ahead` seconds before a minute at the
// start, so the next minute comes then and not up to a minute later.
std::string zoneBeforeAMinute(std::chrono::seconds ahead);

// Path of the built program.
std::filesystem::path builtProgram();

// Every regular file under root with its bytes, to see what a run changed.
std::map<std::filesystem::path, std::string> snapshot(const std::filesystem::path& root);

}  // namespace marq::e2e
