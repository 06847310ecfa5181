// Daylight-saving rule of a place, chosen by the country of its nearest city of the atlas.
#include "LocationDatabase.h"
#include "SkyConstants.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr double kLargestCityDistanceKm = 1000.0;

struct CountryRule {
    char code[3];
    int rule;
};

// Countries that keep daylight saving, by ISO 3166 code (Kosovo as XK); the rule codes are those
// of DSTInterval.
constexpr CountryRule kCountryRules[] = {
    {"BS", 1},  {"BM", 1},  {"CA", 1},  {"CU", 1},  {"HT", 1},  {"US", 1},  {"MX", 2},  {"BR", 10}, {"CL", 11},
    {"PY", 12}, {"AL", 20}, {"AD", 20}, {"AZ", 20}, {"AT", 20}, {"BE", 20}, {"BA", 20}, {"BG", 20}, {"HR", 20},
    {"CY", 20}, {"CZ", 20}, {"DK", 20}, {"EE", 20}, {"FI", 20}, {"FR", 20}, {"DE", 20}, {"GR", 20}, {"GL", 20},
    {"VA", 20}, {"HU", 20}, {"IE", 20}, {"IL", 20}, {"IT", 20}, {"XK", 20}, {"LV", 20}, {"LB", 20}, {"LI", 20},
    {"LT", 20}, {"LU", 20}, {"MK", 20}, {"MT", 20}, {"MD", 20}, {"MC", 20}, {"ME", 20}, {"NL", 20}, {"NO", 20},
    {"PL", 20}, {"PT", 20}, {"RO", 20}, {"SM", 20}, {"RS", 20}, {"SK", 20}, {"SI", 20}, {"ES", 20}, {"SE", 20},
    {"CH", 20}, {"TR", 20}, {"UA", 20}, {"GB", 20}, {"RU", 21}, {"IR", 22}, {"SY", 23}, {"AU", 30}, {"NZ", 31},
    {"WS", 31}, {"FJ", 32}, {"MA", 40}, {"EH", 40}, {"NA", 41},
};
static_assert(sizeof(kCountryRules) / sizeof(kCountryRules[0]) == 68);

bool Contains(const char* text, const char* part) { return text && strstr(text, part); }

}  // namespace

int DSTRuleForCity(const Location& city, double latitude)
{
    int rule = 0;
    for (const CountryRule& c : kCountryRules) {
        if (CountryCode(c.code) == city.country) {
            rule = c.rule;
            break;
        }
    }
    const char* state = city.state;
    switch (rule) {
    case 30:  // only the south-eastern states and territories of Australia
        for (const char* s : {"ACT", "VIC", "NSW", "TAS", "SA"})
            if (Contains(state, s)) return 30;
        return 0;
    case 10:  // only southern Brazil
        return latitude * kRadToDeg < -10.0 ? 10 : 0;
    case 1:  // Arizona, Hawaii and Saskatchewan keep standard time
        return Contains(state, "AZ") || Contains(state, "HI") || Contains(state, "SK") ? 0 : 1;
    default: return rule;
    }
}

int DSTRuleForLocation(double longitude, double latitude)
{
    // The whole atlas, whichever list is selected, as for the place's zone: the rule is that of
    // the same city (Tromsø's own, not that of the small list's nearest city across a border).
    Location city{};
    double distance = FindNearestAtlasCity(&city, longitude, latitude);
    // A negative distance means that no city was found and the record holds nothing.
    if (distance < 0.0 || distance * kEarthRadiusKm > kLargestCityDistanceKm) return 0;
    return DSTRuleForCity(city, latitude);
}
