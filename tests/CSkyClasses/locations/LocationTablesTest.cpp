// The built-in city atlas made from GeoNames: known cities at their published places, heights
// and time zones, and the rules by which the two lists are chosen and ordered.
#include "LocationDatabase.h"
#include "LocationTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace {

const Location* FindCity(const char* name, const char* country)
{
    for (int i = 0; i < kLargeCityCount; i++) {
        const Location& city = kLargeCityList[i];
        if (strcmp(city.name, name) == 0 && city.country == CountryCode(country)) return &city;
    }
    return nullptr;
}

std::set<const Location*> SmallList()
{
    std::set<const Location*> small;
    for (int i = 0; i < kSmallCityCount; i++) small.insert(&kLargeCityList[kSmallCityIndices[i]]);
    return small;
}

TEST(LocationTables, KnownCitiesHaveTheirPublishedPlacesHeightsAndTimeZones)
{
    // Published city-centre coordinates and elevations (the towns' own figures), and the
    // standard time of their zones. A town spreads over hundreds of metres of height and a few
    // kilometres (and GeoNames gives some places to 0.1 degree only), so places agree to 0.1
    // degree and heights to 10 % or 30 m.
    struct Case {
        const char* name;
        const char* country;
        double latitude, longitude, elevation, timeZone;
        const char* state;
    } cases[] = {
        {"Denver", "US", 39.7392, -104.9903, 1609, -7.0, "CO"},  // the "Mile High City"
        {"Flagstaff", "US", 35.1983, -111.6513, 2106, -7.0, "AZ"},
        {"Regina", "CA", 50.4547, -104.6067, 577, -6.0, "SK"},
        {"Adelaide", "AU", -34.9285, 138.6007, 50, 9.5, "SA"},
        {"Mexico City", "MX", 19.4326, -99.1332, 2240, -6.0, ""},
        {"Quito", "EC", -0.2200, -78.5125, 2850, -5.0, ""},
        {"Kathmandu", "NP", 27.7172, 85.3240, 1400, 5.75, ""},
        {"Lhasa", "CN", 29.6525, 91.1721, 3656, 8.0, ""},
        {"Zürich", "CH", 47.3769, 8.5417, 408, 1.0, ""},
        {"Amsterdam", "NL", 52.3676, 4.9041, -2, 1.0, ""},
    };
    for (const Case& c : cases) {
        const Location* city = FindCity(c.name, c.country);
        ASSERT_NE(city, nullptr) << c.name;
        EXPECT_NEAR(city->latitude, c.latitude, 0.1) << c.name;
        EXPECT_NEAR(city->longitude, c.longitude, 0.1) << c.name;
        EXPECT_NEAR(city->altitude, c.elevation, std::max(30.0, 0.1 * c.elevation)) << c.name;
        EXPECT_EQ(city->timeZone, c.timeZone) << c.name;
        EXPECT_STREQ(city->state, c.state) << c.name;
        EXPECT_GT(city->population, 0) << c.name;
    }
}

TEST(LocationTables, ListsHaveTheirSizesAndTheSmallOneIsAnOrderedPartOfTheLargeOne)
{
    EXPECT_EQ(kLargeCityCount, 31543);
    EXPECT_EQ(kSmallCityCount, 4304);
    for (int i = 1; i < kSmallCityCount; i++)
        ASSERT_LT(kSmallCityIndices[i - 1], kSmallCityIndices[i]) << "small list entry " << i;
    ASSERT_LT(kSmallCityIndices[kSmallCityCount - 1], kLargeCityCount);

    // Grouped by country in code order, by name (bytes) within a country.
    for (int i = 1; i < kLargeCityCount; i++) {
        const Location& a = kLargeCityList[i - 1];
        const Location& b = kLargeCityList[i];
        ASSERT_TRUE(a.country < b.country || (a.country == b.country && strcmp(a.name, b.name) <= 0))
            << a.name << " before " << b.name;
    }
}

TEST(LocationTables, ListsHoldEveryCapitalAndThenTheMostPopulousPlaces)
{
    const std::set<const Location*> small = SmallList();
    // Capitals are listed however small they are.
    const char* capitals[][2] = {{"Vatican City", "VA"}, {"Funafuti", "TV"}, {"Andorra la Vella", "AD"},
                                 {"Yaren", "NR"},        {"Canberra", "AU"}, {"London", "GB"}};
    for (const auto& capital : capitals) {
        const Location* city = FindCity(capital[0], capital[1]);
        ASSERT_NE(city, nullptr) << capital[0];
        EXPECT_TRUE(small.count(city)) << capital[0];
    }

    // Apart from the capitals (about 245), no place left out of the small list is more populous
    // than one in it.
    int leftOutMax = 0;
    for (int i = 0; i < kLargeCityCount; i++)
        if (!small.count(&kLargeCityList[i])) leftOutMax = std::max(leftOutMax, kLargeCityList[i].population);
    int below = 0;
    for (const Location* city : small) below += city->population < leftOutMax;
    EXPECT_LT(below, 250);
    EXPECT_GT(leftOutMax, 100000);
    // Seats of government that are not capitals compete by population ("RMI Capitol" has none).
    EXPECT_EQ(FindCity("RMI Capitol", "MH"), nullptr);

    // Districts of a city are not towns of their own, however populous: Rohini is part of Delhi,
    // Zhabei of Shanghai.
    EXPECT_EQ(FindCity("Rohini", "IN"), nullptr);
    EXPECT_EQ(FindCity("Zhabei", "CN"), nullptr);
    EXPECT_NE(FindCity("Shanghai", "CN"), nullptr);
}

}  // namespace
