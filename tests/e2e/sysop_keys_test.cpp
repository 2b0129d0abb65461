// The sysop at the keyboard, end to end: the built program runs the tag
// editor door for a caller on a socket pair while the sysop's terminal is a
// pty. The sysop chats (split screen and line by line), runs a configured
// command, shells out and comes back, overrides the paging and locks the
// caller out; the BBS's files are checked afterwards.
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/lib/run_marq.h"
#include "e2e/lib/sysop_terminal_run.h"
#include "e2e/lib/terminal_model.h"
#include "fakes/temp_dir.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kAltC = "\x1b" "c";
constexpr const char* kAltL = "\x1b" "l";
constexpr const char* kAltO = "\x1b" "o";
constexpr const char* kAltJ = "\x1b" "j";
constexpr const char* kAltX = "\x1b" "x";
constexpr const char* kAltF2 = "\x1b[1;3Q";
constexpr const char* kRight = "\x1b[C";
constexpr std::size_t kLevelInExitInfo = tools::offsets::kExitInfoUser + tools::offsets::kUserLevel;
constexpr std::size_t kNameInExitInfo = tools::offsets::kExitInfoUser + tools::offsets::kUserName + 1;  // its characters

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class SysopAtTheKeyboard : public ::testing::Test {
protected:
    // The sample installation with CONFIG.RA changed by `change`, the
    // program in its door directory, and a script "seer" in the root that
    // writes what it saw into seen.txt beside it.
    template <typename F>
    void build(const tools::ExitInfoFields& exitInfo, F change) {
        tools::SampleOptions options;
        options.exitInfo = exitInfo;
        inst = tools::buildSampleInstallation(dir.path(), options);
        tools::ConfigFields cfg;
        cfg.textPath = "C:\\TEXT\\";
        cfg.msgBasePath = "C:\\MSGBASE\\";
        cfg.semaphorePath = "C:\\SEM\\";
        cfg.fileBasePath = "C:\\FDB\\";
        change(cfg);
        tools::writeFile(inst.root / "RA/CONFIG.RA", tools::configRa(cfg).data());
        fs::copy_file(builtProgram(), inst.doorDir / "marq", fs::copy_options::overwrite_existing);
        fs::permissions(inst.doorDir / "marq", fs::perms::owner_all);
        dir.write("seer",
                  "#!/bin/sh\n"
                  "out=\"$(dirname \"$0\")/seen.txt\"\n"
                  "{ printf '[%s]' \"$@\"; echo; pwd\n"
                  "  for f in EXITINFO.BBS DOOR.SYS DORINFO1.DEF; do [ -e \"$f\" ] && echo \"$f\"; done\n"
                  "  stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon -e echo -e -echo\n"
                  // Put in place whole, so that a test seeing the file sees
                  // all of it.
                  "} > \"$out.part\" && mv \"$out.part\" \"$out\"\n"
                  // As the sysop's shell: commands from the terminal until exit.
                  "[ -n \"$SEER_INTERACTIVE\" ] && exec /bin/sh -i\n"
                  "exit 0\n");
        chmod(dir.at("seer").c_str(), 0755);
    }
    void build(const tools::ExitInfoFields& exitInfo = {}) {
        build(exitInfo, [](tools::ConfigFields&) {});
    }
    std::unique_ptr<SysopTerminalRun> start(std::map<std::string, std::string> env = {},
                                            SysopTerminalShape shape = {}) {
        Invocation inv = doorInvocation(inst);
        inv.env.merge(env);
        auto run = std::make_unique<SysopTerminalRun>(inv, inst.doorDir / "marq", 0, shape);
        // The door is up once the caller has the light bar and the status
        // line shows.
        EXPECT_TRUE(run->caller().waitFor("EDiT STRiNG"));
        EXPECT_TRUE(run->waitForScreen([](const platform::LocalConsole& s) { return rowStartsWith(s, 24, "John Smith"); }))
            << run->screen().rowText(24);
        return run;
    }
    std::string file(const std::string& relative) const { return dir.read(relative); }

    testing::TempDir dir;
    tools::SampleInstallation inst;
};

