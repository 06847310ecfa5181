/*
 * Answers questions about a point on Earth from the atlas's cities: the nearest city, a readable
 * text for the place, and its time zone. Callers give degrees with latitude first, while the atlas
 * searches take radians with longitude first and return an angle, negative when no city is found.
 * A time zone comes from the nearest atlas city's country and then that country's nearest entry in
 * the system's zone table. The table is read when first needed and kept until its path changes. If
 * no zone can be found, the city's own offset is used.
 */
#include "AtlasPlaces.h"

#include "SkyConstants.h"
#include "TimeZone.h"

#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace app {

namespace {

// One row of the zone table. A zone may serve several countries; the coordinates are those of the
// zone's reference place.
struct ZoneEntry {
    std::vector<std::string> countries;
    double latitude = 0, longitude = 0;  // degrees
    std::string identifier;
};

std::string& ZoneTablePath()
{
    static std::string path = "/usr/share/zoneinfo/zone1970.tab";
    return path;
}

// ISO 6709 sign, degrees and minutes (and seconds): "+4852" or "-345528".
bool ReadIso6709(const std::string& text, int degreeDigits, double& out)
{
    if (text.size() < size_t(1 + degreeDigits + 2) || (text[0] != '+' && text[0] != '-')) return false;
    // With only digits after the sign, the stoi calls below can't throw.
    for (size_t i = 1; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    const double degrees = std::stoi(text.substr(1, degreeDigits));
    const double minutes = std::stoi(text.substr(1 + degreeDigits, 2));
    const double seconds =
        text.size() >= size_t(1 + degreeDigits + 4) ? std::stoi(text.substr(3 + degreeDigits, 2)) : 0;
    // The sign is applied to the whole sum, so "-0030" gives -0.5 although its degrees are 0.
    // "-345528" gives -(34 + 55/60 + 28/3600), about -34.924.
    out = (degrees + minutes / 60 + seconds / 3600) * (text[0] == '-' ? -1 : 1);
    return true;
}

const std::vector<ZoneEntry>& Zones()
{
    static std::mutex mutex;
    static std::string loadedFrom;
    static std::vector<ZoneEntry> zones;
    std::lock_guard lock(mutex);
    // A file that can't be opened leaves an empty list, and it isn't tried again until the path
    // changes.
    if (loadedFrom == ZoneTablePath()) return zones;
    loadedFrom = ZoneTablePath();
    zones.clear();
    std::ifstream in(loadedFrom);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string codes, place, identifier;
        if (!std::getline(fields, codes, '\t') || !std::getline(fields, place, '\t') ||
            !std::getline(fields, identifier, '\t'))
            continue;
        // The search starts at 1 to step over the latitude's own sign: "+4852+00220" splits into
        // "+4852" and "+00220", about 48.867 and 2.333 degrees. Longitudes have three degree
        // digits, latitudes two. A row that doesn't parse is skipped.
        const size_t split = place.find_first_of("+-", 1);
        ZoneEntry entry;
        if (split == std::string::npos || !ReadIso6709(place.substr(0, split), 2, entry.latitude) ||
            !ReadIso6709(place.substr(split), 3, entry.longitude))
            continue;
        std::istringstream list(codes);
        for (std::string code; std::getline(list, code, ',');) entry.countries.push_back(code);
        entry.identifier = identifier;
        zones.push_back(std::move(entry));
    }
    return zones;
}

double AngularDistance(double lat1, double lon1, double lat2, double lon2)
{
    const double p1 = lat1 * kDegToRadFull, p2 = lat2 * kDegToRadFull, dl = (lon2 - lon1) * kDegToRadFull;
    const double c = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl);
    // Rounding can push the cosine just past 1 for two equal points, and acos would then give NaN,
    // which spoils the comparison of distances. The result is in radians.
    return std::acos(std::fmax(-1.0, std::fmin(1.0, c)));
}

std::string CountryText(int16_t code)
{
    if (code == 0) return {};
    // The two letters are packed with the first in the high byte: 0x4652 gives "FR".
    return {char((code >> 8) & 0xff), char(code & 0xff)};
}

