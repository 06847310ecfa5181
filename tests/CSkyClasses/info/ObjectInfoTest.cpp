// Object information rows, summaries and the composed page, checked against ERFA, published
// lunar phases and the engine's own tested rise-and-set and satellite functions.
#include "AngleFormats.h"
#include "CatalogNumbers.h"
#include "CDoubleStar.h"
#include "CObjectInfo.h"
#include "CPlanet.h"
#include "CSatellite.h"
#include "CSettings.h"
#include "CSkyDatabase.h"
#include "CSkyDataWriter.h"
#include "CSkyMechanics.h"
#include "CStar.h"
#include "ObjectInfoRowsFixture.h"
#include "ObjectRoundTrip.h"
#include "SatelliteElementSets.h"
#include "SkyObjects.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Radians per degree, pi / 180. Places and angles go into the engine in radians, while many of the
// rows under test show degrees or hours.
constexpr double kDeg = 0.017453292519943295;
// Julian days begin at noon, so midnight falls on .5: 2460676.5 is 2025-01-01 00:00, and 22/24 of
// a day brings it to 22:00.
constexpr double kChartJD = 2460676.5 + 22.0 / 24.0;  // 2025-01-01 22:00 UT

// GoogleTest builds a new fixture for each test, so a test may move the date or the place of sky
// without touching the next one. This sky has no database; the tests that need catalogue files
// write them and build a CSkyMechanics of their own.
class ObjectInfo : public ::testing::Test {
protected:
    ObjectInfo() : sky(nullptr)
    {
        // Longitude comes first and counts east as positive, so London, just west of Greenwich, is
        // negative. Both angles are in radians.
        sky.setLocation(-0.1278 * kDeg, 51.5074 * kDeg, 20.0);  // London
        sky.setJulianDate(kChartJD);
    }
    CObjectInfo info(ObjectInfoSettings settings = {}) { return CObjectInfo(&sky, settings); }
    // A star-like object from settings keys.
    static ObjectPtr Star(int type, std::initializer_list<std::pair<const char*, const char*>> keys)
    {
        // The constructor makes the head entry that names the type, and the other keys are
        // appended behind it, the same shape readFromCSettings gets from the lists built by hand
        // further down.
        CSettings* list = new CSettings("Type", ObjectTypeNameFromCode(type));
        // The keys come as a list of pairs and not as a map, so that one key may repeat: the Vega
        // test passes CatalogNumber three times, in a set order.
        for (const auto& [key, value] : keys) CSettings::appendString(list, key, value);
        ObjectPtr object = MakeObject(type);
        // This has to be EXPECT and not ASSERT: the fatal form returns without a value and does
        // not compile in a function that returns an object.
        EXPECT_TRUE(object->readFromCSettings(list)) << ObjectTypeNameFromCode(type);
        DeleteCSettingsTree(list);
        return object;
    }
    static ObjectPtr Body(int type, int number, float diameter)
    {
        // Solar-system bodies get their fields set directly and skip the settings list. The type
        // must be one that AsPlanet accepts, here kTypePlanet or kTypeMoon.
        ObjectPtr object = MakeObject(type);
        CPlanet* body = AsPlanet(object.get());
        body->setNumber(number);
        // The primary is the number of the body it circles: 3, the Earth, for the Moon and 0, the
        // Sun, for the others.
        body->setPrimary(type == kTypeMoon ? 3 : 0);
        body->setDiameter(diameter);
        body->setName(number == 5 ? "Jupiter" : number == 301 ? "Moon" : "Body");
        return object;
    }
    CSkyMechanics sky;
};

// Apparent right ascension and declination of date (equinox based) of a catalogue place, ERFA.
void ErfaApparent(double ra, double dec, double jdUT, double jdTT, double* raOut, double* decOut)
{
    // eraAtci13 counts right ascension from the celestial intermediate origin. Taking off the
    // equation of the origins, eo, moves it to the equinox, which the engine's rows use, and
    // eraAnp brings the result back to 0 to 2 pi. The four zeros are proper motion, parallax and
    // radial velocity.
    double ri, di, eo;
    eraAtci13(ra, dec, 0, 0, 0, 0, jdTT, 0, &ri, &di, &eo);
    *raOut = eraAnp(ri - eo);
    *decOut = di;
    (void)jdUT;
}

}  // namespace

TEST(ObjectInfoText, SignificantDigitsAndMoonPhases)
{
    // n counts the digits after the leading one, so n = 2 gives three significant digits: 1234
    // becomes 1230 and 0.0048481 becomes 0.00485, while n = 4 turns 29.5306 into 29.531.
    const struct {
        int n;
        double x;
        const char* text;
    } digits[] = {
        {2, 12.34, "12.3"}, {2, 4.372, "4.37"}, {2, 1234, "1230"}, {2, 0.0048481, "0.00485"}, {4, 29.5306, "29.531"}};
    char buffer[64];
    for (const auto& d : digits) EXPECT_STREQ(FormatSignificantDigits(buffer, sizeof buffer, d.n, d.x), d.text) << d.x;

    // Published new moon 2024-01-11 11:57 UT (next: 2024-02-09 22:59 UT).
    const double newMoon = 2460321.0 - 0.5 + (11 + 57 / 60.0) / 24.0;
    // The age is in days since the last new moon, and 2.0 / 1440 allows two minutes.
    EXPECT_NEAR(GetMoonAge(newMoon + 3.0), 3.0, 2.0 / 1440);
    // The ages probe how wide the named phases are. 0.5 day still reads as new while 1.01 does
    // not, and this lunation lasts 29.46 days, so 28.6 lies 0.86 day before the next new moon and
    // reads as new again. Full moon came at age 14.25, and 14.8 still carries its name.
    const struct {
        double age;
        const char* name;
    } phases[] = {{0.5, "New Moon"},   {1.01, "Waxing Crescent"}, {7.4, "First Quarter"},
                  {14.8, "Full Moon"}, {22.1, "Last Quarter"},    {28.6, "New Moon"}};
    for (const auto& p : phases) EXPECT_STREQ(GetMoonPhaseName(newMoon + p.age), p.name) << p.age;

    // The variability classes; RV Tauri stars read as pulsating, not as RR Lyrae stars.
    EXPECT_EQ(VariableStarTypeCode("EA/SD:"), 121);
    EXPECT_EQ(VariableStarTypeCode("RV"), VariableStarTypeCode("RVA"));
    // Zero is the answer for a type that is not in the table, so callers can tell it from a real
    // class.
    EXPECT_EQ(VariableStarTypeCode("NOPE"), 0);
}

