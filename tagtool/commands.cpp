#include "tagtool/commands.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "tagtool/host_output.h"
#include "tagtool/import_file.h"
#include "tagtool/store_access.h"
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

std::string usersPath(const ToolContext& ctx) { return ctx.storeDirectory + "USERS.BBS"; }

// The names of USERS.BBS; false (with the reason shown) when they cannot
// be read.
bool readNames(const ToolContext& ctx, UserNames& names, Io& io) {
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

bool requireStore(const ToolContext& ctx, Io& io) {
    if (storeExists(ctx.storeDirectory)) return true;
    io.err << kTool << "no tag store in " << glyphForm(ctx.storeDirectory)
           << " (vxm_idx.bbs and vxm_usr.bbs not found): no tag line has been stored there yet\n";
    return false;
}

void notOpened(const ToolContext& ctx, Io& io) {
    io.err << kTool << "the tag store in " << glyphForm(ctx.storeDirectory)
           << " could not be opened: another node kept it locked through every attempt, or the reason above\n";
}

// The start of the commands that walk the whole store: the names of
// USERS.BBS (without them every user is shown by the key) and both files
// read in one step under the store's lock; nothing, the reason shown, when
// there is no store or it could not be opened.
std::optional<UserTagStore::FileBytes> openForWalk(const ToolContext& ctx, UserNames& names, Io& io) {
    if (!requireStore(ctx, io)) return std::nullopt;
    readNamesIfThere(ctx, names, io);
    auto files = readStoreFiles(ctx.storeDirectory);
    if (!files) notOpened(ctx, io);
    return files;
}

std::string shownName(const UserNames& names, std::uint32_t key) {
    const UserName* u = names.byKey(key);
    return userForm(u != nullptr ? std::string_view(u->name) : std::string_view(), key);
}

// A user named on the command line or in an import file.
struct Target {
    std::string loadName;  // what the store's load is given
    std::string shown;
    std::uint32_t key = 0;
};

// Finds the user of a name in code page 437: a name of USERS.BBS, or a key
// "#XXXXXXXX". An error text when there is none.
std::string findUser(std::string_view name, const UserNames& names, Target& t) {
    if (const auto key = parseKeyForm(name)) {
        if (*key == TagIndexEntry::kAbandonedKey)
            return keyForm(*key) + " marks abandoned entries; no user has it";
        const UserName* u = names.byKey(*key);
        t = Target{u != nullptr ? u->name : nameOfKey(*key), keyForm(*key), *key};
        // An empty name would load the abandoned entries' key.
        if (t.loadName.empty()) return "no name reaches the key " + keyForm(*key);
        return {};
    }
    const UserName* u = names.byName(name);
    if (u == nullptr) return "no user \"" + glyphForm(name) + "\" in USERS.BBS";
    t = Target{u->name, glyphForm(u->name), u->key};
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
    if (!parseKeyForm(name.bytes) && !readNames(ctx, names, io)) return kNotFound;
    const std::string error = findUser(name.bytes, names, t);
    if (error.empty()) return kDone;
    io.err << kTool << error;
    if (!parseKeyForm(name.bytes))
        io.err << " (" << glyphForm(usersPath(ctx))
               << "); a user the store knows only by the key is named #XXXXXXXX, as list shows";
    io.err << "\n";
    return parseKeyForm(name.bytes) ? kUsage : kNotFound;
}

std::string exportText(const ToolContext& ctx, const std::vector<StoredLine>& lines, const UserNames& names) {
    std::string text = "# marq-tags export of the tag store in " + glyphForm(ctx.storeDirectory) + "\n";
    text += "# name, tab, tag line; code page 437 as its Unicode glyphs; #XXXXXXXX: a key no name of USERS.BBS has\n";
    for (const StoredLine& l : lines) text += shownName(names, l.key) + "\t" + glyphForm(l.line) + "\n";
    return text;
}

// The whole file ("-": standard input); else why it cannot be read.
std::string readWholeFile(const std::string& path, Io& io, std::string& bytes) {
    if (path == "-") {
        if (io.in == nullptr) return "no standard input";
        bytes.assign(std::istreambuf_iterator<char>(*io.in), std::istreambuf_iterator<char>());
        return {};
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return errno != 0 ? std::strerror(errno) : "cannot be opened";
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? "a read failed" : "";
}

}  // namespace

int listCommand(const ToolContext& ctx, const CommandLine&, Io& io) {
    UserNames names;
    const auto files = openForWalk(ctx, names, io);
    if (!files) return kNotFound;
    for (const StoredLine& l : storedLines(*files))
        io.out << shownName(names, l.key) << "\t" << (io.colour ? colouredForm(l.line) : glyphForm(l.line)) << "\n";
    return kDone;
}

int showCommand(const ToolContext& ctx, const CommandLine& cl, Io& io) {
    Target t;
    if (const int code = targetOf(ctx, cl.words.at(0), t, io); code != kDone) return code;
    if (!requireStore(ctx, io)) return kNotFound;
    const auto line = readLine(ctx.storeDirectory, t.loadName);
    if (!line) {
        notOpened(ctx, io);
        return kNotFound;
    }
    if (line->empty()) {
        io.err << kTool << t.shown << " has no tag line (the uploads get the default line)\n";
        return kNotFound;
    }
    io.out << (io.colour ? colouredForm(*line) : glyphForm(*line)) << "\n";
    return kDone;
}

int setCommand(const ToolContext& ctx, const CommandLine& cl, Io& io) {
    Decoded line = fromGlyphForm(cl.words.at(1));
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
    if (line.bytes.size() > kEditorLongest) {
        line.bytes.resize(kEditorLongest);
        io.err << kTool << "the line is cut to its first " << kEditorLongest
               << " characters, as the door's editor cuts it: " << glyphForm(line.bytes) << "\n";
    }
    switch (writeLine(ctx.storeDirectory, t.loadName, line.bytes)) {
        case WriteResult::Stored:
            return kDone;
        case WriteResult::NotOpened:
            notOpened(ctx, io);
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
    if (!requireStore(ctx, io)) return kNotFound;
    const auto before = readLine(ctx.storeDirectory, t.loadName);
    const WriteResult result = before ? writeLine(ctx.storeDirectory, t.loadName, {}) : WriteResult::NotOpened;
    if (result != WriteResult::Stored) {
        notOpened(ctx, io);
        return kNotFound;
    }
    if (before->empty()) io.err << kTool << t.shown << " had no tag line\n";
    return kDone;
}

int exportCommand(const ToolContext& ctx, const CommandLine& cl, Io& io) {
    UserNames names;
    const auto files = openForWalk(ctx, names, io);
    if (!files) return kNotFound;
    const std::string text = exportText(ctx, storedLines(*files), names);
    if (cl.words.empty() || cl.words[0] == "-") {
        io.out << text;
        return kDone;
    }
    if (const std::string error = replaceHostFile(cl.words[0], text); !error.empty()) {
        io.err << kTool << error << "; nothing written\n";
        return kNotFound;
    }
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
    std::size_t stored = 0;
    for (const ImportLine& l : plan.lines) {
        const WriteResult result = writeLine(ctx.storeDirectory, l.loadName, l.bytes);
        if (result == WriteResult::Stored) {
            ++stored;
            continue;
        }
        if (result == WriteResult::NotOpened) notOpened(ctx, io);
        io.err << path << ":" << l.line << ": not stored; " << stored << " of " << plan.lines.size()
               << " lines were stored before it: run the import again\n";
        return kNotFound;
    }
    io.out << path << ": " << counted(stored, "line", "lines") << " stored\n";
    return kDone;
}

int checkCommand(const ToolContext& ctx, const CommandLine& cl, Io& io) {
    UserNames names;
    if (cl.options.count("--repair") != 0) {
        // Repaired first, then checked as it is now.
        if (!requireStore(ctx, io)) return kNotFound;
        readNamesIfThere(ctx, names, io);
        const auto done = repairStore(ctx.storeDirectory, names);
        if (!done) {
            notOpened(ctx, io);
            return kNotFound;
        }
        for (const std::string& line : *done) io.out << line << "\n";
        io.out << (done->empty() ? "nothing to repair" : "repaired") << "; the store as it is now:\n";
    }
    const auto files = openForWalk(ctx, names, io);
    if (!files) return kNotFound;
    const CheckReport r = checkStore(*files);
    for (const Finding& f : r.damage) {
        if (f.entry < 0) {
            io.out << (f.dataFile ? "vxm_usr.bbs: " : "vxm_idx.bbs: ") << f.text << "\n";
            continue;
        }
        io.out << "entry " << f.entry << " (" << keyForm(f.key);
        if (const UserName* u = names.byKey(f.key)) io.out << ", " << glyphForm(u->name);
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
    return kNotFound;
}

}  // namespace marq::tags
