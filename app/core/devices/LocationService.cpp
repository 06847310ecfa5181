/*
 * Finds the observer's place by asking the installed provider first and, when none is set or it
 * returns nothing, by matching a time-zone identifier to an atlas city. The provider and the
 * testing zone live in function-local statics, so a value set once serves all later calls until it
 * is replaced. The atlas search fills a static buffer, so lookups must run one at a time.
 */
#include "LocationService.h"

#include "LocationDatabase.h"
#include "TimeZone.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <utility>

namespace app {

namespace {

LocationService::Provider& TheProvider()
{
    static LocationService::Provider provider;
    return provider;
}

std::optional<std::string>& ZoneForTesting()
{
    static std::optional<std::string> identifier;
    return identifier;
}

// Compares without regard to case; both names must end together, so "Paris" does not match
// "Parish". The unsigned char casts matter because std::tolower is undefined for negative values.
bool SameName(const char* a, const std::string& b)
{
    size_t i = 0;
    for (; a[i] && i < b.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return !a[i] && i == b.size();
}

}  // namespace

void LocationService::setProvider(Provider provider) { TheProvider() = std::move(provider); }

void LocationService::setTimeZoneIdentifierForTesting(std::optional<std::string> identifier)
{
    ZoneForTesting() = std::move(identifier);
}

std::optional<LocationFix> LocationService::currentLocation()
{
    if (TheProvider())
        if (std::optional<LocationFix> fix = TheProvider()()) return fix;
    return cityOfTimeZone(ZoneForTesting().value_or(fnd::TimeZone::local().identifier()));
}

std::optional<LocationFix> LocationService::cityOfTimeZone(const std::string& identifier)
{
    const std::optional<fnd::TimeZone> zone = fnd::TimeZone::named(identifier);
    if (!zone) return std::nullopt;
    // The standard offset: the offset now, less an hour of daylight saving when it is in force.
    using namespace std::chrono;
    const double now = duration<double>(system_clock::now().time_since_epoch()).count();
    // For Paris in summer, (7200 - 3600) / 3600.0 gives 1.0.
    const double hours = (zone->offsetAt(now) - (zone->isDaylightSavingTime(now) ? 3600 : 0)) / 3600.0;

    // "America/Argentina/Buenos_Aires" names Buenos Aires.
    std::string city = identifier.find('/') == std::string::npos ? "" : identifier.substr(identifier.rfind('/') + 1);
    std::replace(city.begin(), city.end(), '_', ' ');

    Location best{};
    bool found = false;
    // The tolerance of 0.01 hour, 36 seconds, absorbs rounding in the stored offsets.
    auto inZone = [&](const Location& place) { return std::fabs(place.timeZone - hours) < 0.01; };
    // An exact name, in the zone's offset first, then the larger city.
    auto better = [&](const Location& place) {
        // Pairs compare the flag first, so a small city in the zone beats a larger one outside it;
        // population decides only between equals, and a full tie keeps the earlier city.
        return !found ||
               std::make_pair(inZone(place), place.population) > std::make_pair(inZone(best), best.population);
    };
    constexpr int kMaximum = 256;
    static Location matches[kMaximum];
    const int count = city.empty() ? 0 : SearchLocations(city.c_str(), matches, kMaximum);
    for (int i = 0; i < count; i++) {
        if (matches[i].country == 0 || !SameName(matches[i].name, city)) continue;  // user sites, longer names
        if (better(matches[i])) best = matches[i], found = true;
    }
    // A zone that names no city of the atlas ("UTC", "Etc/GMT-3"): the largest city of its offset.
    for (int i = 0, n = found ? 0 : GetCityCount(); i < n; i++) {
        Location place;
        // Here the offset is a condition, not a preference, so better() comes down to population.
        if (GetCity(i, &place) && inZone(place) && better(place)) best = place, found = true;
    }
    if (!found) return std::nullopt;
    LocationFix fix;
    fix.longitude = best.longitude;
    fix.latitude = best.latitude;
    fix.altitude = best.altitude;
    // The zone's own offset is used, since a city matched by name may carry a different one.
    fix.timeZoneHours = hours;
    fix.placeName = best.name;
    return fix;
}

double LocationService::systemStandardTimeZoneHours()
{
    using namespace std::chrono;
    const double now = duration<double>(system_clock::now().time_since_epoch()).count();
    const fnd::TimeZone zone = fnd::TimeZone::local();
    return (zone.offsetAt(now) - (zone.isDaylightSavingTime(now) ? 3600 : 0)) / 3600.0;
}

}  // namespace app
