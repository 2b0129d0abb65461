#include "exec/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "exec_fixture.h"
#include "platform/services.h"

namespace marq {
namespace {

using testing::exists;
using testing::InterpreterReset;
using testing::readFile;
using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempDir;
using testing::writeFile;
using testing::writeProgram;

// The caller's line, as far as a child run touches it: its descriptor and
// the flush before the wait.
class FakeLine final : public platform::CallerLine {
public:
    explicit FakeLine(std::vector<std::string>& events, int fd = -1) : events_(events), fd_(fd) {}
    void setLine(std::uint32_t, int, char, int) override {}
    void send(std::string_view) override {}
    void flush() override { events_.push_back("flush"); }
    bool charReady() override { return false; }
    std::uint8_t receive() override { return 0; }
    bool carrier() override { return true; }
    void setDtr(bool) override {}
    void purgeOutput() override {}
    void purgeInput() override {}
    int inputFd() const override { return fd_; }

private:
    std::vector<std::string>& events_;
    int fd_;
};

// Records what the sysop's view is asked to do, and whether the child had
// run (its marker file) at suspend and resume.
class RecordingView final : public platform::ScreenView {
public:
    RecordingView(std::vector<std::string>& events, std::string marker) : events_(events), marker_(std::move(marker)) {}
    void present(const platform::LocalConsole&) override { events_.push_back("present"); }
    void plainText(std::string_view) override {}
    void bell() override {}
    void suspend() override { events_.push_back(exists(marker_) ? "suspend-after-child" : "suspend"); }
    void resume() override { events_.push_back(exists(marker_) ? "resume" : "resume-before-child"); }
    void restore() override {}

private:
    std::vector<std::string>& events_;
    std::string marker_;
};

class RunProgram : public ::testing::Test {
protected:
    RunProgram()
        : bin_(dir_.mkdir("bin")),
          cwd_(dir_.path()),
          // System directories stay on PATH, so that an injected command
          // would really run and leave its trace.
          path_("PATH", bin_ + ":/usr/bin:/bin"),
          comspec_("COMSPEC", std::nullopt),
          shell_("SHELL", "/bin/sh") {
        // Prints each argument it gets in brackets, one per line, into argv.txt.
        const char* printArgs = "printf '[%s]\\n' \"$@\" > argv.txt";
        writeProgram(bin_ + "/args", printArgs);
        writeFile(bin_ + "/args.sh", printArgs);
    }

    std::uint16_t run(std::string_view program, std::string_view line, const std::vector<std::string>& literal = {}) {
        return runProgram(Text(program), Text(line), literal, &ran_);
    }
    std::string at(std::string_view name) const { return dir_ / name; }

