// What the built-in city atlas tells of a place, so that no web service is asked: the nearest
// city, a name for the place (reverse geocoding), and the place's standard time zone from the tz
// database: the zone of the country of the atlas's nearest city (of the whole atlas, whichever
// list is selected) whose principal place (zone1970.tab) lies nearest, with its standard offset
// through ICU. The atlas must be set up (InitLocationDatabase).
#pragma once

#include "LocationDatabase.h"

#include <optional>
#include <string>

namespace app {

struct AtlasPlacemark {
    std::string name;  // the city
    std::string locality;  // none in the atlas: empty
    std::string administrativeArea;  // the country's name
    int16_t country = 0;
    double distanceKilometres = 0;
};

class AtlasPlaces {
public:
    // The nearest city of the selected list and its distance in kilometres; none without cities.
    static std::optional<Location> nearestCity(double latitude, double longitude, double* kilometres = nullptr);
    // The same over the whole atlas, whichever list is selected.
    static std::optional<Location> nearestAtlasCity(double latitude, double longitude, double* kilometres = nullptr);
    // The place named after the nearest city of the whole atlas, with its distance.
    static std::optional<AtlasPlacemark> reverseGeocode(double latitude, double longitude);
    // Within this distance a place is named as its nearest city; farther, with the distance.
    static constexpr double kNearbyKilometres = 10;
    // "name, locality, area" with the parts that exist; "N km from name, …" for a city farther
    // than kNearbyKilometres.
    static std::string placemarkText(const AtlasPlacemark& placemark);

    // The IANA zone of a place; none when the tz table has no zone for its country.
    static std::optional<std::string> timeZoneIdentifier(double latitude, double longitude);
    // Hours east of Greenwich of the place's standard time at date (seconds since 1970); the
    // nearest city's own zone when the tz table has none; 0 without cities.
    static double standardTimeZoneHours(double latitude, double longitude, double date);
    // The tz database's zone table (default /usr/share/zoneinfo/zone1970.tab).
    static void setZoneTablePath(std::string path);
};

}  // namespace app
