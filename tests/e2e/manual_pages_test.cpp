// The manual pages against the programs: every switch, setting, command
// and exit code that --help names is in the page, under its section, and
// the page's list of settings names nothing the program does not take.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/lib/run_marq.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The words of a macro line: blanks separate, double quotes group.
std::vector<std::string> macroWords(const std::string& rest) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : rest) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

// The text of a troff escape sequence's line, as man shows it: font
// changes dropped, \- a minus, \e a backslash, \(xx a special character.
std::string plainText(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const char c = line[++i];
        if (c == 'f') ++i;                     // \fB, \fI, \fR, \fP
        else if (c == '-') out += '-';
        else if (c == 'e') out += '\\';
        else if (c == '(') {  // \(ci and the like: a character no name has
            i += 2;
            out += '?';
        } else if (c != '&') {
            out += c;
        }
    }
    return out;
}

// A page as sections of plain text (the NAME of .SH, upper case), each
// .TP's tag line also kept apart, so that a test can ask for a tag.
struct Page {
    std::map<std::string, std::string> text;
    std::map<std::string, std::vector<std::string>> tags;
};

Page readPage(const fs::path& path) {
    Page page;
    std::istringstream in(fileText(path));
    std::string section;
    bool tagNext = false;
    for (std::string line; std::getline(in, line);) {
        std::string text;
        if (line.rfind(".SH ", 0) == 0) {
            section = plainText(line.substr(4));
            continue;
        }
        if (line == ".TP") {
            tagNext = true;
            continue;
        }
        if (!line.empty() && line[0] == '.') {
            const std::size_t blank = line.find(' ');
            const std::string macro = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
            const std::vector<std::string> words =
                macroWords(blank == std::string::npos ? std::string() : line.substr(blank + 1));
            // .B and .I set their words in one font, blanks between; the
            // alternating ones (.BR, .IR, ...) join theirs.
            const bool alternating = macro.size() == 2 && std::string("BIR").find(macro[0]) != std::string::npos &&
                                     std::string("BIR").find(macro[1]) != std::string::npos;
            if (macro != "B" && macro != "I" && !alternating) continue;
            for (std::size_t i = 0; i < words.size(); ++i) text += (i > 0 && !alternating ? " " : "") + words[i];
        } else {
            text = line;
        }
        text = plainText(text);
        page.text[section] += text + "\n";
        if (tagNext) page.tags[section].push_back(text);
        tagNext = false;
    }
    return page;
}

std::string help(const fs::path& program, const std::vector<std::string>& words) {
    Invocation inv;
    inv.program = program;
    inv.args = words;
    const Result r = runMarq(inv);
    EXPECT_EQ(r.exitCode, 0) << program << " " << words.front();
    return r.out;
}

// A name as --help writes it (DOOR_DRIVE_<X>) and as the page does (the
// placeholder in italics, DOOR_DRIVE_X): the placeholder stands for
// any letter.
std::regex nameInPage(const std::string& helpName) {
    std::string pattern;
    for (std::size_t i = 0; i < helpName.size(); ++i) {
        if (helpName[i] == '<' && i + 2 < helpName.size() && helpName[i + 2] == '>') {
            pattern += "[A-Za-z]";
            i += 2;
        } else if (std::string("\\^$.|?*+()[]{}").find(helpName[i]) != std::string::npos) {
            pattern += std::string("\\") + helpName[i];
        } else {
            pattern += helpName[i];
        }
    }
    return std::regex("(^|[^A-Za-z0-9_-])" + pattern + "($|[^A-Za-z0-9_])");
}

bool names(const std::string& text, const std::string& helpName) {
    return std::regex_search(text, nameInPage(helpName));
}

// The lines of a help text from the one starting with `heading` to the
// next empty one.
std::vector<std::string> block(const std::string& text, const std::string& heading) {
    std::vector<std::string> lines;
    std::istringstream in(text.substr(text.find(heading)));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty()) lines.push_back(line);
    return lines;
}

// The exit codes of "Exit codes: 0 done, 1 ..." (to the end of the
// sentence).
std::set<std::string> exitCodes(const std::string& helpText) {
    std::set<std::string> codes;
    std::string rest = helpText.substr(helpText.find("Exit codes:"));
    rest = rest.substr(0, std::min(rest.find(". "), rest.find(".\n")));
    const std::regex code("(^|[:,;]\\s*)([0-9]+) ");
    for (std::sregex_iterator i(rest.begin(), rest.end(), code), end; i != end; ++i) codes.insert((*i)[2]);
    return codes;
}

