// The location atlas: the built-in city lists, the country table and index, the user's own
// observing sites with their settings form, the lookups by name and by place, and the
// daylight-saving rule of a place that the chart's clock takes from it. All of it is process-wide
// state, set up once by InitLocationDatabase and used from the main thread only.
// Failure: false (nothing copied or out of memory), -1 or null (outside the list); see README.md.
#pragma once

#include <cstdint>
#include <string>

class CSettings;

// One place: a city of the built-in list or one of the user's sites.
struct Location {
    const char* name;  // cities: a constant string; user sites: the site's own name buffer
    int16_t country;  // ISO 3166 two-letter code, first letter * 256 + second ("AD" is 16708); 0 for user sites
    float longitude;  // degrees, east positive
    float latitude;  // degrees, north positive
    float altitude;  // metres
    float timeZone;  // standard time, hours east of Greenwich
    int32_t population;  // inhabitants; 0 when unknown
    // The code of the state or province within the country ("AZ", "NSW", "SK"): the ISO 3166-2
    // code without its country prefix; "" when unknown and for user sites. The daylight-saving
    // rule of a few countries depends on it.
    const char* state;
};

// Country code of a two-letter ISO text as the atlas stores it.
constexpr int16_t CountryCode(const char code[3]) { return static_cast<int16_t>(code[0] * 256 + code[1]); }

constexpr int kMaxUserLocations = 256;
constexpr int kUserLocationNameSize = 256;

// Selects the large or the small city list and builds the country index, sorted by the country
// names of the engine language in force; false only when the user-site store cannot be allocated.
// Until it has run no list is selected: there are no cities and places get no daylight saving.
bool InitLocationDatabase(bool largeList);

// Number of cities of the selected list, and a copy of one (false outside the list).
int GetCityCount();
bool GetCity(int index, Location* out);

// The country index: entry 0 is the group of user sites, entries 1 to n the countries of the
// selected list, each with the index of its first city and its number of cities (the number of
// user sites for entry 0); -1 or null outside the index.
int GetCountryCount();
int GetCountryFirstCity(int entry);
int GetCountryCityCount(int entry);
const char* GetCountryNameAt(int entry);
// The country's name in the engine language (English for languages without a column of their
// own) and its two-letter text; "" for a code that is not in the table.
const char* GetCountryName(int code);
const char* GetCountryCode(int code);

// The user's sites (at most kMaxUserLocations). Set copies every field into the site at index,
// except that the country becomes 0, the state "" and the name is copied into the site's own
// buffer (at most 255 bytes). Insert opens a place at index (0 to the count) and sets it.
bool GetUserLocation(int index, Location* out);
bool SetUserLocation(int index, const Location* location);
bool InsertUserLocation(int index, const Location* location);
void ClearUserLocations();

// Copies the user sites and then the cities of the whole atlas (the large list, whichever list
// is selected) whose name contains text, both folded by FoldForSearch, in that order, at most
// maximum of them; returns the number copied.
int SearchLocations(const char* text, Location* out, int maximum);
// UTF-8 text as a search compares it: ASCII letters in lower case, and the Latin letters with
// diacritics (U+00C0 to U+017F) as their base letters ("Tromsø" as "tromso", "Æ" as "ae", "ß" as
// "ss"); anything else as it is.
std::string FoldForSearch(const char* text);

// Smallest angular distance (radians) from (longitude, latitude in radians) to a city with index
// in [first, end) of the selected list, with that city's record in out; -3.141592653589 when the
// range holds no city (out is then left as it was).
double FindNearestCity(int first, int end, Location* out, double longitude, double latitude);
// The same over every city of the atlas (the large list), whichever list is selected.
double FindNearestAtlasCity(Location* out, double longitude, double latitude);

// Replaces the user sites by the "UserLocation" objects of a settings list; appends one such
// object per user site to a list (false for a null list, which cannot be appended to).
bool ReadUserLocationsFromCSettings(const CSettings* list);
bool WriteUserLocationsToCSettings(CSettings* list);

// Daylight-saving rule code (see DSTInterval) of a place: that of the atlas's nearest city (of the
// whole atlas, whichever list is selected) within 1000 km, from its country with the exceptions
// by state and latitude; 0 when there is none.
int DSTRuleForLocation(double longitude, double latitude);

// The rule code of a place at latitude (radians) whose nearest city is city, by the city's
// country and state.
int DSTRuleForCity(const Location& city, double latitude);