TEST_F(SysopAtTheKeyboard, TheSysopAndAnAnsiCallerChatOnTheSplitScreen) {
    build();
    auto run = start();
    run->type(kAltC);
    ASSERT_TRUE(run->caller().waitFor("REDRAW SCREEN"));
    ASSERT_TRUE(run->waitForScreen([](const platform::LocalConsole& s) { return rowStartsWith(s, 12, std::string(10, ' ') + "CTRL-W"); }));
    run->type("Hello there");
    ASSERT_TRUE(run->caller().waitFor("there"));
    run->caller().send("Hi sysop\r");
    EXPECT_TRUE(run->waitForScreen([](const platform::LocalConsole& s) {
        return trimmed(s.rowText(2)) == "Hello there" && trimmed(s.rowText(14)) == "Hi sysop";
    })) << run->screen().rowText(2) << "|" << run->screen().rowText(14);
    {
        const platform::LocalConsole s = run->screen();
        EXPECT_EQ(s.rowText(1).substr(36, 9), "\xfe SYSOP \xfe");
        EXPECT_EQ(s.rowText(13).substr(35, 10), "John Smith");
        EXPECT_EQ(s.attributeAt(1, 2), 11) << "a capital letter";
        EXPECT_EQ(s.attributeAt(2, 14), 3) << "a small letter";
    }
    // The caller's screen shows the same rows (its echo may still be on
    // the way).
    auto callerScreen = [&] {
        TerminalModel model(TerminalModel::Encoding::cp437);
        model.feed(run->caller().received());
        return model.shown();
    };
    for (int i = 0; i < 250 && trimmed(callerScreen().rowText(14)) != "Hi sysop"; ++i) run->caller().drain(20ms);
    EXPECT_EQ(trimmed(callerScreen().rowText(2)), "Hello there");
    EXPECT_EQ(trimmed(callerScreen().rowText(14)), "Hi sysop");

    // Esc ends the chat and the caller's screen comes back.
    run->type("\x1b");
    EXPECT_TRUE(run->waitForScreen([](const platform::LocalConsole& s) {
        return s.rowText(19).find("EDiT STRiNG") != std::string::npos && s.rowText(12).find("CTRL-W") == std::string::npos;
    }));
    run->type(kAltX);
    EXPECT_EQ(run->waitForExit(), 0);
}

// A BBS may leave a screen length of 0 for a caller who never set one: the
// door goes on with the rows the caller's screen has, as for a 0 typed in
// the user editor. A message of three lines is one box of three lines,
// Enter takes it off, and after a chat the caller's screen comes back.
TEST_F(SysopAtTheKeyboard, AScreenLengthOfNoneIsTheRowsTheCallersScreenHas) {
    tools::ExitInfoFields fields;
    fields.user.screenLength = 0;
    build(fields);
    auto run = start();
    auto callerRows = [&] {
        TerminalModel model(TerminalModel::Encoding::cp437);
        model.feed(run->caller().received());
        std::vector<std::string> rows;
        for (int y = 1; y <= 23; ++y) rows.push_back(trimmed(model.shown().rowText(y)));
        return rows;
    };
    // Reads the caller's line until the screen is as wanted, or gives up
    // and names the first row that differs.
    auto until = [&](const std::vector<std::string>& wanted) {
        for (int i = 0; i < 200 && callerRows() != wanted; ++i) run->caller().drain(100ms);
        const std::vector<std::string> rows = callerRows();
        for (std::size_t y = 0; y < rows.size(); ++y)
            if (rows[y] != wanted[y]) return "row " + std::to_string(y + 1) + ": " + rows[y];
        return std::string();
    };
    run->caller().drain(500ms);
    const std::vector<std::string> editor = callerRows();
    ASSERT_NE(editor[18].find("EDiT STRiNG"), std::string::npos);

    tools::writeFile(inst.root / "SEM/NODE1.RA", std::string("one\r\ntwo\r\nthree\r\n"));
    ASSERT_TRUE(run->caller().waitFor("HiT ENTER"));
    ASSERT_TRUE(run->caller().waitFor("\a"));
    const std::vector<std::string> box = callerRows();
    EXPECT_EQ(box[1], "\xB3one" + std::string(75, ' ') + "\xB3");
    EXPECT_EQ(box[2], "\xB3two" + std::string(75, ' ') + "\xB3");
    EXPECT_EQ(box[3], "\xB3three" + std::string(73, ' ') + "\xB3");
    EXPECT_NE(box[4].find("[HiT ENTER]"), std::string::npos) << box[4];
    run->caller().send("\r");
    EXPECT_EQ(until(editor), "");

    run->type(kAltC);
    ASSERT_TRUE(run->caller().waitFor("REDRAW SCREEN"));
    run->type("\x1b");
    EXPECT_EQ(until(editor), "");
    run->type(kAltX);
    EXPECT_EQ(run->waitForExit(), 0);
}

