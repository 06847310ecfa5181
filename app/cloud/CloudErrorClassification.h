// How the cloud record layer judges an error: whether talking to the server makes no sense for
// now (stop synchronising; a change that failed so stays pinned and the next synchronisation
// carries it), and the codes of the backend's and the task library's domains.
#pragma once

#include <Error.h>

#include <string>

namespace app {

class CloudErrorClassification {
public:
    // The error's text as the user is shown it.
    static std::string parseError(const fnd::Error& error);
    // The code in the backend client's domain, else 0.
    static long parseCode(const fnd::Error* error);
    // The code in the task library's domain, else 0.
    static long taskCode(const fnd::Error* error);
    // Backend codes 1, 100, 140, 155, 206, 209, or an unreadable reply (3840); false for none.
    static bool shouldStopSynchronize(const fnd::Error* error);
    static bool canSynchronizeLater(const fnd::Error* error) { return shouldStopSynchronize(error); }
};

}  // namespace app
