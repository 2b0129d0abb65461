#include "app/tagging_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exec/command_interpreter.h"
#include "tagging_fixture.h"

namespace marq {
namespace {

// Runs the test in a directory of its own, so that a command injected into
// the pass-through would leave its files where the test looks for them.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& dir) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedCwd() { std::filesystem::current_path(saved_); }

private:
    std::filesystem::path saved_;
};

class TaggingMode : public testing::TaggingFixture {
protected:
    TaggingMode() : cwd_(inst_.nodeDir.string()) {}

    // The pass-through command: a script in the door's directory that writes
    // the number of its arguments and each argument, in brackets, to
    // ARGS.TXT there, then ends with the given code. kind "sh" makes it a
    // batch file run by the interpreter; "" an executable program.
    std::string passThrough(const std::string& kind, const std::string& ending = "exit 0") const {
        std::string path = root() + "DOOR/scan" + (kind.empty() ? "" : "." + kind);
        putFile("DOOR/scan" + (kind.empty() ? "" : "." + kind),
                "#!/bin/sh\nprintf '%s\\n' \"$#\" > " + root() + "DOOR/ARGS.TXT\nprintf '[%s]\\n' \"$@\" >> " + root() +
                    "DOOR/ARGS.TXT\n" + ending + "\n");
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string argsSeen() const {
        return std::filesystem::exists(inst_.root / "DOOR/ARGS.TXT") ? file("DOOR/ARGS.TXT") : "(not run)";
    }
    std::uint8_t run(const std::string& execute, const std::vector<std::string>& words) {
        doorState().commandWords = words;
        return runTaggingMode(execute, words);
    }
    // Every entry under the installation and the current directory whose
    // name holds the marker.
    std::vector<std::string> entriesNamed(const std::string& marker) const {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(inst_.root))
            if (e.path().filename().string().find(marker) != std::string::npos) found.push_back(e.path().string());
        return found;
    }
    std::string upload(const std::string& name) const { return root() + "FILES/NEW/" + name; }