TEST_F(ObjectInfo, StarRowsAtScreenLevelAgreeWithErfaAndRiseSet)
{
    // Vega-like star: one name, three catalogue numbers, known distance and spectrum.
    ObjectPtr star = Star(kTypeStar, {{"CommonName", "Vega"},
                                      {"CatalogNumber", "HR 7001"},
                                      {"CatalogNumber", "HD 172167"},
                                      {"CatalogNumber", "HIP 91262"},
                                      {"Vmag", "3"},
                                      {"Bmag", "3"},
                                      {"RA", "4.873563"},
                                      {"Dec", "0.676903"},
                                      {"Distance", "7.68"},
                                      {"Spectype", "A0V"}});
    sky.computeObject(star.get());
    InfoRows rows;
    // buildObjectInfo returns the number of rows it filled, and InfoRows needs it as count for its
    // lookups. The last argument is the level: 1 is the shorter set of rows for the screen, 0 the
    // fuller one.
    rows.count = info().buildObjectInfo(star.get(), rows.rows, kObjectInfoCapacity, false, 1);
    EXPECT_EQ(rows.value("Name"), "Vega");
    EXPECT_EQ(rows.value("Catalog Numbers"), "HR 7001, HD 172167");  // at most two at level 1
    // Magnitudes are stored as hundredths in the settings, so "3" means 0.03 and, further down,
    // "309" means 3.09.
    EXPECT_EQ(rows.value("Visual Magnitude"), "+0.03");
    // One parsec is 3.2616 light years: 7.68 x 3.2616 = 25.05, shown with three digits as 25.0.
    EXPECT_EQ(rows.value("Distance"), "7.68 pc, 25.0 ly");
    EXPECT_TRUE(rows.hasHeading("Visibility"));
    EXPECT_TRUE(rows.hasHeading("Physical Parameters"));
    // Kelvins without a degree sign; Celsius and Fahrenheit with the degree sign (U+00B0).
    EXPECT_NE(rows.value("Temperature").find(" K"), std::string::npos) << rows.value("Temperature");
    EXPECT_NE(rows.value("Temperature").find("\u00b0 C"), std::string::npos) << rows.value("Temperature");
    // U+00BA is the masculine ordinal sign, which looks almost the same as the degree sign U+00B0
    // on screen but is a different character.
    EXPECT_EQ(rows.value("Temperature").find("\u00ba"), std::string::npos) << rows.value("Temperature");
    // The star has both magnitudes and a distance, so these two rows are not missing for want of
    // data.
    EXPECT_EQ(rows.find("Color Index"), nullptr);
    EXPECT_EQ(rows.find("Luminosity"), nullptr);

    // Rise and set rows carry the dates of the engine's rise-and-set search.
    const SkyObjectInfoString* rises = rows.find("Rises");
    // A fatal check, because the pointer is read straight after it.
    ASSERT_NE(rises, nullptr);
    CObjectInfo builder = info();
    // Both values must come from the same search: the comparison allows four units in the last
    // place, which at this size of Julian date is less than a millisecond.
    EXPECT_DOUBLE_EQ(rises->jd, builder.getRiseSetTime(star.get(), kEventRise));

    // Right ascension and declination of date against ERFA (aberration and precession-nutation).
    double ra, dec;
    ErfaApparent(4.873563, 0.676903, sky.julianDate(), sky.dynamicalJulianDate(), &ra, &dec);
    // The row is in hours, so a factor of 15 makes degrees and kDeg makes radians. With 206265
    // arcseconds to the radian, the tolerance is 2 seconds of time, or 30 arcseconds; the
    // declination below is held to 2 arcseconds.
    EXPECT_NEAR(ParseSexagesimal(rows.value("Right Ascension").c_str()) * 15 * kDeg, ra, 2 * 15 / 206265.0);
    EXPECT_NEAR(ParseSexagesimal(rows.value("Declination").c_str()) * kDeg, dec, 2 / 206265.0);
}

