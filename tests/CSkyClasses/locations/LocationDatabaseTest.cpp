/*
 * Exercises the location database through its public calls: country names by language, the
 * browsable city list, text search, nearest city, daylight-saving rules and the user's own sites.
 * The selected list, the engine language and the user sites are state shared by the whole process,
 * so the fixture sets the language, loads a list and clears the sites before each of its tests.
 * Most tests run once with the small list and once with the large one. The later tests carry user
 * sites through a settings list, as text in memory or as a temporary file, and compare what comes
 * back.
 */
#include "CSettings.h"
#include "EngineStrings.h"
#include "LocationDatabase.h"
#include "SkyMath.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

// Radians per degree, for the calls that take angles in radians. The nearest-city test multiplies
// by it and then expects a distance of exactly 0.0, so a change in its last digits can show up
// there.
constexpr double kDegLocationDatabase = 0.01745329251993889;

// Builds a record whose country "FR" and state "XX" are deliberately not blank: the tests expect a
// stored user site to come back with country 0 and an empty state, while the population of 12
// survives. The name is kept as a pointer, so the caller's string must live as long as the record
// is used.
Location SiteLocationDatabase(const char* name, float longitude, float latitude, float altitude = 0.0f,
                              float timeZone = 0.0f)
{
    return Location{name, CountryCode("FR"), longitude, latitude, altitude, timeZone, 12, "XX"};
}

// Takes a reference so that a test can pass a temporary record; the temporary lives until the call
// has returned.
bool Insert(int index, const Location& site) { return InsertUserLocation(index, &site); }
bool Set(int index, const Location& site) { return SetUserLocation(index, &site); }

// The parameter is handed to InitLocationDatabase: false selects the small list, true the large
// one.
class LocationDatabaseTest : public ::testing::TestWithParam<bool> {
protected:
    // Starts from English names, a loaded list and no user sites, so that indexes and counts in
    // the tests can be written as plain numbers. If the list cannot be loaded, the assertion fails
    // the test before its body runs.
    void SetUp() override
    {
        SetEngineLanguage(0);
        ASSERT_TRUE(InitLocationDatabase(GetParam()));
        ClearUserLocations();
    }
    // Undoes the language and the sites, but leaves the last selected list loaded. A plain TEST
    // that depends on a list has to select it itself.
    void TearDown() override
    {
        SetEngineLanguage(0);
        ClearUserLocations();
    }

    // The index of the first city of the selected list with this name and country.
    static int CityIndex(const char* name, const char* country)
    {
        // GetCity returns false past the last index, which ends the loop. The index returned holds
        // for the selected list and must be looked up again after a switch.
        Location city{};
        for (int i = 0; GetCity(i, &city); i++)
            if (strcmp(city.name, name) == 0 && city.country == CountryCode(country)) return i;
        return -1;
    }
};

