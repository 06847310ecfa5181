/*
 * Checks the built-in table of solar system bodies: finding a row by number, the index from
 * numbers to rows, rules that hold across the table, the values of chosen rows, names and
 * flattening. A number below 10 is the Sun or a planet, and a moon's number divided by 100 gives
 * its primary. Lookups copy a row into the caller's record and report failure by their result. The
 * name test changes the engine-wide language and translations, and puts them back before it ends.
 */
#include "EngineStrings.h"
#include "SolarSystemBodies.h"
#include "TestBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace {

TEST(SolarSystemBodies, LookupByNumberCoversTheWholeIndex)
{
    SolarSystemBodyRecord record;
    EXPECT_TRUE(GetSolarSystemBodyRecord(0, &record));
    EXPECT_STREQ(record.names[0], "Sun");
    // 905, the last body, must be found: the index holds numbers 0 to 905.
    ASSERT_TRUE(GetSolarSystemBodyRecord(905, &record));
    EXPECT_STREQ(record.names[0], "Styx");
    EXPECT_EQ(record.primary, 9);
    EXPECT_STREQ(record.romanNumeral, "V");

    // A marker that no lookup below may overwrite; it is checked after the loop.
    record.id = -7;
    // The numbers cover gaps inside the index (10, 300, 568, 663), the first one past its end
    // (906), and values that would reach outside the array.
    for (int missing : {906, 10, 300, 568, 663, -1, 100000}) {
        EXPECT_FALSE(GetSolarSystemBodyRecord(missing, &record)) << missing;
        EXPECT_EQ(SolarSystemBodyName(missing, false), nullptr) << missing;
    }
    EXPECT_EQ(record.id, -7);  // nothing written on failure
    // 501 exists, so it is the null pointer that makes this fail.
    EXPECT_FALSE(GetSolarSystemBodyRecord(501, nullptr));

    int32_t index[kSolarSystemBodyIndexSize];
    FillSolarSystemBodyIndex(index);
    int filled = 0;
    for (int n = 0; n < kSolarSystemBodyIndexSize; n++)
        if (index[n] >= 0) {
            filled++;
            // A filled entry must lead to the row with its own number. Together with the count
            // below, this shows that no row is left out of the index.
            EXPECT_EQ(kSolarSystemBodies[index[n]].id, n);
        }
    EXPECT_EQ(filled, kSolarSystemBodyCount);
}

TEST(SolarSystemBodies, RecordsAreConsistent)
{
    std::set<int> ids;
    for (const SolarSystemBodyRecord& r : kSolarSystemBodies) {
        EXPECT_TRUE(ids.insert(r.id).second) << r.id;
        // Integer division finds the primary: 606 / 100 = 6. The Sun and the planets have 0.
        const int expectedPrimary = r.id < 10 ? 0 : r.id / 100;
        EXPECT_EQ(r.primary, expectedPrimary) << r.id;
        // A missing name is an empty string, never null, so callers can use the pointer without a
        // check.
        for (const char* name : r.names) ASSERT_NE(name, nullptr) << r.id;
        ASSERT_NE(r.romanNumeral, nullptr);
        EXPECT_GT(strlen(r.names[0]), 0u);
        // Elements with an epoch and a mean motion are complete enough to place the body.
        if (std::isfinite(r.epoch) && std::isfinite(r.n) && r.id != 0) {
            EXPECT_TRUE(std::isfinite(r.semiMajorAxis) && r.semiMajorAxis > 0) << r.id;
            EXPECT_GT(r.n, 0.0) << r.id;
            EXPECT_GE(r.e, 0.0f);
            EXPECT_LT(r.e, 1.0f);
            // These moons may lack a finite pole; the other bodies with complete elements must
            // have one.
            const bool ownTheory = (r.id >= 601 && r.id <= 608) || (r.id >= 701 && r.id <= 705) || r.id == 801;
            if (!ownTheory) {
                EXPECT_TRUE(std::isfinite(r.poleRA) && std::isfinite(r.poleDec)) << r.id;
            }
        }
    }
    EXPECT_EQ(ids.size(), 188u);
}