TEST_F(ObjectInfo, DoubleVariableAndGalaxyRows)
{
    ObjectPtr pair = Star(kTypeDoubleStar, {{"CommonName", "Albireo"},
                                            {"Vmag", "309"},
                                            {"Commag", "509"},
                                            {"Sep", "34.6"},
                                            {"Pa", "54"},
                                            {"RA", "5.1"},
                                            {"Dec", "0.49"},
                                            {"Distance", "133"}});
    InfoRows a;
    a.count = info().buildObjectInfo(pair.get(), a.rows, kObjectInfoCapacity, false, 1);
    EXPECT_EQ(a.value("Visual Magnitude"), "+3.09 and +5.09");
    // One arcsecond at one parsec spans one astronomical unit, so 34.6 x 133 = 4601.8 AU, which
    // three significant digits turn into 4600.
    EXPECT_EQ(a.value("Separation"), "34.6\" at 54.0°, 4600 AU");  // 133 pc x 34.6"

    ObjectPtr variable = Star(kTypeVariableStar, {{"CommonName", "Algol"},
                                                  {"Vmag", "212"},
                                                  {"Maxmag", "212"},
                                                  {"Vartype", "EA/SD"},
                                                  {"Period", "2.8673"},
                                                  {"RA", "0.82"},
                                                  {"Dec", "0.71"}});
    InfoRows v;
    v.count = info().buildObjectInfo(variable.get(), v.rows, kObjectInfoCapacity, false, 0);
    EXPECT_EQ(v.value("Variable Type"), "EA/SD, eclipsing");
    // The settings give the maximum but no minimum, and the row has to say so instead of printing
    // a number for the missing end.
    EXPECT_EQ(v.value("Magnitude Range"), "+2.12 to unknown");
    EXPECT_EQ(v.value("Period"), "2.8673 days");

    ObjectPtr supernova = Star(kTypeSupernova, {{"CommonName", "SN"}, {"RA", "1"}, {"Dec", "0.2"}});
    InfoRows s;
    s.count = info().buildObjectInfo(supernova.get(), s.rows, kObjectInfoCapacity, false, 0);
    // A name and a place leave nothing to list in this group, so its heading must be missing too.
    EXPECT_FALSE(s.hasHeading("Physical Parameters"));

    // A barred spiral at 16.5 Mpc, 7' x 5': 420" at 16.5 Mpc is 33.6 kpc across.
    ObjectPtr galaxy = Star(kTypeSpiralGalaxy, {{"CommonName", "Galaxy"},
                                                {"Vmag", "900"},
                                                {"Size1", "420"},
                                                {"Size2", "300"},
                                                {"Distance", "16500000"},
                                                {"Spectype", "SBb"},
                                                {"RA", "3.3"},
                                                {"Dec", "0.2"}});
    InfoRows g;
    g.count = info().buildObjectInfo(galaxy.get(), g.rows, kObjectInfoCapacity, false, 0);
    // Sizes are stored in arcseconds: 420 / 60 = 7.0 and 300 / 60 = 5.0.
    EXPECT_EQ(g.value("Apparent Size"), "7.0 x 5.0 arcmin");
    // This distance keeps two digits: 16.5 Mpc shows as 17, and 16.5 x 3.2616 = 53.8 shows as 54.
    // The light years are worked out from the full value, as the rounded 17 would give 55.
    EXPECT_EQ(g.value("Distance"), "17 Mpc, 54 Mly");
    EXPECT_EQ(g.value("Morphology"), "SBb, barred spiral");
    // 420 / 206265 x 16500 kpc = 33.6 kpc, and times 3.2616 that is 109.6 thousand light years.
    EXPECT_EQ(g.value("Diameter"), "33.6 kpc, 109.6 kly");
    // For a galaxy the Spectype key holds the morphological type, so it must show up as Morphology
    // and not a second time as a spectrum.
    EXPECT_EQ(g.find("Spectrum"), nullptr);
}

TEST_F(ObjectInfo, PlanetRowsAgreeWithErfaAndLabelTheEpochAtScreenLevel)
{
    ObjectPtr jupiter = Body(kTypePlanet, 5, 139820);
    InfoRows level1;
    level1.count = info().buildObjectInfo(jupiter.get(), level1.rows, kObjectInfoCapacity, false, 1);
    // At level 1 the label carries the epoch of the chart, 2025.0, and takes the place of the
    // plain label, which level 0 uses below.
    EXPECT_NE(level1.find("R.A. (2025.0)"), nullptr);
    EXPECT_EQ(level1.find("Right Ascension"), nullptr);
    EXPECT_EQ(level1.value("Number"), "5");

    // Distance from the geocentre within the observer's offset: ERFA's planetary and Earth series.
    double pv[2][3], pvh[2][3], pvb[2][3];
    // Both ERFA calls give places as seen from the Sun, in astronomical units and on the same
    // axes, so planet minus Earth is the vector from the Earth to Jupiter. pvb, the Earth from the
    // barycentre, is needed for the call but not for the result.
    eraPlan94(sky.dynamicalJulianDate(), 0, 5, pv);
    eraEpv00(sky.dynamicalJulianDate(), 0, pvh, pvb);
    const double d = std::hypot(std::hypot(pv[0][0] - pvh[0][0], pv[0][1] - pvh[0][1]), pv[0][2] - pvh[0][2]);
    // atof stops at the unit behind the number. The tolerance of 2e-4 AU is about 30,000 km,
    // several times the radius of the Earth, which is the most the observer's place can add.
    EXPECT_NEAR(std::atof(level1.value("Distance").c_str()), d, 2e-4);

    InfoRows level0;
    level0.count = info().buildObjectInfo(jupiter.get(), level0.rows, kObjectInfoCapacity, false, 0);
    EXPECT_NE(level0.find("Right Ascension"), nullptr);
    EXPECT_NE(level0.find("Eccentricity"), nullptr);
    EXPECT_NE(level0.find("Rotation Period"), nullptr);
    // 9.925 hours / 24 = 0.4135 days.
    EXPECT_EQ(level0.value("Rotation Period").substr(0, 9), "0.41 days");  // 9h 55m 30s
    // Jupiter's axis is tilted 3.1° to its orbit, which lies within 1.3° of the ecliptic: both
    // the Earth and the Sun stand within a few degrees of its equator.
    EXPECT_LT(std::fabs(std::atof(level0.value("Central Latitude").c_str())), 4.5);
    // The sign depends on the date, so the size is checked. The two tilts add up to 4.4 degrees at
    // most, just inside the bound.
    EXPECT_LT(std::fabs(std::atof(level0.value("Subsolar Latitude").c_str())), 4.5);
    EXPECT_NE(level0.find("Bright Limb PA"), nullptr);
}

