/*
 * Turns the words of the command line into one call of a command function and an exit code. The
 * table in commands() drives all of it: the lookup, the options allowed, the number of words and
 * the help texts. runTagTool answers help and version requests and usage errors before it looks
 * for the store, so these work without RA being set. Only then does it install the services for
 * error reports, find the directory through locateStore and run the command. A failed read or
 * write that arrives as ProgramEnd is caught there and becomes a message and an exit code.
 */
#include "tagtool/tag_tool.h"

#include <unistd.h>

#include <algorithm>

#include "door/runtime/door_state.h"
#include "exec/environment.h"
#include "platform/plain_text_view.h"
#include "platform/services.h"
#include "platform/shared_file.h"
#include "records/bbs_config.h"
#include "support/directory_path.h"
#include "support/dos_file.h"
#include "support/io_error_report.h"
#include "support/program_end.h"
#include "support/text_routines.h"
#include "tagtool/user_names.h"

namespace marq::tags {

namespace {

using CommandFunction = int (*)(const ToolContext&, const CommandLine&, Io&);

struct Command {
    const char* name;
    CommandFunction run;
    // Both limits are inclusive and count the words left once the command's name, its options and
    // the first -- are taken out.
    std::size_t leastWords;
    std::size_t mostWords;
    // Compared as whole words, so an option must be typed exactly as it stands here. --help and -h
    // are handled for every command and are not listed.
    std::vector<std::string> options;
    // Has to begin with "marq-tags ", because programHelp cuts off that many characters without
    // looking at them.
    const char* usage;
    const char* summary;
    const char* help;
};

// Built at the first call and kept until the program ends, so the pointers findCommand hands out
// stay good. programHelp lists the commands in the order of this table.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"list", &listCommand, 0, 0, {}, "marq-tags list", "who has which tag line",
         "One line for each user who has a tag line: the name as in USERS.BBS, a tab,\n"
         "the line with its @X colour codes as stored. A key that no name of USERS.BBS\n"
         "has is shown as # and its 8 hexadecimal digits. On a terminal the line is\n"
         "shown in its colours too (not with NO_COLOR set, nor into a file or a pipe).\n"
         "Where no caller has stored a line yet, the store is empty: nothing is shown.\n"},
        {"show", &showCommand, 1, 1, {}, "marq-tags show NAME", "the user's tag line",
         "The user's tag line. NAME is matched as the door matches its caller (letter\n"
         "case not counted, the first 35 characters), or is a key #XXXXXXXX as list\n"
         "shows it. Exit 1 when there is no such user or the user has no line.\n"},
        {"set", &setCommand, 2, 2, {}, "marq-tags set NAME LINE", "stores LINE as the user's tag line",
         "Stores LINE as the user's tag line, as the door's editor stores it: the same\n"
         "item, cut to the 65 characters the editor takes. NAME is a name of USERS.BBS\n"
         "or a key #XXXXXXXX. LINE may hold @X colour codes and any character of code\n"
         "page 437 (a control character as its glyph, as list shows it; no byte 0);\n"
         "quote it. Another node may use the store at the same moment.\n"},
        {"remove", &removeCommand, 1, 1, {}, "marq-tags remove NAME", "the user gets the default line again",
         "The user has no tag line any more: the uploads get the default line again.\n"},
        {"export", &exportCommand, 0, 1, {}, "marq-tags export [FILE]", "every line as UTF-8 text",
         "Every tag line as UTF-8 text, in the form list prints (name, tab, line), each\n"
         "code page 437 character as its Unicode glyph; lines starting with \"# \" are\n"
         "comments. To standard output, or into FILE, which is replaced only once the\n"
         "whole export is written; what a killed export left beside FILE goes then.\n"},
        {"import", &importCommand, 1, 1, {"--dry-run"}, "marq-tags import [--dry-run] FILE",
         "sets the lines of an export",
         "Sets the tag line of every user in FILE (an export; - for standard input).\n"
         "Every line is checked first: a line without a tab, with a name that is not in\n"
         "USERS.BBS, a character that code page 437 does not have, a control character\n"
         "typed raw (not as its glyph), a byte 0 in the line, or a line longer than 255\n"
         "characters is reported with its number, and then nothing at all is stored.\n"
         "A line ends at a LF, a CR LF or a CR.\n"
         "--dry-run checks the file and stores nothing. Users not in the file keep\n"
         "their lines.\n"},
        {"check", &checkCommand, 0, 0, {"--repair"}, "marq-tags check [--repair]", "reports what is damaged in the store",
         "Reads the whole store and reports what is wrong, entry by entry: an entry that\n"
         "points past the end of the data file, a slot whose header does not match its\n"
         "entry, a second live entry for one key, an item list that runs past its\n"
         "payload; a data file that ends inside a slot or holds no slot header where\n"
         "one should start (the walk of its slots stops there). Tells how many bytes\n"
         "the abandoned slots hold, and the slots that no entry points at. Exit 1 when\n"
         "anything is damaged, with the next step to take.\n"
         "--repair first gives up every entry that check rejects (none is one the door\n"
         "reads: every line stays), writes a record whose items run past its payload\n"
         "back with the items that can be read, and cuts off what a write cut short by\n"
         "a power cut left at the end of a file; it says what it did, then checks.\n"},
    };
    return table;
}

