// marq-tags over damaged stores and hand-written import files: the input is
// the index file, the data file and an import file, separated by
// "\xff\xfe\xfd". The walk and the check read the two files; the lines
// found are exported (every user by the key, as without USERS.BBS) and the
// export must read back as the same keys and the same bytes, but for the
// lines that hold a zero byte, which import refuses by their line number;
// the import file is planned, and every line it would store must hold what
// a tag line can.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_platform.h"
#include "tagtool/commands.h"
#include "tagtool/import_file.h"
#include "tagtool/store_walk.h"
#include "tagtool/text_form.h"

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::vector<std::uint8_t> bytesOf(std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// Only keys: the users of a store without USERS.BBS.
std::string findByKey(std::string_view name, std::string& loadName, std::uint32_t& key) {
    const auto k = marq::tags::parseKeyForm(name);
    if (!k) return "no such user";
    loadName = std::string(name);
    key = *k;
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marq::tags;
    const std::vector<std::string_view> parts = marq::fuzz::splitInput(marq::fuzz::asView(data, size), "\xff\xfe\xfd");
    marq::UserTagStore::FileBytes files{bytesOf(parts[0]), bytesOf(parts.size() > 1 ? parts[1] : std::string_view())};

    const std::vector<StoredLine> lines = storedLines(files);
    const CheckReport report = checkStore(files);
    if (report.usersWithLine != lines.size()) fault("check and the walk count different users with a line");
    if (report.orphanBytes > files.data.size()) fault("the walk of the slots counts more bytes than the file holds");

    std::string exported = "# an export\n";
    std::vector<StoredLine> readable;
    std::vector<std::size_t> refused;  // the file's line numbers
    for (const StoredLine& l : lines) {
        exported += userForm({}, l.key) + "\t" + glyphForm(l.line) + "\n";
        if (l.line.find('\0') == std::string::npos)
            readable.push_back(l);
        else
            refused.push_back(readable.size() + refused.size() + 2);
    }
    const ImportPlan back = planImport(exported, &findByKey);
    if (back.errors.size() != refused.size() || back.lines.size() != readable.size())
        fault("an export does not read back");
    for (std::size_t i = 0; i < refused.size(); ++i)
        if (back.errors[i].line != refused[i]) fault("an export's line with a zero byte is refused on another line");
    for (std::size_t i = 0; i < readable.size(); ++i)
        if (back.lines[i].key != readable[i].key || back.lines[i].bytes != readable[i].line)
            fault("an export reads back changed");

    const ImportPlan plan = planImport(parts.size() > 2 ? parts[2] : std::string_view(), &findByKey);
    for (const ImportLine& l : plan.lines)
        if (l.bytes.empty() || l.bytes.size() > kLineCapacity || l.bytes.find('\0') != std::string::npos)
            fault("an import line a tag line cannot hold");
    return 0;
}
