// Where every failure line of the cloud record layer passes: it is logged, and a refused session
// (codes 206 and 209) marks the current user, after which nothing is sent to the server until a
// new log-in.
#pragma once

#include <Error.h>

#include <string>

namespace app {

class ParseErrorHandlingController {
public:
    static void handleParseError_logMessage(const fnd::Error* error, const std::string& logMessage);
    static void _handleInvalidSessionTokenError();
};

}  // namespace app
