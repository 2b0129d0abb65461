/*
 * Puts four candidates in order of preference through name qualification, an attribute test and
 * access(), and stops at the first that passes all three.
 */
#include "exec/swap_directory.h"

#include <unistd.h>

#include <array>

#include "exec/environment.h"
#include "exec/name_qualification.h"

namespace marq {

bool findSwapDirectory(Text& directory) {
    const std::array<Text, 4> candidates = {getEnvironment("TMP"), getEnvironment("TEMP"), Text(".\\"), Text("\\")};
    for (const Text& candidate : candidates) {
        if (candidate.empty()) continue;
        // A copy, since the candidates are const; after the checks this name is the result.
        Text name = candidate;
        NameInfo info = qualifyName(name, false);
        if (!info.ok()) continue;
        std::uint8_t attributes = info.attributes();
        if ((attributes & kAttributeDirectory) == 0 || (attributes & kAttributeReadOnly) != 0) continue;
        // Creating a file needs search permission as well as write.
        if (access(info.directory.c_str(), W_OK | X_OK) != 0) continue;
        directory = name;
        return true;
    }
    // directory is assigned only on success, so here the caller's old value still stands.
    return false;
}

}  // namespace marq
