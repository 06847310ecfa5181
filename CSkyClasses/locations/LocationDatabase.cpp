/*
 * Serves the city atlas, a browsable selection of it grouped by country, and the user's own sites.
 * InitLocationDatabase picks the selection, builds the country index and allocates the site
 * storage; until it has run, the browsable list is empty and no site can be inserted. Browsing and
 * FindNearestCity follow the selection, while text search and FindNearestAtlasCity go through the
 * whole atlas. All of this lives in globals of this file without locking, and the user's sites
 * survive a change of selection.
 */
#include "LocationDatabase.h"

#include "CSettings.h"
#include "EngineStrings.h"
#include "LocationTables.h"
#include "SkyMath.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A run of neighbouring cities with the same country code, given as a start and a length in the
// selected list.
struct CountryEntry {
    int16_t code;
    int firstCity;
    int cityCount;
};

// The selected list: the large list itself, or the small list's indices into it.
const uint16_t* gCityIndices = nullptr;
int gCityCount = 0;
// Entry 0 stands for the user's sites; the countries follow, sorted by name.
std::vector<CountryEntry> gCountryIndex;

Location* gUserLocations = nullptr;
// Storage for the site names. Each site in use points to a buffer of its own, but not necessarily
// the one with its own index, since insertion moves sites and leaves the buffers where they are.
char (*gUserLocationNames)[kUserLocationNameSize] = nullptr;
int gUserLocationCount = 0;

// Keys of the settings form of a user site.
constexpr const char* kUserLocationKey = "UserLocation";
constexpr const char* kNameKey = "UserLocationName";
constexpr const char* kLongitudeKey = "UserLocationLongitude";
constexpr const char* kLatitudeKey = "UserLocationLatitude";
constexpr const char* kAltitudeKey = "UserLocationAltitude";
constexpr const char* kTimeZoneKey = "UserLocationTimezone";

// Does no range check: callers keep the index within 0 to gCityCount - 1.
const Location& CityAt(int index) { return kLargeCityList[gCityIndices ? gCityIndices[index] : index]; }

bool InUserRange(int index) { return gUserLocations && index >= 0 && index < gUserLocationCount; }

bool InCountryIndex(int entry) { return entry >= 0 && entry < static_cast<int>(gCountryIndex.size()); }

// The base letters of U+00C0 to U+00FF (null: not a letter, kept as it is).
const char* const kLatin1Folds[64] = {
    "a", "a", "a", "a", "a", "a", "ae", "c",     "e", "e", "e", "e", "i", "i", "i",  "i",  // C0
    "d", "n", "o", "o", "o", "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", "th", "ss",  // D0
    "a", "a", "a", "a", "a", "a", "ae", "c",     "e", "e", "e", "e", "i", "i", "i",  "i",  // E0
    "d", "n", "o", "o", "o", "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", "th", "y",  // F0
};
// The base letters of U+0100 to U+017F, sixteen a line as the Unicode chart has them.
constexpr char kLatinExtendedAFolds[] =
    "AaAaAaCcCcCcCcDd"
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "IiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo"
    "OoOoRrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUu"
    "UuUuWwYyYZzZzZzs";

}  // namespace

// Reduces a UTF-8 name to lower-case base letters so that a search ignores case and accents:
// "Tromsø" becomes "tromso". Null gives an empty string.
std::string FoldForSearch(const char* text)
{
    std::string folded;
    if (!text) return folded;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        // Bytes are compared unsigned; where char is signed, C3 would be negative and fail the
        // range test below.
        const unsigned char c = *p;
        if (c >= 'A' && c <= 'Z') {
            folded += char(c - 'A' + 'a');
            continue;
        }
        // Two-byte UTF-8 sequences of U+00C0 to U+017F: lead bytes C3 to C5.
        if (c >= 0xC3 && c <= 0xC5 && (p[1] & 0xC0) == 0x80) {
            // For "ø", bytes C3 B8, this is (3 << 6) | 38 in hexadecimal, so F8, which the first
            // table folds to "o".
            const int code = ((c & 0x1F) << 6) | (p[1] & 0x3F);
            const char* base = nullptr;
            char one[2] = {0, 0};
            if (code >= 0xC0 && code <= 0xFF) {
                base = kLatin1Folds[code - 0xC0];
            } else if (code >= 0x100 && code <= 0x17F) {
                // These ligatures fold to two letters, which the table of single characters cannot
                // hold, so they are caught before it is consulted.
                if (code == 0x132 || code == 0x133)
                    base = "ij";
                else if (code == 0x152 || code == 0x153)
                    base = "oe";
                else {
                    const char letter = kLatinExtendedAFolds[code - 0x100];
                    one[0] = letter >= 'A' && letter <= 'Z' ? char(letter - 'A' + 'a') : letter;
                    base = one;
                }
            }
            if (base) {
                folded += base;
                // Steps over the continuation byte; the loop itself steps over the lead byte.
                p++;
                continue;
            }
        }
        // Anything without a fold passes through byte by byte, so digits, spaces and other scripts
        // can still be matched exactly.
        folded += char(c);
    }
    return folded;
}

