/*
 * These tests cover how the door ends: the wording of run-time errors, the report on screen and in
 * VXM!ERR.TXT, the freeing of the node's semaphore files, the writing back of a lost drop file,
 * and the chain of exit procedures. Most call doorExitProc directly with a made-up ProgramEnd, or
 * run it through runExitProcedures. Crashes and a file size limit would harm the test process
 * itself, so those cases run in a forked child, and the parent judges them by the exit status and
 * the files left in the shared directory.
 */
#include "door/lifecycle/error_report.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "door/bbs/drop_files.h"
#include "door/door_test_support.h"
#include "door/lifecycle/door_start.h"
#include "platform/host_file.h"
#include "platform/program_path.h"
#include "platform/services.h"

namespace marq {
namespace {

using testing::DoorInstallationTest;
using testing::endOf;

TEST(RunErrorText, NamesTheKnownNumbers) {
    // The last three numbers have no text of their own and share "Unknown Error"; 0 and 255 are
    // the ends of the byte range.
    const std::pair<int, const char*> cases[] = {
        {1, "Invalid function number"}, {5, "File access denied"},     {100, "Disk read error"},
        {101, "Disk write error"},      {106, "Invalid numeric format"}, {162, "Hardware failure"},
        {200, "Division by zero"},      {201, "Range check error"},   {216, "General Protection fault"},
        {153, "Unknown Error"},         {0, "Unknown Error"},          {255, "Unknown Error"},
    };
    for (const auto& [number, text] : cases) EXPECT_EQ(runErrorText(static_cast<std::uint8_t>(number)), text) << number;
}

TEST(RunErrorLine, ShowsSegmentAndOffsetAsTheHalvesOfTheAddress) {
    // The upper 16 bits are the segment and the lower 16 the offset, each padded to four hex
    // digits: 0x00012A3F is shown as 0001:2A3F.
    EXPECT_EQ(runErrorLine(ProgramEnd{201, true, 0x00012A3Fu}), "ERROR: Range check error (201) at 0001:2A3F.");
    EXPECT_EQ(runErrorLine(ProgramEnd{100, true, 0xBEEF0000u}), "ERROR: Disk read error (100) at BEEF:0000.");
}

class ErrorReportTest : public DoorInstallationTest {
protected:
    void SetUp() override {
        DoorInstallationTest::SetUp();
        ASSERT_FALSE(endOf([] { initDoorUnit(); }));
        // Start-up installed doorExitProc; it is taken out so that a test either calls it directly
        // or installs the chain it needs.
        installExitProcedure(nullptr);
        readExitInfo();
        // This process plays node 3. The files of node 2 are there as a control: freeing a node
        // must not touch another's.
        doorState().nodeNumber = 3;
        put("SEM/USERDOES.3", "Editing\r\n");
        put("SEM/RAREADY.3", "");
        put("SEM/USERDOES.2", "Reading mail\r\n");
        put("SEM/RAREADY.2", "");
        // Whatever start-up showed or sounded is dropped, so the tests can compare the whole
        // output.
        fake.view.plain.clear();
        fake.speaker.events.clear();
    }
    void expectNodeFreed() {
        EXPECT_FALSE(dir.exists("SEM/USERDOES.3"));
        EXPECT_FALSE(dir.exists("SEM/RAREADY.3"));
        EXPECT_TRUE(dir.exists("SEM/USERDOES.2"));
        EXPECT_TRUE(dir.exists("SEM/RAREADY.2"));
    }
    // An entry has four lines, each ended by CR LF: the fake clock's time, the program's path, the
    // error line and a rule of 50 dashes.
    std::string expectedEntry(const std::string& errorLine) const {
        return "22.12.26 10:00:00\r\nProgram " + platform::programPath() + "\r\n" + errorLine + "\r\n" +
               std::string(50, '-') + "\r\n";
    }
};

TEST_F(ErrorReportTest, ARunTimeErrorIsShownAndEnteredInTheReportFile) {
    // An existing entry shows that the report is appended and does not replace the file.
    put("RA/VXM!ERR.TXT", "earlier entry\r\n");
    const std::int64_t slept = fake.clock.sleptMs();
    doorExitProc(ProgramEnd{201, true, 0x00012A3Fu});

    const std::string line = "ERROR: Range check error (201) at 0001:2A3F.";
    EXPECT_EQ(fake.view.plain, line + "\r\n\r\nPlease call one of the Vexim! Reg or Distsites, upload the VXM!ERR.TXT\r\n"
                                      "and notify the coder of this program. Thanks for your support!\r\n");
    EXPECT_EQ(platform::localConsole().rowText(1).substr(0, line.size()), line);
    EXPECT_EQ(platform::localConsole().attributeAt(1, 1), 12);
    EXPECT_EQ(file("RA/VXM!ERR.TXT"), "earlier entry\r\n" + expectedEntry(line));
    expectNodeFreed();
    // Four short beeps and a long one.
    EXPECT_EQ(fake.speaker.events, (std::vector<int>{1000, 0, 1000, 0, 1000, 0, 1000, 0, 1000, 0}));
    // The four short beeps take 4 * (3 + 2) = 20 ticks and the long one 5 + 5 = 10, so 30 ticks of
    // 55 ms, 1650 ms in all.
    EXPECT_EQ(fake.clock.sleptMs() - slept, (4 * (3 + 2) + 5 + 5) * 55);
}

TEST_F(ErrorReportTest, AReportFileThatCannotBeOpenedLeavesTheScreenReport) {
    // A directory in the report's place makes opening it fail. The error must still reach the
    // screen and the node must still be freed.
    dir.makeDir("RA/VXM!ERR.TXT");
    doorExitProc(ProgramEnd{101, true, 0});
    EXPECT_EQ(fake.view.plain.rfind("ERROR: Disk write error (101) at 0000:0000.\r\n", 0), 0u);
    EXPECT_NE(fake.view.plain.find("! ERROR 005 : ACCESS TO C:\\RA\\VXM!ERR.TXT DENIED\r\n"), std::string::npos);
    expectNodeFreed();
}

TEST_F(ErrorReportTest, ANormalEndOfARemoteCallOnlyFreesTheNode) {
    // Exit code 0 and no run-time error: the semaphore files go, but nothing is reported, shown or
    // sounded.
    doorExitProc(ProgramEnd{0, false, 0});
    expectNodeFreed();
    EXPECT_FALSE(dir.exists("RA/VXM!ERR.TXT"));
    EXPECT_EQ(fake.view.plain, "");
    EXPECT_TRUE(fake.speaker.events.empty());
}

TEST_F(ErrorReportTest, ANormalEndInLocalModeTouchesNoFile) {
    std::filesystem::remove(inst.nodeDir / "EXITINFO.BBS");
    // Reading again with the drop file gone is what puts the door into local mode.
    readExitInfo();
    // Set again after readExitInfo, so that the files of node 3 survive because of local mode and
    // not because of a different node number.
    doorState().nodeNumber = 3;
    doorExitProc(ProgramEnd{0, false, 0});
    EXPECT_TRUE(dir.exists("SEM/USERDOES.3"));
    EXPECT_TRUE(dir.exists("SEM/RAREADY.3"));
}

TEST_F(ErrorReportTest, AnEndBeforeTheCallIsOpenedFreesNoNode) {
    // Node 0 means that openDoor has not yet settled the number. Files ending in .0 are laid out
    // in both directories to show that 0 is not used as a node.
    doorState().nodeNumber = 0;
    put("SEM/USERDOES.0", "");
    put("NODE1/USERDOES.0", "");
    doorExitProc(ProgramEnd{1, false, 0});
    EXPECT_TRUE(dir.exists("SEM/USERDOES.0"));
    EXPECT_TRUE(dir.exists("NODE1/USERDOES.0"));
    EXPECT_TRUE(dir.exists("SEM/USERDOES.3"));
}

// Exit procedures are plain function pointers, so the lambda below cannot capture anything and
// records its run in a global.
std::vector<std::string> gRan;

TEST_F(ErrorReportTest, HandsOnToTheExitProcedureItReplaced) {
    gRan.clear();
    installExitProcedure([](const ProgramEnd& e) { gRan.push_back("earlier " + std::to_string(e.exitCode)); });
    installDoorExitProc();
    // Were doorExitProc noted as the procedure it replaced, it would hand on to itself and the
    // earlier one would be lost.
    installDoorExitProc();  // a second start-up keeps the chain as it is
    EXPECT_EQ(currentExitProcedure(), &doorExitProc);
    EXPECT_EQ(runExitProcedures(ProgramEnd{6, false, 0}), 6);
    EXPECT_EQ(gRan, (std::vector<std::string>{"earlier 6"}));
    // Running the chain also uses it up: no procedure is left installed.
    EXPECT_EQ(currentExitProcedure(), nullptr);
    expectNodeFreed();
}

// A crash in a child process, as the program would crash: the exit
// procedure still runs, and the child ends with the run-time error number.
TEST_F(ErrorReportTest, AFatalSignalEndsThroughTheExitProcedure) {
    // Each signal is turned into a run-time error number, which is also the exit code; SIGSEGV and
    // SIGBUS share 216.
    struct Case {
        int signal;
        int exitCode;
        const char* text;
    } cases[] = {{SIGSEGV, 216, "General Protection fault"}, {SIGFPE, 200, "Division by zero"},
                 {SIGBUS, 216, "General Protection fault"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        // The round before freed the node, so its files are put back; otherwise expectNodeFreed
        // would pass without any work done.
        put("SEM/USERDOES.3", "Editing\r\n");
        put("SEM/RAREADY.3", "");
        // The report is appended to, and the line count below expects just one entry.
        std::filesystem::remove(inst.root / "RA/VXM!ERR.TXT");
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Installed in the child only, so the test process keeps its own signal handling and
            // exit procedures.
            installDoorExitProc();
            installFatalSignalReport();
            raise(c.signal);
            _exit(99);  // not reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The child must leave through an exit code. A handler that let the signal kill it would
        // skip the number the caller of the program sees.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        expectNodeFreed();
        std::string entry = file("RA/VXM!ERR.TXT");
        std::vector<std::string> lines;
        // Splits at each CR LF and steps over its two characters. Text after the last CR LF is not
        // counted, so four lines also mean that the closing rule has its line end.
        for (std::size_t at = 0, end; (end = entry.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(entry.substr(at, end - at));
        ASSERT_EQ(lines.size(), 4u) << entry;
        EXPECT_EQ(lines[1], "Program " + platform::programPath());
        std::string prefix = std::string("ERROR: ") + c.text + " (" + std::to_string(c.exitCode) + ") at ";
        // The address differs from run to run, so only the text before it and the length are
        // fixed: 4 + 1 + 4 digits and colon, plus the full stop, make 10.
        EXPECT_EQ(lines[2].rfind(prefix, 0), 0u) << lines[2];
        EXPECT_EQ(lines[2].size(), prefix.size() + 10);  // SSSS:OOOO.
        EXPECT_EQ(lines[3], std::string(50, '-'));
    }
}

// After the sysop's shell deleted the drop file, the BBS has none to take
// the caller back with: a run-time error's end writes it, and so does a
// crash, from its signal handler, with what the door changed.
TEST_F(ErrorReportTest, AfterTheShellARunTimeErrorAndACrashWriteTheDropFileBack) {
    namespace offsets = tools::offsets;
    const auto expectDropFileWithLevel = [&](int level) {
        const std::string exitInfo = file("NODE1/EXITINFO.BBS");
        ASSERT_EQ(exitInfo.size(), 2363u);
        // The name's text begins one byte into its field.
        EXPECT_EQ(exitInfo.substr(offsets::kExitInfoUser + offsets::kUserName + 1, 10), "John Smith");
        EXPECT_EQ(static_cast<std::uint8_t>(exitInfo[offsets::kExitInfoUser + offsets::kUserLevel]), level);
    };
    std::filesystem::remove(inst.nodeDir / "EXITINFO.BBS");
    noteExitInfoGone();
    // Changed in memory only, so a 7 in the new file shows that the door's current record was
    // written and not an older copy.
    doorState().callerRecord.setLevel(7);
    doorExitProc(ProgramEnd{201, true, 0});
    expectDropFileWithLevel(7);
    expectNodeFreed();

    put("SEM/USERDOES.3", "Editing\r\n");
    // The file just written is deleted again, and the child uses level 9, so the 7 from the first
    // half cannot pass for the child's work.
    std::filesystem::remove(inst.nodeDir / "EXITINFO.BBS");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child works on its own copy of the door state. It must note the loss again, since
        // the end above has already written the file back.
        noteExitInfoGone();
        doorState().callerRecord.setLevel(9);
        installDoorExitProc();
        installFatalSignalReport();
        raise(SIGSEGV);
        _exit(99);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 216);
    expectDropFileWithLevel(9);
    EXPECT_FALSE(dir.exists("SEM/USERDOES.3"));
}

// A drop file that cannot be written back (a full disk) is a disk write
// error of its own; the node is freed and the error reported all the same.
// It ends a normal end in its place; a run-time error keeps its number.
TEST_F(ErrorReportTest, ADropFileThatCannotBeWrittenBackStillFreesTheNodeAndIsReported) {
    // With end code 0 the failed write becomes the error, 101. With 201 already under way, the
    // first error stays both the exit code and the one reported.
    struct Case {
        ProgramEnd end;
        int exitCode;
        const char* reported;
    } cases[] = {{ProgramEnd{0, false, 0}, 101, "ERROR: Disk write error (101) at "},
                 {ProgramEnd{201, true, 0}, 201, "ERROR: Range check error (201) at 0000:0000."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        put("SEM/USERDOES.3", "Editing\r\n");
        put("SEM/RAREADY.3", "");
        std::filesystem::remove(inst.root / "RA/VXM!ERR.TXT");
        std::filesystem::remove(inst.nodeDir / "EXITINFO.BBS");
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            noteExitInfoGone();
            // Room for the report's entry, none for the drop file.
            signal(SIGXFSZ, SIG_IGN);
            // The drop file needs 2363 bytes, so a limit of 1000 stops it while a short report
            // still fits. With SIGXFSZ ignored, the oversized write fails with an error instead of
            // killing the process. The hard limit is lowered too, which an ordinary process cannot
            // undo, so this belongs in the child.
            const rlimit limit{1000, 1000};
            setrlimit(RLIMIT_FSIZE, &limit);
            installDoorExitProc();
            // The exit procedures may replace the code they are given, so the child ends with what
            // comes back, 101 for the first case.
            _exit(runExitProcedures(c.end));
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        expectNodeFreed();
        // No partly written drop file may stay behind for the BBS to read.
        EXPECT_FALSE(dir.exists("NODE1/EXITINFO.BBS"));
        const std::string entry = file("RA/VXM!ERR.TXT");
        EXPECT_NE(entry.find(c.reported), std::string::npos) << entry;
        // The first and last match are the same place, so the failed write did not add a second
        // entry.
        EXPECT_EQ(entry.find("ERROR: "), entry.rfind("ERROR: ")) << "one entry";
    }
}

}  // namespace
}  // namespace marq
