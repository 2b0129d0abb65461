// The README's command blocks as a sysop pastes them: every block marked
// "<!-- test: run -->" runs, in order, in one shell, on a temporary clone of
// the build under test. What the test changes in them, and why:
//   - the build lines (cmake -S . -B build, cmake --build build) are left
//     out: the build is the one under test, which the clone's build/ links;
//   - /usr/local (the install prefix) and /tmp/ go into the test's own
//     directory, "$(command -v sudo) " goes (nothing needs root there);
//   - port 2323 of the Telnet example becomes a free port;
//   - the block a person types into ("the test calls in itself") is a
//     scripted caller instead.
// Blocks are taken from README.md and the guide's pages (docs/*.md, in the
// order of their names) themselves, so the test follows the documents. The
// install is recorded for the uninstall target in the test's own directory.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/lib/build_folder_turn.h"
#include "e2e/lib/run_marq.h"
#include "fakes/temp_dir.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;

struct Block {
    bool run = false;
    std::string reason;  // of a block left to a person
    std::string text;    // the commands, indentation taken off
    int line = 0;        // of the marker, for messages
    std::string file;    // README.md or docs/NAME.md
};

// Each marker and the indented block after it.
std::vector<Block> markedBlocks(const std::string& readme, const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(readme);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::vector<Block> blocks;
    const std::string marker = "<!-- test: ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(marker, 0) != 0) continue;
        Block b;
        b.line = static_cast<int>(i + 1);
        b.file = file;
        const std::string what = lines[i].substr(marker.size(), lines[i].rfind(" -->") - marker.size());
        b.run = what == "run";
        b.reason = what;
        std::size_t j = i + 1;
        while (j < lines.size() && lines[j].empty()) ++j;
        for (; j < lines.size(); ++j) {
            if (lines[j].empty()) {
                // A blank line inside the block, or its end.
                if (j + 1 < lines.size() && lines[j + 1].rfind("    ", 0) == 0) b.text += "\n";
                else break;
                continue;
            }
            if (lines[j].rfind("    ", 0) != 0) break;
            b.text += lines[j].substr(4) + "\n";
        }
        blocks.push_back(b);
    }
    return blocks;
}

std::string fileText(const fs::path& p);

// README.md's blocks, then those of each page of the guide.
std::vector<Block> documentBlocks() {
    const fs::path source = MARQ_SOURCE_DIR;
    std::vector<std::string> files{"README.md"};
    std::vector<std::string> pages;
    for (const auto& e : fs::directory_iterator(source / "docs"))
        if (e.path().extension() == ".md") pages.push_back("docs/" + e.path().filename().string());
    std::sort(pages.begin(), pages.end());
    files.insert(files.end(), pages.begin(), pages.end());
    std::vector<Block> blocks;
    for (const std::string& f : files) {
        const std::vector<Block> b = markedBlocks(fileText(source / f), f);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    return blocks;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
}

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int freePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// The caller at the Telnet client: leaves the door through the light bar
// and keeps what it received.
constexpr char kCaller[] = R"(import socket, sys
c = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=30)
got = b""
def until(text):
    global got
    while text not in got:
        b = c.recv(4096)
        if not b:
            return
        got += b
until(b" BaCK 2 BBS ")
c.sendall(b"6\r")
until(b"THANX 4 USiNG")
while True:
    b = c.recv(4096)
    if not b:
        break
    got += b
open(sys.argv[2], "wb").write(got)
)";

TEST(Readme, TheMarkedBlocksKeepTheirMarkersAndEveryRunBlockHasCommands) {
    const std::vector<Block> blocks = documentBlocks();
    int run = 0;
    for (const Block& b : blocks) {
        EXPECT_FALSE(b.text.empty()) << b.file << ":" << b.line << ": a marker without a block";
        if (b.run) ++run;
        else EXPECT_EQ(b.reason.rfind("by hand: ", 0), 0u) << b.file << ":" << b.line << ": " << b.reason;
    }
    // The walk-throughs: the door's sample, the install, the sample BBS,
    // its scanner, the Telnet node and its log.
    EXPECT_GE(run, 6);
}

