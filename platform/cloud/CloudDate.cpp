/*
 * Converts between the server's date texts and seconds since 1970, always through UTC calendar
 * functions so the local time zone plays no part. dateJSON() wraps the text of formatDate(), and
 * dateFromJSON() leads both accepted forms back to parseDate().
 */
#include "CloudDate.h"

#include <OutsideJSON.h>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace cloud {

std::optional<double> parseDate(const std::string& text)
{
    int y, mo, d, h, mi;
    double s;
    char z = 0;
    // Six fields are required and the zone letter is optional, so a text without "Z" is also read
    // as UTC.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf%c", &y, &mo, &d, &h, &mi, &s, &z) < 6) return std::nullopt;
    if (z != 'Z' && z != 0) return std::nullopt;
    // Seconds below 61 admit a leap second; the negated range test also refuses NaN.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || !(s >= 0 && s < 61)) return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    return static_cast<double>(timegm(&tm)) + s;
}

std::string formatDate(double seconds)
{
    // floor keeps the fraction positive before 1970: -0.25 becomes -1 and 750 ms,
    // "1969-12-31T23:59:59.750Z".
    double whole = std::floor(seconds);
    long millis = std::lround((seconds - whole) * 1000.0);
    // Rounding can fill the second: 1.9996 gives 1000 ms, carried over to 2.000.
    if (millis == 1000) {
        whole += 1;
        millis = 0;
    }
    std::time_t t = static_cast<std::time_t>(whole);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return buffer;
}

nlohmann::json dateJSON(double seconds) { return {{"__type", "Date"}, {"iso", formatDate(seconds)}}; }

std::optional<double> dateFromJSON(const nlohmann::json& value)
{
    if (value.is_string()) return parseDate(value.get<std::string>());
    if (fnd::jsonMemberOr(value, "__type", "") == "Date")
        if (auto iso = fnd::jsonMember<std::string>(value, "iso")) return parseDate(*iso);
    return std::nullopt;
}

}  // namespace cloud
