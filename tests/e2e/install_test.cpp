// The install a sysop does: `cmake --install` puts the program in bin/ and
// the sample files in share/marq/; a link to the program in a BBS's door
// directory reads the control file beside the link.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "e2e/lib/build_folder_turn.h"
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

// What the install puts under its prefix: every program in bin/ has its
// manual page, compressed; the README and the sysop's guide (every page of
// docs/) go beside the package's documents.
std::set<std::string> installedFiles() {
    std::set<std::string> files{"bin/marq",
                                "bin/marq-tags",
                                "share/doc/marq/README.md",
                                "share/doc/marq/changelog.gz",
                                "share/doc/marq/copyright",
                                "share/man/man1/marq.1.gz",
                                "share/man/man1/marq-tags.1.gz",
                                "share/marq/MARQ!.CTL",
                                "share/marq/TAGEDIT.ANS",
                                "share/marq/TAGEDIT.ASC",
                                "share/marq/examples/door-node.sh",
                                "share/marq/examples/scan-upload.sh",
                                "share/marq/examples/upload-processor.sh"};
    for (const auto& e : fs::directory_iterator(fs::path(MARQ_SOURCE_DIR) / "docs"))
        if (e.path().extension() == ".md") files.insert("share/doc/marq/" + e.path().filename().string());
    return files;
}

int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What cpack's Debian package needs here: dpkg-deb, and dpkg-shlibdeps and
// file for its Depends (sh tools/setup-deps.sh --tests installs them).
bool canMakePackage() {
    return shell("(command -v dpkg-deb && command -v dpkg-shlibdeps && command -v file) > /dev/null 2>&1") == 0;
}

// `cmake --install` of the build under test into prefix, its record of
// the install kept in the test's own directory (not the build folder's,
// which other tests' installs would share).
std::string installCommand(const testing::TempDir& dir, const fs::path& prefix) {
    return "MARQ_INSTALL_RECORD=\"" + dir.at("install-record.txt") + "\" \"" + std::string(CMAKE_COMMAND) +
           "\" --install \"" + MARQ_BUILD_DIR + "\" --prefix \"" + prefix.string() + "\" > \"" +
           dir.at("install.log") + "\" 2>&1";
}

