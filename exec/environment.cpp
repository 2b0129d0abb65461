#include "exec/environment.h"

#include <string>

#include "platform/ascii.h"

extern char** environ;

namespace marq {

Text getEnvironment(std::string_view name) {
    std::string wanted(name.substr(0, kEnvironmentNameLength));
    for (char& c : wanted) c = platform::asciiUpper(c);
    // The entries are searched directly rather than through getenv(), which
    // would also accept a name holding "=" and compare only up to it.
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string_view entry(*e);
        std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        if (entry.substr(0, eq) == wanted) return Text(entry.substr(eq + 1));
    }
    return Text();
}

}  // namespace marq
