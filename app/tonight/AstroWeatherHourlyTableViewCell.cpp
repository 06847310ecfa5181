/*
 * Turns one hour entry of the forecast into the nine texts of a table row. forEntry reads each
 * value by its key and formats it through Integer or OneDecimal, or directly for the time and the
 * sky quality; texts() then lines the fields up by column. A value that cannot be read costs only
 * its own cell, which shows the dash.
 */
#include "AstroWeatherHourlyTableViewCell.h"

#include "AstroWeatherNight.h"
#include "OutsideJSON.h"

#include <cmath>
#include <limits>
#include <optional>

namespace tonight {

namespace {

const QString kMissing = QStringLiteral("–");

std::optional<double> Number(const nlohmann::json& entry, const char* key)
{
    return fnd::jsonMember<double>(entry, key);
}

// A number read as an integer: its whole part, as the service's percentages are shown.
QString Integer(const nlohmann::json& entry, const char* key, const char* suffix)
{
    const std::optional<double> v = Number(entry, key);
    // Converting a double beyond the int range is undefined in C++, so such a value counts as
    // missing. The cast then cuts toward zero: 12.9 becomes 12.
    if (!v || std::abs(*v) > double(std::numeric_limits<int>::max())) return kMissing;
    return QString::number(static_cast<int>(*v)) + QString::fromUtf8(suffix);
}

QString OneDecimal(const nlohmann::json& entry, const char* key, const QString& separator, const QString& unit)
{
    const std::optional<double> v = Number(entry, key);
    if (!v) return kMissing;
    const QString number = QString::asprintf("%.1f", *v);
    // The separator goes only with a unit, so 12.34 gives "12.3 km/h" with one and "12.3" without
    // a trailing blank otherwise.
    return unit.isEmpty() ? number : number + separator + unit;
}

}  // namespace

AstroWeatherHourlyTableViewCell AstroWeatherHourlyTableViewCell::forEntry(const nlohmann::json& entry,
                                                                          const nlohmann::json& hourlyUnits)
{
    AstroWeatherHourlyTableViewCell row;
    // The type check comes first because contains() and the const operator[] are of use only on an
    // object that has the key.
    const auto time = entry.is_object() && entry.contains("time") ? WeatherTime::parse(entry["time"]) : std::nullopt;
    row.time = time ? QString::asprintf("%ldh", long(time->hour)) : kMissing;
    const std::optional<double> quality = Number(entry, "sky_quality_index");
    // Rounding works on the single-precision value, which can change the last digit: 3.35 is
    // slightly below itself as a float and shows "3.3", where the double would show "3.4".
    row.skyQuality = quality ? QString::asprintf("%.1f", double(static_cast<float>(*quality))) : kMissing;
    row.cloudCover = Integer(entry, "cloud_cover", "%");
    row.seeing = Integer(entry, "seeing_index", "");
    row.precipitationProb = Integer(entry, "precipitation_probability", "%");
    // This unit, named for the wind at 10 m, labels the 180 m speed below.
    const QString windUnit = QString::fromStdString(fnd::jsonMemberOr(hourlyUnits, "wind_speed_10m", ""));
    const QString temperatureUnit = QString::fromStdString(fnd::jsonMemberOr(hourlyUnits, "temperature_2m", ""));
    row.wind = OneDecimal(entry, "wind_speed_180m", QStringLiteral(" "), windUnit);
    row.humidity = Integer(entry, "humidity", "%");
    row.temperature = OneDecimal(entry, "temperature", QString(), temperatureUnit);
    row.dewPoint = OneDecimal(entry, "dew_point", QString(), temperatureUnit);
    return row;
}

std::array<QString, AstroWeatherHourlyTableViewCell::kColumns> AstroWeatherHourlyTableViewCell::texts() const
{
    // The order must match the Column enum, because the model picks a text by column number.
    return {time, skyQuality, cloudCover, seeing, precipitationProb, wind, humidity, temperature, dewPoint};
}

}  // namespace tonight