// The name must match exactly, letter case included; nullptr means there is no such command.
const Command* findCommand(const std::string& name) {
    for (const Command& c : commands())
        if (name == c.name) return &c;
    return nullptr;
}

constexpr const char* kVersion = "marq-tags (VeXIM! MARQ v1.2)\n";

}  // namespace

std::string programHelp() {
    std::string text =
        "Usage: marq-tags COMMAND [WORDS]\n"
        "\n"
        "The sysop's tool for marq's tag store: vxm_idx.bbs and vxm_usr.bbs in the\n"
        "message-base directory of CONFIG.RA, found through RA and DOOR_DRIVE_<L> as\n"
        "marq finds it. It takes the store's lock as the nodes do, so the BBS may be\n"
        "running. Names are those of USERS.BBS, matched as the door matches them; a\n"
        "user the store knows only by the key is named #XXXXXXXX, as list shows it.\n"
        "\n"
        "Commands:\n";
    for (const Command& c : commands()) {
        std::string usage = c.usage;
        usage.erase(0, std::string_view("marq-tags ").size());
        // Pads the usage to 30 columns so that the summaries line up: "show NAME" has 9 characters
        // and gets 21 blanks. A usage of 30 or more gets one blank, which also keeps the
        // subtraction from going below zero.
        text += "  " + usage + std::string(usage.size() < 30 ? 30 - usage.size() : 1, ' ');
        text += std::string(c.summary) + "\n";
    }
    text +=
        "\n"
        "marq-tags COMMAND --help tells more of a command. Exit codes: 0 done; 1 a name,\n"
        "the store or a file not found, the store damaged or kept locked; 2 a usage\n"
        "error.\n";
    return text;
}

// An unknown name gives an empty text, not an error; runTagTool therefore looks the name up before
// it asks for the text.
std::string commandHelp(const std::string& name) {
    const Command* c = findCommand(name);
    if (c == nullptr) return {};
    return "Usage: " + std::string(c->usage) + "\n\n" + c->help;
}

// Goes from RA to CONFIG.RA and from its first record to the message-base path. Each failure
// returns an empty directory with a text in error, and error is what the caller tests. Whether the
// store's own files exist is not looked at here.
Located locateStore() {
    const Text ra = normalizePath(getEnvironment("RA").view());
    if (ra.empty()) return {{}, "RA is not set: it names the BBS system directory, where CONFIG.RA is"};
    DosFile file;
    // The file name is appended with nothing in between, which relies on normalizePath leaving a
    // separator at the end of a path.
    const std::string configPath = ra + "CONFIG.RA";
    if (const int error = file.open(configPath, BbsConfig::size, OpenMode::ReadOnly); error != 0) {
        std::string text = configPath + ": " + ioErrorWords(error);
        // What a sysop on Linux must set for such a path to be found at all,
        // in the door's words, as the second line of the tool's message.
        if (std::string hint = ioErrorHint(configPath, error); !hint.empty()) {
            hint[0] = 'd';  // "Drive C: ..."
            // The second line carries its own program name because runTagTool puts one only in
            // front of the whole text.
            text += "\nmarq-tags: " + hint;
        }
        return {{}, text};
    }
    BbsConfig config;
    // The result is kept and the file closed before it is judged, so that the error return does
    // not leave the file open.
    const int read = file.tryReadRecord(0, config.data());
    file.host().close();
    if (read != 0) return {{}, configPath + ": shorter than a CONFIG.RA record"};
    const Text dir = normalizePath(config.text<60>(BbsConfig::kMsgBasePath).view());
    if (dir.empty()) return {{}, configPath + " names no message-base directory"};
    return {std::string(dir.view()), {}};
}

