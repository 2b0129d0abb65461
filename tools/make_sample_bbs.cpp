// make-sample-bbs DIR [--native] [--tag "NAME=LINE"]...: builds a small
// sample BBS installation in DIR for trying the program (see the README's
// demo). --native stores host paths instead of DOS paths on drive C:;
// --tag puts a tag line for a user into the tag store.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/bbs_builder.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make-sample-bbs DIR [--native]\n");
        return 2;
    }
    marq::tools::SampleOptions options;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--native") == 0) {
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
            std::fprintf(stderr, "make-sample-bbs: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    options.exitInfo.user.name = "John Smith";
    options.exitInfo.user.handle = "Smithy";
    try {
        marq::tools::SampleInstallation inst = marq::tools::buildSampleInstallation(argv[1], options);
        std::printf("RA=%s\nnode directory: %s\nprogram directory: %s\n", inst.raPath.c_str(),
                    inst.nodeDir.c_str(), inst.doorDir.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sample-bbs: %s\n", e.what());
        return 1;
    }
    return 0;
}
