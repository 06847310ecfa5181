#include "CloudError.h"

namespace cloud {

fnd::Error makeError(long code, std::string message)
{
    fnd::Error error;
    error.domain = kDomain;
    error.code = code;
    error.message = std::move(message);
    return error;
}

fnd::Error errorFromReply(long httpStatus, const nlohmann::json& body, const fnd::Error* transport)
{
    if (body.is_object() && body.contains("code") && body["code"].is_number_integer()) {
        std::string text = body.value("error", std::string());
        if (text.empty()) text = "The server refused the request.";
        fnd::Error error = makeError(body["code"].get<long>(), text);
        error.userInfo["status"] = httpStatus;
        return error;
    }
    if (transport && httpStatus == 0)
        return makeError(kConnectionFailed, "The connection to the server failed: " + transport->message);
    fnd::Error error =
        makeError(kConnectionFailed, "The server answered with status " + std::to_string(httpStatus) + ".");
    error.userInfo["status"] = httpStatus;
    return error;
}

}  // namespace cloud
