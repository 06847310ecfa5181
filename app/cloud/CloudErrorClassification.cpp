/*
 * Sorts errors by domain and code, so that callers can tell a backend failure that should halt
 * synchronising from one that concerns a single request.
 */
#include "CloudErrorClassification.h"

#include <CloudError.h>

namespace app {

std::string CloudErrorClassification::parseError(const fnd::Error& error)
{
    // The server names its own configuration when it has no mail service: said in the user's
    // terms instead.
    if (error.message.find("emailAdapter") != std::string::npos)
        return "The account server cannot send e-mail: no mail service is set up on it.";
    return error.message;
}

long CloudErrorClassification::parseCode(const fnd::Error* error)
{
    // Codes mean something only within their domain, so a foreign domain gives 0, as does a null
    // error.
    return error && error->domain == cloud::kDomain ? error->code : 0;
}

long CloudErrorClassification::taskCode(const fnd::Error* error)
{
    return error && error->domain == cloud::kTaskDomain ? error->code : 0;
}

bool CloudErrorClassification::shouldStopSynchronize(const fnd::Error* error)
{
    if (!error) return false;
    switch (parseCode(error)) {
    case cloud::kInternalServerError:
    case cloud::kConnectionFailed:
    case cloud::kExceededQuota:
    case cloud::kRequestLimitExceeded:
    case cloud::kSessionMissing:
    case cloud::kInvalidSessionToken: return true;
    default: break;
    }
    // An unreadable reply is reported in the system domain, where parseCode gives 0, so the switch
    // cannot catch it.
    return error->domain == cloud::kSystemDomain && error->code == cloud::kUnreadableReply;
}

}  // namespace app
