// The weather service's times and the night cut: the hours of the seven-day hourly list that
// belong to one night. Pure functions, safe on any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tonight {

// A time as the service writes it, "yyyy-MM-dd'T'HH:mm", in the zone the request named. All
// times of one reply share that zone, so they are compared as the wall-clock times they are.
struct WeatherTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // Minutes since 1970-01-01 00:00 of the same wall clock, for ordering.
    int64_t minutes() const;
    // Strict: four-digit year, two-digit fields, valid calendar date and clock time, nothing after.
    static std::optional<WeatherTime> parse(const std::string& text);
    static std::optional<WeatherTime> parse(const nlohmann::json& value);
};

// Entries start to end of "hourly" for the summary's night: from the first hour that begins after
// "sunset" to the last hour that begins no later than "sunrise_next" (whose scan never takes the
// data's last entry), or to the end of the data when "sunrise_next" is null or missing. A night
// that cannot be cut (no hour after sunset, an unreadable hour where the night would start,
// unparsable summary times, a sunset missing) is empty, and
// "[AstroWeather] Invalid range: start=…, end=…, total=…" is logged.
nlohmann::json CutNight(const nlohmann::json& hourly, const nlohmann::json& nightlySummary);

}  // namespace tonight