TEST_F(SysopAtTheKeyboard, APlainTextCallerGetsTheLineChat) {
    tools::ExitInfoFields fields;
    fields.user.attributes1 = 0;  // no ANSI
    fields.user.handle = "Smithy";
    build(fields);
    auto run = start();
    run->type(kAltC);
    ASSERT_TRUE(run->caller().waitFor("Hi, Smithy...Here is your Sysop :)\r\n"));
    run->type("How can I help?\r");
    ASSERT_TRUE(run->caller().waitFor("How can I help?\r\n"));
    run->caller().send("All fine\r");
    EXPECT_TRUE(run->waitForScreen([](const platform::LocalConsole& s) {
        for (int y = 1; y <= 23; ++y)
            if (trimmed(s.rowText(y)) == "All fine") return true;
        return false;
    }));
    run->type("\x1b");
    EXPECT_TRUE(run->caller().waitFor("\r\nSysop chat mode ended.\r\n"));
    run->type(kAltX);
    EXPECT_EQ(run->waitForExit(), 0);
}

// The sysop's terminal closes in the middle of a chat (a terminal that a
// front end handed the door, so no hang-up signal comes with it): the chat
// ends as by the sysop's Esc, with the caller's clock stopped for it, and
// the caller is back in the tag editor to leave as usual.
TEST_F(SysopAtTheKeyboard, AChatWhoseSysopTerminalGoesEndsAndTheCallerGoesOn) {
    for (const bool ansi : {true, false}) {
        SCOPED_TRACE(ansi ? "split screen" : "line chat");
        tools::ExitInfoFields fields;
        if (!ansi) fields.user.attributes1 = 0;
        build(fields, [](tools::ConfigFields& c) { c.stopClockInChat = 1; });
        SysopTerminalShape shape;
        shape.controlling = false;
        auto run = start({}, shape);
        run->type(kAltC);
        ASSERT_TRUE(run->caller().waitFor(ansi ? "REDRAW SCREEN" : "Here is your Sysop :)"));
        run->caller().drain();
        run->closeTerminal();
        // The editor's light bar, drawn again on an ANSI caller's screen;
        // a plain-text caller's goes on below the chat.
        ASSERT_TRUE(run->caller().waitFor(ansi ? "EDiT STRiNG" : "Sysop chat mode ended."))
            << ::testing::PrintToString(run->caller().received());
        run->caller().send(kRight);
        ASSERT_TRUE(run->caller().waitFor(" BaCK 2 BBS "));
        run->caller().send("\r");
        EXPECT_EQ(run->waitForExit(), 0);
        EXPECT_TRUE(run->caller().waitFor("THANX 4 USiNG"));
    }
}

TEST_F(SysopAtTheKeyboard, AConfiguredCommandRunsWithItsParametersAndTheScreenComesBack) {
    build({}, [this](tools::ConfigFields& c) { c.sysopCommands[1] = "  C:\\SEER   REPORT.TXT  "; });
    auto run = start();
    run->type(kAltF2);
    EXPECT_TRUE(run->waitForScreen([this](const platform::LocalConsole& s) {
        return dir.exists("seen.txt") && s.rowText(19).find("EDiT STRiNG") != std::string::npos &&
               rowStartsWith(s, 24, "John Smith");
    }));
    const std::string seen = file("seen.txt");
    EXPECT_EQ(seen.substr(0, seen.find('\n')), "[REPORT.TXT]");
    // A sysop command is run as it stands: no drop files written for it.
    EXPECT_EQ(seen.find("DOOR.SYS"), std::string::npos);
    // The terminal was the command's, in its normal mode.
    EXPECT_NE(seen.find("\nicanon\n"), std::string::npos) << seen;
    run->type(kAltX);
    EXPECT_EQ(run->waitForExit(), 0);
}