TEST_F(ObjectInfo, MoonPhasesMatchThePublishedTimes)
{
    // Chart at 2024-01-20 00:00 UT; published full moon 2024-01-25 17:54 UT, new moon 2024-02-09 22:59.
    sky.setJulianDate(2460329.5);
    ObjectPtr moon = Body(kTypeMoon, 301, 3474.8f);
    InfoRows rows;
    rows.count = info().buildObjectInfo(moon.get(), rows.rows, kObjectInfoCapacity, true, 1);
    ASSERT_TRUE(rows.hasHeading("Lunar Phases"));
    // 2460334.5 is 2024-01-25 00:00 and 2460349.5 is 2024-02-09 00:00; the time of day is added as
    // a fraction, and three minutes are allowed.
    EXPECT_NEAR(rows.find("Next Full Moon")->jd, 2460334.5 + (17 + 54 / 60.0) / 24, 3.0 / 1440);
    EXPECT_NEAR(rows.find("Next New Moon")->jd, 2460349.5 + (22 + 59 / 60.0) / 24, 3.0 / 1440);
    // The body does carry the number 301, but a moon gets no Number row, unlike Jupiter above.
    EXPECT_EQ(rows.find("Number"), nullptr);
    // The chart is 8.5 days after the new moon of January 11, past first quarter and short of
    // full. The text goes on after the name, so just its first 14 characters are compared.
    EXPECT_EQ(rows.value("Current Phase").substr(0, 14), "Waxing Gibbous");
}

TEST_F(ObjectInfo, CometWithParabolicOrbitHasNoPeriod)
{
    // The list is built by hand because Star() takes texts, while these elements are appended as
    // integers and doubles.
    CSettings* list = new CSettings("Type", ObjectTypeNameFromCode(kTypeComet));
    CSettings::appendString(list, "Name", "Comet");
    CSettings::appendInt(list, "Number", 1);
    CSettings::appendDouble(list, "Epoch", kChartJD);
    CSettings::appendDouble(list, "T", kChartJD + 30);
    CSettings::appendDouble(list, "Q", 0.8);
    // An eccentricity of exactly 1 makes the orbit a parabola. Its semi-major axis, q / (1 - e),
    // has no finite value, so neither a period nor an average distance can be given, while the
    // closest distance stays defined.
    CSettings::appendDouble(list, "E", 1.0);
    CSettings::appendDouble(list, "I", 1.0);
    CSettings::appendDouble(list, "W", 0.5);
    CSettings::appendDouble(list, "N", 0.3);
    ObjectPtr comet = MakeObject(kTypeComet);
    ASSERT_TRUE(comet->readFromCSettings(list));
    DeleteCSettingsTree(list);
    InfoRows rows;
    rows.count = info().buildObjectInfo(comet.get(), rows.rows, kObjectInfoCapacity, false, 1);
    EXPECT_EQ(rows.value("Orbital Period"), "infinite");
    EXPECT_NE(rows.find("Closest Distance from Primary"), nullptr);
    EXPECT_EQ(rows.find("Average Distance from Primary"), nullptr);
}

TEST_F(ObjectInfo, SatelliteRowsAgreeWithErfaGeodesyAndStayWithinCapacity)
{
    // A station-like orbit (51.6°, 15.5 revolutions a day), its epoch at the chart date.
    const double epochJD = kChartJD - 0.2;
    // The elements are 0.2 day, or 4.8 hours, older than the chart, so the state is carried
    // forward by about three revolutions at 15.5 a day.
    SatelliteElements elements = MakeSatelliteElements(epochJD, 51.64, 200.0, 0.0005, 90.0, 270.0, 15.5, 0.0002);
    ObjectPtr object = MakeObject(kTypeSatellite);
    CSatellite* satellite = AsSatellite(object.get());
    satellite->setElements(&elements);
    satellite->setName("STATION");
    satellite->setNumber(25544);
    satellite->addCategory(25);  // flare-capable: its flare groups add rows

    InfoRows rows;
    rows.count = info().buildObjectInfo(object.get(), rows.rows, kObjectInfoCapacity, false, 0);
    EXPECT_EQ(rows.value("Number"), "25544");
    EXPECT_NE(rows.find("Elevation"), nullptr);
    // 24 hours / 15.5 = 1.548 hours, or about 1 h 33 min.
    EXPECT_EQ(rows.value("Orbital Period").substr(0, 4), "01h ");

    // Height above the ellipsoid: the engine's state turned to the Earth with ERFA's IAU 2006
    // celestial-to-terrestrial matrix and ERFA's geodesy.
    Vector3 pos, vel;
    sky.satelliteState(satellite, &pos, &vel, sky.dynamicalJulianDate());
    // The engine gives the state in astronomical units; 149597870 km to the unit turns it into
    // kilometres, which the ellipsoid below needs as well.
    double c2t[3][3], gcrs[3] = {pos.x * 149597870.0, pos.y * 149597870.0, pos.z * 149597870.0}, itrs[3];
    // Dynamical time drives precession and nutation, and universal time the turning of the Earth,
    // so the order of the two dates matters. The two zeros before the matrix leave out polar
    // motion.
    eraC2t06a(sky.dynamicalJulianDate(), 0, sky.julianDate(), 0, 0, 0, c2t);
    eraRxp(c2t, gcrs, itrs);
    double lon, lat, height;
    // The result comes in the unit of the equatorial radius, here kilometres. The second argument
    // is the flattening, not its inverse.
    eraGc2gde(6378.14, 1 / 298.257, itrs, &lon, &lat, &height);
    EXPECT_NEAR(std::atof(rows.value("Altitude").c_str()), height, 2.0);

    // The bound: a small capacity is never exceeded, and the row after it stays untouched.
    InfoRows small;
    // With a capacity of 12 the builder may write rows 0 to 11, so row 12 is the first one out of
    // bounds. The null pointer put there before the call would be overwritten by a row too many.
    small.rows[12].pValue = nullptr;
    small.count = info().buildObjectInfo(object.get(), small.rows, 12, false, 0);
    // The count equals the capacity, which shows that the list was cut and did not end early by
    // itself.
    EXPECT_EQ(small.count, 12);
    EXPECT_EQ(small.rows[12].pValue, nullptr);
}

