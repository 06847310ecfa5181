/*
 * Converts message text to nlohmann JSON values and back. Reading scans the nesting depth first,
 * then lets the library parse with exceptions off, and hands over the value only on success.
 * Writing walks the value recursively with its own routines, one for strings and one for
 * floating-point numbers, so that spacing, escapes and digits follow one fixed form.
 */
#include "HalcyonJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace {

// Also bounds the recursion of Write for parsed values, which calls itself once per level.
constexpr int kMaxDepth = 200;

// True when no array or object of the text opens more than kMaxDepth levels deep (brackets inside
// strings do not count).
bool NestingWithinLimit(const std::string& text)
{
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // A backslash hides just the next character: in \" the quote does not end the string,
            // while in \\" the second backslash clears the flag and the quote ends it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 200th open level passes, the 201st fails.
            if (++depth > kMaxDepth) return false;
        } else if (c == ']' || c == '}') {
            // Stray closing brackets can take the depth below 0; the parser rejects such text
            // afterwards.
            depth--;
        }
    }
    return true;
}

void WriteString(const std::string& text, std::string& out)
{
    out += '"';
    for (size_t i = 0; i < text.size(); i++) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and land in the
        // control-character branch.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                        static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
                // The line and paragraph separators, which end a line in script sources.
                out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
                // Skips the last two bytes of the three-byte sequence; the loop's own step passes
                // the first.
                i += 2;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void WriteDouble(double value, std::string& out)
{
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Locale-free "%.17g".
    char digits[32];
    // 17 significant digits read back as the same double: 0.1 is written as 0.10000000000000001,
    // and 2.0 as plain 2. The longest result, 24 characters, fits in the buffer.
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 17).ptr;
    out.append(digits, end);
}

void Write(const nlohmann::json& value, std::string& out)
{
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::object: {
        out += '{';
        bool first = true;
        // The library's default object is a sorted map, which gives the ascending order of names.
        for (const auto& [name, member] : value.items()) {
            if (!first) out += ", ";
            first = false;
            WriteString(name, out);
            out += ": ";
            Write(member, out);
        }
        out += '}';
        break;
    }
    case Type::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ", ";
            first = false;
            Write(element, out);
        }
        out += ']';
        break;
    }
    case Type::string: WriteString(value.get_ref<const std::string&>(), out); break;
    case Type::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case Type::number_integer: out += std::to_string(value.get<int64_t>()); break;
    // Kept apart from the signed case so that values above the int64_t maximum are not changed.
    case Type::number_unsigned: out += std::to_string(value.get<uint64_t>()); break;
    case Type::number_float: WriteDouble(value.get<double>(), out); break;
    default: out += "null"; break;
    }
}

}  // namespace

bool HalcyonParseJson(const std::string& text, nlohmann::json& out)
{
    if (!NestingWithinLimit(text)) return false;
    // With exceptions off, a syntax error comes back as a discarded value.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return false;
    out = std::move(parsed);
    return true;
}

std::string HalcyonJsonText(const nlohmann::json& value)
{
    std::string out;
    Write(value, out);
    return out;
}
