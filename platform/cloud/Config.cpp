/*
 * Fetches the remote parameters through the shared client and keeps them in one process-wide value
 * behind a mutex. current() and setCurrent() exchange whole copies under the lock, so a reader
 * never sees a half-written object.
 */
#include "Config.h"

#include "Client.h"

#include <mutex>

namespace cloud {

namespace {
std::mutex gMutex;
std::optional<nlohmann::json> gCurrent;
}  // namespace

std::optional<nlohmann::json> Config::current()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gCurrent;
}

void Config::setCurrent(std::optional<nlohmann::json> parameters)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gCurrent = std::move(parameters);
}

void Config::fetchInBackground(std::function<void(const fnd::Error* error)> completion)
{
    Client::shared().request("GET", "config", nullptr,
                             [completion](const nlohmann::json& result, const fnd::Error* error) {
                                 if (!error) {
                                     // find() gives end() for JSON that is not an object too, so
                                     // such a reply ends in the same error and the held value
                                     // stays.
                                     const auto params = result.find("params");
                                     if (params == result.end() || !params->is_object()) {
                                         const fnd::Error bad{"cloud", 107, "The configuration has no parameters"};
                                         if (completion) completion(&bad);
                                         return;
                                     }
                                     // Stored before the completion runs, so the completion can
                                     // already read the new parameters through current().
                                     setCurrent(*params);
                                 }
                                 if (completion) completion(error);
                             });
}

}  // namespace cloud