TEST_F(ObjectInfo, SummaryLines)
{
    // A circumpolar star from London (declination 80°).
    ObjectPtr polar = Star(kTypeStar, {{"CommonName", "Polar"}, {"Vmag", "200"}, {"RA", "1.0"}, {"Dec", "1.396"}});
    char text[256];
    // From latitude 51.5 a star at 80 degrees stands 51.5 + 80 - 90 = 41.5 degrees high even at
    // its lowest, so the summary gives a phrase in place of the times. The magnitude "200" reads
    // 2.0.
    EXPECT_EQ(info().getObjectSummary(polar.get(), text, sizeof text, true, false, true), 1);
    EXPECT_STREQ(text, "Mag 2.0 Star in Cepheus\nAlways above horizon");

    // An Earth object has no rise or set outside orbit mode.
    ObjectPtr earth = Body(kTypePlanet, 3, 12742);
    // INFINITY is the engine's answer for a time that does not exist. It equals itself, so callers
    // can compare with it directly, as they could not with NaN.
    EXPECT_EQ(info().getRiseSetTime(earth.get(), kEventRise), INFINITY);
}

// The visibility rows agree with the summary: a circumpolar star is always above the horizon, one
// that never comes up does not rise (nor set), and both transit.
TEST_F(ObjectInfo, VisibilityRowsOfStarsThatNeverRiseOrSet)
{
    // The two declinations mirror each other: +80 degrees stays at least 41.5 degrees above
    // London's horizon, and -80 degrees stays at least as far below it.
    const struct {
        const char* dec;
        const char* rises;
    } cases[] = {{"1.396", "always above horizon"}, {"-1.396", "does not rise"}};
    for (const auto& c : cases) {
        ObjectPtr star = Star(kTypeStar, {{"CommonName", "Polar"}, {"Vmag", "200"}, {"RA", "1.0"}, {"Dec", c.dec}});
        sky.computeObject(star.get());
        InfoRows rows;
        rows.count = info().buildObjectInfo(star.get(), rows.rows, kObjectInfoCapacity, false, 1);
        EXPECT_EQ(rows.value("Rises"), c.rises) << c.dec;
        // A star that stays up has the same phrase in both rows, while one that stays down has a
        // different wording for each, so the expected text depends on the case.
        EXPECT_EQ(rows.value("Sets"), std::string(c.rises) == "does not rise" ? "does not set" : c.rises) << c.dec;
        ASSERT_NE(rows.find("Transits"), nullptr);
    }
}

// A galaxy's description names its morphological type where the catalogue gives one and leaves
// the clause out where it gives none.
TEST_F(ObjectInfo, GalaxyDescriptionNamesOnlyAKnownType)
{
    for (const char* type : {"SBb", ""}) {
        ObjectPtr galaxy = Star(kTypeSpiralGalaxy, {{"CommonName", "Galaxy"},
                                                    {"Vmag", "900"},
                                                    {"Size1", "420"},
                                                    {"Size2", "300"},
                                                    {"Spectype", type},
                                                    {"RA", "3.3"},
                                                    {"Dec", "0.2"}});
        std::vector<char> page(16384);
        ASSERT_EQ(info().buildObjectInfoHTML(galaxy.get(), page.data(), page.size(), false), 1);
        const std::string text(page.data());
        // A space and a full stop straight after the word would mean that the clause was printed
        // with nothing in it.
        EXPECT_EQ(text.find("type ."), std::string::npos) << type;
        // Comparing two truth values checks both directions at once: the phrase must be there when
        // a type was given and absent when none was.
        EXPECT_EQ(text.find("morphological type SBb") != std::string::npos, type[0] != 0) << type;
        EXPECT_NE(text.find(" galaxy"), std::string::npos) << type;
    }
}

TEST_F(ObjectInfo, PageEscapesObjectTextsAndStaysWellFormedWhenCut)
{
    // Markup sits in two fields, the name and the spectral type, because they reach the page at
    // different spots and each has to be escaped there.
    ObjectPtr star = Star(kTypeStar, {{"CommonName", "<script>alert(1)</script> & \"x\""},
                                      {"Vmag", "470"},
                                      {"RA", "1"},
                                      {"Dec", "0.3"},
                                      {"Distance", "20"},
                                      {"Spectype", "<b>K2III</b>"}});
    std::vector<char> page(8192);
    ASSERT_EQ(info().buildObjectInfoHTML(star.get(), page.data(), page.size(), false), 1);
    const std::string html = page.data();
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    // This searches the whole page, so it holds just as long as the page's own markup uses no such
    // tag.
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("<h1>&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;x&quot;</h1>"), std::string::npos);
    // The magnitude 4.7 is cut down to its whole number and not rounded to the 5th.
    EXPECT_NE(html.find("is a 4th magnitude Star"), std::string::npos);
    // info() is called without settings here, so this is the style sheet that default settings
    // lead to.
    EXPECT_NE(html.find("href=\"Onyx.css\""), std::string::npos);

    for (size_t size : {size_t(400), size_t(700), size_t(1000)}) {
        // The filler is not zero, so a page without its closing zero byte would not pass for a
        // properly ended text.
        std::vector<char> cut(size, 'x');
        // A page that has to be cut still counts as a success; the return value 0 is for a page
        // that cannot be made, such as for the null object below.
        ASSERT_EQ(info().buildObjectInfoHTML(star.get(), cut.data(), cut.size(), true), 1);
        const std::string text = cut.data();
        EXPECT_LT(text.size(), size);
        // The closing tags are 18 characters long. They must be there at each size, so the builder
        // has to hold back room for them while it writes the body.
        EXPECT_EQ(text.substr(text.size() - 18), "</p></body></html>") << size;
        // This would be an ampersand entity broken off in the middle, with a closing tag right
        // behind it.
        EXPECT_EQ(text.find("&am<"), std::string::npos);
    }
    EXPECT_EQ(info().buildObjectInfoHTML(nullptr, page.data(), page.size(), false), 0);
}

