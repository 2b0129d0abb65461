// make-sample-bbs DIR [--native] [--tag "NAME=LINE"]...: builds a small
// sample BBS installation in DIR for trying the program (see the README's
// demo). --native stores host paths instead of DOS paths on drive C:;
// --tag puts a tag line for a user into the tag store.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/bbs_builder.h"

namespace {
constexpr char kUsage[] =
    "usage: make-sample-bbs DIR [--native] [--tag \"NAME=LINE\"]...\n"
    "Builds a small sample BBS installation in DIR (a DOS tree on drive C:,\n"
    "for DOOR_DRIVE_C=DIR RA='C:\\RA'), with John Smith's drop file in NODE1.\n"
    "  --native          store host paths instead of DOS paths\n"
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
    try {
        marq::tools::SampleInstallation inst = marq::tools::buildSampleInstallation(directory, options);
        std::printf("RA=%s\nnode directory: %s\nprogram directory: %s\n", inst.raPath.c_str(),
                    inst.nodeDir.c_str(), inst.doorDir.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sample-bbs: %s\n", e.what());
        return 1;
    }
    return 0;
}
