// The install a sysop does: `cmake --install` puts the program in bin/ and
// the sample files in share/marq/; a link to the program in a BBS's door
// directory reads the control file beside the link.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "e2e/lib/run_marq.h"
#include "fakes/temp_dir.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& p) {
    const auto bytes = tools::readFile(p);
    return std::string(bytes.begin(), bytes.end());
}

std::set<std::string> filesUnder(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) files.insert(fs::relative(e.path(), root).string());
    return files;
}

TEST(Install, TheTreeHoldsTheProgramAndTheSamplesAndALinkFindsItsControlFile) {
    testing::TempDir dir;
    const fs::path prefix = fs::path(dir.path()) / "prefix";
    const std::string command = std::string("\"") + CMAKE_COMMAND + "\" --install \"" + MARQ_BUILD_DIR +
                                "\" --prefix \"" + prefix.string() + "\" > \"" + dir.at("install.log") + "\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("install.log");
    EXPECT_EQ(filesUnder(prefix), (std::set<std::string>{"bin/marq", "bin/marq-tags", "share/marq/MARQ!.CTL", "share/marq/TAGEDIT.ANS",
                                                         "share/marq/TAGEDIT.ASC",
                                                         "share/marq/examples/door-node.sh",
                                                         "share/marq/examples/scan-upload.sh",
                                                         "share/marq/examples/upload-processor.sh"}));
    EXPECT_TRUE((fs::status(prefix / "bin/marq").permissions() & fs::perms::owner_exec) != fs::perms::none);

    // The door directory as the README sets it up: the sample control file
    // and screen copied in, a link to the installed program.
    const fs::path bbs = fs::path(dir.path()) / "bbs";
    const tools::SampleInstallation inst = tools::buildSampleInstallation(bbs);
    fs::copy_file(prefix / "share/marq/MARQ!.CTL", inst.doorDir / "MARQ!.CTL", fs::copy_options::overwrite_existing);
    fs::copy_file(prefix / "share/marq/TAGEDIT.ANS", inst.doorDir / "TAGEDIT.ANS", fs::copy_options::overwrite_existing);
    fs::create_symlink(prefix / "bin/marq", inst.doorDir / "marq");
    const std::string txtBefore = fileText(bbs / "FDB/TXT/FDB1.TXT");

    Invocation inv;
    inv.args = {"C:\\FILES\\NEW\\TOOL.ZIP"};
    inv.cwd = inst.nodeDir;
    inv.program = inst.doorDir / "marq";
    inv.env = {{"DOOR_DRIVE_C", inst.root.string()}, {"RA", inst.raPath}};
    inv.withCallerSocket = true;
    Result r = runMarq(inv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("MISSING"), std::string::npos) << r.out;
    EXPECT_EQ(fileText(bbs / "FDB/TXT/FDB1.TXT"),
              txtBefore + "Fine tool\r\n\x1b[0mUploaded by: John Smith\r\n" + std::string(1, '\0'));

    // Started where it was installed, it looks beside itself.
    inv.program = prefix / "bin/marq";
    r = runMarq(inv);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("! " + (prefix / "bin/MARQ!.CTL").string() + " MISSING"), std::string::npos) << r.out;
}

// The walk-through of the README: the installed wrappers, run as the BBS
// runs its upload processor and its door menu command, on a sample BBS set
// up with the installed control file, the example scanner as EXECUTE and a
// link to the installed program.
TEST(Install, TheExampleWrappersTagAnUploadThroughTheScannerAndRunTheDoor) {
    testing::TempDir dir;
    const fs::path prefix = fs::path(dir.path()) / "prefix";
    const std::string install = std::string("\"") + CMAKE_COMMAND + "\" --install \"" + MARQ_BUILD_DIR +
                                "\" --prefix \"" + prefix.string() + "\" > \"" + dir.at("install.log") + "\" 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << dir.read("install.log");
    const fs::path examples = prefix / "share/marq/examples";

    const fs::path bbs = fs::path(dir.path()) / "bbs";
    const tools::SampleInstallation inst = tools::buildSampleInstallation(bbs);
    std::string control = fileText(prefix / "share/marq/MARQ!.CTL");
    const std::size_t execute = control.find("\nEXECUTE=\r\n");
    ASSERT_NE(execute, std::string::npos);
    control.replace(execute, 12, "\nEXECUTE=C:\\DOOR\\SCAN-UPLOAD.SH\r\n");
    tools::writeFile(inst.doorDir / "MARQ!.CTL", control);
    fs::copy_file(prefix / "share/marq/TAGEDIT.ANS", inst.doorDir / "TAGEDIT.ANS", fs::copy_options::overwrite_existing);
    fs::copy_file(examples / "scan-upload.sh", inst.doorDir / "scan-upload.sh");
    fs::create_symlink(prefix / "bin/marq", inst.doorDir / "marq");

    // A virus scanner that finds a virus in whatever it is given, and notes
    // the words it got, one a line.
    const fs::path bin = fs::path(dir.path()) / "bin";
    fs::create_directory(bin);
    tools::writeFile(bin / "clamscan", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir.at("scanned") + "\"\nexit 1\n");
    fs::permissions(bin / "clamscan", fs::perms::owner_all);

    // The wrapper's -L is one of the words: the scanner runs for a path
    // given alone, and gets the upload's host path.
    const std::string txtBefore = fileText(bbs / "FDB/TXT/FDB1.TXT");
    Invocation inv;
    inv.program = "/bin/sh";
    inv.args = {"-c", "PATH=\"$0:$PATH\" exec sh \"$@\"", bin.string(), (examples / "upload-processor.sh").string(),
                "1", "C:\\FILES\\NEW\\TOOL.ZIP"};
    inv.cwd = dir.path();
    inv.env = {{"BBS", bbs.string()}};
    Result r = runMarq(inv);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;  // the scanner's verdict reaches the BBS
    EXPECT_EQ(dir.read("scanned"), "--no-summary\n--\n" + (bbs / "FILES/NEW/TOOL.ZIP").string() + "\n");
    EXPECT_EQ(fileText(bbs / "FDB/TXT/FDB1.TXT"),
              txtBefore + "Fine tool\r\n\x1b[0mUploaded by: John Smith\r\n" + std::string(1, '\0'));

    // The door menu's command with the caller on a socket: shown the light
    // bar, the caller leaves through it and the BBS goes on with exit code 0.
    Invocation door;
    door.program = "/bin/sh";
    door.args = {(examples / "door-node.sh").string(), "1"};
    door.cwd = dir.path();
    door.env = {{"BBS", bbs.string()}};
    door.withCallerSocket = true;
    door.caller = [](CallerSession& c) {
        if (!c.waitFor(" BaCK 2 BBS ")) return;
        c.send("6\r");
        c.drain();
    };
    r = runMarq(door);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.callerReceived.find(" EDiT STRiNG "), std::string::npos);
}

}  // namespace
}  // namespace marq::e2e
