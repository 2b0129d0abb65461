/*
 * Turns an export file's text into a plan: the lines ready to store and the reasons others were
 * refused. planImport cuts off one line at a time, decodes the name, has the caller's finder look
 * it up, then decodes and checks the tag line. A refused line ends only its own turn, so one pass
 * reports every bad line; nothing is stored here.
 */
#include "tagtool/import_file.h"

#include <map>

#include "tagtool/commands.h"
#include "tagtool/text_form.h"

namespace marq::tags {

namespace {

// The blank matters: "#0012ABCD" is a name, so its line is read as data.
bool isComment(std::string_view line) { return line == "#" || line.starts_with("# "); }

}  // namespace

ImportPlan planImport(std::string_view file, const UserFinder& findUser) {
    ImportPlan plan;
    std::map<std::uint32_t, std::size_t> lineOfKey;
    auto refuse = [&plan](std::size_t line, std::string text) { plan.errors.push_back({line, std::move(text)}); };
    // A byte order mark, as some editors put in front of a UTF-8 file.
    if (file.starts_with("\xEF\xBB\xBF")) file.remove_prefix(3);
    std::size_t number = 0;
    while (!file.empty()) {
        ++number;
        const std::size_t end = file.find('\n');
        std::string_view line = file.substr(0, end);
        // Without a last LF, find gives npos and the rest is the final line.
        file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || isComment(line)) continue;

        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            refuse(number, "no tab between the name and the line");
            continue;
        }
        const Decoded name = fromGlyphForm(line.substr(0, tab));
        if (!name.error.empty()) {
            refuse(number, "the name: " + name.error);
            continue;
        }
        ImportLine l;
        l.line = number;
        if (std::string error = findUser(name.bytes, l.loadName, l.key); !error.empty()) {
            refuse(number, error);
            continue;
        }
        // Only the first tab separates; a later one goes to fromGlyphForm with the text.
        const Decoded text = fromGlyphForm(line.substr(tab + 1));
        if (!text.error.empty()) {
            refuse(number, "the line: " + text.error);
            continue;
        }
        if (text.bytes.empty()) {
            refuse(number, "the line is empty (\"marq-tags remove NAME\" takes a line away)");
            continue;
        }
        if (text.bytes.size() > kLineCapacity) {
            refuse(number, "the line has " + std::to_string(text.bytes.size()) + " characters, more than the " +
                               std::to_string(kLineCapacity) + " a tag line holds");
            continue;
        }
        // Only lines that passed the checks above claim a key; emplace keeps the first, so a third
        // copy names that line too.
        if (auto [at, fresh] = lineOfKey.emplace(l.key, number); !fresh) {
            refuse(number, "the same user as on line " + std::to_string(at->second));
            continue;
        }
        l.bytes = text.bytes;
        plan.lines.push_back(std::move(l));
    }
    return plan;
}

}  // namespace marq::tags
