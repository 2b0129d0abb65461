#include "layering/include_graph.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace marq::testing {

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// The names written in backticks in a cell of a table, a folder's "/" taken
// off: "`door/runtime/`" gives "door/runtime".
std::vector<std::string> quotedNames(std::string_view cell) {
    std::vector<std::string> names;
    for (std::size_t open = cell.find('`'); open != std::string_view::npos; open = cell.find('`', open)) {
        const std::size_t close = cell.find('`', open + 1);
        if (close == std::string_view::npos) break;
        std::string name(cell.substr(open + 1, close - open - 1));
        if (name.ends_with('/')) name.pop_back();
        names.push_back(name);
        open = close + 1;
    }
    return names;
}

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

std::vector<std::string> cellsOf(std::string_view line) {
    line = trimmed(line);
    line.remove_prefix(1);
    if (line.ends_with('|')) line.remove_suffix(1);
    std::vector<std::string> cells;
    while (true) {
        const std::size_t bar = line.find('|');
        cells.emplace_back(trimmed(line.substr(0, bar)));
        if (bar == std::string_view::npos) break;
        line.remove_prefix(bar + 1);
    }
    return cells;
}

// The document's tables: runs of lines that start with "|", a header, the
// line under it, the rows.
std::vector<Table> tablesOf(std::string_view text) {
    std::vector<Table> tables;
    bool inTable = false;
    for (std::string_view line : linesOf(text)) {
        if (!trimmed(line).starts_with('|')) {
            inTable = false;
            continue;
        }
        if (!inTable) {
            tables.push_back({cellsOf(line), {}});
            inTable = true;
        } else if (line.find("---") == std::string_view::npos || !tables.back().rows.empty()) {
            tables.back().rows.push_back(cellsOf(line));
        }
    }
    return tables;
}

struct Module {
    std::string folder;
    std::vector<std::string> links;  // folders
};

std::vector<Module> modulesOfBuild(const fs::path& root) {
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;  // folder, link targets
    std::map<std::string, std::string> folderOfTarget;
    const std::string text = readText(root / "CMakeLists.txt");
    for (std::string_view line : linesOf(text)) {
        line = trimmed(line);
        if (!line.starts_with("marq_module(")) continue;
        line.remove_prefix(std::string_view("marq_module(").size());
        line = line.substr(0, line.find(')'));
        std::istringstream words{std::string(line)};
        std::string target, folder, link;
        words >> target >> folder;
        std::vector<std::string> links;
        while (words >> link) links.push_back(link);
        folderOfTarget[target] = folder;
        calls.emplace_back(folder, links);
    }
    std::vector<Module> modules;
    for (auto& [folder, targets] : calls) {
        Module m{folder, {}};
        for (const std::string& t : targets)
            if (auto found = folderOfTarget.find(t); found != folderOfTarget.end()) m.links.push_back(found->second);
        std::sort(m.links.begin(), m.links.end());
        modules.push_back(std::move(m));
    }
    return modules;
}

std::string joined(const std::vector<std::string>& names, std::string_view between = ", ") {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : std::string(between)) + n;
    return text;
}

// The first include line of a source: the quoted name, or nothing.
std::string quotedInclude(std::string_view line) {
    line = trimmed(line);
    if (!line.starts_with('#')) return {};
    line = trimmed(line.substr(1));
    if (!line.starts_with("include")) return {};
    line = trimmed(line.substr(std::string_view("include").size()));
    if (!line.starts_with('"')) return {};
    const std::size_t close = line.find('"', 1);
    return close == std::string_view::npos ? std::string() : std::string(line.substr(1, close - 1));
}

std::string unitOf(const std::string& file) { return file.substr(0, file.rfind('.')); }

struct Include {
    std::string file;      // the including file, "door/screen/output.cpp"
    std::string included;  // as written, "door/input/key_input.h"
    std::string text() const { return file + " includes " + included; }
};

class Checker {
public:
    explicit Checker(const fs::path& root) : root_(root) {}

