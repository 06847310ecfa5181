// One HTTP request as the URL session sends it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace net {

struct HTTPRequest {
    std::string method = "GET";  // GET, POST, PUT, DELETE, PATCH, HEAD
    std::string url;  // http:// or https:// only
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Seconds without any byte moving (connecting included) before the request fails.
    double timeout = 60;
    // Seconds the whole transfer may take; 0 for no limit.
    double resourceTimeout = 0;
    // The largest reply body accepted. Unset: URLSession::kDefaultMaxDataBytes for replies kept
    // in memory, no limit for downloads to a file.
    std::optional<size_t> maxResponseBytes;
    int maxRedirects = 10;
    // Follows redirects only to the origin (scheme, host and port) of the address asked: set on
    // requests whose headers carry credentials, which must not reach another server. A redirect
    // elsewhere fails the request.
    bool sameOriginRedirectsOnly = false;
    // A request to an https address follows no redirect to a plain http one (such a redirect
    // fails it); an http request may still be redirected to https.
    bool noLessSafeRedirects = false;

    HTTPRequest() = default;
    HTTPRequest(std::string method, std::string url) : method(std::move(method)), url(std::move(url)) {}
    HTTPRequest& header(std::string name, std::string value)
    {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

}  // namespace net