TEST(SolarSystemBodies, PublishedRows)
{
    SolarSystemBodyRecord r;
    ASSERT_TRUE(GetSolarSystemBodyRecord(3, &r));
    EXPECT_DOUBLE_EQ(r.semiMajorAxis, 1.00000261);
    // The mean motion is in degrees a day: 360 / 0.9856 is about 365.26 days.
    EXPECT_NEAR(r.n, 0.985600251229843, 1e-13);
    EXPECT_NEAR(r.M, -2.47311f, 1e-5);
    EXPECT_NEAR(r.wRate, 0.0032327f, 1e-7);
    ASSERT_TRUE(GetSolarSystemBodyRecord(501, &r));
    EXPECT_STREQ(r.names[1], "Ío");
    EXPECT_STREQ(r.romanNumeral, "I");
    EXPECT_EQ(r.discoveryYear, 1610);
    EXPECT_NEAR(r.n, 203.015252779609, 1e-9);
    // Europa's rates follow from JPL's precession periods the same way as Io's.
    ASSERT_TRUE(GetSolarSystemBodyRecord(502, &r));
    EXPECT_NEAR(r.wRate, 360.0 / 1.394, 1e-3);
    EXPECT_NEAR(r.nodeRate, -360.0 / 30.184, 1e-4);
    // The precession rates are per year and the mean motion per day, hence the division by 365.25.
    // The apsis advances 258.25 degrees and the node goes back 11.93, so 246.32 / 365.25 = 0.674
    // comes off, leaving about 100.700.
    EXPECT_NEAR(r.n, 101.3747242 - (360.0 / 1.394 - 360.0 / 30.184) / 365.25, 1e-9);
    ASSERT_TRUE(GetSolarSystemBodyRecord(506, &r));
    // Moons have their semi-major axis in kilometres, while the planet row above uses astronomical
    // units.
    EXPECT_EQ(r.semiMajorAxis, 11460000.0);
    EXPECT_EQ(r.poleRA, 270.0f);
    ASSERT_TRUE(GetSolarSystemBodyRecord(514, &r));
    EXPECT_STREQ(r.names[5], "S/1979 J 2");
    EXPECT_STREQ(r.romanNumeral, "XIV");
    ASSERT_TRUE(GetSolarSystemBodyRecord(553, &r));
    EXPECT_STREQ(r.romanNumeral, "LIII");
    ASSERT_TRUE(GetSolarSystemBodyRecord(554, &r));
    EXPECT_STREQ(r.romanNumeral, "");
    EXPECT_STREQ(r.names[5], "S/2003 J 2");
    EXPECT_EQ(r.discoveryYear, 2003);
    ASSERT_TRUE(GetSolarSystemBodyRecord(609, &r));
    EXPECT_EQ(r.epoch, 2460586.0);
    // In degrees a day: one turn takes about 9.28 hours.
    EXPECT_NEAR(r.rotationRate, 930.833872, 1e-9);
}

TEST(SolarSystemBodies, NamesByNumberAndLanguage)
{
    const struct {
        int number;
        const char* name;
    } cases[] = {{1, "Mercury"},  {2, "Venus"},        {4, "Mars"},        {5, "Jupiter"}, {6, "Saturn"},
                 {7, "Uranus"},   {8, "Neptune"},      {9, "Pluto"},       {301, "Moon"},  {606, "Titan"},
                 {801, "Triton"}, {551, "S/2010 J 1"}, {814, "S/2004 N 1"}};
    for (const auto& c : cases) EXPECT_STREQ(SolarSystemBodyName(c.number, false), c.name) << c.number;

    SolarSystemBodyRecord r;
    ASSERT_TRUE(GetSolarSystemBodyRecord(503, &r));
    // Slots 2, 3 and 4 hold the French, German and Italian names.
    EXPECT_STREQ(r.names[2], "Ganymède");
    EXPECT_STREQ(r.names[3], "Ganymed");
    EXPECT_STREQ(r.names[4], "Ganimede");

    // Translations are found by the English name. One is used only when the caller asks for it and
    // the language is not 0.
    testbridge::SetTranslation("Jupiter", "Júpiter");
    SetEngineLanguage(1);
    EXPECT_STREQ(SolarSystemBodyName(5, true), "Júpiter");
    EXPECT_STREQ(SolarSystemBodyName(5, false), "Jupiter");
    // Language 0 returns the English name although the translation is still registered. It also
    // restores the setting for later tests.
    SetEngineLanguage(0);
    EXPECT_STREQ(SolarSystemBodyName(5, true), "Jupiter");
    testbridge::ClearTranslations();
}

TEST(SolarSystemBodies, Flattening)
{
    // The Earth's value is 1 / 298.257.
    EXPECT_DOUBLE_EQ(PlanetFlattening(3), 0.0033528131778969143);
    EXPECT_DOUBLE_EQ(PlanetFlattening(6), 0.0979624);
    // Bodies without a stored flattening, and numbers that are no body at all, count as spheres.
    EXPECT_EQ(PlanetFlattening(1), 0.0);
    EXPECT_EQ(PlanetFlattening(301), 0.0);
    EXPECT_EQ(PlanetFlattening(-4), 0.0);
}

}  // namespace