TEST(Install, TheTreeHoldsTheProgramAndTheSamplesAndALinkFindsItsControlFile) {
    const BuildFolderTurn turn(MARQ_BUILD_DIR);
    testing::TempDir dir;
    const fs::path prefix = fs::path(dir.path()) / "prefix";
    ASSERT_EQ(shell(installCommand(dir, prefix)), 0) << dir.read("install.log");
    EXPECT_EQ(filesUnder(prefix), installedFiles());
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
    const BuildFolderTurn turn(MARQ_BUILD_DIR);
    testing::TempDir dir;
    const fs::path prefix = fs::path(dir.path()) / "prefix";
    ASSERT_EQ(shell(installCommand(dir, prefix)), 0) << dir.read("install.log");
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

// The example scanner fails closed: an upload it could not scan (no
// scanner, a scanner that cannot read its signatures or fails) is never
// reported clean to the BBS.
TEST(Install, TheExampleScannerReportsCleanOnlyForAScanThatFoundNothing) {
    testing::TempDir dir;
    const fs::path bin = fs::path(dir.path()) / "bin";
    fs::create_directory(bin);
    tools::writeFile(fs::path(dir.path()) / "upload.zip", std::string("sample upload\n"));
    const struct {
        const char* what;
        const char* clamscan;  // the fake scanner's body; nullptr: none on PATH
        int exitCode;
    } cases[] = {
        {"no scanner", nullptr, 2},
        {"no signature database", "echo 'LibClamAV Error: cli_loaddbdir(): No supported database files found' >&2\nexit 2", 2},
        {"killed", "kill -TERM $$", 2},
        {"a virus", "echo \"$3: Eicar-Signature FOUND\"\nexit 1", 1},
        {"clean", "[ \"$1 $2\" = '--no-summary --' ] && [ -f \"$3\" ] || exit 9\nexit 0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(bin / "clamscan");
        if (c.clamscan != nullptr) {
            tools::writeFile(bin / "clamscan", std::string("#!/bin/sh\n") + c.clamscan + "\n");
            fs::permissions(bin / "clamscan", fs::perms::owner_all);
        }
        Invocation inv;
        inv.program = "/bin/sh";
        inv.args = {std::string(MARQ_SOURCE_DIR) + "/dist/examples/scan-upload.sh", dir.at("upload.zip"), "2400"};
        inv.cwd = dir.path();
        inv.env = {{"PATH", bin.string()}};
        const Result r = runMarq(inv);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode == 2) {
            EXPECT_NE(r.err.find("scan-upload.sh: "), std::string::npos) << r.err;
        }
    }
}

// The Debian package holds the same tree as the install, under /usr, and
// every program in it has its manual page.
TEST(Install, TheDebianPackageInstallsTheSameTree) {
    if (!canMakePackage()) GTEST_SKIP() << "no dpkg-deb, dpkg-shlibdeps or file";
    const BuildFolderTurn turn(MARQ_BUILD_DIR);
    testing::TempDir dir;
    const std::string cpack = (fs::path(CMAKE_COMMAND).parent_path() / "cpack").string();
    const std::string build = "cd \"" + std::string(MARQ_BUILD_DIR) + "\" && \"" + cpack + "\" -G DEB -B \"" +
                              dir.path() + "\" > \"" + dir.at("cpack.log") + "\" 2>&1";
    ASSERT_EQ(shell(build), 0) << dir.read("cpack.log");
    fs::path deb;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty()) << dir.read("cpack.log");
    ASSERT_EQ(shell("dpkg-deb -c \"" + deb.string() + "\" > \"" + dir.at("contents") + "\""), 0);
    // Lines of "mode owner size date time ./path"; directories end in "/".
    std::set<std::string> files;
    std::istringstream lines(dir.read("contents"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(" ./");
        if (at == std::string::npos || line.back() == '/') continue;
        const std::string path = line.substr(at + 3);
        ASSERT_EQ(path.rfind("usr/", 0), 0u) << line;
        files.insert(path.substr(4));
        if (path == "usr/bin/marq") {
            EXPECT_EQ(line.substr(0, 10), "-rwxr-xr-x") << line;
        }
    }
    EXPECT_EQ(files, installedFiles());
    // Debian's documents of the package: the copyright file in the
    // machine-readable format, and the changelog that gzip reads.
    const std::string unpack = "dpkg-deb --fsys-tarfile \"" + deb.string() + "\" | tar -xOf - ./usr/share/doc/marq/";
    ASSERT_EQ(shell(unpack + "copyright > \"" + dir.at("copyright") + "\""), 0);
    const std::string copyright = dir.read("copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u)
        << copyright;
    for (const char* field : {"\nUpstream-Name: marq\n", "\nFiles: *\nCopyright: ", "\nLicense: other\n "})
        EXPECT_NE(copyright.find(field), std::string::npos) << field << "\n" << copyright;
    EXPECT_EQ(copyright.find("@MARQ_"), std::string::npos) << "a placeholder left: " << copyright;
    EXPECT_NE(copyright.find("\nUpstream-Contact: " MARQ_MAINTAINER "\n"), std::string::npos) << copyright;
    // A native package's changelog is changelog.gz, naming the maintainer
    // given at configure time.
    ASSERT_EQ(shell(unpack + "changelog.gz | gzip -dc > \"" + dir.at("changelog") + "\""), 0);
    const std::string changelog = dir.read("changelog");
    EXPECT_EQ(changelog.rfind("marq (" MARQ_VERSION ") unstable; urgency=medium\n", 0), 0u) << changelog;
    EXPECT_NE(changelog.find("\n -- " MARQ_MAINTAINER "  "), std::string::npos) << changelog;
    // The manual pages as man reads them from the package.
    ASSERT_EQ(shell("dpkg-deb --fsys-tarfile \"" + deb.string() + "\" | tar -xOf - ./usr/share/man/man1/marq.1.gz"
                    " | gzip -dc > \"" + dir.at("marq.1") + "\""),
              0);
    EXPECT_EQ(dir.read("marq.1"), fileText(fs::path(MARQ_SOURCE_DIR) / "dist/man/marq.1"));

    ASSERT_EQ(shell("dpkg-deb -f \"" + deb.string() + "\" Package Maintainer Depends Description > \"" +
                    dir.at("fields") + "\""),
              0);
    const std::string fields = dir.read("fields");
    EXPECT_EQ(fields.rfind("Package: marq\nMaintainer: " MARQ_MAINTAINER "\n", 0), 0u) << fields;
    // An extended description under the summary line.
    EXPECT_NE(fields.find("\nDescription: upload tagging and a tag line editor door for RA-style BBSs\n marq works"),
              std::string::npos)
        << fields;
    // Depends as worked out from the programs: they are linked against the
    // shared C library, and (but in a sanitizer build, whose runtimes are
    // shared libraries) against nothing else.
    const std::size_t depends = fields.find("\nDepends: ");
    ASSERT_NE(depends, std::string::npos) << fields;
    const std::string line = fields.substr(depends + 10, fields.find('\n', depends + 1) - depends - 10);
    EXPECT_NE(line.find("libc6 (>= 2."), std::string::npos) << line;
#if !MARQ_SANITIZED
    EXPECT_EQ(line.find(','), std::string::npos) << line;
    ASSERT_EQ(shell("dpkg-deb --fsys-tarfile \"" + deb.string() + "\" | tar -xOf - ./usr/bin/marq > \"" +
                    dir.at("marq") + "\""),
              0);
    ASSERT_EQ(shell("readelf -d \"" + dir.at("marq") + "\" | grep -c NEEDED > \"" + dir.at("needed") + "\""), 0);
    EXPECT_NE(dir.read("needed"), "0\n") << "the program is linked statically";
#endif
}

// The uninstall target removes what `cmake --install` put, and nothing
// else, even after cpack has rewritten the build folder's
// install_manifest.txt with the package's /usr paths.
TEST(Install, UninstallRemovesWhatTheInstallPutAfterACpackRunToo) {
    if (!canMakePackage()) GTEST_SKIP() << "no dpkg-deb, dpkg-shlibdeps or file";
    const BuildFolderTurn turn(MARQ_BUILD_DIR);
    testing::TempDir dir;
    const fs::path prefix = fs::path(dir.path()) / "prefix";
    // What was there before: a program of another package in bin/, another
    // manual page, and a file of the sysop's in the share/ directory.
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/man/man1");
    tools::writeFile(prefix / "bin/other-program", std::string("#!/bin/sh\n"));
    tools::writeFile(prefix / "share/man/man1/other.1", std::string(".TH OTHER 1\n"));
    tools::writeFile(prefix / "share/notes.txt", std::string("mine\n"));
    const std::set<std::string> before = filesUnder(prefix);
    ASSERT_EQ(shell(installCommand(dir, prefix)), 0) << dir.read("install.log");
    ASSERT_TRUE(fs::exists(prefix / "share/marq/MARQ!.CTL"));

    const std::string cpack = (fs::path(CMAKE_COMMAND).parent_path() / "cpack").string();
    ASSERT_EQ(shell("cd \"" + std::string(MARQ_BUILD_DIR) + "\" && \"" + cpack + "\" -G DEB -B \"" + dir.at("pkg") +
                    "\" > \"" + dir.at("cpack.log") + "\" 2>&1"),
              0)
        << dir.read("cpack.log");
    const std::string manifest = fileText(fs::path(MARQ_BUILD_DIR) / "install_manifest.txt");
    EXPECT_EQ(manifest.find(prefix.string()), std::string::npos) << "cpack left the manifest as it was";

    ASSERT_EQ(shell("MARQ_INSTALL_RECORD=\"" + dir.at("install-record.txt") + "\" \"" + std::string(CMAKE_COMMAND) +
                    "\" --build \"" + MARQ_BUILD_DIR + "\" --target uninstall > \"" + dir.at("uninstall.log") +
                    "\" 2>&1"),
              0)
        << dir.read("uninstall.log");
    EXPECT_EQ(filesUnder(prefix), before) << dir.read("uninstall.log");
    // The directories the install made are gone; those that were there stay.
    EXPECT_FALSE(fs::exists(prefix / "share/marq"));
    EXPECT_FALSE(fs::exists(prefix / "share/doc"));
    EXPECT_TRUE(fs::is_directory(prefix / "bin"));
    EXPECT_TRUE(fs::is_directory(prefix / "share/man/man1"));
    EXPECT_FALSE(fs::exists(dir.at("install-record.txt")));
    // The package's /usr tree was never touched: the system's own files are
    // not this install's.
    EXPECT_EQ(dir.read("uninstall.log").find(" /usr/"), std::string::npos) << dir.read("uninstall.log");

    // A second run finds nothing recorded and says so.
    ASSERT_EQ(shell("MARQ_INSTALL_RECORD=\"" + dir.at("install-record.txt") + "\" \"" + std::string(CMAKE_COMMAND) +
                    "\" --build \"" + MARQ_BUILD_DIR + "\" --target uninstall > \"" + dir.at("uninstall.log") +
                    "\" 2>&1"),
              0);
    EXPECT_NE(dir.read("uninstall.log").find("Nothing to uninstall"), std::string::npos) << dir.read("uninstall.log");
}

}  // namespace
}  // namespace marq::e2e