namespace {

// The first name buffer no user site in use points to. A buffer is told free by ownership and
// not by its text, so a site with an empty name keeps its buffer to itself.
char* FreeNameBuffer()
{
    for (int b = 0; b < kMaxUserLocations; b++) {
        bool used = false;
        // Compares pointers, not characters. Only the first gUserLocationCount sites count as
        // owners, because the slots behind them hold leftover pointers.
        for (int i = 0; i < gUserLocationCount && !used; i++) used = gUserLocations[i].name == gUserLocationNames[b];
        if (!used) return gUserLocationNames[b];
    }
    return nullptr;
}

// The nearest of the cities city(first) to city(end - 1), as FindNearestCity answers.
template <typename CityOf>
double NearestOf(int first, int end, CityOf city, Location* out, double longitude, double latitude)
{
    // Only a strictly nearer city replaces the best one, so the first of equally near cities
    // wins; a point that is not a number finds none.
    const Location* nearest = nullptr;
    double best = 0.0;
    for (int i = first; i < end; i++) {
        const Location& c = city(i);
        // The point is in radians but the atlas stores degrees, hence the conversion. The distance
        // is an angle in radians, which callers multiply by the Earth's radius to get a length.
        double d = AngularSeparationLonLat(longitude, latitude, c.longitude * kDegToRad, c.latitude * kDegToRad);
        if (nearest ? d < best : d >= 0.0) {
            nearest = &c;
            best = d;
        }
    }
    // A negative result cannot be mistaken for a distance, and out is left untouched, so callers
    // test the sign before using the record.
    if (!nearest) return -kPi;
    if (out) *out = *nearest;
    return best;
}

}  // namespace

// Can be called again to switch lists: the storage is allocated only once, so sites already
// entered are kept. Returns false only when that allocation fails.
bool InitLocationDatabase(bool largeList)
{
    if (!gUserLocations) {
        gUserLocations = new (std::nothrow) Location[kMaxUserLocations];
        gUserLocationNames = new (std::nothrow) char[kMaxUserLocations][kUserLocationNameSize];
        // If either array is missing, both are released, so a non-null gUserLocations implies that
        // the names exist too and a later call can try again.
        if (!gUserLocations || !gUserLocationNames) {
            delete[] gUserLocations;
            delete[] gUserLocationNames;
            gUserLocations = nullptr;
            gUserLocationNames = nullptr;
            return false;
        }
        gUserLocationCount = 0;
        ClearUserLocations();
    }

    gCityIndices = largeList ? nullptr : kSmallCityIndices;
    gCityCount = largeList ? kLargeCityCount : kSmallCityCount;

    gCountryIndex.clear();
    gCountryIndex.push_back({0, 0, gUserLocationCount});
    for (int i = 0; i < gCityCount; i++) {
        // A new entry starts wherever the country code changes, so the cities of a country have to
        // stand together in the list. Codes 5, 5, 7 give one entry from city 0 with two cities and
        // one from city 2 with one.
        if (i == 0 || CityAt(i).country != CityAt(i - 1).country) gCountryIndex.push_back({CityAt(i).country, i, 0});
        gCountryIndex.back().cityCount++;
    }
    // Sorting starts after entry 0 to keep the user's sites in front. The names are those of the
    // engine language at this moment, so the order stays as it is until the next call even if the
    // language changes.
    std::stable_sort(gCountryIndex.begin() + 1, gCountryIndex.end(), [](const CountryEntry& a, const CountryEntry& b) {
        return strcmp(GetCountryName(a.code), GetCountryName(b.code)) < 0;
    });
    return true;
}

