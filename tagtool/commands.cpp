#include "tagtool/commands.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/tag_editor_screen.h"
#include "platform/dos_error.h"
#include "records/tag_store_records.h"
#include "support/file_access.h"
#include "support/io_error_report.h"
#include "support/region_lock.h"
#include "support/shared_locks.h"
#include "tagtool/host_output.h"
#include "tagtool/import_file.h"
#include "tagtool/store_access.h"
#include "tagtool/store_lines.h"
#include "tagtool/store_repair.h"
#include "tagtool/store_walk.h"
#include "tagtool/text_form.h"
#include "tagtool/user_names.h"

namespace marq::tags {

namespace {

constexpr std::string_view kTool = "marq-tags: ";

// "1 line", "2 lines": a count and its noun, in the singular for one.
std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The directory and the name are joined as they are, so storeDirectory must already end with its
// separator.
std::string usersPath(const ToolContext& ctx) { return ctx.storeDirectory + "USERS.BBS"; }

// The names of USERS.BBS; false (with the reason shown) when they cannot
// be read.
bool readNames(const ToolContext& ctx, UserNames& names, Io& io) {
    // read hands back its reason as text, and an empty text means success.
    const std::string error = names.read(usersPath(ctx));
    if (error.empty()) return true;
    io.err << kTool << error << "\n";
    return false;
}

// For the walks: without USERS.BBS every user is shown by the key.
void readNamesIfThere(const ToolContext& ctx, UserNames& names, Io& io) {
    const std::string error = names.read(usersPath(ctx));
    if (!error.empty()) io.err << kTool << error << ": every user is shown by the key\n";
}

std::string shownDirectory(const ToolContext& ctx) { return glyphForm(ctx.storeDirectory); }

// What a command that could not open the store tells: the lock another
// program kept, or the open's own report, which stands above. tail: what
// became of the command ("nothing was read; run it again").
void notOpened(const ToolContext& ctx, Io& io, int lockResult, std::string_view tail) {
    io.err << kTool << "the tag store in " << shownDirectory(ctx);
    if (lockResult == 0) {
        io.err << " could not be opened (the error above)\n";
        return;
    }
    if (lockResult == platform::kDosLockViolation) {
        io.err << " is busy: another program (a node's door or tagging, or another marq-tags) kept vxm_usr.bbs"
               << " locked through a wait of " << kTagStoreWaitMs / 1000 << "." << kTagStoreWaitMs % 1000 / 100
               << " seconds; " << tail << "\n";
        return;
    }
    io.err << ": the lock on vxm_usr.bbs could not be taken (" << ioErrorWords(lockResult) << "); " << tail << "\n";
}

constexpr std::string_view kNothingRead = "nothing was read; run it again";
constexpr std::string_view kNothingChanged = "nothing was changed; run it again";

std::string missingFile(StorePresence p) {
    return tagStoreFile(p == StorePresence::IndexMissing ? kTagIndexName : kTagDataName);
}
std::string presentFile(StorePresence p) {
    return tagStoreFile(p == StorePresence::IndexMissing ? kTagDataName : kTagIndexName);
}

// A store that is neither whole nor absent, for the commands that read it:
// a directory that is not there is a setting to fix; a store with one of
// its files gone has lines that cannot be read until it is back.
void storeNotThere(const ToolContext& ctx, StorePresence p, Io& io) {
    if (p == StorePresence::NoDirectory) {
        io.err << kTool << "the message-base directory " << shownDirectory(ctx)
               << " that CONFIG.RA names, where the tag store is kept, is not there\n";
        return;
    }
    io.err << kTool << "the tag store in " << shownDirectory(ctx) << " is missing " << missingFile(p) << " ("
           << presentFile(p) << " is there): its lines cannot be read (marq-tags check says what to do)\n";
}

// The start of the commands that walk the whole store: when the store is
// whole, the names of USERS.BBS (without them every user is shown by the
// key) and both files read in one step under the store's lock; nothing
// otherwise (a store that could not be opened is reported here; what
// presence says is the caller's to tell).
std::optional<UserTagStore::FileBytes> openForWalk(const ToolContext& ctx, UserNames& names, Io& io,
                                                   StorePresence& presence) {
    presence = storePresence(ctx.storeDirectory);
    if (presence != StorePresence::Whole) return std::nullopt;
    readNamesIfThere(ctx, names, io);
    int lockResult = 0;
    auto files = readStoreFiles(ctx.storeDirectory, &lockResult);
    if (!files) notOpened(ctx, io, lockResult, kNothingRead);
    return files;
}

// What becomes of a walk that openForWalk gave no files: kDone, to go on
// with no lines, where no line has been stored yet (an empty store); else
// kNotFound (a store not there is said here, one that could not be opened
// was said there).
int withoutFiles(const ToolContext& ctx, StorePresence presence, Io& io) {
    if (presence == StorePresence::None) return kDone;
    if (presence != StorePresence::Whole) storeNotThere(ctx, presence, io);
    return kNotFound;
}

// The lines as list and export write them, each name as userForm and each
// line as line(text) gives it, the users all looked up at once; every
// piece of about a megabyte goes to write(piece).
template <typename Line, typename Write>
void writeLines(const UserNames& names, const std::vector<StoredLine>& lines, Line line, Write write) {
    std::vector<std::uint32_t> keys;
    keys.reserve(lines.size());
    for (const StoredLine& l : lines) keys.push_back(l.key);
    const std::vector<std::optional<UserName>> found = names.byKeys(keys);
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        appendUserForm(text, found[i] ? found[i]->name : std::string_view(), lines[i].key);
        text += '\t';
        line(text, lines[i].line);
        text += '\n';
        if (text.size() >= (1u << 20)) {
            write(text);
            text.clear();
        }
    }
    write(text);
}

// A user named on the command line or in an import file.
struct Target {
    std::string loadName;  // what the store's load is given
    // What messages call the user: the key form when the user was named by key, even if USERS.BBS
    // has a name for it, otherwise the name as glyphs.
    std::string shown;
    std::uint32_t key = 0;
};

// Finds the user of a name in code page 437: a name of USERS.BBS, or a key
// "#XXXXXXXX". An error text when there is none.
std::string findUser(std::string_view name, const UserNames& names, Target& t) {
    if (const auto key = parseKeyForm(name)) {
        if (*key == TagIndexEntry::kAbandonedKey)
            return keyForm(*key) + " marks abandoned entries; no user has it";
        const auto u = names.byKey(*key);
        t = Target{u ? std::string(u->name) : nameOfKey(*key), keyForm(*key), *key};
        // An empty name would load the abandoned entries' key.
        if (t.loadName.empty()) return "no name reaches the key " + keyForm(*key);
        return {};
    }
    const auto u = names.byName(name);
    if (!u) return "no user \"" + glyphForm(name) + "\" in USERS.BBS";
    t = Target{std::string(u->name), glyphForm(u->name), u->key};
    return {};
}

// The NAME word of show, set and remove: kDone with the target, else the
// exit code (the reason shown).
int targetOf(const ToolContext& ctx, const std::string& word, Target& t, Io& io) {
    const Decoded name = fromGlyphForm(word);
    if (!name.error.empty()) {
        io.err << kTool << "the name: " << name.error << "\n";
        return kUsage;
    }
    UserNames names;
    // A user given as a key does not need USERS.BBS. It is then not read at all, names stays empty
    // and findUser falls back on nameOfKey, so such a user can be reached even when USERS.BBS is
    // unreadable.
    if (!parseKeyForm(name.bytes) && !readNames(ctx, names, io)) return kNotFound;
    const std::string error = findUser(name.bytes, names, t);
    if (error.empty()) return kDone;
    io.err << kTool << error;
    // The hint about the key form helps only someone who typed a name.
    if (!parseKeyForm(name.bytes))
        io.err << " (" << glyphForm(usersPath(ctx))
               << "); a user the store knows only by the key is named #XXXXXXXX, as list shows";
    io.err << "\n";
    // A key that cannot be used is a mistake in the command line, while an unknown name is
    // something not found; the exit codes keep the two apart.
    return parseKeyForm(name.bytes) ? kUsage : kNotFound;
}

std::string exportText(const ToolContext& ctx, const std::vector<StoredLine>& lines, const UserNames& names) {
    std::string text = "# marq-tags export of the tag store in " + glyphForm(ctx.storeDirectory) + "\n";
    text += "# name, tab, tag line; code page 437 as its Unicode glyphs; #XXXXXXXX: a key no name of USERS.BBS has\n";
    writeLines(names, lines, &appendGlyphForm, [&text](const std::string& piece) { text += piece; });
    return text;
}

// The whole file ("-": standard input); else why it cannot be read.
std::string readWholeFile(const std::string& path, Io& io, std::string& bytes) {
    if (path == "-") {
        if (io.in == nullptr) return "no standard input";
        bytes.assign(std::istreambuf_iterator<char>(*io.in), std::istreambuf_iterator<char>());
        return {};
    }
    // Cleared first, so that an error left by an earlier call is not given as the reason. If the
    // open fails without setting errno, the general text is used.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return errno != 0 ? std::strerror(errno) : "cannot be opened";
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? "a read failed" : "";
}

}  // namespace

