// The chart's solar-system sources with the built DE405 files: the DE file, the SPK files of the
// same ephemeris, and the analytic series they fall back to.
#include "CSkyMechanics.h"
#include "JPLEphemeris.h"
#include "SPKEphemeris.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const std::string kJPLFolder = ZENITHARA_BINARY_DIR "/SkyData/JPLEph/";
const std::string kSPKFolder = ZENITHARA_BINARY_DIR "/SkyData/DE408/";
constexpr double kArcsec = kDegToRad / 3600.0;
// The two kilometre-to-AU factors' ratio less one (0.691 / 149597870 = 4.62e-9), with room for rounding.
constexpr double kAURatio = 4.7e-9;

double SeparationArcsec(const Vector3& a, const Vector3& b)
{
    double p[3] = {a.x, a.y, a.z}, q[3] = {b.x, b.y, b.z};
    return eraSepp(p, q) / kArcsec;
}

struct Charts {
    CSkyMechanics de{nullptr}, spk{nullptr}, series{nullptr};
    Charts()
    {
        de.setJPLFolder(kJPLFolder.c_str());
        spk.setSPKFolder(kSPKFolder.c_str());
    }
    void at(double jd)
    {
        for (CSkyMechanics* sky : {&de, &spk, &series}) sky->setJulianDate(jd);
    }
};

class EphemerisFileSources : public ::testing::Test {
protected:
    void SetUp() override { SPKUnload(); }
    void TearDown() override { SPKUnload(); }
};

TEST_F(EphemerisFileSources, FilesAgreeWithEachOtherAndTheSeries)
{
    // The SPK table is the process's: the series are taken while it is empty.
    Charts charts;
    // Largest differences from the abridged planetary series and the truncated lunar series,
    // heliocentric (geocentric for the Moon) direction in arcseconds: the series' own accuracy
    // over the years the files cover.
    const double seriesArcsec[10] = {0, 3, 3, 3, 5, 10, 12, 15, 15, 0};
    for (double jd = 2437100.5; jd < 2469700.0; jd += 1234.5) {
        SPKUnload();
        charts.series.setJulianDate(jd);
        const double t = charts.series.dynamicalJulianDate();
        Vector3 series[9], moonSeries;
        for (int body = 1; body <= 8; body++) charts.series.planetPosition(body, &series[body], nullptr, t);
        charts.series.moonState(&moonSeries, nullptr, t);
        charts.de.setJulianDate(jd);
        charts.spk.setJulianDate(jd);
        ASSERT_TRUE(charts.de.loadDE440ForDate(t));
        ASSERT_TRUE(charts.spk.loadSPKForDate(t));
        for (int body = 1; body <= 8; body++) {
            Vector3 fromDE, vDE, fromSPK, vSPK;
            const Vector3& fromSeries = series[body];
            charts.de.planetPosition(body, &fromDE, &vDE, t);
            charts.spk.planetPosition(body, &fromSPK, &vSPK, t);
            // One ephemeris in two file formats. The DE states are in the file's own AU
            // (149597870.691 km), the SPK kilometres are divided by 149597870: they differ by
            // that ratio, 4.6e-9, and by rounding only.
            EXPECT_LT(VectorDistance(&fromDE, &fromSPK), kAURatio * VectorLength(&fromDE)) << body << " " << jd;
            EXPECT_LT(VectorDistance(&vDE, &vSPK), kAURatio * VectorLength(&vDE)) << body << " " << jd;
            EXPECT_LT(SeparationArcsec(fromDE, fromSeries), seriesArcsec[body]) << body << " " << jd;
            EXPECT_NEAR(VectorLength(&fromDE), VectorLength(&fromSeries), 2e-5 * VectorLength(&fromDE)) << body;
        }
        Vector3 moonDE, moonVelocityDE, moonSPK, moonVelocitySPK;
        charts.de.moonState(&moonDE, &moonVelocityDE, t);
        charts.spk.moonState(&moonSPK, &moonVelocitySPK, t);
        EXPECT_LT(VectorDistance(&moonDE, &moonSPK), kAURatio * VectorLength(&moonDE));
        EXPECT_LT(VectorDistance(&moonVelocityDE, &moonVelocitySPK), kAURatio * VectorLength(&moonVelocityDE));
        // The truncated lunar series: typically 10" in longitude, its largest errors some 20".
        EXPECT_LT(SeparationArcsec(moonDE, moonSeries), 20.0) << jd;
        EXPECT_NEAR(VectorLength(&moonDE) * kKmPerAU, VectorLength(&moonSeries) * kKmPerAU, 30.0) << jd;
    }
}

TEST_F(EphemerisFileSources, EarthFromTheFilesMatchesErfa)
{
    Charts charts;
    for (double jd : {2440000.5, 2451545.0, 2465000.5}) {
        charts.at(jd);
        const double t = charts.de.dynamicalJulianDate();
        double pvh[2][3], pvb[2][3];
        eraEpv00(t, 0.0, pvh, pvb);
        for (CSkyMechanics* sky : {&charts.de, &charts.spk}) {
            Vector3 p, v;
            sky->planetPosition(3, &p, &v, t);
            // epv00 follows DE405 to a few kilometres and millimetres per second.
            EXPECT_NEAR(p.x, pvh[0][0], 1e-7);
            EXPECT_NEAR(p.y, pvh[0][1], 1e-7);
            EXPECT_NEAR(p.z, pvh[0][2], 1e-7);
            EXPECT_NEAR(v.y, pvh[1][1], 3e-9);
        }
    }
}

TEST_F(EphemerisFileSources, DatesOutsideTheDEFileFallBackToTheSeriesNotToSPK)
{
    // 1955: the century file of 1950 opens but starts in December 1959.
    const double jd = 2451545.0 - 45 * 365.25;
    CSkyMechanics both(nullptr), series(nullptr);
    both.setSPKFolder(kSPKFolder.c_str());
    both.setJPLFolder(kJPLFolder.c_str());
    both.setJulianDate(jd);
    series.setJulianDate(jd);
    const double t = both.dynamicalJulianDate();
    ASSERT_TRUE(both.loadDE440ForDate(t));
    Vector3 a, b;
    both.planetPosition(5, &a, nullptr, t);
    series.planetPosition(5, &b, nullptr, t);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.z, b.z);
}

TEST_F(EphemerisFileSources, PlutoIsTheSystemBarycentreLessCharonsShare)
{
    CSkyMechanics sky(nullptr);
    sky.setJPLFolder(kJPLFolder.c_str());
    sky.setJulianDate(2451545.0);
    const double t = sky.dynamicalJulianDate();
    Vector3 pluto, charon;
    sky.planetPosition(9, &pluto, nullptr, t);
    ASSERT_TRUE(sky.planetMoonState(901, 9, &charon, nullptr, t));
    DEEphemeris* h = OpenJPLEphemeris((kJPLFolder + "DE440.1950.eph").c_str(), nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    double bary[6];
    ASSERT_EQ(JPLEphemerisState(h, 9, 11, bary, false, t), 0);
    CloseJPLEphemeris(h);
    EXPECT_NEAR(pluto.x, bary[0] - 0.09917613525438287 * charon.x, 1e-14);
    EXPECT_NEAR(pluto.y, bary[1] - 0.09917613525438287 * charon.y, 1e-14);
    // Charon's share moves Pluto by some 2,000 km from the barycentre.
    EXPECT_GT(fabs(pluto.x - bary[0]) + fabs(pluto.y - bary[1]), 1e-6);
}

}  // namespace
