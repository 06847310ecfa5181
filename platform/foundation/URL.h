// A URL split into its parts (scheme://user@host:port/path?query#fragment), with
// percent-encoding, decoded path components and query items. Parts are kept in their encoded
// form; the accessors named "decoded" undo the encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;  // none: the item has no "="
    bool operator==(const URLQueryItem&) const = default;
};

class URL {
public:
    // Characters left as they are by percentEncode; every other byte becomes %XX.
    enum class Allowed {
        Path,  // unreserved, sub-delimiters, ":", "@", "/"
        Query,  // as Path, and "?"
        QueryValue,  // as Query, but not "&", "=", "+" (one name or value of a query item)
        Fragment,  // as Query
        Component,  // unreserved only: a text that must stay one opaque piece
    };
    static std::string percentEncode(std::string_view text, Allowed allowed);
    // Nothing when a "%" is not followed by two hexadecimal digits.
    static std::optional<std::string> percentDecode(std::string_view text);

    // Nothing for text that is not a URL: no scheme, bytes outside printable ASCII (encode
    // them first), a bad escape, or a port that is not a number up to 65535.
    static std::optional<URL> parse(std::string_view text);
    // A file URL for an absolute path, encoded.
    static URL fileURL(const std::string& path);

    std::string string() const;

    const std::string& scheme() const { return scheme_; }  // lower case
    const std::string& user() const { return user_; }
    const std::string& host() const { return host_; }
    std::optional<int> port() const { return port_; }
    const std::string& path() const { return path_; }  // encoded
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }
    bool hasAuthority() const { return hasAuthority_; }

    void setScheme(std::string scheme);
    void setHost(std::string host)
    {
        host_ = std::move(host);
        hasAuthority_ = true;
    }
    void setPort(std::optional<int> port) { port_ = port; }
    // The path as encoded text ("/a%20b").
    void setPath(std::string encodedPath) { path_ = std::move(encodedPath); }
    void setQuery(std::optional<std::string> encodedQuery) { query_ = std::move(encodedQuery); }
    void setFragment(std::optional<std::string> encodedFragment) { fragment_ = std::move(encodedFragment); }

    std::string decodedPath() const;
    // The decoded segments of the path, without empty ones ("/a//b/" -> "a", "b").
    std::vector<std::string> pathComponents() const;
    std::string lastPathComponent() const;
    // The text after the last "." of the last component ("" when there is none).
    std::string pathExtension() const;

    // The query split at "&" and "=", each part decoded ("+" stays "+").
    std::vector<URLQueryItem> queryItems() const;
    // Replaces the query with the items, each name and value encoded (an empty list removes it).
    void setQueryItems(const std::vector<URLQueryItem>& items);

private:
    std::string scheme_, user_, host_, path_;
    std::optional<int> port_;
    std::optional<std::string> query_, fragment_;
    bool hasAuthority_ = false;
};

}  // namespace fnd