int listCommand(const ToolContext& ctx, const CommandLine&, Io& io) {
    UserNames names;
    StorePresence presence;
    const auto files = openForWalk(ctx, names, io, presence);
    if (!files) return withoutFiles(ctx, presence, io);
    writeLines(
        names, storedLines(*files),
        [&io](std::string& text, std::string_view line) {
            if (io.colour)
                text += colouredForm(line);
            else
                appendGlyphForm(text, line);
        },
        [&io](const std::string& piece) { io.out << piece; });
    return kDone;
}

int showCommand(const ToolContext& ctx, const CommandLine& cl, Io& io) {
    Target t;
    if (const int code = targetOf(ctx, cl.words.at(0), t, io); code != kDone) return code;
    std::optional<std::string> line = std::string();
    if (const StorePresence presence = storePresence(ctx.storeDirectory); presence != StorePresence::None) {
        if (presence != StorePresence::Whole) {
            storeNotThere(ctx, presence, io);
            return kNotFound;
        }
        int lockResult = 0;
        line = readLine(ctx.storeDirectory, t.loadName, &lockResult);
        if (!line) {
            notOpened(ctx, io, lockResult, kNothingRead);
            return kNotFound;
        }
    }
    if (line->empty()) {
        io.err << kTool << t.shown << " has no tag line (the uploads get the default line)\n";
        return kNotFound;
    }
    io.out << (io.colour ? colouredForm(*line) : glyphForm(*line)) << "\n";
    return kDone;
}

