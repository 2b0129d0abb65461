/*
 * Turns the bytes of an export file into a plan and stores nothing itself. One loop cuts off a
 * line at a time, decodes its name and text, has the caller's finder give the key, and files the
 * line under the plan's lines or its errors. A refused line does not stop the walk, and good lines
 * stay in the plan beside the errors, so a caller must look at the errors before storing.
 */
#include "tagtool/import_file.h"

#include "tagtool/key_table.h"
#include "tagtool/text_form.h"

namespace marq::tags {

namespace {

// The blank matters: "#1A2B3C4D" before a tab is a user given by key, not a comment.
bool isComment(std::string_view line) { return line == "#" || line.starts_with("# "); }

}  // namespace

ImportPlan planImport(std::string_view file, const UserFinder& findUser) {
    ImportPlan plan;
    KeyTable lineOfKey;
    auto refuse = [&plan](std::size_t line, std::string text) { plan.errors.push_back({line, std::move(text)}); };
    // A byte order mark, as some editors put in front of a UTF-8 file.
    if (file.starts_with("\xEF\xBB\xBF")) file.remove_prefix(3);
    std::size_t number = 0;
    while (!file.empty()) {
        ++number;
        // A line ends at a CR LF, a CR or a LF, whichever comes first.
        const std::size_t end = file.find_first_of("\r\n");
        const std::string_view line = file.substr(0, end);
        std::size_t next = end == std::string_view::npos ? file.size() : end + 1;
        // For A, CR, LF, B the CR is at 1 and next goes from 2 to 3; otherwise the LF would count
        // as an empty line and put later numbers out.
        if (end != std::string_view::npos && file[end] == '\r' && next < file.size() && file[next] == '\n') ++next;
        file.remove_prefix(next);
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
        const Decoded text = tagLineFromGlyphForm(line.substr(tab + 1));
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
        if (const std::uint32_t first = lineOfKey.insert(l.key, static_cast<std::uint32_t>(number)); first != number) {
            refuse(number, "the same user as on line " + std::to_string(first));
            continue;
        }
        l.bytes = text.bytes;
        plan.lines.push_back(std::move(l));
    }
    return plan;
}

}  // namespace marq::tags
