// The commands of marq-tags, each a function of the store's place, its
// words and where it writes, to the exit code: 0 done, 1 a name, the store
// or a file not found, the store damaged or busy, 2 a usage error. The
// tests call them without a process.
#pragma once

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace marq::tags {

struct ToolContext {
    // The store's directory as a DOS text with its separator (CONFIG.RA's
    // message-base directory); USERS.BBS is there too.
    std::string storeDirectory;
};

struct Io {
    std::ostream& out;
    std::ostream& err;
    // The lines in their colours too (standard output is a terminal and
    // NO_COLOR is not set).
    bool colour = false;
    // Standard input, for "import -".
    std::istream* in = nullptr;
};

// The words of a command behind its name: the options given ("--dry-run")
// and the other words.
struct CommandLine {
    std::vector<std::string> words;
    std::set<std::string> options;
};

enum ExitCode : int { kDone = 0, kNotFound = 1, kUsage = 2 };

int listCommand(const ToolContext& ctx, const CommandLine& cl, Io& io);
int showCommand(const ToolContext& ctx, const CommandLine& cl, Io& io);
int setCommand(const ToolContext& ctx, const CommandLine& cl, Io& io);
int removeCommand(const ToolContext& ctx, const CommandLine& cl, Io& io);
int exportCommand(const ToolContext& ctx, const CommandLine& cl, Io& io);
int importCommand(const ToolContext& ctx, const CommandLine& cl, Io& io);
int checkCommand(const ToolContext& ctx, const CommandLine& cl, Io& io);

}  // namespace marq::tags