TEST(ObjectInfoText, EscapingCutsBetweenEntitiesAndCharacters)
{
    char buffer[8];
    // The return value is the length of the whole escaped text, as with snprintf: "a&amp;b" has 7
    // characters and with its zero byte just fills the 8. A result not below the size means the
    // text was cut.
    EXPECT_EQ(EscapeHTML(buffer, sizeof buffer, "a&b"), 7u);
    EXPECT_STREQ(buffer, "a&amp;b");
    // Six bytes leave room for five characters. "ab" takes two and the entity needs five more, so
    // writing stops before it, while the full length of 8 is still returned.
    EXPECT_EQ(EscapeHTML(buffer, 6, "ab&c"), 8u);
    EXPECT_STREQ(buffer, "ab");  // "&amp;" does not fit whole
    // Three bytes are left for text: the "a" and the two bytes of the first accented letter fill
    // them exactly, out of 5 in all.
    EXPECT_EQ(EscapeHTML(buffer, 4, "a\xC3\xA9\xC3\xA9"), 5u);
    EXPECT_STREQ(buffer, "a\xC3\xA9");
    EXPECT_TRUE(IsBundleStyleSheet("Classic.css"));
    EXPECT_FALSE(IsBundleStyleSheet("http://127.0.0.1/x.css"));
}

TEST_F(ObjectInfo, TonightRowsOfPlanetsMoonAndDeepSky)
{
    ObjectPtr jupiter = Body(kTypePlanet, 5, 139820);
    BasicObjectInfo row;
    memset(&row, 0x55, sizeof row);  // the filler zeroes the record first
    CObjectInfo builder = info();
    // The last two arguments are the first and last Julian date of the span, here one day from the
    // chart's time.
    builder.fillSolarSystemBasicInfo(jupiter.get(), &row, sky.julianDate(), sky.julianDate() + 1);
    EXPECT_DOUBLE_EQ(row.riseJD, builder.getRiseSetTime(jupiter.get(), kEventRise));
    EXPECT_DOUBLE_EQ(row.setJD, builder.getRiseSetTime(jupiter.get(), kEventSet));
    EXPECT_STREQ(row.constellation, "Taurus");  // Jupiter stood in Taurus at the start of 2025
    EXPECT_STREQ(row.constellationAbb, "Tau");
    double pv[2][3], pvh[2][3], pvb[2][3];
    eraPlan94(sky.dynamicalJulianDate(), 0, 5, pv);
    eraEpv00(sky.dynamicalJulianDate(), 0, pvh, pvb);
    const double d = std::hypot(std::hypot(pv[0][0] - pvh[0][0], pv[0][1] - pvh[0][1]), pv[0][2] - pvh[0][2]);
    // 0.006 AU leaves room for a text rounded to two decimals, which can be 0.005 off.
    EXPECT_NEAR(std::atof(row.dist), d, 0.006);
    EXPECT_EQ(std::string(row.dist).substr(std::string(row.dist).size() - 3), " AU");
    EXPECT_EQ(row.illum[strlen(row.illum) - 1], '%');
    // This byte was 0x55 before the first call, so a zero here also shows that the record was
    // cleared.
    EXPECT_EQ(row.dawn[0], 0);  // only the Sun has twilight texts

    ObjectPtr moon = Body(kTypeMoon, 301, 3474.8f);
    // The record still holds Jupiter's values, so this call has to replace them. For the Moon the
    // illumination field carries the name of the phase, not a percentage.
    builder.fillSolarSystemBasicInfo(moon.get(), &row, sky.julianDate(), sky.julianDate() + 1);
    EXPECT_STREQ(row.illum, GetMoonPhaseName(sky.julianDate()));
    EXPECT_NE(row.fullmoon[0], 0);

    // Distance in light years and apparent size of deep-sky objects.
    const struct {
        // 50 x 3.2616 = 163.1 light years, and 1000 pc gives 3262 without decimals. Sizes come in
        // arcseconds: 600 is shown as 10.0 arcminutes, while 30, less than one arcminute, stays in
        // arcseconds. A null distance leaves the key out, and the text must then be empty.
        const char *distance, *size1, *dist, *size;
    } cases[] = {
        {"50", "600", "163.1 ly", "10.0'"}, {"1000", "30", "3262 ly", "30.0\""}, {nullptr, "600", "", "10.0'"}};
    for (const auto& c : cases) {
        CSettings* list = new CSettings("Type", ObjectTypeNameFromCode(kTypeOpenCluster));
        CSettings::appendString(list, "CommonName", "Cluster");
        CSettings::appendString(list, "RA", "1.0");
        CSettings::appendString(list, "Dec", "0.3");
        if (c.distance) CSettings::appendString(list, "Distance", c.distance);
        CSettings::appendString(list, "Size1", c.size1);
        ObjectPtr cluster = MakeObject(kTypeOpenCluster);
        ASSERT_TRUE(cluster->readFromCSettings(list));
        DeleteCSettingsTree(list);
        BasicObjectInfo star{};
        builder.fillStarBasicInfo(cluster.get(), &star);
        EXPECT_STREQ(star.dist, c.dist);
        EXPECT_STREQ(star.size, c.size);
    }
}

