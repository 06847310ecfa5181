#pragma once
// A request as it goes on the wire and the head of the reply that came back.

#include <map>
#include <optional>
#include <string>

struct GlimmeraCaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using GlimmeraHeaderMap = std::map<std::string, std::string, GlimmeraCaseInsensitiveLess>;

struct GlimmeraHttpRequest {
    std::string method = "GET";
    std::string url;  // absolute address with its query
    GlimmeraHeaderMap headers;
    std::optional<std::string> body;
    double timeoutInterval = 60;  // seconds

    void setValue_forHTTPHeaderField(const std::string& value, const std::string& field) { headers[field] = value; }
};

struct GlimmeraHttpResponse {
    long statusCode = 0;
    std::string url;
    GlimmeraHeaderMap headers;  // the last reply's headers, after any redirect
};
