// One row of a weather page's hour table: the nine texts of an hour entry, with the units the
// reply's "hourly_units" names for wind ("wind_speed_10m") and temperatures ("temperature_2m").
// A value that is missing or not a number shows as "–".
#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <array>

namespace tonight {

struct AstroWeatherHourlyTableViewCell {
    static constexpr int kColumns = 9;
    enum Column { Time, SkyQuality, CloudCover, Seeing, PrecipitationProb, Wind, Humidity, Temperature, DewPoint };

    QString time, skyQuality, cloudCover, seeing, precipitationProb, wind, humidity, temperature, dewPoint;

    // "21h", "3.4", "12%", "4", "0%", "12.3 km/h", "80%", "-3.0°C", "-5.2°C".
    static AstroWeatherHourlyTableViewCell forEntry(const nlohmann::json& entry, const nlohmann::json& hourlyUnits);
    std::array<QString, kColumns> texts() const;
};

}  // namespace tonight
