// marq-tags as a sysop runs it, on sample BBS trees: who has which line,
// removing one, an export as a backup, and the store brought to another
// BBS by importing the export there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/lib/run_marq.h"
#include "e2e/lib/sysop_terminal_run.h"
#include "fakes/temp_dir.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;

// Runs marq-tags to its end inside one sample tree: the working directory and drive C: are the
// tree's root, and RA is the DOS path the builder gave. The tests that need another environment, a
// terminal or a closed descriptor fill their own Invocation instead.
Result tags(const tools::SampleInstallation& bbs, std::vector<std::string> args) {
    Invocation inv;
    inv.program = MARQ_TAGS;
    inv.args = std::move(args);
    inv.cwd = bbs.root;
    inv.env = {{"DOOR_DRIVE_C", bbs.root.string()}, {"RA", bbs.raPath}};
    return runMarq(inv);
}

// The form in which list shows a line whose name matches no user: "#" and the store's key as eight
// upper-case hex digits. With the closing NUL that takes 10 of the 12 bytes.
std::string keyOf(const std::string& name) {
    char buf[12];
    // %X takes an unsigned int, hence the cast of the key.
    std::snprintf(buf, sizeof buf, "#%08X", static_cast<unsigned>(tools::tagStoreKey(name)));
    return buf;
}

