/*
 * Logs the message of each failure passed in, then marks the current user when the error's code
 * means a refused session.
 */
#include "ParseErrorHandlingController.h"

#include "CloudErrorClassification.h"
#include "CloudLog.h"
#include "OrbitraUserAccount.h"

#include <CloudError.h>

namespace app {

void ParseErrorHandlingController::handleParseError_logMessage(const fnd::Error* error, const std::string& logMessage)
{
    // Logged before the code is examined, so errors of other kinds leave their line too.
    CloudLog(logMessage);
    long code = CloudErrorClassification::parseCode(error);
    if (code == cloud::kInvalidSessionToken || code == cloud::kSessionMissing) _handleInvalidSessionTokenError();
}

void ParseErrorHandlingController::_handleInvalidSessionTokenError()
{
    OrbitraUserAccount::setCurrentUserHasInvalidToken();
}

}  // namespace app
