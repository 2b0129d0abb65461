/*
 * These tests take the door's start-up through its three stages. initDoorUnit loads the BBS
 * configuration files into the global door state, openDoor works out the port, node, speed and
 * caller's line from the node directory, and startDoorScreen sets up the console window and status
 * line. Start-up code that may stop the program runs inside endOf, which yields the program's end
 * if there was one, so a test can tell a refused start from a completed one. Door state, platform
 * services and the installed exit procedure are shared by the whole process, so the tests put
 * files and values back between rounds.
 */
#include "door/lifecycle/door_start.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <tuple>

#include "door/bbs/drop_files.h"
#include "door/bbs/event_schedule.h"
#include "door/bbs/node_presence.h"
#include "door/door_test_support.h"
#include "door/lifecycle/error_report.h"
#include "door/runtime/fossil.h"
#include "fakes/scripted_keyboard.h"
#include "platform/host_file.h"
#include "platform/program_path.h"
#include "platform/services.h"
#include "records/event_record.h"
#include "records/language_record.h"
#include "records/modem_config.h"

namespace marq {
namespace {

using testing::DoorInstallationTest;
using testing::endOf;
using testing::ScopedEnv;

class DoorStartTest : public DoorInstallationTest {
protected:
    // A descriptor number that is not open, for a line that cannot be opened.
    static std::string closedDescriptor() {
        // fcntl with F_GETFD returns -1 for a number that is not open, so the search stops at the
        // first free number from 900 up. If 900 is free the result is "fd:900". New descriptors
        // take the lowest free number, so one this high is unlikely to be opened by chance before
        // the test uses it.
        int fd = 900;
        while (fcntl(fd, F_GETFD) != -1) ++fd;
        return "fd:" + std::to_string(fd);
    }
};

TEST_F(DoorStartTest, AnIncompleteInstallationEndsStartUpWithExitCode1) {
    struct Case {
        const char* what;
        const char* ra;  // null: not set
        // Damage done to a complete installation after it is built; null where the RA setting
        // alone causes the failure.
        std::function<void(DoorStartTest&)> breakIt;
        std::string shown;
    } cases[] = {
        {"RA not set", nullptr, nullptr, "\r\n! Please set RA-Environment-Variable\r\nErrorlevel 1\r\n"},
        {"RA empty", "", nullptr, "\r\n! Please set RA-Environment-Variable\r\nErrorlevel 1\r\n"},
        {"RA blanks only", "   ", nullptr, "\r\n! Please set RA-Environment-Variable\r\nErrorlevel 1\r\n"},
        {"CONFIG.RA missing", "C:\\RA", [](DoorStartTest& t) { std::filesystem::remove(t.inst.root / "RA/CONFIG.RA"); },
         "! ERROR 002 : C:\\RA\\CONFIG.RA NOT FOUND\r\n"},
        {"CONFIG.RA short", "C:\\RA", [](DoorStartTest& t) { t.put("RA/CONFIG.RA", std::string(6330, 'x')); },
         "! ERROR 100 : READING C:\\RA\\CONFIG.RA\r\n"},
        {"SYSINFO.BBS missing", "C:\\RA", [](DoorStartTest& t) { std::filesystem::remove(t.inst.root / "RA/SYSINFO.BBS"); },
         "! ERROR 002 : C:\\RA\\SYSINFO.BBS NOT FOUND\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew in each round, so that a file removed or shortened by the round before cannot
        // cause this round's message.
        build(tools::SampleOptions{});
        if (c.breakIt) c.breakIt(*this);
        ScopedEnv ra("RA", c.ra);
        fake.view.plain.clear();
        fake.speaker.events.clear();

        auto end = endOf([] { initDoorUnit(); });
        ASSERT_TRUE(end);
        EXPECT_EQ(end->exitCode, 1);
        // A refused start is an ordinary end with an exit code, not a run-time error, so it must
        // not be flagged as one.
        EXPECT_FALSE(end->runtimeError);
        EXPECT_EQ(fake.view.plain, c.shown);
        EXPECT_EQ(fake.speaker.events, (std::vector<int>{1000, 0}));
        EXPECT_EQ(platform::localConsole().attribute(), 12);
        // The exit procedure was installed first, so this end passes it too.
        EXPECT_EQ(currentExitProcedure(), &doorExitProc);
        // The installed procedure outlives the round. Left in place, it would satisfy the check
        // above in the next round even if that round's start-up had installed nothing.
        installExitProcedure(nullptr);
    }
}

TEST_F(DoorStartTest, ExitWithErrorBeepsFourTicks) {
    // The fake clock adds up all sleeping, so only the difference belongs to this call: 4 ticks of
    // 55 ms make 220 ms.
    std::int64_t before = fake.clock.sleptMs();
    auto end = endOf([] { exitWithError("! X", 7); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitCode, 7);
    EXPECT_EQ(fake.clock.sleptMs() - before, 4 * 55);
    EXPECT_EQ(fake.view.plain, "\r\n! X\r\nErrorlevel 7\r\n");
}

TEST_F(DoorStartTest, LoadsTheBbsFilesIntoTheDoorState) {
    // The blanks around the path and the missing final backslash are deliberate: " C:\RA " has to
    // end up as "C:\RA\", ready for a file name to be appended.
    ScopedEnv ra("RA", " C:\\RA ");
    fake.clock.set(2026, 12, 21, 10, 0);  // a Monday; the sample's event is daily at 04:00
    ASSERT_FALSE(endOf([] { initDoorUnit(); }));
    const DoorState& st = doorState();
    EXPECT_EQ(st.raPath, "C:\\RA\\");
    EXPECT_EQ(st.textPath, "C:\\TEXT\\");
    EXPECT_EQ(st.msgBasePath, "C:\\MSGBASE\\");
    EXPECT_EQ(st.semaphorePath, "C:\\SEM\\");
    EXPECT_EQ(std::string(st.bbsConfig.bytes().begin(), st.bbsConfig.bytes().end()), file("RA/CONFIG.RA"));
    EXPECT_EQ(std::string(st.sysInfo.bytes().begin(), st.sysInfo.bytes().end()), file("RA/SYSINFO.BBS"));
    // LANGUAGE.RA may hold several records. The caller's language is 1, and the record loaded for
    // it is the first in the file, at offset 0.
    EXPECT_EQ(std::string(st.languageRecord.bytes().begin(), st.languageRecord.bytes().end()),
              file("RA/LANGUAGE.RA").substr(0, LanguageRecord::size));
    EXPECT_EQ(st.pageStatus, "1");
    EXPECT_EQ(st.textColor, 7);
    EXPECT_EQ(st.callerRecord.language(), 1);
    EXPECT_TRUE(st.plainAscii);
    EXPECT_EQ(st.callerRows, 24);
    EXPECT_TRUE(st.clockRunning);
    EXPECT_FALSE(st.statusLineOn);
    // Minutes since midnight: 10:00 is 10 * 60 = 600.
    EXPECT_EQ(st.lastClockMinute, 600);
    EXPECT_EQ(st.nextEvent.u8(EventRecord::kStatus), EventRecord::kEnabled);
    // Today's 04:00 has passed by 10:00, so the wait runs into tomorrow: 14 hours to midnight plus
    // 4 more, 18 * 60 = 1080 minutes.
    EXPECT_EQ(st.minutesToEvent, 18 * 60);
    // The hooks are the wiring's (door_wiring_test.cpp), not the start's.
    EXPECT_EQ(doorHooks().writeDropFiles, nullptr);
    EXPECT_EQ(doorHooks().checkExitSemaphore, nullptr);
    EXPECT_EQ(fake.view.plain, "");
}

TEST_F(DoorStartTest, OptionalFilesFillInOrLeaveTheirDefaults) {
    tools::ConfigFields cfg;
    // Neither path ends in a separator. The one added follows the path's own style: a backslash
    // after C:\TEXT, a slash after /srv/bbs/msgs.
    cfg.textPath = "C:\\TEXT";
    cfg.msgBasePath = "/srv/bbs/msgs";
    put("RA/CONFIG.RA", str(tools::configRa(cfg)));  // no semaphore directory
    put("RA/PAGESTAT.RA", "3\r\n");
    std::filesystem::remove(inst.root / "RA/LANGUAGE.RA");
    std::filesystem::remove(inst.nodeDir / "EVENTS.RA");
    ASSERT_FALSE(endOf([] { initDoorUnit(); }));
    const DoorState& st = doorState();
    // With no semaphore directory configured, the RA directory takes its place.
    EXPECT_EQ(st.semaphorePath, "C:\\RA\\");
    EXPECT_EQ(st.textPath, "C:\\TEXT\\");
    EXPECT_EQ(st.msgBasePath, "/srv/bbs/msgs/");
    EXPECT_EQ(st.pageStatus, "3");
    EXPECT_EQ(st.languageRecord, LanguageRecord{});
    // A missing LANGUAGE.RA is reported but does not end start-up, unlike a missing CONFIG.RA or
    // SYSINFO.BBS; the record stays at its default.
    EXPECT_EQ(fake.view.plain, "! ERROR 002 : C:\\RA\\LANGUAGE.RA NOT FOUND\r\n");
    EXPECT_EQ(st.nextEvent.u8(EventRecord::kStatus), EventRecord::kNoEvent);
    // Without an event the wait is a full day, 24 * 60 minutes, and the status says that there is
    // none.
    EXPECT_EQ(st.minutesToEvent, 1440);
}

class OpenDoorTest : public DoorStartTest {
protected:
    void SetUp() override {
        DoorStartTest::SetUp();
        ASSERT_FALSE(endOf([] { initDoorUnit(); }));
        // initDoorUnit leaves doorExitProc installed for the whole process; it is taken out so
        // that each test starts without it.
        installExitProcedure(nullptr);
    }
};

TEST_F(OpenDoorTest, DoorSysGivesPortNodeSpeedScreenAndPrinter) {
    struct Case {
        std::string doorSys;
        int comPort, modemPort, node;
        std::uint32_t speed;
        bool screen, printer;
    } cases[] = {
        {"COM0:\r\n0\r\n8\r\n3\r\n19200\r\nY\r\nN\r\n", 0, 1, 3, 19200, true, false},
        {"COM3:\r\n2400\r\n8\r\n0\r\n", 2, 3, 1, 0, false, false},
        {"COM2:\nx\nx\nnode\n38400\ny\nY\n", 1, 2, 1, 38400, false, true},
        {"COM9:\r\n\r\n\r\n300\r\n99999\r\n", 8, 9, 1, 65535, false, false},
        {"CO", 0, 1, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doorSys);
        DoorState& st = doorState();
        // Cleared so that the values checked below come from this round's DOOR.SYS and not from
        // the previous one.
        st.comPort = 0;
        st.nodeNumber = 0;
        put("NODE1/DOOR.SYS", c.doorSys);
        ASSERT_FALSE(endOf([] { openDoor(false); }));
        EXPECT_EQ(st.comPort, c.comPort);
        EXPECT_EQ(st.modemConfig.u8(ModemConfig::kPort), c.modemPort);
        EXPECT_EQ(st.nodeNumber, c.node);
        EXPECT_EQ(st.modemConfig.u32(ModemConfig::kLockedSpeed), c.speed);
        EXPECT_EQ(st.localScreenOn, c.screen);
        EXPECT_EQ(st.printerOn, c.printer);
        EXPECT_TRUE(st.doorReady);
    }
}

TEST_F(OpenDoorTest, ModemRaGivesThePortWhenThereIsNoDoorSys) {
    // MODEM.RA counts ports from 1, so 3 becomes comPort 2. Port 0 names no port and leaves
    // comPort alone.
    for (auto [port, comPort] : {std::pair{3, 2}, std::pair{0, 0}}) {
        put("NODE1/MODEM.RA", str(tools::modemRa(static_cast<std::uint8_t>(port), 57600)));
        // A value that neither round's file would produce, so that an untouched comPort can be
        // told from one that was set.
        doorState().comPort = 5;
        ASSERT_FALSE(endOf([] { openDoor(false); }));
        // An expected 0 in the table stands for "unchanged", which here means the 5 set above.
        EXPECT_EQ(doorState().comPort, comPort == 0 ? 5 : comPort) << port;
        EXPECT_EQ(doorState().modemConfig.u32(ModemConfig::kLockedSpeed), 57600u);
        EXPECT_EQ(doorState().nodeNumber, 1);
    }
    std::filesystem::remove(inst.nodeDir / "MODEM.RA");
    ASSERT_FALSE(endOf([] { openDoor(false); }));
    // comPort still held 5 from the last round, so this 0 was set by openDoor and is not left
    // over.
    EXPECT_EQ(doorState().comPort, 0);
}

TEST_F(OpenDoorTest, ADoorSysThatCannotBeOpenedEndsWithExitCode1) {
    // A directory of that name makes the open fail for a reason other than absence. An absent
    // DOOR.SYS would only send openDoor on to MODEM.RA.
    dir.makeDir("NODE1/DOOR.SYS");  // there, but no file to open
    auto end = endOf([] { openDoor(true); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitCode, 1);
    EXPECT_EQ(fake.view.plain, "! ERROR 005 : ACCESS TO DOOR.SYS DENIED\r\n");
}

TEST_F(OpenDoorTest, ARemoteCallerWhoseLineCannotBeOpenedEndsWithTheFossilMessage) {
    ScopedEnv com("DOOR_COM1", closedDescriptor().c_str());
    auto end = endOf([] { openDoor(true); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitCode, 1);
    const std::string& shown = fake.view.plain;
    // rfind with start position 0 can match only at the beginning, so this tests how the output
    // starts.
    ASSERT_EQ(shown.rfind("\r! FOSSIL NOT FOUND FOR COM PORT 1\r\n", 0), 0u) << shown;
    // The second line says why, naming the setting.
    EXPECT_NE(shown.find("DOOR_COM1", 30), std::string::npos) << shown;
    EXPECT_EQ(fake.speaker.events, (std::vector<int>{1000, 0}));
    // The end comes before the door is marked as ready or the caller as remote.
    EXPECT_FALSE(doorState().remoteActive);
    EXPECT_FALSE(doorState().doorReady);
}

TEST_F(OpenDoorTest, ALocalCallNeverLooksForTheLine) {
    // The same setting ends a remote call in the test above, so getting through openDoor here
    // shows that the line was not tried.
    ScopedEnv com("DOOR_COM1", closedDescriptor().c_str());
    for (bool withSwitch : {false, true}) {
        SCOPED_TRACE(withSwitch);
        tools::SampleOptions o;
        o.withExitInfo = withSwitch;  // -L with the BBS's drop file, or no drop file
        build(o);
        // remove merely returns false for a file that is not there, so this holds whether or not
        // build left one.
        if (!withSwitch) std::filesystem::remove(inst.nodeDir / "EXITINFO.BBS");
        doorState().commandWords = withSwitch ? std::vector<std::string>{"-L"} : std::vector<std::string>{};
        ASSERT_FALSE(endOf([] { openDoor(true); }));
        EXPECT_EQ(doorState().connectSpeed, 0);
        // Both calls have connect speed 0, but only the missing drop file means local mode; -L
        // with a drop file leaves it off.
        EXPECT_EQ(doorState().localMode, !withSwitch);
        EXPECT_FALSE(doorState().remoteActive);
        EXPECT_EQ(platform::services().line, nullptr);
        EXPECT_TRUE(doorState().doorReady);
    }
}

TEST_F(OpenDoorTest, ARemoteCallGetsItsLineAndNoticesWhenThePeerCloses) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The door gets fds[0] as its line, while the test keeps fds[1] and plays the caller's side.
    ScopedEnv com("DOOR_COM1", ("fd:" + std::to_string(fds[0])).c_str());
    tools::ConfigFields cfg;
    cfg.inactivitySeconds = 120;
    put("RA/CONFIG.RA", str(tools::configRa(cfg)));
    // SetUp has already loaded the sample's CONFIG.RA. The new inactivity limit reaches the door
    // state only through another initDoorUnit, and openDoor then starts the idle countdown from
    // it.
    ASSERT_FALSE(endOf([] { initDoorUnit(); }));
    installExitProcedure(nullptr);

    ASSERT_FALSE(endOf([] { openDoor(true); }));
    const DoorState& st = doorState();
    EXPECT_TRUE(st.remoteActive);
    EXPECT_EQ(st.connectSpeed, 2400);
    EXPECT_EQ(st.idleSecondsLeft, 120);
    ASSERT_NE(platform::services().line, nullptr);
    EXPECT_TRUE(fossilCarrier(st.comPort));
    // Closing the peer's end stands for the caller hanging up; the carrier has to drop although
    // the door's own descriptor is still open.
    close(fds[1]);
    EXPECT_FALSE(fossilCarrier(st.comPort));
    // The line is a process-wide service, so it is closed here and not left to the tests that
    // follow.
    fossilCloseLine();
    close(fds[0]);
}

TEST_F(OpenDoorTest, ProgramDirIsTheDirectoryOfTheProgramFile) {
    ASSERT_FALSE(endOf([] { openDoor(false); }));
    std::string program = platform::programPath();
    // The + 1 keeps the slash: "/opt/door/prog" gives "/opt/door/".
    EXPECT_EQ(doorState().programDir.str(), program.substr(0, program.rfind('/') + 1));
    EXPECT_EQ(doorState().programDir.back(), '/');
}

TEST_F(OpenDoorTest, StartDoorScreenLeavesTheBottomRowsToTheStatusLineUnlessPage10) {
    // The sample's bar is black on light grey; an untouched screen is light
    // grey on black.
    for (auto [page, bottom, barRow] : {std::tuple{1, 23, 0x70}, std::tuple{10, 25, 0x07}}) {
        // Back to the untouched screen, so that the bar drawn for page 1 cannot show up in the
        // check for page 10.
        platform::localConsole().reset();
        doorState().setStatusPage(static_cast<std::uint8_t>(page));
        // Any value but 0 will do; it shows that startDoorScreen resets the field.
        doorState().lastHousekeeping = 4711;
        startDoorScreen();
        EXPECT_EQ(platform::localConsole().window().top, 1);
        EXPECT_EQ(platform::localConsole().window().bottom, bottom) << page;
        // Row 24 lies just below the window on page 1 and carries the bar. On page 10 the window
        // has all 25 rows and row 24 keeps its untouched colour, though statusLineOn is set in
        // both cases.
        EXPECT_EQ(platform::localConsole().attributeAt(1, 24), barRow) << page << ": the status line drawn";
        EXPECT_TRUE(doorState().statusLineOn);
        EXPECT_EQ(doorState().lastHousekeeping, 0);
    }
}

TEST_F(OpenDoorTest, ALocalSessionWithoutASysopTerminalEndsAtOnce) {
    std::filesystem::remove(inst.nodeDir / "EXITINFO.BBS");
    ASSERT_FALSE(endOf([] { openDoor(true); }));
    ASSERT_TRUE(doorState().localMode);
    // Cleared after openDoor, so both messages expected below, the one about the drop file
    // included, come from startDoorScreen.
    fake.view.plain.clear();
    // The fake platform's keyboard is the one of no terminal.
    auto end = endOf([] { startDoorScreen(); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitCode, 1);
    const std::string dirShown = std::filesystem::current_path().string();
    EXPECT_EQ(fake.view.plain, "\r\n! No drop file EXITINFO.BBS found in the node directory " + dirShown +
                                   "\r\n! No sysop terminal for a local session\r\nErrorlevel 1\r\n");

    // With the sysop at a keyboard the session goes on; so does a remote
    // call without one.
    testing::ScriptedKeyboard sysop;
    platform::services().keyboard = &sysop;
    EXPECT_FALSE(endOf([] { startDoorScreen(); }));
    // The pointer must not outlive the local sysop object. Putting the fake keyboard back also
    // gives the remote case below a platform without a terminal.
    platform::services().keyboard = &fake.keyboard;
    doorState().localMode = false;
    EXPECT_FALSE(endOf([] { startDoorScreen(); }));
}

}  // namespace
}  // namespace marq