    std::vector<std::string> run() {
        modules_ = modulesOfBuild(root_);
        if (modules_.empty()) fault("the top CMakeLists.txt makes no module (no marq_module call)");
        readDocument();
        readSources();
        checkLinks();
        checkRooms();
        checkCircles();
        checkExceptionsUsed();
        return faults_;
    }

private:
    void fault(std::string text) { faults_.push_back(std::move(text)); }

    const Module* moduleOf(std::string_view folder) const {
        for (const Module& m : modules_)
            if (m.folder == folder) return &m;
        return nullptr;
    }

    void readDocument() {
        const std::string text = readText(root_ / "HACKING.md");
        if (text.empty()) fault("HACKING.md is missing or empty");
        for (const Table& t : tablesOf(text)) {
            if (t.header.empty()) continue;
            const auto links = std::find(t.header.begin(), t.header.end(), "Links");
            if (links != t.header.end()) {
                const std::size_t column = static_cast<std::size_t>(links - t.header.begin());
                for (const auto& row : t.rows) {
                    const std::vector<std::string> folder = quotedNames(row.front());
                    if (folder.size() == 1 && row.size() > column) documentedLinks_[folder.front()] = row[column];
                }
            } else if (t.header.front() == "Room") {
                for (const auto& row : t.rows) {
                    const std::vector<std::string> room = quotedNames(row.front());
                    if (room.size() != 1 || room.front().find('/') == std::string::npos) {
                        fault("HACKING.md: a row of a table of rooms names no room (`module/room/`): " +
                              row.front());
                        continue;
                    }
                    const std::string& r = room.front();
                    rooms_[r.substr(0, r.find('/'))].push_back(r.substr(r.find('/') + 1));
                }
            } else if (t.header.size() >= 2 && t.header[0] == "Unit" && t.header[1] == "includes") {
                for (const auto& row : t.rows) {
                    const std::vector<std::string> from = quotedNames(row[0]);
                    const std::vector<std::string> to =
                        row.size() > 1 ? quotedNames(row[1]) : std::vector<std::string>{};
                    if (from.size() != 1 || to.size() != 1) {
                        fault("HACKING.md: a row of the includes against the order does not name one unit and "
                              "the one it includes: " + row.front());
                        continue;
                    }
                    againstOrderAllowed_[{from.front(), to.front()}] = false;
                }
            } else if (t.header.front() == "Circle") {
                for (const auto& row : t.rows) {
                    std::vector<std::string> units = quotedNames(row.front());
                    std::sort(units.begin(), units.end());
                    if (units.size() < 2) {
                        fault("HACKING.md: a row of the circles left names fewer than two units: " + row.front());
                        continue;
                    }
                    circlesAllowed_[units] = false;
                }
            }
        }
    }

