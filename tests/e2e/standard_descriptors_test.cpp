// The program started without some of its standard descriptors, as a
// daemon or a launcher with ">&-" starts programs: the first file it opens
// would otherwise be descriptor 0, 1 or 2, and what the program writes for
// the sysop (or a child reads or writes) would go into a file of the BBS or
// down the caller's line. Each of the three closed, in the door and in a
// tagging.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/lib/run_marq.h"
#include "fakes/temp_dir.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string fileText(const fs::path& p) {
    auto b = tools::readFile(p);
    return std::string(b.begin(), b.end());
}

std::string linkOf(const std::string& path) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    return ec ? "(" + ec.message() + ")" : target.string();
}

// The caller on a pty, as on the modem's serial device: the door opens the
// slave by its path (DOOR_COM1), the caller's side is the master.
class PtyCaller {
public:
    PtyCaller() {
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        path_ = name;
    }
    ~PtyCaller() {
        close(master_);
        close(slave_);
    }
    PtyCaller(const PtyCaller&) = delete;
    PtyCaller& operator=(const PtyCaller&) = delete;
    const std::string& path() const { return path_; }
    // Reads until the received bytes contain text, or the patience is out.
    bool waitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (received_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            readFor(20ms);
        }
        return true;
    }
    // Reads whatever comes within the quiet time.
    void drain() {
        while (readFor(200ms)) {
        }
    }
    const std::string& received() const { return received_; }

private:
    bool readFor(std::chrono::milliseconds ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(ms.count())) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        received_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::string received_;
};

struct Start {
    const char* name;
    bool door;
    int closedDescriptor;
};

void PrintTo(const Start& s, std::ostream* os) { *os << s.name; }

class StandardDescriptors : public ::testing::TestWithParam<Start> {
protected:
    void SetUp() override {
        tools::SampleOptions o;
        o.storedTagLines = {{"JANE DOE", "@X0EJane's line"}};
        inst = tools::buildSampleInstallation(dir.path(), o);
        index = fileText(inst.root / "MSGBASE/vxm_idx.bbs");
        // The store's data file cannot be opened: its open fails, and the
        // program reports "! ERROR 005" for the sysop.
        fs::remove(inst.root / "MSGBASE/vxm_usr.bbs");
        fs::create_directory(inst.root / "MSGBASE/vxm_usr.bbs");
    }
    Invocation invocation(bool door) const {
        Invocation inv = doorInvocation(inst, door ? std::vector<std::string>{"/U"}
                                                   : std::vector<std::string>{"C:\\FILES\\NEW\\TOOL.ZIP", "x"});
        inv.closedDescriptors = {GetParam().closedDescriptor};
        return inv;
    }
    std::string storeIndex() const { return fileText(inst.root / "MSGBASE/vxm_idx.bbs"); }

    testing::TempDir dir;
    tools::SampleInstallation inst;
    std::string index;
};

// The caller on an inherited socket (DOOR_COM1=fd:3): the store's index,
// opened first, must not take the closed descriptor, or the report of the
// data file's failed open is written into it.
TEST_P(StandardDescriptors, TheStoresIndexIsNeverWrittenWithTheSysopsText) {
    const Start& start = GetParam();
    Invocation inv = invocation(start.door);
    inv.withCallerSocket = true;
    if (start.door) {
        inv.caller = [](CallerSession& c) {
            if (!c.waitFor(" BaCK 2 BBS ")) return;
            c.send("\x1b[C");
            if (!c.waitFor("\x1b[1;41m BaCK 2 BBS ")) return;
            c.send("\r");
        };
    }
    const Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(storeIndex(), index) << ::testing::PrintToString(storeIndex());
    EXPECT_EQ(r.callerReceived.find("ERROR"), std::string::npos);
    if (start.closedDescriptor == 1) {
        EXPECT_EQ(r.out, "");
    } else {
        EXPECT_NE(r.out.find("! ERROR 005 : ACCESS TO "), std::string::npos) << r.out;
    }
}

// The caller on the modem's device, which the door opens: the device must
// not take the closed descriptor, or the sysop's text goes down the
// caller's line and a child program reads or writes the caller's line as
// its own standard input or output. The closed descriptor is /dev/null.
TEST_P(StandardDescriptors, TheCallersDeviceNeverBecomesAStandardDescriptor) {
    const Start& start = GetParam();
    const int n = start.closedDescriptor;
    PtyCaller caller;
    Invocation inv = invocation(start.door);
    inv.env["DOOR_COM1"] = caller.path();
    std::string seen;
    if (start.door) {
        inv.whileRunning = [&](int pid) {
            if (!caller.waitFor(" BaCK 2 BBS ")) return;
            seen = linkOf("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(n));
            kill(pid, SIGTERM);
            caller.drain();
        };
    } else {
        // The pass-through command notes what it was given as descriptor n.
        const fs::path seer = inst.doorDir / "SEER.SH";
        tools::writeFile(seer, "#!/bin/sh\nseen=$(readlink /proc/$$/fd/" + std::to_string(n) + ")\nprintf '%s\\n' \"$seen\" > \"" +
                                   (inst.root / "SEEN.TXT").string() + "\"\nexit 0\n");
        chmod(seer.c_str(), 0755);
        std::string ctl = fileText(inst.doorDir / "MARQ!.CTL");
        ctl.replace(ctl.find("EXECUTE=\r\n"), 10, "EXECUTE=C:\\DOOR\\SEER.SH\r\n");
        tools::writeFile(inst.doorDir / "MARQ!.CTL", ctl);
        inv.whileRunning = [&](int) { caller.drain(); };
    }
    const Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    if (!start.door) seen = fileText(inst.root / "SEEN.TXT");
    EXPECT_EQ(seen.substr(0, seen.find('\n')), "/dev/null");
    EXPECT_EQ(caller.received().find("ERROR"), std::string::npos) << ::testing::PrintToString(caller.received());
    EXPECT_EQ(storeIndex(), index);
}

INSTANTIATE_TEST_SUITE_P(EachClosed, StandardDescriptors,
                         ::testing::Values(Start{"DoorWithoutStdin", true, 0}, Start{"DoorWithoutStdout", true, 1},
                                           Start{"DoorWithoutStderr", true, 2},
                                           Start{"TaggingWithoutStdin", false, 0},
                                           Start{"TaggingWithoutStdout", false, 1},
                                           Start{"TaggingWithoutStderr", false, 2}),
                         [](const ::testing::TestParamInfo<Start>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace marq::e2e