int setCommand(const ToolContext& ctx, const CommandLine& cl, Io& io) {
    Decoded line = tagLineFromGlyphForm(cl.words.at(1));
    if (!line.error.empty()) {
        io.err << kTool << "the line: " << line.error << "\n";
        return kUsage;
    }
    if (line.bytes.empty()) {
        io.err << kTool << "the line is empty: \"marq-tags remove NAME\" takes a line away\n";
        return kUsage;
    }
    Target t;
    if (const int code = targetOf(ctx, cl.words.at(0), t, io); code != kDone) return code;
    if (line.bytes.size() > kTagLineLongest) {
        line.bytes.resize(kTagLineLongest);
        io.err << kTool << "the line is cut to its first " << kTagLineLongest
               << " characters, as the door's editor cuts it\n";
    }
    int lockResult = 0;
    switch (writeLine(ctx.storeDirectory, t.loadName, line.bytes, &lockResult)) {
        case WriteResult::Stored:
            io.out << t.shown << ": tag line stored: " << glyphForm(line.bytes) << "\n";
            return kDone;
        case WriteResult::NotOpened:
            notOpened(ctx, io, lockResult, kNothingChanged);
            return kNotFound;
        case WriteResult::NotKept:
            break;
    }
    io.err << kTool << t.shown << "'s record has no room for the line; nothing was stored\n";
    return kNotFound;
}

