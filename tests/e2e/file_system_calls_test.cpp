// The calls the built program makes on the BBS's files and directories, as
// strace sees them: a door's start up to the light bar and an upload's
// tagging. On a network file system each of them is a round trip to the
// server, so their number is most of what a run costs there. Counted are
// the calls that name a file or directory of the installation, by path or
// by descriptor (the C library's own reads, such as the time zone, are
// not). Without strace (a Debian package) the cases are skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "e2e/lib/run_marq.h"
#include "fakes/temp_dir.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;

// Before the run remembered what it found of directories and the open
// files kept their own position, a door's start made 176 such calls and a
// tagging 230; with that, 108 and 141. Since opens try the path as written,
// lookup steps answer several names from one reading of their directory,
// and listings and opens ask nothing they already know, 71 and 98: most of
// the rest are the opens, reads, writes and closes of the files themselves,
// a reading of each directory where a name must be known missing
// (PAGESTAT.RA, DOOR.SYS, USERDOES.n), the tag store's and the
// description's locks and sizes. The door's bound leaves room for one more
// round of its housekeeping (a reading of the semaphore directory) on a
// slow machine.
constexpr int kDoorStartMostCalls = 75;
constexpr int kTaggingMostCalls = 100;

std::string straceProgram() {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        const std::string path = std::string(dir) + "/strace";
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

struct CallCount {
    int total = 0;
    std::map<std::string, int> byCall;
    bool traced = false;  // the trace shows the program's start
};

std::string describe(const CallCount& c) {
    std::string s = std::to_string(c.total) + " calls:";
    for (const auto& [name, n] : c.byCall) s += " " + name + " " + std::to_string(n);
    return s;
}

// A quoted path at the start of text (after `"`), or empty.
std::string quotedPath(std::string_view text) {
    if (text.empty() || text[0] != '"') return {};
    const std::size_t end = text.find('"', 1);
    return end == std::string_view::npos ? std::string() : std::string(text.substr(1, end - 1));
}

bool takesPath(std::string_view name) {
    static const std::string_view calls[] = {
        "open",    "openat",   "openat2", "creat",  "stat",       "lstat",    "newfstatat", "statx",
        "access",  "faccessat", "faccessat2", "unlink", "unlinkat", "rename", "renameat", "renameat2",
        "mkdir",   "mkdirat",  "rmdir",   "readlink", "readlinkat", "truncate", "chdir",  "statfs",
        "utimensat", "link",   "linkat",  "symlink", "symlinkat", "chmod",  "fchmodat", "getcwd"};
    for (std::string_view c : calls)
        if (c == name) return true;
    return false;
}

// Whether a call names something in the tree: a descriptor strace shows
// with a path there (-y), or a path there or relative to the working
// directory (a node directory in the tree).
bool touchesTree(std::string_view name, std::string_view args, const std::string& root) {
    auto inTree = [&root](const std::string& path) {
        return !path.empty() && (path[0] != '/' || path.rfind(root + "/", 0) == 0 || path == root);
    };
    std::size_t i = 0;
    while (i < args.size() && args[i] >= '0' && args[i] <= '9') ++i;
    if (i > 0 && i < args.size() && args[i] == '<') {
        const std::size_t end = args.find('>', i);
        const std::string path(args.substr(i + 1, end == std::string_view::npos ? 0 : end - i - 1));
        return !path.empty() && path[0] == '/' && inTree(path);
    }
    if (!takesPath(name)) return false;
    if (args.rfind("AT_FDCWD", 0) == 0) {
        const std::size_t quote = args.find('"');
        return quote != std::string_view::npos && inTree(quotedPath(args.substr(quote)));
    }
    return inTree(quotedPath(args));
}

// The waiting poll of the key input (a timeout above zero): the door has
// drawn its screen and waits for the caller.
bool isWaitForKey(std::string_view name, std::string_view args) {
    if (name != "poll") return false;
    const std::size_t close = args.rfind(')');
    const std::size_t comma = args.rfind(", ", close);
    if (close == std::string_view::npos || comma == std::string_view::npos) return false;
    const std::string timeout(args.substr(comma + 2, close - comma - 2));
    return !timeout.empty() && timeout != "0" && timeout[0] != '-';
}

CallCount countCalls(const fs::path& trace, const std::string& root, bool toFirstWait) {
    CallCount c;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::size_t i = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t open = line.find('(', i);
        if (open == std::string::npos || line.compare(i, 4, "<...") == 0) continue;
        const std::string name = line.substr(i, open - i);
        const std::string_view args = std::string_view(line).substr(open + 1);
        if (name == "execve") {
            c.traced = true;
            continue;
        }
        if (toFirstWait && isWaitForKey(name, args)) break;
        if (!touchesTree(name, args, root)) continue;
        ++c.total;
        ++c.byCall[name];
    }
    return c;
}

class FileSystemCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        strace = straceProgram();
        if (strace.empty()) GTEST_SKIP() << "strace is not installed";
        tools::SampleOptions o;
        o.storedTagLines = {{"John Smith", "@X0EJohn's own line"}};
        inst = tools::buildSampleInstallation(dir.path(), o);
        trace = dir.path() + "/calls.trace";
    }
    Invocation traced(std::vector<std::string> args) const {
        Invocation inv = doorInvocation(inst, std::move(args));
        inv.withCallerSocket = true;
        inv.launcher = {strace, "-f", "-y", "-qq", "-o", trace, "--"};
        // A sanitizer build's leak check needs to trace the program itself,
        // which it cannot while strace does.
        inv.env["ASAN_OPTIONS"] = "detect_leaks=0";
        return inv;
    }
    // A BBS in use: the node has run the program before (a tagging of
    // GAME.ARJ), so its USERON.BBS record is there.
    void warmUp() {
        Invocation inv = doorInvocation(inst, {"C:\\FILES\\NEW\\GAME.ARJ"});
        inv.withCallerSocket = true;
        ASSERT_EQ(runMarq(inv).exitCode, 0);
    }
    CallCount counted(bool toFirstWait) {
        CallCount c = countCalls(trace, fs::canonical(inst.root).string(), toFirstWait);
        if (!c.traced) ADD_FAILURE() << "strace traced nothing (is ptrace allowed here?)";
        return c;
    }

    std::string strace;
    testing::TempDir dir;
    tools::SampleInstallation inst;
    std::string trace;
};

TEST_F(FileSystemCallsTest, ADoorsStartToTheLightBar) {
    warmUp();
    Invocation inv = traced({"/U"});
    inv.caller = [](CallerSession& c) {
        if (c.waitFor(" BaCK 2 BBS ")) c.send("\x1b[C\r");
    };
    const Result r = runMarq(inv);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const CallCount c = counted(true);
    EXPECT_LE(c.total, kDoorStartMostCalls) << describe(c);
}

TEST_F(FileSystemCallsTest, AnUploadsTagging) {
    warmUp();
    const Result r = runMarq(traced({"C:\\FILES\\NEW\\TOOL.ZIP"}));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const CallCount c = counted(false);
    EXPECT_LE(c.total, kTaggingMostCalls) << describe(c);
    // The line did arrive (the count is of a tagging that did its work).
    std::ifstream txt(inst.root / "FDB" / "TXT" / "FDB1.TXT", std::ios::binary);
    std::stringstream bytes;
    bytes << txt.rdbuf();
    EXPECT_NE(bytes.str().find("John's own line"), std::string::npos);
}

}  // namespace
}  // namespace marq::e2e