    testing::ScopedEnv comspec_{"COMSPEC", nullptr};
    testing::ScopedEnv shell_{"SHELL", "/bin/sh"};
    ScopedCwd cwd_;
};

TEST_F(TaggingMode, TheCommandGetsTheWordsAsTheBbsGaveThemAndTheUploadIsTagged) {
    std::string txt = file("FDB/TXT/FDB1.TXT");
    EXPECT_EQ(run(passThrough("sh"), {upload("TOOL.ZIP"), "2", "/X Y", "4", "fifth"}), 0);
    EXPECT_EQ(argsSeen(), "4\n[" + upload("TOOL.ZIP") + "]\n[2]\n[/X Y]\n[4]\n");
    EXPECT_EQ(file("FDB/TXT/FDB1.TXT"), txt + "Fine tool\r\n\x1b[0mUploaded by: Smithy\r\n" + std::string(1, '\0'));
}

TEST_F(TaggingMode, MissingWordsAddNoArguments) {
    EXPECT_EQ(run(passThrough(""), {upload("TOOL.ZIP"), "2"}), 0);
    EXPECT_EQ(argsSeen(), "2\n[" + upload("TOOL.ZIP") + "]\n[2]\n");
}

TEST_F(TaggingMode, HostileUploadNamesReachTheCommandAsOneArgumentAndRunNothing) {
    const std::string names[] = {
        "x; touch PWNED.zip",  "$(touch PWNED).zip", "`touch PWNED`.zip", "a  b c.zip",
        "it's \"q\".zip",      "x|touch PWNED&.zip", "<in >PWNED.zip",    "x && touch PWNED.zip",
    };
    for (const std::string& kind : {std::string("sh"), std::string("")}) {
        for (const std::string& name : names) {
            std::string command = passThrough(kind);
            std::string path = upload(name);
            EXPECT_EQ(run(command, {path, "2"}), 0) << name;
            EXPECT_EQ(argsSeen(), "2\n[" + path + "]\n[2]\n") << kind << ": " << name;
            EXPECT_EQ(entriesNamed("PWNED"), std::vector<std::string>{}) << kind << ": " << name;
            EXPECT_FALSE(std::filesystem::exists(inst_.nodeDir / "in")) << name;
            removeFile("DOOR/ARGS.TXT");
        }
    }
}

TEST_F(TaggingMode, TheExitCodeIsTheLowByteOfTheCommandsResult) {
    // Ended by SIGINT: result 0102h (258), exit code 2.
    EXPECT_EQ(run(passThrough("sh", "kill -INT $$"), {upload("TOOL.ZIP"), "2"}), 2);
    EXPECT_EQ(run(passThrough("", "exit 7"), {upload("TOOL.ZIP"), "2"}), 7);
    // A tagging that fails does not change it.
    EXPECT_EQ(run(passThrough("", "exit 9"), {root() + "ELSEWHERE/TOOL.ZIP", "2"}), 9);
    EXPECT_EQ(fake_.view.plain, "AREA not found!\r\n");
}

TEST_F(TaggingMode, ACommandThatCouldNotRunEndsWithOneCodeAndAMessage) {
    // Whatever kept the command from running, its result must not reach the
    // BBS as a scanner's verdict: the sysop is told, the exit code is 127,
    // and the upload is still tagged. A command that ran keeps its code,
    // even where its result word is the same as a failure's (SIGHUP: 0201h).
    putFile("DOOR/garbage", "this is no program\n");
    chmod((root() + "DOOR/garbage").c_str(), 0755);
    putFile("DOOR/notexec", "#!/bin/sh\nexit 0\n");
    chmod((root() + "DOOR/notexec").c_str(), 0644);
    testing::ScopedEnv unmapped("DOOR_DRIVE_R", nullptr);
    struct Case {
        std::string command;
        std::uint8_t exitCode;
        std::string message;  // empty: none
    } cases[] = {
        {root() + "DOOR/none", 127, "(0200h): not found"},
        {root() + "DOOR/notexec", 127, "(0200h): not a program (not executable: chmod +x " + root() + "DOOR/notexec)"},
        {root() + "DOOR", 127, "(0200h): not a program (a directory)"},
        // Options in EXECUTE make the whole text the program's name.
        {"/bin/true --no-summary", 127,
         "(0200h): not found: EXECUTE names one program, without options; put the options into a wrapper script"},
        {"R:\\SCAN", 127, "(0201h): drive R: is not mapped (set DOOR_DRIVE_R)"},
        // DOS takes the six characters after Z for drives too; no setting
        // can map one, so none is named.
        {"`:\\SCAN", 127, "(0201h): its drive is not mapped"},
        {root() + "DOOR/garbage", 127, "(030Bh): not a program (no format this system can run)"},
        {passThrough("sh", "kill -HUP $$"), 1, ""},
        {passThrough("", "exit 11"), 11, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string txt = file("FDB/TXT/FDB1.TXT");
        fake_.view.plain.clear();
        EXPECT_EQ(run(c.command, {upload("TOOL.ZIP"), "2"}), c.exitCode);
        const std::string shown = c.message.empty() ? "" : "! Unable to run " + c.command + " " + c.message + "\r\n";
        EXPECT_EQ(fake_.view.plain.substr(0, shown.size()), shown);
        EXPECT_EQ(fake_.view.plain.find("Unable"), shown.empty() ? std::string::npos : 2);
        EXPECT_NE(file("FDB/TXT/FDB1.TXT"), txt);
    }
}

// A scanner that is there but in a directory the BBS's user may not
// search is not missing: the sysop is sent to the permissions, not to a
// hunt for the file. (Root searches every directory, so only another user
// can see it.)
TEST_F(TaggingMode, AProgramInADirectoryThatCannotBeSearchedIsNotAllowedRatherThanNotFound) {
    if (geteuid() == 0) GTEST_SKIP() << "root may search every directory";
    putFile("DOOR/PRIVATE/scan", "#!/bin/sh\nexit 0\n");
    chmod((root() + "DOOR/PRIVATE/scan").c_str(), 0755);
    chmod((root() + "DOOR/PRIVATE").c_str(), 0600);
    const std::string command = root() + "DOOR/PRIVATE/scan";
    EXPECT_EQ(run(command, {upload("TOOL.ZIP"), "2"}), 127);
    chmod((root() + "DOOR/PRIVATE").c_str(), 0755);
    EXPECT_EQ(fake_.view.plain.substr(0, fake_.view.plain.find("\r\n")),
              "! Unable to run " + command + " (0200h): not allowed (permission denied: a directory on its path "
              "cannot be searched)");
}

TEST_F(TaggingMode, OneWordRunsNoCommand) {
    std::string txt = file("FDB/TXT/FDB1.TXT");
    EXPECT_EQ(run(passThrough("", "exit 5"), {upload("TOOL.ZIP")}), 0);
    EXPECT_EQ(argsSeen(), "(not run)");
    EXPECT_NE(file("FDB/TXT/FDB1.TXT"), txt);
}

TEST_F(TaggingMode, AnEmptyExecuteRunsNoCommandAndNoShell) {
    // A shell started for the empty name would run this and leave its mark.
    std::string shell = passThrough("", "exit 6");
    testing::ScopedEnv comspec("COMSPEC", shell.c_str());
    clearInterpreterCache();
    for (const char* execute : {"", "   "}) {
        EXPECT_EQ(run(execute, {upload("TOOL.ZIP"), "2", "3"}), 0);
        EXPECT_EQ(argsSeen(), "(not run)");
    }
}

}  // namespace
}  // namespace marq
