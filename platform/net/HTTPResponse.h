// The reply to an HTTP request: status, headers of the final reply (after redirects) and body.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace net {

struct HTTPResponse {
    long statusCode = 0;  // 0 when no reply arrived
    std::string url;  // the URL that answered, after redirects
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // empty for downloads to a file
    std::string headerText;  // the final reply's status line and header lines as received

    // The first header called name (compared without case), or "".
    std::string header(const std::string& name) const;
};

}  // namespace net
