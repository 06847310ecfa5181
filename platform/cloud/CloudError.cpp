/*
 * Builds the client's error values. errorFromReply() tries three sources in turn: the code in the
 * server's reply, then the transport failure, then the bare HTTP status. The last two share
 * kConnectionFailed, the code on which Client::send() tries again.
 */
#include "CloudError.h"

#include <OutsideJSON.h>
#include <URLError.h>

namespace cloud {

fnd::Error makeError(long code, std::string message)
{
    fnd::Error error;
    error.domain = kDomain;
    error.code = code;
    error.message = std::move(message);
    return error;
}

fnd::Error unreadableReply(const std::string& member)
{
    fnd::Error error;
    error.domain = kSystemDomain;
    error.code = kUnreadableReply;
    error.message = member.empty() ? "The server's reply was not in a readable format."
                                   : "The server's reply has an unreadable \"" + member + "\" member.";
    return error;
}

fnd::Error errorFromReply(long httpStatus, const nlohmann::json& body, const fnd::Error* transport)
{
    // The integer test keeps a code such as 101.5 from being cut to 101. The server's code wins
    // even if a transport error is present, as it tells more.
    if (auto code = fnd::jsonMember<long>(body, "code"); code && body["code"].is_number_integer()) {
        std::string text = fnd::jsonMemberOr(body, "error", "");
        if (text.empty()) text = "The server refused the request.";
        fnd::Error error = makeError(*code, text);
        error.userInfo["status"] = httpStatus;
        return error;
    }
    // An error in the HTTP domain only restates the status, so it falls through to the status text
    // at the end.
    if (transport && transport->domain != net::URLError::kHTTPDomain) {
        // A transfer that failed after the status line still failed: its text says why.
        std::string text = "The connection to the server failed: " + transport->message + ".";
        if (transport->is(net::URLError::kDomain, net::URLError::kTimedOut))
            text = "The server did not complete its reply in time.";
        else if (transport->is(net::URLError::kDomain, net::URLError::kDataLengthExceedsMaximum))
            text = "The server's reply was larger than the client accepts.";
        fnd::Error error = makeError(kConnectionFailed, text);
        // A zero status means there is none to report, so the key is left out.
        if (httpStatus) error.userInfo["status"] = httpStatus;
        return error;
    }
    fnd::Error error =
        makeError(kConnectionFailed, "The server answered with status " + std::to_string(httpStatus) + ".");
    error.userInfo["status"] = httpStatus;
    return error;
}

}  // namespace cloud