INSTANTIATE_TEST_SUITE_P(BothLists, LocationDatabaseTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Large" : "Small"; });

TEST(LocationDatabaseCountries, NamesFollowTheEngineLanguageWithEnglishForTheRest)
{
    // The code is a number that does not depend on the language, so one value serves all the cases
    // below.
    const int16_t germany = CountryCode("DE");
    struct Case {
        int language;
        const char* name;
    } cases[] = {
        {0, "Germany"},
        {1, "Alemania"},
        {2, "Allemagne"},
        {3, "Deutschland"},
        {4, "Germania"},
        {5, "Германия"},
        {6, "ドイツ"},
        {7, "독일"},
        {9, "德国"},
        // Portuguese, Hindi, Indonesian, Thai and Greek have no column of their own.
        {8, "Germany"},
        {10, "Germany"},
        {11, "Germany"},
        {12, "Germany"},
        {13, "Germany"},
    };
    // The language is switched before each lookup, because GetCountryName answers in the language
    // set at that moment.
    for (const Case& c : cases) {
        SetEngineLanguage(c.language);
        EXPECT_STREQ(GetCountryName(germany), c.name) << "language " << c.language;
    }
    SetEngineLanguage(0);

    // Code 0 stands for the user's own sites rather than a country.
    EXPECT_STREQ(GetCountryName(0), "User-Defined Observing Site");
    // A code packs the two letters with the first in the high byte: "AD" is 65 * 256 + 68 = 16708.
    EXPECT_STREQ(GetCountryName(16708), "Andorra");
    EXPECT_STREQ(GetCountryName(CountryCode("XK")), "Kosovo");
    EXPECT_STREQ(GetCountryName(CountryCode("ZW")), "Zimbabwe");
    // Codes that belong to no country, negative ones included, give an empty string and not a null
    // pointer, so the result can be printed or compared directly.
    EXPECT_STREQ(GetCountryName(CountryCode("QQ")), "");
    EXPECT_STREQ(GetCountryCode(CountryCode("NZ")), "NZ");
    EXPECT_STREQ(GetCountryCode(CountryCode("QQ")), "");
    EXPECT_STREQ(GetCountryCode(-5), "");
}

TEST_P(LocationDatabaseTest, CountryIndexGroupsEveryCityOnceInNameOrder)
{
    ASSERT_GT(GetCityCount(), 1000);
    ASSERT_GT(GetCountryCount(), 100);
    // Entry 0 of the country index is the group of user sites, empty here because SetUp cleared
    // them. Real countries start at entry 1.
    EXPECT_EQ(GetCountryFirstCity(0), 0);
    EXPECT_EQ(GetCountryCityCount(0), 0);
    EXPECT_STREQ(GetCountryNameAt(0), "User-Defined Observing Site");

    // Three checks together show that the groups cover the list exactly once: no country code
    // comes up twice, each city in a group carries the group's code, and the group sizes add up to
    // the city count.
    int total = 0;
    std::set<int16_t> seen;
    std::string previous;
    for (int entry = 1; entry < GetCountryCount(); entry++) {
        const char* name = GetCountryNameAt(entry);
        ASSERT_NE(name, nullptr);
        // The order is by bytes, as strcmp sees it, and not by the alphabet of a locale. The empty
        // starting string sorts before any name, so the first country passes.
        EXPECT_GE(strcmp(name, previous.c_str()), 0) << name << " sorts before " << previous;
        previous = name;
        int first = GetCountryFirstCity(entry);
        int count = GetCountryCityCount(entry);
        ASSERT_GT(count, 0);
        Location city{};
        // The group's code is taken from its first city, then the rest of the group is held
        // against it.
        ASSERT_TRUE(GetCity(first, &city));
        const int16_t code = city.country;
        EXPECT_TRUE(seen.insert(code).second) << name << " appears twice";
        EXPECT_STREQ(GetCountryName(code), name);
        for (int i = first; i < first + count; i++) {
            ASSERT_TRUE(GetCity(i, &city));
            EXPECT_EQ(city.country, code) << city.name;
            EXPECT_STRNE(city.name, "");
            EXPECT_LE(std::fabs(city.latitude), 90.0f);
            EXPECT_LE(std::fabs(city.longitude), 180.0f);
            // Standard time reaches 14 hours ahead of UTC, which sets the bound.
            EXPECT_LE(std::fabs(city.timeZone), 14.0f);
        }
        total += count;
    }
    EXPECT_EQ(total, GetCityCount());

    // A refused index must leave the caller's record as it was, so a recognisable name is put in
    // first. Valid indexes run from 0 to the count minus one; the count itself is already out of
    // range.
    Location untouched = SiteLocationDatabase("kept", 1, 2);
    EXPECT_FALSE(GetCity(-1, &untouched));
    EXPECT_FALSE(GetCity(GetCityCount(), &untouched));
    EXPECT_STREQ(untouched.name, "kept");
    // The country calls report a bad entry in their return value: -1 for the numbers, a null
    // pointer for the name.
    EXPECT_EQ(GetCountryFirstCity(GetCountryCount()), -1);
    EXPECT_EQ(GetCountryCityCount(-1), -1);
    EXPECT_EQ(GetCountryNameAt(GetCountryCount()), nullptr);
}

// Uses no fixture because it switches lists halfway: a city from the middle of the small list must
// still be found once the large one is loaded.
TEST(LocationDatabaseLists, TheLargeListHoldsTheSmallOne)
{
    ASSERT_TRUE(InitLocationDatabase(false));
    int small = GetCityCount();
    Location city{};
    ASSERT_TRUE(GetCity(small / 2, &city));
    ASSERT_TRUE(InitLocationDatabase(true));
    EXPECT_GT(GetCityCount(), small);
    // Several places can share a name, so up to eight hits are taken and the right one is
    // recognised by its country and latitude.
    Location found[8];
    int n = SearchLocations(city.name, found, 8);
    bool present = false;
    for (int i = 0; i < n; i++) present |= found[i].country == city.country && found[i].latitude == city.latitude;
    EXPECT_TRUE(present) << city.name;
    // Puts the small list back, since the selection outlasts this test.
    ASSERT_TRUE(InitLocationDatabase(false));
}

TEST_P(LocationDatabaseTest, InsertingMovesSitesUpAndKeepsTheirNames)
{
    ASSERT_TRUE(Insert(0, SiteLocationDatabase("Alpha", 1, 2)));
    ASSERT_TRUE(Insert(1, SiteLocationDatabase("Beta", 3, 4)));
    ASSERT_TRUE(Insert(2, SiteLocationDatabase("Gamma", 5, 6, 700, -3.5f)));
    // Inserting at 0 moves the three earlier sites up by one, so Gamma goes from index 2 to 3.
    ASSERT_TRUE(Insert(0, SiteLocationDatabase("Zero", 7, 8)));
    EXPECT_EQ(GetCountryCityCount(0), 4);

    const char* expected[] = {"Zero", "Alpha", "Beta", "Gamma"};
    Location site{};
    for (int i = 0; i < 4; i++) {
        ASSERT_TRUE(GetUserLocation(i, &site));
        EXPECT_STREQ(site.name, expected[i]);
        EXPECT_EQ(site.country, 0);
        EXPECT_STREQ(site.state, "");
    }
    // The record still holds the last site read in the loop, Gamma at index 3, so these lines
    // check its numeric fields.
    EXPECT_EQ(site.altitude, 700.0f);
    EXPECT_EQ(site.timeZone, -3.5f);
    EXPECT_EQ(site.population, 12);
    EXPECT_FALSE(GetUserLocation(4, &site));
    // With four sites, an insertion may go as far as index 4, which appends; 6 would leave a hole.
    // Setting needs a site that already exists, so 4 is refused there.
    EXPECT_FALSE(Insert(6, SiteLocationDatabase("Gap", 0, 0)));
    EXPECT_FALSE(Set(4, SiteLocationDatabase("Past", 0, 0)));
    EXPECT_FALSE(Set(-1, SiteLocationDatabase("Before", 0, 0)));

    // A record read back and set again in place keeps its name.
    ASSERT_TRUE(GetUserLocation(2, &site));
    site.latitude = 45;
    ASSERT_TRUE(SetUserLocation(2, &site));
    ASSERT_TRUE(GetUserLocation(2, &site));
    EXPECT_STREQ(site.name, "Beta");
    EXPECT_EQ(site.latitude, 45.0f);

    ClearUserLocations();
    EXPECT_EQ(GetCountryCityCount(0), 0);
    EXPECT_FALSE(GetUserLocation(0, &site));
}

TEST_P(LocationDatabaseTest, SitesWithEmptyNamesKeepTheirOwnBuffers)
{
    // An empty name and a null one both read back as an empty string, and the named site after
    // them must not be disturbed by either.
    ASSERT_TRUE(Insert(0, SiteLocationDatabase("", 1, 1)));
    ASSERT_TRUE(Insert(1, SiteLocationDatabase(nullptr, 2, 2)));
    ASSERT_TRUE(Insert(2, SiteLocationDatabase("Named", 3, 3)));
    Location site{};
    ASSERT_TRUE(GetUserLocation(0, &site));
    EXPECT_STREQ(site.name, "");
    ASSERT_TRUE(GetUserLocation(1, &site));
    EXPECT_STREQ(site.name, "");
    ASSERT_TRUE(GetUserLocation(2, &site));
    EXPECT_STREQ(site.name, "Named");
}

TEST_P(LocationDatabaseTest, The257thSiteIsRefusedAndLongNamesAreCut)
{
    // 400 bytes is longer than a stored name can be; what comes back is 255 characters and a
    // terminator.
    std::string longName(400, 'n');
    for (int i = 0; i < kMaxUserLocations; i++)
        ASSERT_TRUE(Insert(i, SiteLocationDatabase(longName.c_str(), i * 0.5f, 0)));
    // A full store refuses even an insertion at the front. The last site is read afterwards to
    // show that the refused call moved nothing: index 255 still has longitude 255 * 0.5 = 127.5.
    EXPECT_FALSE(Insert(0, SiteLocationDatabase("One more", 0, 0)));
    EXPECT_EQ(GetCountryCityCount(0), kMaxUserLocations);
    Location site{};
    ASSERT_TRUE(GetUserLocation(kMaxUserLocations - 1, &site));
    EXPECT_EQ(strlen(site.name), 255u);
    EXPECT_EQ(site.longitude, 127.5f);
}

TEST_P(LocationDatabaseTest, SearchFindsSitesFirstThenCitiesWithoutRegardToCase)
{
    ASSERT_TRUE(Insert(0, SiteLocationDatabase("My Sydney Backyard", 151, -34)));
    Location found[16];
    // The typed text may match anywhere in a name, here in its second word.
    int n = SearchLocations("sydn", found, 16);
    ASSERT_GE(n, 2);
    EXPECT_STREQ(found[0].name, "My Sydney Backyard");
    bool australian = false;
    // Starts at 1 because the user's site takes the first place; what follows must contain the
    // text in any case, and at least one hit must be Australian.
    for (int i = 1; i < n; i++) {
        EXPECT_NE(strcasestr(found[i].name, "SYDN"), nullptr) << found[i].name;
        australian |= found[i].country == CountryCode("AU");
    }
    EXPECT_TRUE(australian);
    // The result is the number of records written, so it never exceeds the capacity passed in. A
    // null text or a capacity of 0 gives 0.
    EXPECT_EQ(SearchLocations("sydn", found, 1), 1);
    EXPECT_EQ(SearchLocations("no such place anywhere", found, 16), 0);
    EXPECT_EQ(SearchLocations(nullptr, found, 16), 0);
    EXPECT_EQ(SearchLocations("a", found, 0), 0);
}

// A search folds case and diacritics on both sides and reaches every city of the atlas, also
// while the small list is browsed: Tromsø (in the large list only) is found typed either way.
TEST_P(LocationDatabaseTest, SearchFoldsDiacriticsAndCaseAndReachesTheWholeAtlas)
{
    // Pairs what is typed with the name as stored. Accents may be present or missing in the typed
    // text, and the stored spelling is returned unchanged.
    const struct {
        const char* typed;
        const char* city;
    } cases[] = {{"Tromsø", "Tromsø"}, {"tromso", "Tromsø"}, {"TROMSØ", "Tromsø"}, {"sao paulo", "São Paulo"},
                 {"zurich", "Zürich"}, {"Kraków", "Kraków"}, {"krakow", "Kraków"}};
    for (const auto& c : cases) {
        Location found[32];
        const int n = SearchLocations(c.typed, found, 32);
        bool present = false;
        for (int i = 0; i < n; i++) present |= std::strcmp(found[i].name, c.city) == 0;
        EXPECT_TRUE(present) << c.typed << " finds " << c.city;
    }
    // Folding can change the length of a text: Æ becomes "ae", ß "ss" and œ "oe", while ø and Ł
    // become single plain letters.
    EXPECT_EQ(FoldForSearch("Ærøskøbing Straße Łódź Œuvre"), "aeroskobing strasse lodz oeuvre");
    // Other scripts are compared as they are.
    EXPECT_EQ(FoldForSearch("Москва"), "Москва");
}

TEST_P(LocationDatabaseTest, NearestCityOfAListedCityIsItselfAtDistanceZero)
{
    Location city{};
    // A stride of 53 takes a sample across the whole list, since each lookup is given the full
    // range of cities.
    for (int i = 0; i < GetCityCount(); i += 53) {
        ASSERT_TRUE(GetCity(i, &city));
        Location nearest{};
        // Longitude comes before latitude, both in radians, whereas the records hold degrees.
        double d = FindNearestCity(0, GetCityCount(), &nearest, city.longitude * kDegLocationDatabase,
                                   city.latitude * kDegLocationDatabase);
        EXPECT_EQ(d, 0.0) << city.name;
        // Coordinates are compared instead of names, because another city listed at the same place
        // would be an equally good answer.
        EXPECT_EQ(nearest.longitude, city.longitude);
        EXPECT_EQ(nearest.latitude, city.latitude);
    }
}

TEST_P(LocationDatabaseTest, NearestCityHonoursTheRangeAndReportsAnEmptyOne)
{
    // The index differs between the two lists, so it is looked up rather than written as a number.
    int london = CityIndex("London", "GB");
    ASSERT_GE(london, 0);
    const double lon = -0.1276 * kDegLocationDatabase,
                 lat = 51.5073 * kDegLocationDatabase;  // Charing Cross, London's centre
    Location out{};
    double d = FindNearestCity(0, GetCityCount(), &out, lon, lat);
    EXPECT_STREQ(out.name, "London");
    // The distance is an angle in radians; times the Earth's equatorial radius in kilometres it
    // must come to less than half a kilometre.
    EXPECT_LT(d * 6378.14, 0.5);

    // A range that leaves London out finds another city, farther away.
    Location other{};
    // Starting one past London leaves out London and the cities listed before it, so the best
    // remaining match has to be farther away.
    EXPECT_GT(FindNearestCity(london + 1, GetCityCount(), &other, lon, lat), d);
    EXPECT_STRNE(other.name, "London");

    // When there is nothing to search, the result is -kPi, which cannot be mistaken for a
    // distance, and the record is left alone. The range excludes its end, so 5 to 5 is empty, and
    // -10 to 0 or a start at the city count contains no valid index. A longitude that is not a
    // number is answered the same way.
    Location untouched = SiteLocationDatabase("kept", 0, 0);
    EXPECT_EQ(FindNearestCity(5, 5, &untouched, lon, lat), -kPi);
    EXPECT_EQ(FindNearestCity(-10, 0, &untouched, lon, lat), -kPi);
    EXPECT_EQ(FindNearestCity(GetCityCount(), GetCityCount() + 10, &untouched, lon, lat), -kPi);
    EXPECT_EQ(FindNearestCity(0, GetCityCount(), &untouched, NAN, lat), -kPi);
    EXPECT_STREQ(untouched.name, "kept");
}

TEST_P(LocationDatabaseTest, DaylightSavingRuleByPlace)
{
    // Published positions of observatories and city centres (degrees).
    struct Case {
        const char* place;
        double latitude, longitude;
        int rule;
    } cases[] = {
        {"Royal Observatory Greenwich", 51.4778, -0.0015, 20},
        {"Kitt Peak (Arizona)", 31.9583, -111.5967, 0},
        {"Lowell Observatory, Flagstaff (Arizona)", 35.2029, -111.6646, 0},
        {"Mount Wilson (California)", 34.2257, -118.0572, 1},
        {"Mauna Kea (Hawaii)", 19.8206, -155.4681, 0},
        {"Regina (Saskatchewan)", 50.4452, -104.6189, 0},
        {"Toronto (Ontario)", 43.70, -79.42, 1},
        {"Havana", 23.11, -82.37, 1},
        {"Mexico City", 19.43, -99.13, 2},
        {"Siding Spring (New South Wales)", -31.2733, 149.0617, 30},
        {"Canberra (ACT)", -35.28, 149.13, 30},
        {"Hobart (Tasmania)", -42.88, 147.33, 30},
        {"Adelaide (South Australia)", -34.93, 138.60, 30},
        {"Brisbane (Queensland)", -27.47, 153.03, 0},
        {"Perth (Western Australia)", -31.95, 115.86, 0},
        {"Pico dos Dias (Brazil, 22.5 S)", -22.5344, -45.5825, 10},
        {"Manaus (Brazil, 3 S)", -3.10, -60.00, 0},
        {"Paranal (Chile)", -24.6275, -70.4044, 11},
        {"Asuncion", -25.26, -57.58, 12},
        {"Roque de los Muchachos (La Palma)", 28.7606, -17.8816, 20},
        {"Pic du Midi", 42.9364, 0.1428, 20},
        {"Moscow", 55.75, 37.62, 21},
        // Norway's rule, whichever list is selected (the small list's nearest city is Murmansk).
        {"Tromsø", 69.65, 18.96, 20},
        {"Tehran", 35.69, 51.39, 22},
        {"Damascus", 33.51, 36.29, 23},
        {"Auckland", -36.85, 174.76, 31},
        {"Suva", -18.14, 178.44, 32},
        {"Casablanca", 33.57, -7.59, 40},
        {"Windhoek", -22.56, 17.08, 41},
        {"Sutherland (South Africa)", -32.3794, 20.8107, 0},
        {"Tokyo", 35.68, 139.69, 0},
        {"Point Nemo (far from every city)", -48.8767, -123.3933, 0},
    };
    // The table lists latitude first, but the call takes longitude first, in radians.
    for (const Case& c : cases)
        EXPECT_EQ(DSTRuleForLocation(c.longitude * kDegLocationDatabase, c.latitude * kDegLocationDatabase), c.rule)
            << c.place;
    // Coordinates that are not numbers give 0, the same answer as a place without a rule.
    EXPECT_EQ(DSTRuleForLocation(NAN, NAN), 0);
}

TEST_P(LocationDatabaseTest, CitiesCarryTheirStateAndStandardTime)
{
    // Cities outside those three countries are expected to have an empty state, not a null one.
    // The time zones are multiples of a quarter hour, which a float holds exactly, so they can be
    // compared for equality.
    struct Case {
        const char* name;
        const char* country;
        const char* state;
        float timeZone;
    } cases[] = {
        // States are kept where a daylight-saving rule depends on them (US, Canada, Australia).
        {"Phoenix", "US", "AZ", -7.0f}, {"Honolulu", "US", "HI", -10.0f}, {"Sydney", "AU", "NSW", 10.0f},
        {"Adelaide", "AU", "SA", 9.5f}, {"Regina", "CA", "SK", -6.0f},    {"Mumbai", "IN", "", 5.5f},
        {"Kathmandu", "NP", "", 5.75f}, {"London", "GB", "", 0.0f},
    };
    for (const Case& c : cases) {
        int index = CityIndex(c.name, c.country);
        ASSERT_GE(index, 0) << c.name;
        Location city{};
        ASSERT_TRUE(GetCity(index, &city));
        EXPECT_STREQ(city.state, c.state) << c.name;
        EXPECT_EQ(city.timeZone, c.timeZone) << c.name;
    }
}

}  // namespace

