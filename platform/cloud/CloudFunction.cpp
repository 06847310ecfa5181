/*
 * Posts to a server function through the shared client and unwraps the "result" member of the
 * reply.
 */
#include "CloudFunction.h"

#include "Client.h"

namespace cloud {

void CloudFunction::callFunctionInBackground(const std::string& name, const nlohmann::json& params, ResultBlock block)
{
    Client::shared().request("POST", "functions/" + name, params.is_null() ? nlohmann::json::object() : params,
                             [block](const nlohmann::json& reply, const fnd::Error* error) {
                                 nlohmann::json result;
                                 // A successful reply without this member gives the block a null
                                 // result and a null error.
                                 if (!error && reply.is_object() && reply.contains("result")) result = reply["result"];
                                 if (block) block(result, error);
                             });
}

}  // namespace cloud