int runTagTool(const std::vector<std::string>& words, std::istream& in, std::ostream& out, std::ostream& err,
               bool colour) {
    auto usageError = [&err](const std::string& text, const std::string& help) {
        err << "marq-tags: " << text << "\n" << help;
        return kUsage;
    };
    const std::string programUsage = "Usage: marq-tags COMMAND [WORDS] (marq-tags --help lists the commands)\n";
    if (words.empty()) return usageError("a command is missing", programUsage);
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        // "help show" and "--help show" both give the text for show. A second word that is no
        // command gives the general help, still with kDone.
        out << (words.size() > 1 && findCommand(words[1]) != nullptr ? commandHelp(words[1]) : programHelp());
        return kDone;
    }
    if (words[0] == "--version" || words[0] == "-V") {
        out << kVersion;
        return kDone;
    }
    const Command* command = findCommand(words[0]);
    if (command == nullptr) return usageError("no command \"" + words[0] + "\"", programUsage);

    CommandLine cl;
    // Options may stand before, between or behind the words until a -- is met. From then on each
    // word is taken as it is, so "set -- NAME --x" stores --x as the line; a second -- is a word
    // too.
    bool optionsEnd = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (!optionsEnd && w == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && (w == "--help" || w == "-h")) {
            // The words are taken in order and the first that decides ends the loop: "list --help
            // --bad" shows the help, "list --bad --help" is a usage error.
            out << commandHelp(command->name);
            return kDone;
        } else if (!optionsEnd && w.starts_with("--")) {
            if (std::find(command->options.begin(), command->options.end(), w) == command->options.end())
                return usageError(std::string(command->name) + " has no option " + w + " (a word starting with"
                                  " -- comes behind --)", "Usage: " + std::string(command->usage) + "\n");
            cl.options.insert(w);
        } else {
            // Words with a single dash also land here, apart from -h, which is how the - for
            // standard input reaches import.
            cl.words.push_back(w);
        }
    }
    // Counted only after the loop, when options and words have been told apart. It comes before
    // the store is looked for, so a wrong call ends with kUsage whatever state the store is in.
    if (cl.words.size() < command->leastWords || cl.words.size() > command->mostWords)
        return usageError(cl.words.size() < command->leastWords
                              ? "a word is missing"
                              : "too many words (quote a name or a line with blanks)",
                          "Usage: " + std::string(command->usage) + "\n");

    // The store's I/O error reports go to standard error as plain text.
    platform::PlainTextView view(STDERR_FILENO);
    platform::Services services;
    services.view = &view;
    // view and services are declared ahead of this and so outlive it: services holds a pointer to
    // view, which must stay good for as long as the services are installed.
    platform::ScopedServices installed(services);

    const Located where = locateStore();
    if (!where.error.empty()) {
        err << "marq-tags: " << where.error << "\n";
        return kNotFound;
    }
    Io io{out, err, colour, &in};
    // A lock the file system cannot take counts as taken, as for the door
    // and the tagging, whose log says so: the sysop is told here, once.
    auto lockWarning = [&err] {
        if (platform::locksUnsupportedSeen()) err << "marq-tags: warning: " << platform::kLocksUnsupportedWarning << "\n";
    };
    try {
        // The code is held while the warning is written, because the warning does not change it.
        // Asking before the command ran would be too early: the locks it takes would not have been
        // tried yet.
        const int code = command->run(ToolContext{where.directory}, cl, io);
        lockWarning();
        return code;
    } catch (const ProgramEnd& end) {
        // The failure can come at any point of a command, before or after a write, which is why
        // the message leaves open whether the change was made. The run-time error number appears
        // only in the text; the exit code is kNotFound. Exceptions of other types are not caught
        // here and go on to the caller.
        view.restore();
        err << "marq-tags: a read or write of the tag store failed (run-time error " << end.exitCode
            << "); the change in hand may not have been made\n";
        lockWarning();
        return kNotFound;
    }
}

}  // namespace marq::tags
