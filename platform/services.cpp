#include "platform/services.h"

#include "platform/directory_cache.h"

namespace marq::platform {

namespace {
Services gServices;
// The console tells its bell and standard output to whichever view is
// installed at the time.
LocalConsole gConsole(&gServices.view);
}  // namespace

Services& services() { return gServices; }
LocalConsole& localConsole() { return gConsole; }

void flushBeforeWait() {
    if (gServices.line != nullptr) gServices.line->flush();
    if (gServices.view != nullptr) gServices.view->present(gConsole);
    // While the program waits, other nodes and child programs change the
    // directories: what was learnt of them is not taken beyond a wait.
    forgetDirectories();
}

ScopedServices::ScopedServices(const Services& s) : saved_(gServices) {
    gServices = s;
    gConsole.reset();
}

// Nested scopes must end in reverse order, or a finished set comes back.
ScopedServices::~ScopedServices() { gServices = saved_; }

}  // namespace marq::platform