TEST_F(ObjectInfo, ObservabilityTonight)
{
    // From 60° north a star at declination -40° never reaches the horizon.
    sky.setLocation(0, 60 * kDeg, 0);
    // Even at its highest this star stands at 90 - 60 - 40 = -10 degrees, below the lowest
    // altitude asked for, which is 0.
    ObjectPtr south = Star(kTypeStar, {{"CommonName", "South"}, {"RA", "1.0"}, {"Dec", "-0.698"}});
    EXPECT_FALSE(info().isObjectObservable(south.get(), 0));
    // A star that culminates near midnight in January is observable; one near the Sun is not.
    sky.setLocation(0, 45 * kDeg, 0);
    ObjectPtr night = Star(kTypeStar, {{"CommonName", "Night"}, {"RA", "1.75"}, {"Dec", "0.3"}});
    // Right ascension 4.97 is 19.0 hours, close to the Sun in early January. From latitude 45 the
    // star climbs to 90 - 45 - 22.9 = 22.1 degrees, above the limit of 20, so it is daylight and
    // not its height that rules it out.
    ObjectPtr day = Star(kTypeStar, {{"CommonName", "Day"}, {"RA", "4.97"}, {"Dec", "-0.4"}});
    EXPECT_TRUE(info().isObjectObservable(night.get(), 20 * kDeg));
    EXPECT_FALSE(info().isObjectObservable(day.get(), 20 * kDeg));
    // Under the midnight sun there is no astronomical night: reaching the altitude is enough.
    sky.setJulianDate(2460847.5);  // 2025-06-21
    sky.setLocation(0, 70 * kDeg, 0);
    // At latitude 70 the Sun stays above the horizon on this date, and this star, which stood
    // opposite the Sun in January, is now on the same side of the sky. It still counts, since it
    // climbs to about 37 degrees.
    EXPECT_TRUE(info().isObjectObservable(night.get(), 0));
}