    TempDir dir_;
    std::string bin_;
    ScopedCwd cwd_;
    ScopedEnv path_, comspec_, shell_;
    InterpreterReset interpreter_;
    bool ran_ = false;  // whether the last run started a child
};

TEST_F(RunProgram, TheResultWordTellsHowTheChildEnded) {
    struct Case {
        const char* body;
        std::uint16_t result;
    };
    const Case cases[] = {
        {"exit 0", 0x0000},
        {"exit 3", 0x0003},
        {"exit 258", 0x0002},
        {"kill -INT $$", 0x0102},
        {"kill -HUP $$", 0x0201},  // the same word as an unmapped drive
        {"kill -TERM $$", 0x020F},
        {"kill -KILL $$", 0x0209},
    };
    for (const Case& c : cases) {
        writeProgram(bin_ + "/child", c.body);
        EXPECT_EQ(run("child", ""), c.result) << c.body;
        EXPECT_TRUE(ran_) << c.body;
    }
}

TEST_F(RunProgram, TheSysopsInterruptIsTheChildsNotTheDoors) {
    // Ctrl-C at the terminal reaches the whole foreground group: the door
    // must outlive it and keep its own handling afterwards.
    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    writeProgram(bin_ + "/child", "kill -INT $PPID; kill -QUIT $PPID; exit 5");
    EXPECT_EQ(run("child", ""), 0x0005);
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(RunProgram, FailuresBeforeTheStartHaveTheirCodes) {
    writeFile(bin_ + "/plain.exe", "#!/bin/sh\n", 0644);
    writeFile(bin_ + "/garbage", "this is no program\n", 0755);
    ScopedEnv unmapped("DOOR_DRIVE_R", std::nullopt);
    ScopedEnv mapped("DOOR_DRIVE_C", bin_);
    struct Case {
        const char* program;
        std::uint16_t result;
    };
    const Case cases[] = {
        {"nosuchprogram", 0x0200},
        {"plain.exe", 0x0200},
        {"R:\\TOOL.EXE", 0x0201},
        {"nodir/tool", 0x0202},
        {"C:\\..\\..\\..\\..\\..\\..\\..\\bin\\true", 0x0202},  // nothing above a drive's root
        {"to?l", 0x0203},
        {"garbage", 0x030B},  // the kernel refuses the format
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.program, "x"), c.result) << c.program;
        // 0201h is also a child ended by SIGHUP: only this tells them apart.
        EXPECT_FALSE(ran_) << c.program;
    }
}

TEST_F(RunProgram, AProgramGetsTheWordsOfTheCommandTail) {
    EXPECT_EQ(run("args", "one  \"two three\" C:\\DIR\\"), 0);
    EXPECT_EQ(readFile(at("argv.txt")), "[one]\n[two three]\n[C:\\DIR\\]\n");
}

TEST_F(RunProgram, ABatchFileRunsThroughTheInterpreterWithItsOptionsAndFullName) {
    // A stand-in interpreter that records the arguments it was given.
    writeProgram(bin_ + "/fakesh", "printf '[%s]\\n' \"$@\" > interp.txt");
    ScopedEnv comspec("COMSPEC", "fakesh --opt1 --opt2");
    EXPECT_EQ(run("ARGS", "a \"b c\""), 0);
    // "args" without extension would be the program file; the batch file is
    // found through its own extension.
    EXPECT_FALSE(exists(at("interp.txt")));
    EXPECT_EQ(run("args.sh", "a \"b c\""), 0);
    EXPECT_EQ(readFile(at("interp.txt")), "[--opt1]\n[--opt2]\n[" + bin_ + "/args.sh]\n[a]\n[b c]\n");

    EXPECT_EQ(run("", "x y"), 0);
    EXPECT_EQ(readFile(at("interp.txt")), "[--opt1]\n[--opt2]\n[x]\n[y]\n");
    EXPECT_EQ(run("", ""), 0);
    EXPECT_EQ(readFile(at("interp.txt")), "[--opt1]\n[--opt2]\n");
}

TEST_F(RunProgram, ABatchFileOnPathRunsUnderBinSh) {
    writeFile(bin_ + "/report.sh", "echo \"$0:$1\" > report.txt\nexit 4\n");
    EXPECT_EQ(run("report", "first"), 0x0004);
    EXPECT_EQ(readFile(at("report.txt")), bin_ + "/report.sh:first\n");
}

TEST_F(RunProgram, RedirectionsGoToTheChildAndOffItsCommandTail) {
    writeProgram(bin_ + "/copy", "printf '[%s]' \"$@\"; cat; echo err >&2");
    writeFile(at("in.txt"), "input\n");
    EXPECT_EQ(run("copy", "a <in.txt >out.txt >&err.txt"), 0);
    EXPECT_EQ(readFile(at("out.txt")), "[a]input\n");
    EXPECT_EQ(readFile(at("err.txt")), "err\n");

    // ">" empties, ">>" and ">&>" append (and create what is missing).
    EXPECT_EQ(run("copy", "<in.txt >>out.txt >&>err.txt"), 0);
    EXPECT_EQ(readFile(at("out.txt")), "[a]input\n[]input\n");
    EXPECT_EQ(readFile(at("err.txt")), "err\nerr\n");
    EXPECT_EQ(run("copy", "b <in.txt >>new.txt"), 0);
    EXPECT_EQ(readFile(at("new.txt")), "[b]input\n");
    EXPECT_EQ(run("copy", "c <in.txt >OUT.TXT"), 0);
    EXPECT_EQ(readFile(at("out.txt")), "[c]input\n");  // the existing file, whatever its case
    EXPECT_FALSE(exists(at("OUT.TXT")));
}

TEST_F(RunProgram, BadRedirectionsRunNothing) {
    writeProgram(bin_ + "/mark", "touch ran");
    struct Case {
        const char* line;
        std::uint16_t result;
    };
    const Case cases[] = {
        {"a >x >y", 0x0600},
        {"a <", 0x0600},
        {"a <missing.txt", 0x0602},
        {"a >nodir\\x.txt", 0x0603},
        {"a >bin", 0x0605},  // a directory
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run("mark", c.line), c.result) << c.line;
        EXPECT_FALSE(ran_) << c.line;
        EXPECT_FALSE(exists(at("ran"))) << c.line;
        EXPECT_FALSE(exists(at("x"))) << c.line;
        EXPECT_FALSE(exists(at("y"))) << c.line;
    }
}

