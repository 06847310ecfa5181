/*
 * Backs a site record with its stored JSON keys and fills in from the built-in city list what the
 * caller does not supply. A new site takes its time zone and elevation from the nearest city, and
 * a conversion to a Location takes its country from there. Readers check the stored values each
 * time, so an unreadable number reads as 0 and an unreadable position as none.
 */
#include "ObservingSite.h"
#include "SkyConstants.h"

#include <EngineStrings.h>
#include <LocationDatabase.h>

#include <cmath>

namespace app {

namespace {

constexpr double kDegreesToRadians = kPiFull / 180;

// The city of the built-in list nearest to the place (degrees); false when the list is empty.
bool nearestCity(double latitude, double longitude, Location* city)
{
    const int count = GetCityCount();
    if (count <= 0) return false;
    // The search takes longitude before latitude, both in radians, the reverse of this function's
    // own order. A negative result means that no city was found.
    return FindNearestCity(0, count, city, longitude * kDegreesToRadians, latitude * kDegreesToRadians) >= 0;
}

// A missing, non-numeric or non-finite value reads as 0, so callers cannot tell it from a stored
// 0.
float number(const ZNPFObject& record, const char* key)
{
    nlohmann::json value = record.objectForKey(key);
    return value.is_number() && std::isfinite(value.get<double>()) ? value.get<float>() : 0.0f;
}

}  // namespace

UserObservingSiteClass::UserObservingSiteClass()
    : ZNPFObjectClass(UserObservingSite::kClassName, [] { return std::make_shared<UserObservingSite>(); })
{}

ZNPFObjectClass::List& UserObservingSiteClass::arrayForUserProfile(UserProfile& profile) const
{
    return profile.collectionForKey(keyForUserProfile());
}

StaticObservingSiteClass::StaticObservingSiteClass()
    : ZNPFObjectClass(StaticObservingSite::kClassName, [] { return std::make_shared<StaticObservingSite>(); })
{}

std::shared_ptr<UserObservingSite> UserObservingSite::create()
{
    return std::static_pointer_cast<UserObservingSite>(ZNPFObject::object(kClassName));
}

ObservingSite& ObservingSite::initWithLatitudeDegrees_longitudeDegrees_andName(double latitude, double longitude,
                                                                               const std::string& name)
{
    setObject("name", name);
    setObject("location", {{"__type", "GeoPoint"}, {"latitude", latitude}, {"longitude", longitude}});
    Location city{};
    if (nearestCity(latitude, longitude, &city)) {
        setTimezone(city.timeZone);
        setElevation(city.altitude);
    }
    return *this;
}

std::string ObservingSite::name() const
{
    nlohmann::json value = objectForKey("name");
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::optional<std::pair<double, double>> ObservingSite::latitudeLongitude() const
{
    nlohmann::json point = objectForKey("location");
    if (!point.is_object()) return std::nullopt;
    auto lat = point.find("latitude"), lon = point.find("longitude");
    if (lat == point.end() || lon == point.end() || !lat->is_number() || !lon->is_number()) return std::nullopt;
    double la = lat->get<double>(), lo = lon->get<double>();
    // A position outside ±90 and ±180 degrees counts as none, so callers need no range check of
    // their own.
    if (!std::isfinite(la) || !std::isfinite(lo) || std::fabs(la) > 90 || std::fabs(lo) > 180) return std::nullopt;
    return std::make_pair(la, lo);
}

float ObservingSite::elevation() const { return number(*this, "elevation"); }

float ObservingSite::timezone() const { return number(*this, "timezone"); }

void ObservingSite::convertToLocation(Location* location)
{
    if (!location) return;
    // name() returns a temporary string, so its text is copied into the member buffer before the
    // Location points at it.
    SafeStrCopy(tempName_.data(), name().c_str(), tempName_.size());
    location->name = tempName_.data();
    // A site without a readable position is converted as 0, 0, and the country is then looked up
    // for that place.
    auto place = latitudeLongitude().value_or(std::make_pair(0.0, 0.0));
    location->longitude = static_cast<float>(place.second);
    location->latitude = static_cast<float>(place.first);
    location->altitude = elevation();
    location->timeZone = timezone();
    Location city{};
    location->country = nearestCity(place.first, place.second, &city) ? city.country : 0;
    location->population = 0;
    location->state = "";
}

void UserObservingSite::finalizeForUserProfile(UserProfile& profile)
{
    ZNPFObject::finalizeForUserProfile(profile);
    float zone = timezone();
    // A stored -0.25 becomes -6 hours. A second pass leaves that alone, because its magnitude is
    // no longer below 1.
    if (std::fabs(zone) < 1 && zone != 0) setTimezone(zone * 24);
}

}  // namespace app
