// make-sample-bbs DIR [--native] [--nodes N] [--tag "NAME=LINE"]...: builds
// a small sample BBS installation in DIR for trying the program (see the
// README's demo). --native stores host paths instead of DOS paths on drive
// C:; --nodes makes N node directories, each with a caller and a DOOR.SYS
// naming its node; --tag puts a tag line for a user into the tag store.
// It ends with the settings to use, as lines a shell can take.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/bbs_builder.h"

namespace {
constexpr char kUsage[] =
    "usage: make-sample-bbs DIR [--native] [--nodes N] [--tag \"NAME=LINE\"]...\n"
    "Builds a small sample BBS installation in DIR (a DOS tree on drive C:,\n"
    "for DOOR_DRIVE_C=DIR RA='C:\\RA'), with John Smith's drop files in NODE1.\n"
    "  --native          store host paths instead of DOS paths\n"
    "  --nodes N         node directories NODE1..NODEN (1 to 9), a caller in each\n"
    "  --tag NAME=LINE   put a tag line for the user NAME into the tag store\n"
    "  -h, --help        this text\n";
}  // namespace

int main(int argc, char** argv) {
    marq::tools::SampleOptions options;
    const char* directory = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argv[i][0] != '-') {
            if (directory != nullptr) {
                std::fprintf(stderr, "make-sample-bbs: one directory only (%s)\n%s", argv[i], kUsage);
                return 2;
            }
            directory = argv[i];
        } else if (std::strcmp(argv[i], "--native") == 0) {
            options.nativePaths = true;
        } else if (std::strcmp(argv[i], "--nodes") == 0 && i + 1 < argc) {
            const std::string n = argv[++i];
            if (n.size() != 1 || n[0] < '1' || n[0] > '9') {
                std::fprintf(stderr, "make-sample-bbs: --nodes takes 1 to 9 (%s)\n", n.c_str());
                return 2;
            }
            options.nodes = n[0] - '0';
        } else if (std::strcmp(argv[i], "--tag") == 0 && i + 1 < argc) {
            std::string tag = argv[++i];
            std::size_t eq = tag.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "make-sample-bbs: --tag takes NAME=LINE\n");
                return 2;
            }
            options.storedTagLines.emplace_back(tag.substr(0, eq), tag.substr(eq + 1));
        } else {
            std::fprintf(stderr, "make-sample-bbs: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (directory == nullptr) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    options.exitInfo.user.name = "John Smith";
    options.exitInfo.user.handle = "Smithy";
    marq::tools::UserFields jane;
    jane.name = "Jane Doe";
    jane.handle = "JD";
    jane.location = "Shelbyville";
    options.extraCallers = {jane};
    // Every node named in its DOOR.SYS, as a multi-node BBS does it.
    options.doorSys = true;
    try {
        marq::tools::SampleInstallation inst = marq::tools::buildSampleInstallation(directory, options);
        // Quoted for a shell, so that the lines can be pasted or eval'ed.
        if (!options.nativePaths) std::printf("DOOR_DRIVE_C='%s'\n", inst.root.c_str());
        // As a sysop writes it (RA='C:\RA'): the separator at its end is
        // the program's to add.
        std::string ra = inst.raPath;
        if (ra.size() > 1 && (ra.back() == '\\' || ra.back() == '/')) ra.pop_back();
        std::printf("RA='%s'\n", ra.c_str());
        for (std::size_t n = 0; n < inst.nodeDirs.size(); ++n)
            std::printf("# node %zu directory: %s\n", n + 1, inst.nodeDirs[n].c_str());
        std::printf("# program directory: %s\n", inst.doorDir.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sample-bbs: %s\n", e.what());
        return 1;
    }
    return 0;
}
