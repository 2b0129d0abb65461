// make-sample-bbs DIR [--native]: builds a small sample BBS installation in
// DIR for trying the program (see the README's demo).
#include <cstdio>
#include <cstring>
#include <exception>

#include "tools/bbs_builder.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make-sample-bbs DIR [--native]\n");
        return 2;
    }
    marq::tools::SampleOptions options;
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--native") == 0) options.nativePaths = true;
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
