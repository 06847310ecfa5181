// Where the observer is when the settings say "Current Location": the desktop's location service
// when the program has one (a provider installed at start-up; tests install scripted ones), else
// the principal city of the system's time zone from the built-in atlas ("Europe/Paris" is
// Paris), with that zone's standard offset.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace fnd {
class TimeZone;
}

namespace app {

struct LocationFix {
    double longitude = 0, latitude = 0;  // degrees, east and north positive
    double altitude = 0;  // metres
    std::optional<double> timeZoneHours;  // standard time; none: the system's
    std::string placeName;  // the atlas city, or empty for a device position
};

class LocationService {
public:
    using Provider = std::function<std::optional<LocationFix>()>;
    // The desktop's location service; none by default (this platform has no service wired yet).
    static void setProvider(Provider provider);
    // The time zone whose city stands in when no service answers (the system's by default).
    static void setTimeZoneIdentifierForTesting(std::optional<std::string> identifier);

    // The provider's fix, else the time zone's city, else nothing.
    static std::optional<LocationFix> currentLocation();
    // The atlas city that a time-zone identifier names, with the zone's standard offset; the
    // atlas must be set up (InitLocationDatabase).
    static std::optional<LocationFix> cityOfTimeZone(const std::string& identifier);
    // The system time zone's standard offset from UT now, hours east (daylight saving left out).
    static double systemStandardTimeZoneHours();
};

}  // namespace app