int removeCommand(const ToolContext& ctx, const CommandLine& cl, Io& io) {
    Target t;
    if (const int code = targetOf(ctx, cl.words.at(0), t, io); code != kDone) return code;
    std::string before;
    // No store yet: nobody has a line, and nothing is created.
    const StorePresence presence = storePresence(ctx.storeDirectory);
    if (presence == StorePresence::NoDirectory) {
        storeNotThere(ctx, presence, io);
        return kNotFound;
    }
    if (presence != StorePresence::None) {
        int lockResult = 0;
        if (writeLine(ctx.storeDirectory, t.loadName, {}, &lockResult, &before) != WriteResult::Stored) {
            notOpened(ctx, io, lockResult, kNothingChanged);
            return kNotFound;
        }
    }
    if (before.empty())
        io.out << t.shown << " had no tag line; nothing changed\n";
    else
        io.out << t.shown << ": tag line removed; the uploads get the default line\n";
    return kDone;
}

int exportCommand(const ToolContext& ctx, const CommandLine& cl, Io& io) {
    UserNames names;
    StorePresence presence;
    const auto files = openForWalk(ctx, names, io, presence);
    if (!files)
        if (const int code = withoutFiles(ctx, presence, io); code != kDone) return code;
    const std::vector<StoredLine> lines = files ? storedLines(*files) : std::vector<StoredLine>();
    const std::string text = exportText(ctx, lines, names);
    if (cl.words.empty() || cl.words[0] == "-") {
        io.out << text;
        return kDone;
    }
    if (const std::string error = replaceHostFile(cl.words[0], text); !error.empty()) {
        io.err << kTool << error << "; nothing written\n";
        return kNotFound;
    }
    io.out << cl.words[0] << ": " << counted(lines.size(), "line", "lines") << " exported\n";
    return kDone;
}

int importCommand(const ToolContext& ctx, const CommandLine& cl, Io& io) {
    const std::string& path = cl.words.at(0);
    std::string bytes;
    if (const std::string why = readWholeFile(path, io, bytes); !why.empty()) {
        io.err << kTool << path << ": " << why << "; nothing stored\n";
        return kNotFound;
    }
    UserNames names;
    if (!readNames(ctx, names, io)) return kNotFound;
    const ImportPlan plan = planImport(bytes, [&names](std::string_view name, std::string& loadName,
                                                       std::uint32_t& key) {
        Target t;
        const std::string error = findUser(name, names, t);
        loadName = t.loadName;
        key = t.key;
        return error;
    });
    if (!plan.errors.empty()) {
        for (const ImportError& e : plan.errors) io.err << path << ":" << e.line << ": " << e.text << "\n";
        io.err << kTool << path << ": nothing stored: " << plan.errors.size() << " of its lines cannot be stored\n";
        return kNotFound;
    }
    if (cl.options.count("--dry-run") != 0) {
        io.out << path << ": " << counted(plan.lines.size(), "line", "lines")
               << " can be stored; nothing stored (--dry-run)\n";
        return kDone;
    }
    const LinesStored done = storeLines(ctx.storeDirectory, plan.lines);
    if (done.stopped != WriteResult::Stored) {
        const ImportLine& l = plan.lines[done.stored];
        if (done.stopped == WriteResult::NotOpened)
            notOpened(ctx, io, done.lockResult, "the import stopped");
        else
            io.err << path << ":" << l.line << ": the user's record has no room for the line\n";
        io.err << path << ":" << l.line << ": not stored; " << done.stored << " of " << plan.lines.size()
               << " lines were stored before it: run the import again\n";
        return kNotFound;
    }
    io.out << path << ": " << counted(done.stored, "line", "lines") << " stored\n";
    return kDone;
}

