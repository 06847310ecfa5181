// A small cache of web replies in a folder of their own: one file per request URL, named by the
// URL's SHA-256 so that nothing of the URL (a key in its query) shows in the folder. It holds at
// most a fixed number of replies, dropping the least recently stored first, and never reads back
// a file larger than the reply bound.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tonight {

class AstroWeatherReplyCache {
public:
    AstroWeatherReplyCache(std::string folder, size_t maxEntries, size_t maxBytes);

    std::optional<std::string> lookup(const std::string& url) const;
    // Keeps the body for the URL (replacing an older one) and trims the folder to the bound.
    void store(const std::string& url, const std::string& body) const;
    // The file a URL's reply is kept in.
    std::string pathFor(const std::string& url) const;

private:
    std::string folder_;
    size_t maxEntries_, maxBytes_;
};

}  // namespace tonight
