#include <GlimmeraApi/GlimmeraURLEncoding.h>

namespace {

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

template <class Allowed>
std::string escape(const std::string& text, Allowed allowed)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Every byte of a multi-byte UTF-8 sequence is escaped, so no character is ever split.
    for (unsigned char c : text) {
        if (allowed(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string GlimmeraPercentEscapedStringFromString(const std::string& text)
{
    return escape(text, [](unsigned char c) { return isUnreserved(c) || c == '/' || c == '?'; });
}

std::string GlimmeraPercentEscapedPathSegment(const std::string& text)
{
    if (text == "." || text == "..") return text == "." ? "%2E" : "%2E%2E";
    return escape(text, isUnreserved);
}