    void readSources() {
        for (const Module& m : modules_) {
            std::vector<std::string> files;
            const auto take = [&](const fs::path& dir) {
                std::error_code ec;
                for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
                    const std::string ext = e.path().extension().string();
                    if (e.is_regular_file() && (ext == ".cpp" || ext == ".h"))
                        files.push_back(fs::relative(e.path(), root_).generic_string());
                }
            };
            take(root_ / m.folder);
            std::error_code ec;
            for (const fs::directory_entry& e : fs::directory_iterator(root_ / m.folder, ec))
                if (e.is_directory()) take(e.path());
            for (const std::string& f : files) files_.insert(f);
        }
        for (const std::string& file : files_) {
            const std::string source = readText(root_ / file);
            for (std::string_view line : linesOf(source)) {
                const std::string included = quotedInclude(line);
                if (included.empty()) continue;
                const Include inc{file, included};
                if (files_.count(included) == 0) {
                    fault(inc.text() + (fs::exists(root_ / included) ? ", which is no part of a module"
                                                                     : ", which is not there"));
                    continue;
                }
                const std::string from = unitOf(file), to = unitOf(included);
                if (from != to) edges_[from].emplace(to, inc);
            }
            edges_[unitOf(file)];
        }
    }

    static std::string folderOf(const std::string& unit) { return unit.substr(0, unit.find('/')); }

    // The folders a module may include: its links and theirs, down to the
    // ground.
    std::set<std::string> below(const std::string& folder) const {
        std::set<std::string> reached;
        std::function<void(const std::string&)> visit = [&](const std::string& f) {
            if (const Module* m = moduleOf(f))
                for (const std::string& l : m->links)
                    if (reached.insert(l).second) visit(l);
        };
        visit(folder);
        return reached;
    }

    void checkLinks() {
        for (const Module& m : modules_) {
            const auto documented = documentedLinks_.find(m.folder);
            if (documented == documentedLinks_.end()) {
                fault("HACKING.md: the table of modules has no row for `" + m.folder + "/` with its Links");
                continue;
            }
            std::vector<std::string> said;
            if (documented->second != "nothing of ours") {
                std::istringstream words(documented->second);
                for (std::string word; std::getline(words, word, ',');) {
                    std::string name(trimmed(word));
                    std::erase(name, '`');
                    if (name.ends_with('/')) name.pop_back();
                    said.push_back(name);
                }
            }
            std::sort(said.begin(), said.end());
            if (said != m.links)
                fault("HACKING.md gives " + m.folder + "/ the Links \"" + documented->second +
                      "\", the top CMakeLists.txt links it with " +
                      (m.links.empty() ? std::string("nothing of ours") : joined(m.links)));
        }
        for (const auto& [from, tos] : edges_) {
            const std::string folder = folderOf(from);
            const std::set<std::string> allowed = below(folder);
            for (const auto& [to, inc] : tos) {
                const std::string target = folderOf(to);
                if (target != folder && allowed.count(target) == 0)
                    fault(inc.text() + ": " + target + " is not among the links of " + folder + " (" +
                          (allowed.empty() ? std::string("nothing") : joined({allowed.begin(), allowed.end()})) +
                          ")");
            }
        }
    }

    // Where a unit stands among its module's rooms, from 0 at the ground; a
    // file directly in the module's folder stands above them all.
    std::size_t rankOf(const std::string& unit, const std::vector<std::string>& rooms) {
        const std::size_t first = unit.find('/'), second = unit.find('/', first + 1);
        if (second == std::string::npos) return rooms.size();
        const std::string room = unit.substr(first + 1, second - first - 1);
        const auto at = std::find(rooms.begin(), rooms.end(), room);
        if (at == rooms.end()) {
            if (unlistedRooms_.insert(unit.substr(0, second)).second)
                fault(unit.substr(0, second) + "/ is a room that HACKING.md's table of " + unit.substr(0, first) +
                      "/'s rooms does not list");
            return rooms.size();
        }
        return static_cast<std::size_t>(at - rooms.begin());
    }

    void checkRooms() {
        for (const auto& [from, tos] : edges_) {
            const auto rooms = rooms_.find(folderOf(from));
            if (rooms == rooms_.end()) continue;
            const std::size_t fromRank = rankOf(from, rooms->second);
            for (const auto& [to, inc] : tos) {
                if (folderOf(to) != folderOf(from) || rankOf(to, rooms->second) <= fromRank) continue;
                const auto allowed = againstOrderAllowed_.find({from, to});
                if (allowed != againstOrderAllowed_.end()) {
                    allowed->second = true;
                    continue;
                }
                fault(inc.text() + ": against the order of " + rooms->first +
                      "/'s rooms in HACKING.md, and not among the includes listed there as running against it");
            }
        }
    }

    // Tarjan's strongly connected components: every set of units that reach
    // one another through includes.
    std::vector<std::vector<std::string>> circles() const {
        std::map<std::string, int> index, low;
        std::set<std::string> onStack;
        std::vector<std::string> stack;
        std::vector<std::vector<std::string>> found;
        int next = 0;
        std::function<void(const std::string&)> visit = [&](const std::string& u) {
            index[u] = low[u] = next++;
            stack.push_back(u);
            onStack.insert(u);
            for (const auto& [v, inc] : edges_.at(u)) {
                if (!index.count(v)) {
                    visit(v);
                    low[u] = std::min(low[u], low[v]);
                } else if (onStack.count(v)) {
                    low[u] = std::min(low[u], index[v]);
                }
            }
            if (low[u] != index[u]) return;
            std::vector<std::string> component;
            std::string v;
            do {
                v = stack.back();
                stack.pop_back();
                onStack.erase(v);
                component.push_back(v);
            } while (v != u);
            if (component.size() > 1) {
                std::sort(component.begin(), component.end());
                found.push_back(component);
            }
        };
        for (const auto& [u, tos] : edges_)
            if (!index.count(u)) visit(u);
        return found;
    }

    // One way round a circle, from its first unit back to it, as the
    // includes that make it.
    std::string wayRound(const std::vector<std::string>& circle) const {
        const std::set<std::string> members(circle.begin(), circle.end());
        const std::string& start = circle.front();
        std::map<std::string, std::pair<std::string, const Include*>> cameFrom;
        std::vector<std::string> queue{start};
        const Include* closing = nullptr;
        std::string last;
        for (std::size_t i = 0; i < queue.size() && closing == nullptr; ++i) {
            for (const auto& [v, inc] : edges_.at(queue[i])) {
                if (!members.count(v)) continue;
                if (v == start) {
                    closing = &inc;
                    last = queue[i];
                    break;
                }
                if (cameFrom.emplace(v, std::make_pair(queue[i], &inc)).second) queue.push_back(v);
            }
        }
        std::vector<std::string> steps{closing->text()};
        for (std::string u = last; u != start; u = cameFrom.at(u).first) steps.push_back(cameFrom.at(u).second->text());
        std::reverse(steps.begin(), steps.end());
        return joined(steps, "; ");
    }

    void checkCircles() {
        for (const std::vector<std::string>& circle : circles()) {
            const auto allowed = circlesAllowed_.find(circle);
            if (allowed != circlesAllowed_.end()) {
                allowed->second = true;
                continue;
            }
            // A listed circle that others joined is still there; the
            // larger one is the fault.
            for (auto& [listed, found] : circlesAllowed_)
                if (std::includes(circle.begin(), circle.end(), listed.begin(), listed.end())) found = true;
            fault("a circle of includes between " + joined(circle) + ", not among the circles HACKING.md lists: " +
                  wayRound(circle));
        }
    }

    void checkExceptionsUsed() {
        for (const auto& [include, used] : againstOrderAllowed_) {
            if (used) continue;
            const auto from = edges_.find(include.first);
            const bool there = from != edges_.end() && from->second.count(include.second);
            fault("HACKING.md lists " + include.first + " including " + include.second +
                  " against the rooms' order, but " +
                  (there ? "that include goes with the order: take it off the list" : "no such include is there"));
        }
        for (const auto& [circle, used] : circlesAllowed_)
            if (!used)
                fault("HACKING.md lists a circle between " + joined(circle) +
                      ", which the includes do not make (any more): take it off the list");
    }

    fs::path root_;
    std::vector<Module> modules_;
    std::map<std::string, std::string> documentedLinks_;          // folder, the Links cell
    std::map<std::string, std::vector<std::string>> rooms_;       // folder, its rooms from the ground up
    std::map<std::pair<std::string, std::string>, bool> againstOrderAllowed_;  // include, used
    std::map<std::vector<std::string>, bool> circlesAllowed_;    // sorted units, found
    std::set<std::string> files_;
    std::map<std::string, std::map<std::string, Include>> edges_;  // unit, units it includes, the first include
    std::set<std::string> unlistedRooms_;
    std::vector<std::string> faults_;
};

}  // namespace

std::vector<std::string> includeGraphFaults(const std::string& root) { return Checker(root).run(); }

std::vector<std::string> moduleFolders(const std::string& root) {
    std::vector<std::string> folders;
    for (const Module& m : modulesOfBuild(root)) folders.push_back(m.folder);
    return folders;
}

}  // namespace marq::testing