// The nearest city of the whole atlas, whichever list is selected: a small list may leave a
// place's own country out (Tromsø's nearest city there is in another country and zone).
std::optional<Location> NearestAtlasCity(double latitude, double longitude)
{
    Location city{};
    if (FindNearestAtlasCity(&city, longitude * kDegToRadFull, latitude * kDegToRadFull) < 0) return std::nullopt;
    return city;
}

}  // namespace

// Searches just the selected city list, unlike nearestAtlasCity. The angle times the Earth's
// radius gives kilometres: 0.01 is about 64 km. The output is left untouched when no city is
// found.
std::optional<Location> AtlasPlaces::nearestCity(double latitude, double longitude, double* kilometres)
{
    Location city{};
    const double distance =
        FindNearestCity(0, GetCityCount(), &city, longitude * kDegToRadFull, latitude * kDegToRadFull);
    if (distance < 0) return std::nullopt;
    if (kilometres) *kilometres = distance * kEarthRadiusKm;
    return city;
}

std::optional<Location> AtlasPlaces::nearestAtlasCity(double latitude, double longitude, double* kilometres)
{
    Location city{};
    const double distance = FindNearestAtlasCity(&city, longitude * kDegToRadFull, latitude * kDegToRadFull);
    if (distance < 0) return std::nullopt;
    if (kilometres) *kilometres = distance * kEarthRadiusKm;
    return city;
}

std::optional<AtlasPlacemark> AtlasPlaces::reverseGeocode(double latitude, double longitude)
{
    double kilometres = 0;
    const std::optional<Location> city = nearestAtlasCity(latitude, longitude, &kilometres);
    if (!city || !city->name) return std::nullopt;
    AtlasPlacemark placemark;
    placemark.name = city->name;
    const char* country = GetCountryName(city->country);
    // The country's name goes in the administrative area and the locality stays empty, so
    // placemarkText gives "Paris, France".
    placemark.administrativeArea = country ? country : "";
    placemark.country = city->country;
    placemark.distanceKilometres = kilometres;
    return placemark;
}

std::string AtlasPlaces::placemarkText(const AtlasPlacemark& placemark)
{
    std::string text = placemark.name;
    for (const std::string* part : {&placemark.locality, &placemark.administrativeArea})
        if (!part->empty()) text += ", " + *part;
    // Past the limit the text says how far off the city is, rounded to whole kilometres: 142.6
    // gives "143 km from Paris, France".
    if (placemark.distanceKilometres > kNearbyKilometres)
        text = std::to_string(std::lround(placemark.distanceKilometres)) + " km from " + text;
    return text;
}

// Only zones of the city's country compete, so a closer reference place across a border can't win.
// Distances are measured from the point itself, not from the city, and on a tie the earlier row
// stays.
std::optional<std::string> AtlasPlaces::timeZoneIdentifier(double latitude, double longitude)
{
    const std::optional<Location> city = NearestAtlasCity(latitude, longitude);
    if (!city) return std::nullopt;
    const std::string country = CountryText(city->country);
    const ZoneEntry* best = nullptr;
    double bestDistance = 0;
    for (const ZoneEntry& zone : Zones()) {
        bool inCountry = false;
        for (const std::string& code : zone.countries) inCountry = inCountry || code == country;
        if (!inCountry) continue;
        const double distance = AngularDistance(latitude, longitude, zone.latitude, zone.longitude);
        if (!best || distance < bestDistance) best = &zone, bestDistance = distance;
    }
    if (!best) return std::nullopt;
    return best->identifier;
}

// The zone's offset is in seconds, so 19800 gives 5.5 hours. The city's stored offset is used when
// no zone matches or its name can't be loaded, and 0 when there is no city at all.
double AtlasPlaces::standardTimeZoneHours(double latitude, double longitude, double date)
{
    if (std::optional<std::string> identifier = timeZoneIdentifier(latitude, longitude))
        if (std::optional<fnd::TimeZone> zone = fnd::TimeZone::named(*identifier))
            return zone->standardOffsetAt(date) / 3600.0;
    const std::optional<Location> city = NearestAtlasCity(latitude, longitude);
    return city ? city->timeZone : 0;
}

// Takes effect at the next lookup, when Zones() sees that the path differs from the one it loaded.
void AtlasPlaces::setZoneTablePath(std::string path) { ZoneTablePath() = std::move(path); }

}  // namespace app