TEST(Readme, TheWalkThroughsRunAsPastedOnAFreshClone) {
    if (access("/bin/bash", X_OK) != 0 || std::system("command -v python3 > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs bash and python3, as the README does";
    const BuildFolderTurn turn(MARQ_BUILD_DIR);
    testing::TempDir dir;
    const fs::path root = fs::path(dir.path());
    const fs::path clone = root / "clone", prefix = root / "prefix", tmp = root / "tmp";
    fs::create_directories(clone);
    fs::create_directories(tmp);
    fs::create_directory_symlink(MARQ_BUILD_DIR, clone / "build");
    tools::writeFile(root / "caller.py", std::string(kCaller));
    const std::string port = std::to_string(freePort());

    std::string script = "set -e\n";
    for (const Block& b : documentBlocks()) {
        std::string text = b.text;
        if (!b.run) {
            if (b.reason.find("the test calls in itself") == std::string::npos) continue;
            text = "python3 @@CALLER@@ 2323 /tmp/received\n";
        }
        std::string kept;
        std::istringstream lines(text);
        for (std::string l; std::getline(lines, l);) {
            if (l.rfind("cmake -S . -B build ", 0) == 0 || l.rfind("cmake --build build", 0) == 0) l = ": " + l;
            kept += l + "\n";
        }
        replaceAll(kept, "$(command -v sudo) ", "");
        // Through markers, so that no replaced path is replaced again (the
        // test's own directory lies in /tmp too).
        replaceAll(kept, "/usr/local", "@@PREFIX@@");
        replaceAll(kept, "/tmp/", "@@TMP@@/");
        replaceAll(kept, "2323", port);
        replaceAll(kept, "@@PREFIX@@", prefix.string());
        replaceAll(kept, "@@TMP@@", tmp.string());
        replaceAll(kept, "@@CALLER@@", (root / "caller.py").string());
        script += "# " + b.file + ":" + std::to_string(b.line) + "\n" + kept;
    }
    tools::writeFile(root / "readme.sh", script);

    Invocation inv;
    inv.program = "/bin/bash";
    inv.args = {(root / "readme.sh").string()};
    inv.cwd = clone;
    inv.env = {{"HOME", root.string()},
               {"PATH", "/usr/bin:/bin"},
               {"LANG", "C.UTF-8"},
               {"MARQ_INSTALL_RECORD", (root / "install-record.txt").string()}};
    inv.timeout = std::chrono::seconds(120);
    const Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err << "\n" << script;

    // The door's sample, built as the first block says.
    EXPECT_TRUE(fs::exists(tmp / "marq-demo/DOOR/marq"));
    EXPECT_TRUE(fs::is_directory(tmp / "marq-demo/LOCAL"));
    EXPECT_NE(r.out.find("DOOR_DRIVE_C='" + (tmp / "marq-demo").string() + "'\nRA='C:\\RA'\n"), std::string::npos)
        << r.out;
    // The setup check on that sample, with -L as the upload processor
    // runs: nothing a run needs is missing there.
    EXPECT_NE(r.out.find("marq --check: 0 faults, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": a run here has what it needs\n"), std::string::npos) << r.out;
    // The install, and the sample BBS wired to it.
    EXPECT_TRUE(fs::exists(prefix / "bin/marq"));
    EXPECT_TRUE(fs::exists(prefix / "share/man/man1/marq.1.gz"));
    EXPECT_EQ(fs::read_symlink(tmp / "bbs/DOOR/marq"), prefix / "bin/marq");
    // John Smith's upload on node 1, then Jane Doe's on node 2 through the
    // scanner, which fails closed where no clamscan is installed.
    EXPECT_NE(r.out.find("Uploaded by: Smithy"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Uploaded by: JD"), std::string::npos) << r.out;
    if (std::system("PATH=/usr/bin:/bin command -v clamscan > /dev/null 2>&1") != 0) {
        EXPECT_NE(r.out.find("exit code 2"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("scan-upload.sh: clamscan not found"), std::string::npos) << r.err;
    }
    // The tag store moved: listed on the old BBS with both lines, John
    // Doe's removed, and John Smith's found on the new one, the same bytes.
    const std::string smith = "John Smith\t@X1FSmithy @X0Erules\n";
    const std::size_t first = r.out.find(smith);
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("John Doe\t@X0Cthe sysop\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(smith, first + smith.size()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tags.txt: 1 line stored\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("John Doe\t", r.out.find("tags.txt: 1 line stored")), std::string::npos) << r.out;
    // The Telnet node: the caller got the screen's frame as UTF-8 and the
    // farewell, and nothing of the door's messages went to the terminal.
    const std::string received = fileText(tmp / "received");
    EXPECT_EQ(received.rfind("\xff\xfb\x01\xff\xfb\x03", 0), 0u);
    EXPECT_NE(received.find("\u2550"), std::string::npos);
    EXPECT_NE(received.find("THANX 4 USiNG"), std::string::npos);
    // The stand-in BBS goes on after the door as a BBS does, so the Telnet
    // client's terminal is not left in the farewell's bold white with the
    // client's "Connection closed" behind it.
    const std::string goesOn = "\x1b[0m\r\n";
    ASSERT_GE(received.size(), goesOn.size());
    EXPECT_EQ(received.substr(received.size() - goesOn.size()), goesOn)
        << ::testing::PrintToString(received.substr(received.size() - std::min<std::size_t>(received.size(), 80)));
    // The door wrote nothing but plain lines there: no view was drawn into
    // the file that stands for the terminal.
    EXPECT_EQ(fileText(tmp / "door.log").find('\x1b'), std::string::npos) << fileText(tmp / "door.log");
}

}  // namespace
}  // namespace marq::e2e