// Inside the user editor a sysop command would clear the caller's screen
// and draw the editor's back on it: those keys do nothing there.
TEST_F(SysopAtTheKeyboard, TheCommandKeysDoNothingInTheUserEditor) {
    build({}, [this](tools::ConfigFields& c) { c.sysopCommands[1] = "C:\\SEER"; });
    auto run = start();
    run->type("\x1b" "e");
    EXPECT_TRUE(run->waitForScreen(
        [](const platform::LocalConsole& s) { return s.rowText(1).find("Messages posted") != std::string::npos; }));
    run->type(kAltF2);
    run->type("\r");  // Enter on Name, and again to leave it
    run->type("\r");
    run->type("\x1b");
    EXPECT_TRUE(run->waitForScreen([](const platform::LocalConsole& s) {
        return s.rowText(19).find("EDiT STRiNG") != std::string::npos && rowStartsWith(s, 24, "John Smith");
    }));
    run->type(kAltX);
    EXPECT_EQ(run->waitForExit(), 0);
    EXPECT_FALSE(dir.exists("seen.txt")) << "the command did not run";
    const std::string received = run->caller().received();
    EXPECT_EQ(received.find("ViSiBLE"), std::string::npos) << "the editor's screen";
}

TEST_F(SysopAtTheKeyboard, TheSysopShellsOutTypesExitAndIsBackInTheDoor) {
    build();
    auto run = start({{"SHELL", dir.at("seer")}, {"SEER_INTERACTIVE", "1"}, {"PS1", "shell$ "}});
    const termios before = run->mode();
    EXPECT_EQ(before.c_lflag & ICANON, 0u) << "the door's terminal is raw";
    run->type(kAltJ);
    ASSERT_TRUE(run->caller().waitFor("Sysop shelled to DOS, please wait..."));
    // The line is drawn on the door's screen before the shell takes the
    // terminal's normal screen.
    run->waitForScreen([&](const platform::LocalConsole&) {
        return rowStartsWith(run->terminal().alternate(), 1, " \xfe Shelling to DOS...");
    });
    EXPECT_TRUE(rowStartsWith(run->terminal().alternate(), 1, " \xfe Shelling to DOS..."));
    // The shell has the terminal in its normal mode, on its normal screen.
    // Once seen.txt is there the shell has the terminal: what is typed from
    // then on is the shell's.
    run->waitForScreen([&](const platform::LocalConsole&) { return dir.exists("seen.txt"); });
    const std::string seen = file("seen.txt");
    EXPECT_EQ(seen, "[]\n" + inst.nodeDir.string() + "\nEXITINFO.BBS\nDOOR.SYS\nDORINFO1.DEF\nicanon\necho\n");
    run->type("echo made-in-the-shell\r");
    run->waitForScreen(
        [&](const platform::LocalConsole&) { return run->written().find("made-in-the-shell\r\n") != std::string::npos; });
    EXPECT_NE(run->written().find("made-in-the-shell\r\n"), std::string::npos);
    run->type("exit\r");
    // Back in the door: the caller's screen and the status line drawn again,
    // the terminal raw again.
    EXPECT_TRUE(run->waitForScreen([](const platform::LocalConsole& s) {
        return s.rowText(19).find("EDiT STRiNG") != std::string::npos && rowStartsWith(s, 24, "John Smith") &&
               s.rowText(1).find("Shelling") == std::string::npos;
    })) << run->screen().rowText(1);
    EXPECT_EQ(run->mode().c_lflag & ICANON, 0u);
    EXPECT_FALSE(fs::exists(inst.nodeDir / "EXITINFO.BBS"));
    EXPECT_TRUE(fs::exists(inst.nodeDir / "DOOR.SYS"));
    // The door takes keys again.
    run->type(kAltX);
    EXPECT_EQ(run->waitForExit(), 0);
}