// Words from outside input, as an uploader can choose them.
const std::vector<std::string> kHostileWords = {
    "x; touch PWNED",  "$(touch PWNED)", "`touch PWNED`", "a b",  ">out", "<in.txt", "2>err",
    "\"q\"",           "'",              "| touch PWNED", "&& touch PWNED", "line\ntouch PWNED", "*", "",
    "-c",              "$HOME",
};

std::string bracketed(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += "[" + w + "]\n";
    return s;
}

TEST_F(RunProgram, LiteralWordsArriveWholeAndDoNothingElse) {
    writeFile(at("in.txt"), "input\n");
    const std::vector<std::string> expected = [] {
        std::vector<std::string> e = {"first"};
        e.insert(e.end(), kHostileWords.begin(), kHostileWords.end());
        return e;
    }();
    // As a program file, and as a batch file run by /bin/sh (COMSPEC set to
    // it as well, so that both interpreter choices are covered).
    for (const char* program : {"args", "args.sh"}) {
        for (std::optional<std::string> comspec : {std::optional<std::string>(), std::optional<std::string>("/bin/sh")}) {
            ScopedEnv c("COMSPEC", comspec);
            clearInterpreterCache();
            unlink(at("argv.txt").c_str());
            EXPECT_EQ(run(program, "first", kHostileWords), 0) << program;
            EXPECT_EQ(readFile(at("argv.txt")), bracketed(expected)) << program;
            for (const char* trace : {"PWNED", "out", "err", "q"}) EXPECT_FALSE(exists(at(trace))) << program << " " << trace;
        }
    }
}

TEST_F(RunProgram, LiteralWordsAreNeverGivenToABareInterpreter) {
    // sh would run its first operand as a script.
    writeFile(at("upload.zip"), "touch PWNED\n");
    EXPECT_EQ(run("", "", {at("upload.zip")}), 0x0203);
    EXPECT_FALSE(exists(at("PWNED")));
}

TEST_F(RunProgram, OnlyTheStandardHandlesAndTheCallersLineAreInherited) {
    int leakedLow = open(at("a").c_str(), O_CREAT | O_RDWR, 0644);  // no close-on-exec
    int leakedHigh = dup2(leakedLow, 57);
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    int lineFd = fcntl(pipeFds[0], F_DUPFD_CLOEXEC, 63);
    ASSERT_EQ(lineFd, 63);

    std::vector<std::string> events;
    FakeLine line(events, lineFd);
    platform::ScopedServices services(platform::Services{nullptr, nullptr, nullptr, nullptr, &line});
    writeFile(at("in.txt"), "");
    writeProgram(bin_ + "/fds",
                 "for n in 0 1 " + std::to_string(leakedLow) + " 57 63; do test -e /proc/self/fd/$n && echo $n; done");
    EXPECT_EQ(run("fds", "<in.txt >fds.txt"), 0);
    EXPECT_EQ(readFile(at("fds.txt")), "0\n1\n63\n");
    // The door's own descriptors are untouched by the run.
    EXPECT_NE(fcntl(lineFd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(fcntl(leakedHigh, F_GETFD), 0);

    for (int fd : {leakedLow, leakedHigh, pipeFds[0], pipeFds[1], lineFd}) close(fd);
}

TEST_F(RunProgram, TheCallerIsFlushedAndTheViewHandedBackAroundTheChild) {
    std::vector<std::string> events;
    FakeLine line(events);
    RecordingView view(events, at("ran"));
    platform::ScopedServices services(platform::Services{nullptr, nullptr, &view, nullptr, &line});
    writeProgram(bin_ + "/mark", "touch ran");
    EXPECT_EQ(run("mark", ""), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"flush", "present", "suspend", "resume"}));

    // A run that fails before the start leaves the view alone.
    events.clear();
    EXPECT_EQ(run("nosuchprogram", ""), 0x0200);
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace marq
