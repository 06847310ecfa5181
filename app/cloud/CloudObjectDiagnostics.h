// How records and users are named in log lines, and whether one was ever saved to the server.
#pragma once

#include <Object.h>

#include <string>

namespace app {

class CloudObjectDiagnostics {
public:
    // "<class> '<title>' (<id>)", or "<class> <id>"; a record never saved shows "local <uuid>",
    // "local only" or "local only - data unavailable" in place of the identifier.
    static std::string logName(const cloud::Object& object);
    static bool onlyExistsLocally(const cloud::Object& object) { return object.objectId().empty(); }
};

}  // namespace app
