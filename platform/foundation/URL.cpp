/*
 * Splits a URL into parts, joins them again, and gives decoded views of path and query. The parts
 * stay percent-encoded as stored: parse cuts the text without decoding, and string puts the pieces
 * back together. Decoding happens on demand in decodedPath, pathComponents and queryItems, after
 * the splitting, so an escaped separator is not mistaken for a real one. fileURL and setQueryItems
 * go the other way and encode plain text before storing it.
 */
#include "URL.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace fnd {

namespace {

bool IsUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool IsSubDelimiter(unsigned char c)
{
    return std::string_view("!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsAllowed(unsigned char c, URL::Allowed allowed)
{
    if (IsUnreserved(c)) return true;
    switch (allowed) {
    case URL::Allowed::Component: return false;
    case URL::Allowed::Path: return IsSubDelimiter(c) || c == ':' || c == '@' || c == '/';
    case URL::Allowed::Query:
    case URL::Allowed::Fragment: return IsSubDelimiter(c) || c == ':' || c == '@' || c == '/' || c == '?';
    case URL::Allowed::QueryValue:
        // "&" and "=" would be read as separators between or within items, and many form decoders
        // turn "+" into a space, so these three are escaped in names and values.
        return (IsSubDelimiter(c) && c != '&' && c != '=' && c != '+') || c == ':' || c == '@' || c == '/' || c == '?';
    }
    return false;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Printable ASCII without space, and every "%" starting a valid escape.
bool IsWellFormed(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7f) return false;
        // An escape needs two more characters: "%2F" passes, while "%2" at the end of the text
        // fails the length test before the digits are read.
        if (c == '%' && (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0)) return false;
    }
    return true;
}

}  // namespace

std::string URL::percentEncode(std::string_view text, Allowed allowed)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // The unsigned value keeps the table index within 0 to 15 for bytes from 0x80 up. The byte
        // 0xE9 splits into 14 and 9 and becomes "%E9".
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsAllowed(c, allowed)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// One malformed escape rejects the whole text. A "+" stays a plus sign, and the resulting bytes
// are not checked for being valid UTF-8.
std::optional<std::string> URL::percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::optional<URL> URL::parse(std::string_view text)
{
    if (!IsWellFormed(text)) return std::nullopt;
    URL url;
    // scheme ":"
    const size_t colon = text.find(':');
    if (colon == 0 || colon == std::string_view::npos || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        url.scheme_ += static_cast<char>(std::tolower(c));
    }
    std::string_view rest = text.substr(colon + 1);
    // The fragment is cut off first, then the query, so a "?" after the "#" stays in the fragment.
    // Both are optional values, which keeps "a:b?" with its empty query distinct from "a:b".
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment_ = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const size_t question = rest.find('?'); question != std::string_view::npos) {
        url.query_ = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        url.hasAuthority_ = true;
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        // The last "@" ends the user part, so an earlier one remains within it.
        if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
            url.user_ = std::string(authority.substr(0, at));
            authority.remove_prefix(at + 1);
        }
        // A port follows the last ":" outside an IPv6 literal's brackets.
        const size_t bracket = authority.rfind(']');
        // In "[::1]:8080" the last colon, at 5, follows the bracket at 4 and starts the port. In
        // "[::1]" the last colon is at 2, inside the brackets, so there is no port.
        const size_t portColon = authority.rfind(':');
        if (portColon != std::string_view::npos && (bracket == std::string_view::npos || portColon > bracket)) {
            const std::string_view digits = authority.substr(portColon + 1);
            // An empty port, as in "host:", is accepted and treated as none given.
            if (!digits.empty()) {
                int port = 0;
                const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), port);
                // from_chars stops at the first character it cannot use, so the end pointer must
                // be checked to reject "80a". It reports overflow through ec, and it accepts a
                // minus sign, hence the lower limit.
                if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() || port < 0 || port > 65535)
                    return std::nullopt;
                url.port_ = port;
            }
            authority = authority.substr(0, portColon);
        }
        url.host_ = std::string(authority);
    }
    url.path_ = std::string(rest);
    return url;
}

URL URL::fileURL(const std::string& path)
{
    URL url;
    url.scheme_ = "file";
    url.hasAuthority_ = true;
    url.path_ = percentEncode(path, Allowed::Path);
    return url;
}

void URL::setScheme(std::string scheme)
{
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    scheme_ = std::move(scheme);
}

std::string URL::string() const
{
    std::string out = scheme_ + ":";
    if (hasAuthority_) {
        out += "//";
        if (!user_.empty()) out += user_ + "@";
        out += host_;
        if (port_) out += ":" + std::to_string(*port_);
    }
    out += path_;
    // Tests for presence, not content, so an empty query or fragment keeps its mark.
    if (query_) out += "?" + *query_;
    if (fragment_) out += "#" + *fragment_;
    return out;
}

// A path with a malformed escape is returned as stored.
std::string URL::decodedPath() const { return percentDecode(path_).value_or(path_); }

std::vector<std::string> URL::pathComponents() const
{
    std::vector<std::string> components;
    // Splitting comes before decoding, so "/a%2Fb/c" gives "a/b" and "c". Empty segments from
    // leading, doubled or trailing slashes are left out.
    for (size_t start = 0; start <= path_.size();) {
        const size_t end = std::min(path_.find('/', start), path_.size());
        if (end > start)
            components.push_back(percentDecode(std::string_view(path_).substr(start, end - start)).value_or(""));
        start = end + 1;
    }
    return components;
}

std::string URL::lastPathComponent() const
{
    const auto components = pathComponents();
    return components.empty() ? std::string() : components.back();
}

std::string URL::pathExtension() const
{
    const std::string last = lastPathComponent();
    const size_t dot = last.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".profile" has none, while "a.tar.gz"
    // gives "gz".
    return dot == std::string::npos || dot == 0 ? std::string() : last.substr(dot + 1);
}

std::vector<URLQueryItem> URL::queryItems() const
{
    std::vector<URLQueryItem> items;
    if (!query_) return items;
    const std::string_view query = *query_;
    // "a=1&b&&c=" gives three items: a with "1", b without a value, and c with an empty value. The
    // empty piece is skipped.
    for (size_t start = 0; start <= query.size();) {
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string_view piece = query.substr(start, end - start);
        if (!piece.empty()) {
            // Only the first "=" separates, so "a=b=c" has the value "b=c". Without one, substr
            // takes the whole piece as the name.
            const size_t equals = piece.find('=');
            URLQueryItem item;
            item.name = percentDecode(piece.substr(0, equals)).value_or("");
            if (equals != std::string_view::npos) item.value = percentDecode(piece.substr(equals + 1)).value_or("");
            items.push_back(std::move(item));
        }
        start = end + 1;
    }
    return items;
}

void URL::setQueryItems(const std::vector<URLQueryItem>& items)
{
    if (items.empty()) {
        // No items means no query at all, so string writes no trailing "?".
        query_.reset();
        return;
    }
    std::string query;
    for (const auto& item : items) {
        if (!query.empty()) query += '&';
        query += percentEncode(item.name, Allowed::QueryValue);
        // An item without a value is written as its bare name, which queryItems reads back the
        // same way.
        if (item.value) query += "=" + percentEncode(*item.value, Allowed::QueryValue);
    }
    query_ = std::move(query);
}

}  // namespace fnd