int GetCityCount() { return gCityCount; }

bool GetCity(int index, Location* out)
{
    if (index < 0 || index >= gCityCount || !out) return false;
    *out = CityAt(index);
    return true;
}

int GetCountryCount() { return static_cast<int>(gCountryIndex.size()); }

// For entry 0 the result is an index for GetUserLocation; for the others it is an index for
// GetCity. An entry out of range gives -1.
int GetCountryFirstCity(int entry)
{
    if (!InCountryIndex(entry)) return -1;
    return entry == 0 ? 0 : gCountryIndex[entry].firstCity;
}

int GetCountryCityCount(int entry)
{
    if (!InCountryIndex(entry)) return -1;
    return entry == 0 ? gUserLocationCount : gCountryIndex[entry].cityCount;
}

const char* GetCountryNameAt(int entry)
{
    if (!InCountryIndex(entry)) return nullptr;
    return GetCountryName(gCountryIndex[entry].code);
}

const char* GetCountryName(int code)
{
    // Engine languages 0 to 7 have their own column and Chinese (9) the last one; every other
    // language shows the English name.
    int language = GetEngineLanguage();
    int column = language <= 7 ? language : (language == 9 ? 8 : 0);
    // A negative language passes the test for 7 or less, so it is sent to the English column here.
    if (column < 0) column = 0;
    for (const CountryRow& row : kCountryTable)
        if (row.code == code) return row.names[column];
    return "";
}

const char* GetCountryCode(int code)
{
    for (const CountryCodeText& row : kCountryCodeTexts)
        if (row.code == code) return row.text;
    return "";
}

// The copy's name still points into the site's buffer, so its text changes when the site is
// renamed or the sites are cleared.
bool GetUserLocation(int index, Location* out)
{
    if (!InUserRange(index) || !out) return false;
    *out = gUserLocations[index];
    return true;
}

bool SetUserLocation(int index, const Location* location)
{
    if (!InUserRange(index) || !location) return false;
    Location& site = gUserLocations[index];
    // The site has to keep its own buffer. Assigning the whole record below overwrites the pointer
    // with the caller's, so it is saved here and put back afterwards.
    char* buffer = const_cast<char*>(site.name);
    const char* name = location->name ? location->name : "";
    site = *location;
    site.country = 0;
    // The caller's state pointer is not kept, since its text may not outlive the call.
    site.state = "";
    site.name = buffer;
    // A record obtained from GetUserLocation for this site carries this very buffer as its name;
    // the text is then already in place and must not be copied onto itself.
    if (name != buffer) SafeStrCopy(buffer, name, kUserLocationNameSize);
    return true;
}

bool InsertUserLocation(int index, const Location* location)
{
    if (!gUserLocations || !location || index < 0 || index > gUserLocationCount ||
        gUserLocationCount >= kMaxUserLocations)
        return false;
    // Taken before anything moves, so a failure leaves the sites unchanged.
    char* buffer = FreeNameBuffer();
    if (!buffer) return false;
    // Moves the records with their name pointers, not the texts. Inserting at 0 before sites using
    // buffers 0 and 1 gives the order 2, 0, 1.
    std::memmove(&gUserLocations[index + 1], &gUserLocations[index], sizeof(Location) * (gUserLocationCount - index));
    buffer[0] = '\0';
    // The slot still holds the pointer of the site just moved up. It needs its own buffer before
    // SetUserLocation writes a name through it.
    gUserLocations[index] = Location{buffer, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0, ""};
    // Raised before SetUserLocation, which refuses an index outside the count.
    gUserLocationCount++;
    if (!gCountryIndex.empty()) gCountryIndex[0].cityCount = gUserLocationCount;
    return SetUserLocation(index, location);
}