// The shell deletes EXITINFO.BBS; the ends that otherwise leave the BBS
// its own copy write it back then, with what the door changed (Alt-S), and
// so do a run-time error and a crash.
TEST_F(SysopAtTheKeyboard, AfterTheShellEveryEndLeavesTheDropFile) {
    constexpr const char* kAltH = "\x1b" "h";
    constexpr const char* kAltS = "\x1b" "s";
    struct End {
        const char* name;
        std::function<void(SysopTerminalRun&)> end;
        int code;
    };
    // The caller stores a line in a store whose data file takes no byte,
    // as on a full disk: a disk write error.
    auto saveOnAFullDisk = [this](SysopTerminalRun& r) {
        fs::remove(inst.root / "MSGBASE/vxm_usr.bbs");
        fs::create_symlink("/dev/full", inst.root / "MSGBASE/vxm_usr.bbs");
        r.caller().send("\r");
        r.caller().waitFor("\x1b[14;28H");
        r.caller().send("\r");
    };
    const End ends[] = {
        {"Alt-X", [&](SysopTerminalRun& r) { r.type(kAltX); }, 0},
        {"Alt-H", [&](SysopTerminalRun& r) { r.type(kAltH); }, 0},
        {"hang-up", [](SysopTerminalRun& r) { r.caller().close(); }, 6},
        {"SIGTERM", [](SysopTerminalRun& r) { kill(r.pid(), SIGTERM); }, 0},
        {"run-time error", saveOnAFullDisk, 101},
        {"crash", [](SysopTerminalRun& r) { kill(r.pid(), SIGSEGV); }, 216},
    };
    for (const End& e : ends) {
        SCOPED_TRACE(e.name);
        build();
        auto run = start({{"SHELL", dir.at("seer")}});
        run->type(kAltS);
        EXPECT_TRUE(
            run->waitForScreen([](const platform::LocalConsole& s) { return rowStartsWith(s, 24, "New security"); }));
        run->type("7\r");
        run->type(kAltJ);
        run->waitForScreen([&](const platform::LocalConsole&) { return dir.exists("seen.txt"); });
        EXPECT_TRUE(
            run->waitForScreen([](const platform::LocalConsole& s) { return rowStartsWith(s, 24, "John Smith"); }));
        EXPECT_TRUE(run->waitForScreen([&](const platform::LocalConsole&) {
            return !fs::exists(inst.nodeDir / "EXITINFO.BBS");
        }));
        e.end(*run);
        EXPECT_EQ(run->waitForExit(), e.code);
        const std::string exitInfo = file("NODE1/EXITINFO.BBS");
        ASSERT_EQ(exitInfo.size(), 2363u);
        EXPECT_EQ(exitInfo.substr(kNameInExitInfo, 10), "John Smith");
        EXPECT_EQ(static_cast<std::uint8_t>(exitInfo[kLevelInExitInfo]), 507 & 0xFF);
        EXPECT_EQ(static_cast<std::uint8_t>(exitInfo[kLevelInExitInfo + 1]), 507 >> 8);
        fs::remove(dir.path() + "/seen.txt");
    }
}

TEST_F(SysopAtTheKeyboard, PagingOverrideWritesPagestat) {
    build();
    auto run = start();
    run->type(kAltO);
    EXPECT_TRUE(run->waitForScreen([](const platform::LocalConsole& s) {
        return rowStartsWith(s, 24, "  PAGE HOURS  PAGE OFF  PAGE ON ");
    })) << run->screen().rowText(24);
    run->type(kRight);
    run->type("\r");
    EXPECT_TRUE(run->waitForScreen([](const platform::LocalConsole& s) { return rowStartsWith(s, 24, "John Smith"); }));
    EXPECT_EQ(file("RA/PAGESTAT.RA"), "2\r\n");
    run->type(kAltX);
    EXPECT_EQ(run->waitForExit(), 0);
    // The caller never saw the bar.
    EXPECT_EQ(run->caller().received().find("PAGE HOURS"), std::string::npos);
}

TEST_F(SysopAtTheKeyboard, LockOutEndsWithFiveAndLevelZeroInTheDropFile) {
    build();
    auto run = start();
    run->type(kAltL);
    EXPECT_TRUE(run->caller().waitFor("You have been locked out of this system.\r\n"));
    EXPECT_TRUE(run->caller().waitFor("Please contact the sysop.\r\n\a"));
    EXPECT_EQ(run->waitForExit(), 5);
    const std::string exitInfo = file("NODE1/EXITINFO.BBS");
    ASSERT_EQ(exitInfo.size(), 2363u);
    EXPECT_EQ(exitInfo[kLevelInExitInfo], 0);
    EXPECT_EQ(exitInfo[kLevelInExitInfo + 1], 0);
    // The rest of the caller's record as the BBS wrote it: the name.
    EXPECT_EQ(exitInfo.substr(kNameInExitInfo, 10), "John Smith");
    // The node is free again.
    EXPECT_FALSE(fs::exists(inst.root / "SEM/USERDOES.1"));
}

}  // namespace
}  // namespace marq::e2e