int checkCommand(const ToolContext& ctx, const CommandLine& cl, Io& io) {
    UserNames names;
    StorePresence presence = storePresence(ctx.storeDirectory);
    if (presence == StorePresence::None) {
        io.out << "no tag store in " << shownDirectory(ctx)
               << " yet: no tag line has been stored there; the first one stored creates vxm_idx.bbs and vxm_usr.bbs\n";
        return kDone;
    }
    if (presence == StorePresence::NoDirectory) {
        storeNotThere(ctx, presence, io);
        return kNotFound;
    }
    if (presence != StorePresence::Whole) {
        io.out << missingFile(presence) << " is missing (" << presentFile(presence) << " is there): "
               << (presence == StorePresence::DataMissing
                       ? "the entries of vxm_idx.bbs point into it, so no user's line reads"
                       : "the slots of vxm_usr.bbs are found through it, so no user's line reads")
               << "\nnext step: put " << missingFile(presence)
               << " back from a backup of the BBS, or \"marq-tags import\" the last export\n";
        return kNotFound;
    }
    const bool repair = cl.options.count("--repair") != 0;
    if (repair) {
        // Repaired first, then checked as it is now.
        readNamesIfThere(ctx, names, io);
        int lockResult = 0;
        const auto done = repairStore(ctx.storeDirectory, names, &lockResult);
        if (!done) {
            notOpened(ctx, io, lockResult, kNothingChanged);
            return kNotFound;
        }
        for (const std::string& line : *done) io.out << line << "\n";
        io.out << (done->empty() ? "nothing to repair" : "repaired") << "; the store as it is now:\n";
    }
    const auto files = openForWalk(ctx, names, io, presence);
    if (!files) return kNotFound;
    const CheckReport r = checkStore(*files);
    for (const Finding& f : r.damage) {
        if (f.entry < 0) {
            io.out << tagStoreFile(f.dataFile ? kTagDataName : kTagIndexName) << ": " << f.text << "\n";
            continue;
        }
        io.out << "entry " << f.entry << " (" << keyForm(f.key);
        if (const auto u = names.byKey(f.key)) io.out << ", " << glyphForm(u->name);
        io.out << "): " << f.text << "\n";
    }
    io.out << counted(r.entries, "entry", "entries") << ": " << r.liveEntries << " with a user's key, "
           << r.entries - r.liveEntries << " abandoned; " << counted(r.usersWithLine, "user", "users")
           << " with a tag line\n";
    io.out << counted(r.abandonedSlots, "abandoned slot holds", "abandoned slots hold") << " " << r.abandonedBytes
           << " bytes of " << files->data.size() << " in vxm_usr.bbs\n";
    if (r.orphanSlots != 0)
        io.out << counted(r.orphanSlots, "slot that no entry points at holds", "slots that no entry points at hold")
               << " " << r.orphanBytes << " bytes more (a save that ended before writing its entry leaves one)\n";
    if (r.damage.empty()) {
        io.out << "no damage found\n";
        return kDone;
    }
    io.out << r.damage.size() << (r.damage.size() == 1 ? " problem" : " problems") << " found\n";
    // The next step: the repair, which keeps every line the door reads;
    // where damage is left after it, the store built anew from what reads.
    constexpr std::string_view rebuild =
        "\"marq-tags export FILE\" saves every line that still reads (list shows them); then, while no caller is "
        "in the door, move vxm_idx.bbs and vxm_usr.bbs aside and \"marq-tags import FILE\" builds the store anew "
        "without the damage\n"
        "a line the damage hides is in the last export made before it: import that one first, then FILE\n";
    if (repair)
        io.out << "next step: " << rebuild;
    else
        io.out << "next step: \"marq-tags check --repair\" mends what it can and keeps every line the door reads\n"
               << "if damage is left after that: " << rebuild;
    return kNotFound;
}

}  // namespace marq::tags