namespace {

// Parses settings from memory through a read-only stream; the const_cast is needed because
// fmemopen takes a plain pointer, and mode "r" does not write to it. The caller frees the returned
// list with DeleteCSettingsTree.
CSettings* ReadText(const std::string& text)
{
    FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    CSettings* list = ReadCSettings(stream);
    fclose(stream);
    return list;
}

std::string WriteText(const CSettings* list)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    WriteCSettings(list, stream, 1);
    // Closing comes before the buffer is used, because open_memstream brings the pointer and size
    // up to date on a flush or close. The buffer then belongs to the caller, who must free it.
    fclose(stream);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

TEST_P(LocationDatabaseTest, UserSitesReadFromSettingsAndWriteBackInExponentForm)
{
    // This site must be gone after the read: reading replaces the stored sites instead of adding
    // to them.
    ASSERT_TRUE(Insert(0, SiteLocationDatabase("Replaced", 1, 1)));
    // Written with CSettings::appendDouble's "%.15e", numbers exact in a float.
    const std::string paranal =
        "UserLocation=BeginObject\n"
        "\tUserLocationName=Paranal\n"
        "\tUserLocationLongitude=-7.050000000000000e+01\n"
        "\tUserLocationLatitude=-2.462500000000000e+01\n"
        "\tUserLocationAltitude=2.635000000000000e+03\n"
        "\tUserLocationTimezone=-4.000000000000000e+00\n"
        "EndObject=UserLocation\n";
    // Of the three entries, the one that is a plain text and not an object is skipped, which
    // leaves two sites. The last one omits most fields, and its time zone is in ordinary notation.
    const std::string document = "Version=1\n" + paranal +
                                 "UserLocation=not an object\n"
                                 "UserLocation=BeginObject\n"
                                 "\tUserLocationName=Back garden\n"
                                 "\tUserLocationTimezone=5.5\n"
                                 "EndObject=UserLocation\n";
    CSettings* list = ReadText(document);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(ReadUserLocationsFromCSettings(list));
    // The list is deleted before the sites are checked, so their names must not point into it.
    DeleteCSettingsTree(list);

    ASSERT_EQ(GetCountryCityCount(0), 2);
    Location site{};
    ASSERT_TRUE(GetUserLocation(0, &site));
    EXPECT_STREQ(site.name, "Paranal");
    EXPECT_EQ(site.longitude, -70.5f);
    EXPECT_EQ(site.latitude, -24.625f);
    EXPECT_EQ(site.altitude, 2635.0f);
    EXPECT_EQ(site.timeZone, -4.0f);
    ASSERT_TRUE(GetUserLocation(1, &site));
    EXPECT_STREQ(site.name, "Back garden");
    // Fields missing from the settings read as zero.
    EXPECT_EQ(site.longitude, 0.0f);
    EXPECT_EQ(site.altitude, 0.0f);
    EXPECT_EQ(site.timeZone, 5.5f);

    CSettings* out = new CSettings("Version", "1");
    ASSERT_TRUE(WriteUserLocationsToCSettings(out));
    // The sites are added after the existing entry. Zero fields are written out too, and 5.5 turns
    // into exponent form, so the text of the second site is longer than the one read, while the
    // first comes back byte for byte.
    EXPECT_EQ(WriteText(out), "Version=1\n" + paranal +
                                  "UserLocation=BeginObject\n"
                                  "\tUserLocationName=Back garden\n"
                                  "\tUserLocationLongitude=0.000000000000000e+00\n"
                                  "\tUserLocationLatitude=0.000000000000000e+00\n"
                                  "\tUserLocationAltitude=0.000000000000000e+00\n"
                                  "\tUserLocationTimezone=5.500000000000000e+00\n"
                                  "EndObject=UserLocation\n");
    DeleteCSettingsTree(out);
    EXPECT_FALSE(WriteUserLocationsToCSettings(nullptr));
}

TEST_P(LocationDatabaseTest, UserSitesRoundTripThroughASettingsFile)
{
    // The second name contains the characters that structure a settings file: an equals sign, a
    // backslash and a line break. They have to survive writing and reading, as does an empty name.
    const Location sites[] = {
        SiteLocationDatabase("Mauna Kea", -155.4681f, 19.8206f, 4205, -10),
        SiteLocationDatabase("Name with = and \\ and a\nline break", 20.8107f, -32.3794f, 1798, 2),
        SiteLocationDatabase("", 0, 0),
    };
    for (int i = 0; i < 3; i++) ASSERT_TRUE(InsertUserLocation(i, &sites[i]));

    std::string pathName = testpaths::TemporaryPath("zenithara-sites-XXXXXX");
    // mkstemp overwrites the X characters in place, so it needs a writable pointer, and pathName
    // must outlive path.
    char* path = pathName.data();
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The descriptor is closed because the file is written and read back by its path.
    close(fd);
    CSettings* out = new CSettings("Version", "1");
    ASSERT_TRUE(WriteUserLocationsToCSettings(out));
    ASSERT_TRUE(WriteCSettingsFile(out, path, 1));
    DeleteCSettingsTree(out);

    // Clearing first ensures that the sites compared below come from the file and not from memory.
    ClearUserLocations();
    CSettings* in = ReadCSettingsFile(path);
    // The file is removed before the checks that follow, so that a failure there leaves nothing
    // behind.
    unlink(path);
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(ReadUserLocationsFromCSettings(in));
    DeleteCSettingsTree(in);

    ASSERT_EQ(GetCountryCityCount(0), 3);
    for (int i = 0; i < 3; i++) {
        Location site{};
        ASSERT_TRUE(GetUserLocation(i, &site));
        EXPECT_STREQ(site.name, sites[i].name);
        // Exact equality is fair here: "%.15e" writes 16 significant digits, and 9 are enough to
        // restore any float.
        EXPECT_EQ(site.longitude, sites[i].longitude);
        EXPECT_EQ(site.latitude, sites[i].latitude);
        EXPECT_EQ(site.altitude, sites[i].altitude);
        EXPECT_EQ(site.timeZone, sites[i].timeZone);
        EXPECT_EQ(site.country, 0);
    }

    // A document without sites clears them.
    CSettings* empty = new CSettings("Version", "1");
    ASSERT_TRUE(ReadUserLocationsFromCSettings(empty));
    DeleteCSettingsTree(empty);
    EXPECT_EQ(GetCountryCityCount(0), 0);
}

TEST_P(LocationDatabaseTest, ASettingsListWithTooManySitesKeepsTheFirst256)
{
    CSettings* list = new CSettings("Version", "1");
    // Makes 260 objects named "0" to "259", four more than can be stored. The read still succeeds
    // and drops the surplus, so the last site kept is "255" with longitude 255 * 0.5 = 127.5.
    for (int i = 0; i < kMaxUserLocations + 4; i++) {
        CSettings* fields = new CSettings("UserLocationName", std::to_string(i).c_str());
        CSettings::appendDouble(fields, "UserLocationLongitude", i * 0.5);
        CSettings::appendObject(list, "UserLocation", fields);
    }
    ASSERT_TRUE(ReadUserLocationsFromCSettings(list));
    DeleteCSettingsTree(list);
    ASSERT_EQ(GetCountryCityCount(0), kMaxUserLocations);
    Location last{};
    ASSERT_TRUE(GetUserLocation(kMaxUserLocations - 1, &last));
    EXPECT_STREQ(last.name, "255");
    EXPECT_EQ(last.longitude, 127.5f);
}

}  // namespace
