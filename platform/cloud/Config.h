// The backend's remote configuration: the parameters of the last successful fetch ("config"),
// held for the process. Absent until a fetch succeeds; a failed fetch leaves it as it was.
#pragma once

#include "Error.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace cloud {

class Config {
public:
    // The parameters (an object), or nothing before the first successful fetch.
    static std::optional<nlohmann::json> current();
    // Fetches the configuration through the shared client; the completion (main loop) gets the
    // error of a failed fetch, or null.
    static void fetchInBackground(std::function<void(const fnd::Error* error)> completion);
    // Sets or clears the held configuration (tests, and a client started anew).
    static void setCurrent(std::optional<nlohmann::json> parameters);
};

}  // namespace cloud