// Empties the list but keeps the storage, and pairs each slot with the buffer of the same index
// again. Does nothing before the storage exists.
void ClearUserLocations()
{
    if (!gUserLocations) return;
    gUserLocationCount = 0;
    for (int i = 0; i < kMaxUserLocations; i++) {
        gUserLocationNames[i][0] = '\0';
        gUserLocations[i] = Location{gUserLocationNames[i], 0, 0.0f, 0.0f, 0.0f, 0.0f, 0, ""};
    }
    if (!gCountryIndex.empty()) gCountryIndex[0].cityCount = 0;
}

// Finds the text anywhere in a name, so "york" finds "New York". The user's sites come first and
// the atlas fills the room left up to maximum. An empty text matches any name.
int SearchLocations(const char* text, Location* out, int maximum)
{
    if (!text || !out || maximum <= 0) return 0;
    const std::string wanted = FoldForSearch(text);
    const auto matches = [&wanted](const char* name) {
        return name && FoldForSearch(name).find(wanted) != std::string::npos;
    };
    int found = 0;
    for (int i = 0; i < gUserLocationCount && found < maximum; i++)
        if (matches(gUserLocations[i].name)) out[found++] = gUserLocations[i];
    // Every city of the atlas is found by its name, also where the small list is browsed.
    for (int i = 0; i < kLargeCityCount && found < maximum; i++)
        if (matches(kLargeCityList[i].name)) out[found++] = kLargeCityList[i];
    return found;
}

double FindNearestCity(int first, int end, Location* out, double longitude, double latitude)
{
    // The range is clamped to the selected list, with end itself excluded; if nothing remains, the
    // answer is the negative "none found" value.
    return NearestOf(std::max(first, 0), std::min(end, gCityCount), CityAt, out, longitude, latitude);
}

double FindNearestAtlasCity(Location* out, double longitude, double latitude)
{
    return NearestOf(
        0, kLargeCityCount, [](int i) -> const Location& { return kLargeCityList[i]; }, out, longitude, latitude);
}

// Replaces the user's sites with those in the list; a null list simply leaves none. The result is
// true even if some sites were refused, for instance once kMaxUserLocations are held.
bool ReadUserLocationsFromCSettings(const CSettings* list)
{
    ClearUserLocations();
    // Only "UserLocation" objects count; a value node of that name is passed over.
    int inserted = 0;
    for (const CSettings* node = list; node; node = node->next) {
        if (strcmp(node->name, kUserLocationKey) != 0 || !node->firstChild) continue;
        const CSettings* fields = node->firstChild;
        // The name here is borrowed from the settings tree; InsertUserLocation copies it into the
        // site's buffer. Missing numbers become 0.
        Location site{CSettings::getString(fields, kNameKey, 0, ""),
                      0,
                      static_cast<float>(CSettings::getDouble(fields, kLongitudeKey, 0, 0.0)),
                      static_cast<float>(CSettings::getDouble(fields, kLatitudeKey, 0, 0.0)),
                      static_cast<float>(CSettings::getDouble(fields, kAltitudeKey, 0, 0.0)),
                      static_cast<float>(CSettings::getDouble(fields, kTimeZoneKey, 0, 0.0)),
                      0,
                      ""};
        // The index advances only after a successful insertion, so the sites keep the order of the
        // file without gaps.
        if (InsertUserLocation(inserted, &site)) inserted++;
    }
    return true;
}

// Appends one object per site to a list the caller owns. After a failure, the sites already
// appended stay in it.
bool WriteUserLocationsToCSettings(CSettings* list)
{
    if (!list) return false;
    for (int i = 0; i < gUserLocationCount; i++) {
        const Location& site = gUserLocations[i];
        CSettings* fields = new (std::nothrow) CSettings(kNameKey, site.name);
        if (!fields) return false;
        CSettings::appendDouble(fields, kLongitudeKey, site.longitude);
        CSettings::appendDouble(fields, kLatitudeKey, site.latitude);
        CSettings::appendDouble(fields, kAltitudeKey, site.altitude);
        CSettings::appendDouble(fields, kTimeZoneKey, site.timeZone);
        if (!CSettings::appendObject(list, kUserLocationKey, fields)) {
            // The list did not take the fields over, so they are still ours to free.
            DeleteCSettingsTree(fields);
            return false;
        }
    }
    return true;
}
