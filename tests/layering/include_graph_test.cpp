/*
 * Runs the include-graph checker on the real source tree, which must give no faults, and then on
 * copies of that tree, each with one fault planted in it. A planted case copies the tree, records
 * the faults already there, applies its edits, checks again and keeps just the texts that are new.
 * Exactly one must remain, and it must contain the piece the case's row names. The rows quote real
 * file names and lines of the sources, so a change to those can mean a change here too.
 */
#include "layering/include_graph.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace marq::testing {
namespace {

namespace fs = std::filesystem;

// A copy of the sources' tree (the top CMakeLists.txt, HACKING.md, the
// modules' folders) in a temporary directory, removed at the end.
class TreeCopy {
public:
    TreeCopy() {
        // mkdtemp writes the directory's final name over the X's in this buffer, so the string
        // must be writable and root_ can be set from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "marq-layering-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        const fs::path source(MARQ_SOURCE_DIR);
        fs::copy_file(source / "CMakeLists.txt", root_ / "CMakeLists.txt");
        fs::copy_file(source / "HACKING.md", root_ / "HACKING.md");
        // The folders come from the build file itself, so a module added there is copied without a
        // change here.
        for (const std::string& folder : moduleFolders(MARQ_SOURCE_DIR))
            fs::copy(source / folder, root_ / folder, fs::copy_options::recursive);
    }
    ~TreeCopy() {
        // With an error code remove_all reports a failure instead of throwing, which in a
        // destructor would end the test program.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Two objects holding the same root_ would both remove it, the first while the other was still
    // in use.
    TreeCopy(const TreeCopy&) = delete;
    TreeCopy& operator=(const TreeCopy&) = delete;

    std::string root() const { return root_.string(); }
    // A file that cannot be opened reads as empty text. The bench.h case relies on this: appending
    // to a file that is not there makes a new one.
    std::string read(const std::string& file) const {
        std::ifstream in(root_ / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void write(const std::string& file, const std::string& text) const {
        // The file's folder may be new as well, as door/foyer is.
        fs::create_directories((root_ / file).parent_path());
        std::ofstream(root_ / file, std::ios::binary | std::ios::trunc) << text;
    }

private:
    fs::path root_;
};

std::string listed(const std::vector<std::string>& faults) {
    std::string text;
    for (const std::string& f : faults) text += "\n  " + f;
    return text;
}

TEST(IncludeGraph, TheSourcesKeepTheLayeringHackingGives) {
    const std::vector<std::string> faults = includeGraphFaults(MARQ_SOURCE_DIR);
    EXPECT_TRUE(faults.empty()) << listed(faults);
}

// One fault planted in a copy of the sources' tree, so that the checker is
// seen to read the real document and the real includes and still catch it:
// the one fault more than the copy held before.
struct Edit {
    const char* file;  // null: no edit
    // Where: empty, put is appended; else the text replaced by put, or with
    // put empty the whole line that holds it taken out.
    const char* find;
    const char* put;
};

struct Planted {
    const char* name;
    // A row with one edit leaves the second zeroed, so its file is null and the loop passes over
    // it.
    Edit edits[2];
    const char* fault;  // a piece of the one fault the checker must report
};

// A table of circles left, put at the end of HACKING.md for the cases that
// need a listed circle.
constexpr const char* kTagToolCircleListed =
    "\n\n| Circle | Why |\n|---|---|\n| `tagtool/commands`, `tagtool/import_file` | planted |\n";

class PlantedFault : public ::testing::TestWithParam<Planted> {};

TEST_P(PlantedFault, IsTheOneFaultFound) {
    const Planted& p = GetParam();
    const TreeCopy copy;
    // What the sources hold already is the other test's to report.
    const std::vector<std::string> before = includeGraphFaults(copy.root());

    // Edits are applied in order, each reading what is on disk by then, so a second edit of the
    // same file would build on the first.
    for (const Edit& e : p.edits) {
        if (e.file == nullptr) continue;
        std::string text = copy.read(e.file);
        if (*e.find == '\0') {
            text += e.put;
        } else {
            const std::size_t at = text.find(e.find);
            // Stops the case when the sources have moved on from the row's text; otherwise at
            // would be npos and the edit meaningless.
            ASSERT_NE(at, std::string::npos) << e.file << " holds no \"" << e.find << "\" any more";
            if (*e.put != '\0') {
                // Just the first occurrence is replaced, so find must be long enough to pick out
                // the right place.
                text.replace(at, std::string(e.find).size(), e.put);
            } else {
                // On the first line rfind gives npos, and adding 1 wraps it to 0, the start of the
                // text. For "ab\ncd\nef" with "d" found at 4, start is 3 and end is 5, so three
                // characters go and "ab\nef" is left.
                const std::size_t start = text.rfind('\n', at) + 1, end = text.find('\n', at);
                text.erase(start, end == std::string::npos ? std::string::npos : end + 1 - start);
            }
        }
        copy.write(e.file, text);
    }

    std::vector<std::string> faults;
    for (const std::string& f : includeGraphFaults(copy.root()))
        if (std::find(before.begin(), before.end(), f) == before.end()) faults.push_back(f);
    // Must stop here on a wrong count, since front() below needs an element.
    ASSERT_EQ(faults.size(), 1u) << listed(faults);
    EXPECT_NE(faults.front().find(p.fault), std::string::npos) << faults.front();
}

// ACircleThroughAnExceptedInclude shows that a listed exception to the rooms' order does not
// excuse a circle. AListedCircleOthersJoined plants the same include as ACircleOfTwo but also
// lists two units; its piece names a third, tagtool/store_lines, so a listing that names only some
// of a circle's units does not cover it.
const Planted kPlanted[] = {
    {"AnIncludeUpTheModules",
     {{"platform/dos_error.h", "", "#include \"support/counted_string.h\"\n"}},
     "platform/dos_error.h includes support/counted_string.h: support is not among the links of platform"},
    {"AnIncludeAcrossToAModuleNotLinked",
     {{"console/emulate_local.cpp", "", "#include \"exec/environment.h\"\n"}},
     "console/emulate_local.cpp includes exec/environment.h: exec is not among the links of console"},
    {"AnIncludeUpTheRooms",
     {{"door/runtime/fossil.cpp", "", "#include \"door/sysop/status_line.h\"\n"}},
     "door/runtime/fossil.cpp includes door/sysop/status_line.h: against the order of door/'s rooms"},
    {"AnIncludeOfTheWiringFromARoom",
     {{"door/chat/chat_line.cpp", "", "#include \"door/door_wiring.h\"\n"}},
     "door/chat/chat_line.cpp includes door/door_wiring.h: against the order"},
    {"AUseAgainstTheOrderTakenOffTheList",
     {{"HACKING.md", "| `door/input/key_input` | `door/screen/output` |", ""}},
     "door/input/key_input.cpp includes door/screen/output.h: against the order"},
    {"AListedUseNoIncludeMakes",
     {{"HACKING.md", "| Unit | includes | Why |\n|---|---|---|\n",
       "| Unit | includes | Why |\n|---|---|---|\n| `door/runtime/fossil` | `door/chat/chat` | planted |\n"}},
     "lists door/runtime/fossil including door/chat/chat against the rooms' order, but no such include"},
    {"ACircleOfTwo",
     {{"tagtool/import_file.cpp", "", "#include \"tagtool/commands.h\"\n"}},
     "a circle of includes between tagtool/commands, tagtool/import_file"},
    {"ACircleThroughAnExceptedInclude",
     {{"door/screen/output.cpp", "", "#include \"door/input/key_input.h\"\n"}},
     "a circle of includes between door/input/key_input, door/screen/output"},
    {"AListedCircleOthersJoined",
     {{"HACKING.md", "", kTagToolCircleListed},
      {"tagtool/import_file.cpp", "", "#include \"tagtool/commands.h\"\n"}},
     "a circle of includes between tagtool/commands, tagtool/import_file, tagtool/store_lines"},
    {"AListedCircleNoIncludesMake",
     {{"HACKING.md", "", kTagToolCircleListed}},
     "lists a circle between tagtool/commands, tagtool/import_file, which the includes do not make"},
    {"LinksTheDocumentDoesNotGive",
     {{"CMakeLists.txt", "marq_module(marq_console console marq_support)",
       "marq_module(marq_console console marq_support marq_exec)"}},
     "HACKING.md gives console/ the Links"},
    {"ARoomTheTableDoesNotList",
     {{"door/foyer/bench.h", "", "#pragma once\n"}},
     "door/foyer/ is a room that HACKING.md's table of door/'s rooms does not list"},
    {"AnIncludeOfAFileNotThere",
     {{"app/usage_text.cpp", "", "#include \"app/usage_texts.h\"\n"}},
     "app/usage_text.cpp includes app/usage_texts.h, which is not there"},
};

// Each row's name becomes part of a test name, so googletest needs it unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(IncludeGraph, PlantedFault, ::testing::ValuesIn(kPlanted),
                         [](const ::testing::TestParamInfo<Planted>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace marq::testing