TEST(MarqTags, ListRemoveExportAndImportIntoAnotherBbs) {
    testing::TempDir dir;
    tools::SampleOptions o;
    // The three bytes are code page 437 shades; list must print them as UTF-8, U+2591 to U+2593.
    // The third name has no user record, so its line can only be listed by key.
    o.storedTagLines = {{"John Smith", "@X1FSmithy \xB0\xB1\xB2 rules"},
                        {"John Doe", "@X0Ethe sysop"},
                        {"Left Long Ago", "an old caller's line"}};
    const auto old = tools::buildSampleInstallation(fs::path(dir.path()) / "old", o);

    Result r = tags(old, {"list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Not a terminal: the codes as stored, no colours.
    EXPECT_EQ(r.out, "John Smith\t@X1FSmithy \u2591\u2592\u2593 rules\n"
                     "John Doe\t@X0Ethe sysop\n" +
                         keyOf("Left Long Ago") + "\tan old caller's line\n");
    // Removed in lower case although stored as "John Doe": the case of a name must not matter.
    // John Doe stays a user, so show then complains of the missing line, not of an unknown user.
    r = tags(old, {"remove", "john doe"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = tags(old, {"show", "John Doe"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("John Doe has no tag line"), std::string::npos) << r.err;

    // The backup lies beside the two trees, in neither of them.
    const std::string backup = dir.at("tags.txt");
    r = tags(old, {"export", backup});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // Another BBS with the same users and no store yet.
    const auto fresh = tools::buildSampleInstallation(fs::path(dir.path()) / "new");
    // Checked first so that the same check after the dry run proves that --dry-run creates no
    // store.
    EXPECT_FALSE(fs::exists(fresh.root / "MSGBASE/vxm_idx.bbs"));
    r = tags(fresh, {"import", "--dry-run", backup});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(fresh.root / "MSGBASE/vxm_idx.bbs"));
    r = tags(fresh, {"import", backup});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Three lines were stored and John Doe's was removed before the export, which leaves two.
    EXPECT_EQ(r.out, backup + ": 2 lines stored\n");

    // Equal lists alone would also pass if both runs printed nothing, so the text itself is
    // compared next. It shows too that the line without a user arrives under the same key.
    const Result was = tags(old, {"list"}), now = tags(fresh, {"list"});
    EXPECT_EQ(now.out, was.out);
    EXPECT_EQ(now.out, "John Smith\t@X1FSmithy \u2591\u2592\u2593 rules\n" + keyOf("Left Long Ago") +
                           "\tan old caller's line\n");
    r = tags(fresh, {"check"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("no damage found"), std::string::npos);
}

// On a terminal the lines are shown in their colours too, unless NO_COLOR
// is set.
TEST(MarqTags, ListOnATerminalIsInColourWithoutNoColor) {
    testing::TempDir dir;
    tools::SampleOptions o;
    o.storedTagLines = {{"John Smith", "@X1FSmithy"}};
    const auto bbs = tools::buildSampleInstallation(fs::path(dir.path()) / "bbs", o);
    for (const char* noColor : {"", "1"}) {
        SCOPED_TRACE(std::string("NO_COLOR=") + noColor);
        Invocation inv;
        inv.args = {"list"};
        inv.cwd = bbs.root;
        inv.env = {{"DOOR_DRIVE_C", bbs.root.string()}, {"RA", bbs.raPath}};
        // An empty noColor leaves the variable out altogether instead of setting it to nothing.
        if (*noColor != '\0') inv.env["NO_COLOR"] = noColor;
        // tags() would not do here: the colours appear only when the output is a terminal.
        SysopTerminalRun run(inv, MARQ_TAGS);
        ASSERT_EQ(run.waitForExit(), 0);
        const std::string shown = run.written();
        if (*noColor == '\0') {
            // The code stays readable and also takes effect: in @X1F the 1 is a blue background
            // (44) and the F bright white (97). The reset after the text keeps the colour from
            // running into the next line.
            EXPECT_NE(shown.find("John Smith\t@X1F\x1b[0;97;44mSmithy\x1b[0m"), std::string::npos) << shown;
        } else {
            EXPECT_NE(shown.find("John Smith\t@X1FSmithy"), std::string::npos) << shown;
            EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
        }
    }
}

TEST(MarqTags, ExitCodesForHelpUsageAndAMissingBbs) {
    testing::TempDir dir;
    const auto bbs = tools::buildSampleInstallation(fs::path(dir.path()) / "bbs");
    // Exit code 2 is for a command line that cannot be understood, 1 for a proper command that
    // fails. The texts are searched for as parts of the output, not compared whole.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--help"}, 0, "Usage: marq-tags COMMAND", ""},
        {{"import", "--help"}, 0, "Usage: marq-tags import [--dry-run] FILE", ""},
        {{}, 2, "", "a command is missing"},
        {{"lst"}, 2, "", "no command \"lst\""},
        {{"set", "John Smith", "two", "words"}, 2, "", "too many words"},
        {{"export", "--all"}, 2, "", "export has no option --all"},
        {{"show", "Nobody"}, 1, "", "no user \"Nobody\" in USERS.BBS"},
        // No caller has stored a line yet: an empty store.
        {{"list"}, 0, "", ""},
        {{"check"}, 0, "no tag store in C:\\MSGBASE\\ yet", ""},
        {{"import", "/nonexistent/tags.txt"}, 1, "", "/nonexistent/tags.txt: No such file or directory"},
    };
    for (const auto& c : cases) {
        // The case without arguments has no args[0] to name it by.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        const Result r = tags(bbs, c.args);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Built by hand because tags() always sets RA and the drive.
    Invocation inv;
    inv.program = MARQ_TAGS;
    inv.args = {"list"};
    const Result noRa = runMarq(inv);
    EXPECT_EQ(noRa.exitCode, 1);
    EXPECT_NE(noRa.err.find("RA is not set"), std::string::npos) << noRa.err;
    // RA on a drive that no setting maps: the message says which to set.
    inv.env = {{"RA", "C:\\RA"}};
    const Result unmapped = runMarq(inv);
    EXPECT_EQ(unmapped.exitCode, 1);
    // Compared whole, so the failed path must come first and the advice about the drive second,
    // with nothing else.
    EXPECT_EQ(unmapped.err, "marq-tags: C:\\RA\\CONFIG.RA: directory not found\n"
                            "marq-tags: drive C: is not mapped: set DOOR_DRIVE_C to its host directory\n");
    // The drive is mapped this time, but to a directory that does not exist, so the advice must
    // quote the setting rather than ask for one.
    inv.env = {{"RA", "C:\\RA"}, {"DOOR_DRIVE_C", "/nonexistent/Bbs"}};
    const Result typo = runMarq(inv);
    EXPECT_EQ(typo.exitCode, 1);
    EXPECT_EQ(typo.err, "marq-tags: C:\\RA\\CONFIG.RA: directory not found\n"
                        "marq-tags: drive C: is DOOR_DRIVE_C=/nonexistent/Bbs, which is no directory\n");
}

// Started with standard output (or error) closed, as from a cron job with
// ">&-": neither the store's files nor the export's may become descriptor
// 1 or 2 and take the tool's own report of what it did, and the report's
// loss is no failure of the export.
TEST(MarqTags, AnExportStartedWithoutStandardOutputOrErrorHoldsTheExportAlone) {
    testing::TempDir dir;
    tools::SampleOptions o;
    o.storedTagLines = {{"John Smith", "@X1FSmithy"}};
    const auto bbs = tools::buildSampleInstallation(fs::path(dir.path()) / "bbs", o);
    // An export with all descriptors open gives the bytes that the later ones must match.
    const std::string expected = dir.at("expected.txt");
    ASSERT_EQ(tags(bbs, {"export", expected}).exitCode, 0);
    const auto wanted = tools::readFile(expected);
    const fs::path index = bbs.root / "MSGBASE/vxm_idx.bbs";
    const fs::path data = bbs.root / "MSGBASE/vxm_usr.bbs";
    // The store as it is before the runs with a closed descriptor; a report written into either
    // file would change these bytes.
    const auto indexBytes = tools::readFile(index);
    const auto dataBytes = tools::readFile(data);
    // open() hands out the lowest free number, so with 1 or 2 closed the next file opened could
    // take its place and receive what is printed there.
    for (int closed : {1, 2}) {
        SCOPED_TRACE(closed);
        // A file for each round, so that the second cannot pass on what the first one wrote.
        const std::string file = dir.at("closed" + std::to_string(closed) + ".txt");
        Invocation inv;
        inv.program = MARQ_TAGS;
        inv.args = {"export", file};
        inv.cwd = bbs.root;
        inv.env = {{"DOOR_DRIVE_C", bbs.root.string()}, {"RA", bbs.raPath}};
        inv.closedDescriptors = {closed};
        EXPECT_EQ(runMarq(inv).exitCode, 0);
        EXPECT_EQ(tools::readFile(file), wanted);
        EXPECT_EQ(tools::readFile(index), indexBytes);
        EXPECT_EQ(tools::readFile(data), dataBytes);
    }
}

}  // namespace
}  // namespace marq::e2e
