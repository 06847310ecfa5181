/*
 * Reads the weather service's wall-clock texts into calendar fields, turns those into a single
 * minute count, and uses that count to cut one night out of the hourly list. CutNight parses the
 * summary's sunset and sunrise first, then scans the hours forward twice: once for the start, once
 * for the end. It relies on the list being in time order. Input it cannot read ends in an empty
 * array and a log line, not an exception.
 */
#include "AstroWeatherNight.h"

#include <cstdio>

namespace tonight {

namespace {

// The caller must make sure that at + count lies inside the text; parse does so by checking the
// length first. On a non-digit the target keeps its old value.
bool Digits(const std::string& text, size_t at, size_t count, int* value)
{
    int v = 0;
    for (size_t i = at; i < at + count; i++) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

// Days from 1970-01-01 to the proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // Years are counted from March, so the leap day falls at the end of a year. For 1970-01-01: y
    // 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int DaysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be 1 to 12, as it indexes the table.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

int64_t WeatherTime::minutes() const { return (DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute; }

std::optional<WeatherTime> WeatherTime::parse(const std::string& text)
{
    // yyyy-MM-ddTHH:mm
    if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':')
        return std::nullopt;
    WeatherTime t;
    if (!Digits(text, 0, 4, &t.year) || !Digits(text, 5, 2, &t.month) || !Digits(text, 8, 2, &t.day) ||
        !Digits(text, 11, 2, &t.hour) || !Digits(text, 14, 2, &t.minute))
        return std::nullopt;
    // The month is tested before DaysInMonth uses it, so this order must stay. Digits yields no
    // negative numbers, hence the missing lower bounds for hour and minute.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
        t.minute > 59)
        return std::nullopt;
    return t;
}

std::optional<WeatherTime> WeatherTime::parse(const nlohmann::json& value)
{
    if (!value.is_string()) return std::nullopt;
    return parse(value.get_ref<const std::string&>());
}

nlohmann::json CutNight(const nlohmann::json& hourly, const nlohmann::json& nightlySummary)
{
    const long long n = hourly.is_array() ? static_cast<long long>(hourly.size()) : 0;
    const long long last = n - 1;
    auto timeAt = [&](long long i) -> std::optional<int64_t> {
        // A list that is not an array has n = 0, so the index test also keeps it from being
        // indexed.
        if (i < 0 || i >= n || !hourly[size_t(i)].is_object()) return std::nullopt;
        const auto found = hourly[size_t(i)].find("time");
        if (found == hourly[size_t(i)].end()) return std::nullopt;
        const std::optional<WeatherTime> t = WeatherTime::parse(*found);
        return t ? std::optional<int64_t>(t->minutes()) : std::nullopt;
    };
    const nlohmann::json* sunsetValue = nullptr;
    const nlohmann::json* sunriseValue = nullptr;
    if (nightlySummary.is_object()) {
        if (auto it = nightlySummary.find("sunset"); it != nightlySummary.end()) sunsetValue = &*it;
        if (auto it = nightlySummary.find("sunrise_next"); it != nightlySummary.end()) sunriseValue = &*it;
    }
    const std::optional<WeatherTime> sunset = sunsetValue ? WeatherTime::parse(*sunsetValue) : std::nullopt;
    // A null or missing sunrise means "to the end of the data"; one that is present but unreadable
    // means no night.
    const bool toEnd = !sunriseValue || sunriseValue->is_null();
    const std::optional<WeatherTime> sunrise = toEnd ? std::nullopt : WeatherTime::parse(*sunriseValue);

    long long start = 0, end = -1;
    // Without a sunset, or with a sunrise that cannot be read, there is no night to cut.
    if (sunset && (toEnd || sunrise)) {
        // The first hour that begins after sunset (or the first unreadable one, or the last).
        while (true) {
            const std::optional<int64_t> t = timeAt(start);
            if (!t || *t > sunset->minutes() || start >= last) break;
            start++;
        }
        if (!timeAt(start)) {
            // The scan stopped at an hour that cannot be read: no night starts there.
            end = start - 1;
        } else if (toEnd) {
            end = last;
        } else {
            // With hourly entries, sunset 19:30 and sunrise 06:10, start is 20:00, the scan stops
            // at 07:00 and end is 06:00.
            long long j = start;
            while (true) {
                // The time may be dereferenced because start was checked above and each later j is
                // checked before the next round.
                if (*timeAt(j) > sunrise->minutes() || j >= last) break;
                j++;
                if (!timeAt(j)) break;
            }
            // The hour before the one that stopped the scan: also when the data ran out.
            end = j - 1;
        }
    }
    if (start <= end && start < n && end < n) {
        nlohmann::json night = nlohmann::json::array();
        for (long long i = start; i <= end; i++) night.push_back(hourly[size_t(i)]);
        return night;
    }
    std::fprintf(stderr, "[AstroWeather] Invalid range: start=%lld, end=%lld, total=%lld\n", start, end, n);
    return nlohmann::json::array();
}

}  // namespace tonight