TEST(ManualPages, MarqsPageHasEverySwitchSettingAndExitCodeOfItsHelp) {
    const std::string text = help(builtProgram(), {"--help"});
    const Page page = readPage(fs::path(MARQ_SOURCE_DIR) / "dist/man/marq.1");
    ASSERT_FALSE(page.text.at("OPTIONS").empty());

    // The switches: the lines of the help that start with one.
    int switches = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        const std::regex switchLine("^  (-[A-Za-z]|--[a-z-]+)(, (--[a-z-]+))?  ");
        if (!std::regex_search(line, m, switchLine)) continue;
        for (int g : {1, 3}) {
            if (!m[g].matched) continue;
            ++switches;
            EXPECT_TRUE(names(page.text.at("OPTIONS"), m[g])) << m[g] << " is not in OPTIONS";
        }
    }
    EXPECT_GE(switches, 6);

    // The settings: each name of the settings' list is a tag of
    // ENVIRONMENT, and each tag there is a setting of the list.
    std::vector<std::string> settings;
    for (const std::string& line : block(text, "Settings (environment):")) {
        if (line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
        std::string first = line.substr(2, line.find("  ", 2) - 2);
        for (std::size_t at; (at = first.find(", ")) != std::string::npos; first.erase(0, at + 2))
            settings.push_back(first.substr(0, at));
        settings.push_back(first);
    }
    EXPECT_GE(settings.size(), 9u);
    std::string tags;
    for (const std::string& t : page.tags.at("ENVIRONMENT")) tags += t + "\n";
    for (const std::string& s : settings) EXPECT_TRUE(names(tags, s)) << s << " is not a tag of ENVIRONMENT";
    for (const std::string& t : page.tags.at("ENVIRONMENT")) {
        bool known = false;
        for (const std::string& s : settings) known = known || names(t, s);
        EXPECT_TRUE(known) << "ENVIRONMENT names " << t << ", which --help does not";
    }

    // The exit codes the help names, each a tag of EXIT STATUS.
    const std::set<std::string> codes = exitCodes(text);
    EXPECT_GE(codes.size(), 6u);
    const std::vector<std::string>& statusTags = page.tags.at("EXIT STATUS");
    for (const std::string& c : codes)
        EXPECT_NE(std::find(statusTags.begin(), statusTags.end(), c), statusTags.end()) << "exit code " << c;

    // The files the sysop looks for, and where the log goes.
    for (const char* file : {"MARQ!.CTL", "EXITINFO.BBS", "DOOR.SYS", "DORINFO1.DEF", "vxm_idx.bbs", "vxm_usr.bbs",
                             "VXM!ERR.TXT", "USERON.BBS", "USERDOES.", "PAGESTAT.RA", "NODE"})
        EXPECT_NE(page.text.at("FILES").find(file), std::string::npos) << file;
    EXPECT_NE(page.text.at("LOGGING").find("journalctl -t marq"), std::string::npos);
    EXPECT_NE(page.text.at("SEE ALSO").find("marq-tags(1)"), std::string::npos);
    EXPECT_NE(page.text.at("SEE ALSO").find("/usr/share/doc/marq/"), std::string::npos);
}

TEST(ManualPages, MarqTagsPageHasEveryCommandOptionSettingAndExitCodeOfItsHelp) {
    const std::string text = help(MARQ_TAGS, {"--help"});
    const Page page = readPage(fs::path(MARQ_SOURCE_DIR) / "dist/man/marq-tags.1");

    std::vector<std::string> commands;
    for (const std::string& line : block(text, "Commands:")) {
        const std::size_t end = line.find(' ', 2);
        commands.push_back(line.substr(2, end - 2));
    }
    EXPECT_GE(commands.size(), 7u);
    std::string helps = text;
    for (const std::string& c : commands) {
        const std::vector<std::string>& tags = page.tags.at("COMMANDS");
        bool tagged = false;
        for (const std::string& t : tags) tagged = tagged || t.rfind(c, 0) == 0;
        EXPECT_TRUE(tagged) << "the command " << c << " is not a tag of COMMANDS";
        const std::string commandHelp = help(MARQ_TAGS, {c, "--help"});
        helps += commandHelp;
        // Its options, as its usage line names them.
        const std::string usage = commandHelp.substr(0, commandHelp.find('\n'));
        const std::regex option("--[a-z][a-z-]*");
        for (std::sregex_iterator i(usage.begin(), usage.end(), option), end; i != end; ++i)
            EXPECT_TRUE(names(page.text.at("COMMANDS") + page.text.at("SYNOPSIS"), i->str())) << c << " " << i->str();
    }

    // The settings the helps name: RA and the names with an underscore.
    std::set<std::string> settings;
    const std::regex setting("\\b(RA|[A-Z][A-Z0-9]*_[A-Z0-9_]*(<[A-Za-z]>)?)(?![A-Za-z0-9_.])");
    for (std::sregex_iterator i(helps.begin(), helps.end(), setting), end; i != end; ++i) settings.insert((*i)[1]);
    EXPECT_TRUE(settings.count("RA") == 1 && settings.count("NO_COLOR") == 1) << helps;
    std::string tags;
    for (const std::string& t : page.tags.at("ENVIRONMENT")) tags += t + "\n";
    for (const std::string& s : settings) EXPECT_TRUE(names(tags, s)) << s << " is not a tag of ENVIRONMENT";

    const std::set<std::string> codes = exitCodes(text);
    EXPECT_EQ(codes, (std::set<std::string>{"0", "1", "2"}));
    const std::vector<std::string>& statusTags = page.tags.at("EXIT STATUS");
    for (const std::string& c : codes)
        EXPECT_NE(std::find(statusTags.begin(), statusTags.end(), c), statusTags.end()) << "exit code " << c;

    for (const char* file : {"CONFIG.RA", "vxm_idx.bbs", "vxm_usr.bbs", "USERS.BBS"})
        EXPECT_NE(page.text.at("FILES").find(file), std::string::npos) << file;
    EXPECT_NE(page.text.at("SEE ALSO").find("marq(1)"), std::string::npos);
    EXPECT_NE(page.text.at("SEE ALSO").find("/usr/share/doc/marq/"), std::string::npos);
}

}  // namespace
}  // namespace marq::e2e
