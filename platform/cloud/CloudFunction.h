// Calls of the server's cloud functions by name.
#pragma once

#include <Error.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace cloud {

class CloudFunction {
public:
    using ResultBlock = std::function<void(const nlohmann::json& result, const fnd::Error* error)>;
    // POSTs params to "functions/<name>" and hands over the function's result (null on error).
    static void callFunctionInBackground(const std::string& name, const nlohmann::json& params, ResultBlock block);
};

}  // namespace cloud