TEST_F(ObjectInfo, CatalogedDoubleListsItsComponents)
{
    // A double-star catalogue with two pairs of one system (same WDS number) and one other.
    const std::string folder = std::filesystem::temp_directory_path() / ("objinfo-" + std::to_string(getpid()));
    // The process number in the name keeps test runs that go on side by side out of each other's
    // files.
    std::filesystem::create_directories(folder);
    const int64_t wds = MakeCatalogNumber(kCatalogWDS, 123456789);
    {
        // The block ends the writer's life before the database below opens the file it wrote.
        CSkyDataWriter writer;
        const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
        writer.addRegion(0, -2, 20, lo, hi);
        const struct {
            const char* components;
            const char *vmag, *commag, *sep;
            int64_t number;
        } pairs[] = {{"AB", "310", "510", "34.6", wds},
                     {"AC", "310", "1120", "61.0", wds},
                     {"AB", "400", "600", "2.0", MakeCatalogNumber(kCatalogWDS, 5)}};
        // The three pairs get the same place, and the third even has the same component letters as
        // the first. That leaves the WDS number as the one thing that can keep the third out of
        // the list.
        for (const auto& p : pairs) {
            ObjectPtr pair = Star(kTypeDoubleStar, {{"Components", p.components},
                                                    {"Vmag", p.vmag},
                                                    {"Commag", p.commag},
                                                    {"Sep", p.sep},
                                                    {"RA", "5.1"},
                                                    {"Dec", "0.49"}});
            AsStar(pair.get())->setCatalogNumbers(&p.number, 1);
            ASSERT_GE(writer.addObject(0, pair.get()), 0);
        }
        ASSERT_TRUE(writer.write((folder + "/DoubleStars.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                                 CSkyDataWriter::Form::kSingleFile));
    }
    CSkyDatabase database(folder.c_str());
    ASSERT_NE(database.openDoubleStarsFile("DoubleStars.skydat"), nullptr);
    // The sky of the fixture has no database, so the search for components needs a mechanics
    // object built on this one.
    CSkyMechanics withDatabase(&database);
    withDatabase.setJulianDate(kChartJD);
    ObjectPtr star = Star(kTypeStar, {{"CommonName", "Primary"}, {"RA", "5.1"}, {"Dec", "0.49"}});
    // The star itself is a plain one without component data; the shared WDS number is what links
    // it to its pairs.
    AsStar(star.get())->setCatalogNumbers(&wds, 1);
    InfoRows rows;
    rows.count = CObjectInfo(&withDatabase, {}).buildObjectInfo(star.get(), rows.rows, kObjectInfoCapacity, false, 1);
    ASSERT_TRUE(rows.hasHeading("Components"));
    EXPECT_EQ(rows.value("AB Magnitude\nSeparation"), "+3.1 and +5.1\n34.6\"");
    EXPECT_EQ(rows.value("AC Magnitude\nSeparation"), "+3.1 and +11.2\n61.0\"");
    // Looking up a label finds one row at most, so a second "AB" row from the other system could
    // go unseen. Counting the labels brings it to light.
    int components = 0;
    for (int i = 0; i < rows.count; i++)
        if (rows.rows[i].pLabel && strstr(rows.rows[i].pLabel, "Magnitude\nSeparation")) components++;
    EXPECT_EQ(components, 2);  // the pair of another system is not listed
    std::filesystem::remove_all(folder);
}

TEST_F(ObjectInfo, ImagingWindowAndDesignations)
{
    // A solar-system catalogue with the Sun, the planets and the Moon in the root region.
    const std::string folder = std::filesystem::temp_directory_path() / ("objwin-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        CSkyDataWriter writer;
        const float lo[3] = {-50, -50, -50}, hi[3] = {50, 50, 50};
        writer.addRegion(0, -27, 30, lo, hi);
        const int numbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 301};
        for (int n : numbers) {
            // Number 0 is the Sun, stored as a planet type with its own diameter, and 301 is the
            // Moon, which needs its own type to get the Earth as its primary.
            ObjectPtr body = Body(n == 301 ? kTypeMoon : kTypePlanet, n, n == 0 ? 1392000 : 5000);
            ASSERT_GE(writer.addObject(0, body.get()), 0);
        }
        ASSERT_TRUE(writer.write((folder + "/SolarSystem.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                                 CSkyDataWriter::Form::kSingleFile));
    }
    CSkyDatabase database(folder.c_str());
    ASSERT_NE(database.openSolarSystemFile("SolarSystem.skydat", true), nullptr);
    CSkyMechanics london(&database);
    london.setLocation(-0.1278 * kDeg, 51.5074 * kDeg, 20.0);
    // Starting at noon puts the whole coming night ahead of the search, from dusk on.
    london.setJulianDate(2460676.5 + 12.0 / 24);  // 2025-01-01 12:00 UT
    CObjectInfo builder(&london, {});

    // Transiting at about 15:00 UT, the star sinks all night: its best minute is the window's
    // first, civil dusk (published for London: 16:43 GMT).
    ObjectPtr evening = Star(kTypeStar, {{"CommonName", "Evening"}, {"RA", "5.68"}, {"Dec", "0.5"}});
    double best = 0, start = 0, end = 0;
    ASSERT_TRUE(builder.getImagingWindow(evening.get(), &best, &start, &end, 20 * kDeg, 600, london.julianDate()));
    // Exact equality is meant: the best time has to be the very value returned as the start, not
    // one close to it.
    EXPECT_EQ(best, start);
    EXPECT_NEAR(start, 2460676.5 + (16 + 43 / 60.0) / 24, 3.0 / 1440);
    EXPECT_GT(end, start);
    EXPECT_DOUBLE_EQ(london.julianDate(), 2460676.5 + 12.0 / 24);  // the chart's time is put back

    // Transiting near midnight: the best minute lies inside the window, near the transit.
    ObjectPtr midnight = Star(kTypeStar, {{"CommonName", "Midnight"}, {"RA", "1.75"}, {"Dec", "0.5"}});
    ASSERT_TRUE(builder.getImagingWindow(midnight.get(), &best, &start, &end, 20 * kDeg, 600, london.julianDate()));
    EXPECT_GT(best, start);
    EXPECT_LT(best, end);
    // The transit found may belong to another day than the best minute, and transits repeat each
    // sidereal day of 0.99727 day, so whole sidereal days are taken out. Adding half a day before
    // fmod and taking it off afterwards keeps a difference just below zero near zero; without it,
    // -0.001 plus one sidereal day would come out close to 1.
    EXPECT_NEAR(std::fmod(best - builder.getRiseSetTime(midnight.get(), kEventTransit) + 0.5, 0.99727) - 0.5, 0,
                2.0 / 1440);

    // Never above 20° from London (declination -50°): no window.
    ObjectPtr south = Star(kTypeStar, {{"CommonName", "South"}, {"RA", "1.75"}, {"Dec", "-0.87"}});
    // The start and end may be null when the caller wants the best time alone. That output is
    // still written on failure, so the INFINITY below replaces the value left from the star
    // before.
    EXPECT_FALSE(builder.getImagingWindow(south.get(), &best, nullptr, nullptr, 20 * kDeg, 600, london.julianDate()));
    EXPECT_EQ(best, INFINITY);

    // Designations in English: numbers first, then names.
    ObjectPtr vega =
        Star(kTypeStar, {{"CommonName", "Vega"}, {"CatalogNumber", "HR 7001"}, {"RA", "4.87"}, {"Dec", "0.68"}});
    char names[4][32];
    // The four names lie one behind the other in a single block, so the builder gets the address
    // of the first, the number of slots and the 32 bytes from one slot to the next. It returns how
    // many it filled.
    ASSERT_EQ(builder.getObjectDesignations(vega.get(), names[0], 4, 32), 2);
    EXPECT_STREQ(names[0], "HR 7001");
    EXPECT_STREQ(names[1], "Vega");
    std::filesystem::remove_all(folder);
}

TEST(ObjectInfoText, SolarLongitudeDateAgreesWithErfa)
{
    // The Perseids' peak solar longitude, 140.0°, in the year from 2025-01-01.
    const double start = 2460676.5, target = 140.0 * kDeg;
    const double t = CObjectInfo::FindSolarLongitudeDate(target, start, start + 365.25);
    ASSERT_TRUE(std::isfinite(t));
    double pvh[2][3], pvb[2][3], rm[3][3], sun[3];
    eraEpv00(t, 0, pvh, pvb);
    eraEcm06(t, 0, rm);
    // The Earth seen from the Sun, turned round, is the Sun seen from the Earth; the matrix then
    // takes it to the ecliptic and equinox of date.
    double geocentric[3] = {-pvh[0][0], -pvh[0][1], -pvh[0][2]};
    eraRxp(rm, geocentric, sun);
    // The Sun moves about one degree a day, so 0.02 degrees is about half an hour. Precession
    // since 2000 adds up to 0.35 degrees, so a longitude counted from the J2000 equinox would fail
    // here.
    EXPECT_NEAR(eraAnp(std::atan2(sun[1], sun[0])), target, 0.02 * kDeg);
    // The Sun reaches 140 degrees in August, and 100 days from January 1 end in April. A window
    // that does not hold the date gives INFINITY and not the nearest date.
    EXPECT_EQ(CObjectInfo::FindSolarLongitudeDate(target, start, start + 100), INFINITY);  // not within the window
}
