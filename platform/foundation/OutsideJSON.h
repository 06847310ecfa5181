// Reading JSON that comes from outside the program (server replies, device messages, files of
// other programs): a parse that refuses nesting deeper than a bound before the recursive parser
// and copies see it, and typed reads of members that never throw on a member of another type.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace fnd {

// The deepest nesting of arrays and objects accepted: far beyond any record the program exchanges,
// far below what the parser's and the copies' recursion can take on a thread's stack.
inline constexpr size_t kMaxOutsideJSONNesting = 200;

// True when no array or object of the text opens more than limit levels deep (brackets inside
// strings do not count).
bool JSONNestingWithin(std::string_view text, size_t limit = kMaxOutsideJSONNesting);

// The JSON value of text, or a discarded value (is_discarded()) when the text is not JSON or
// nests deeper than maxNesting. Never throws.
nlohmann::json parseOutsideJSON(std::string_view text, size_t maxNesting = kMaxOutsideJSONNesting);

// The value as T when it is of that type: strings, booleans, numbers (an integer type takes only
// a whole number within its range, a floating type any finite number) and JSON values (anything).
template <typename T>
std::optional<T> jsonAs(const nlohmann::json& value)
{
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        return value;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (value.is_string()) return value.get_ref<const std::string&>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (value.is_boolean()) return value.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (value.is_number_unsigned()) {
            const auto n = value.get<uint64_t>();
            if (n <= static_cast<uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(n);
        } else if (value.is_number_integer()) {
            const auto n = value.get<int64_t>();
            if (std::is_signed_v<T> ? n >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                                          n <= static_cast<int64_t>(std::numeric_limits<T>::max())
                                    : n >= 0 && static_cast<uint64_t>(n) <= std::numeric_limits<T>::max())
                return static_cast<T>(n);
        } else if (value.is_number_float()) {
            // Only a whole number that the type holds: a cast of anything else is undefined.
            const double d = value.get<double>();
            const double bound = std::ldexp(1.0, std::numeric_limits<T>::digits);
            if (std::isfinite(d) && d == std::floor(d) && d < bound && d >= (std::is_signed_v<T> ? -bound : 0.0))
                return static_cast<T>(d);
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (value.is_number()) {
            const double d = value.get<double>();
            if (std::isfinite(d)) return static_cast<T>(d);
        }
    } else {
        static_assert(std::is_same_v<T, void>, "no typed read for this type");
    }
    return std::nullopt;
}

// The member key of object as T; none when object is not an object, the member is absent, or it
// is of another type.
template <typename T>
std::optional<T> jsonMember(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return jsonAs<T>(*it);
}

// The member as T, or fallback when it is absent or of another type.
template <typename T>
T jsonMemberOr(const nlohmann::json& object, std::string_view key, T fallback)
{
    auto v = jsonMember<T>(object, key);
    return v ? std::move(*v) : std::move(fallback);
}
inline std::string jsonMemberOr(const nlohmann::json& object, std::string_view key, const char* fallback)
{
    return jsonMemberOr<std::string>(object, key, std::string(fallback));
}

// True when object has the member key and it is not of type T (a member to report as bad rather
// than read as absent).
template <typename T>
bool jsonMemberIsBad(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object()) return false;
    const auto it = object.find(key);
    return it != object.end() && !jsonAs<T>(*it);
}

}  // namespace fnd
