#include "AlignModel.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPiAlignModel = 3.14159265358979323846;
constexpr double kDegAlignModel = kPiAlignModel / 180.0;
constexpr double kArcsec = kDegAlignModel / 3600.0;
constexpr double kLatitude = 40.0 * kDegAlignModel;
constexpr double kJd = 2461024.75;  // 2026 Jan 1, 6h UT

double Fold(double x) { return std::remainder(x, 2 * kPiAlignModel); }

int Row(const std::string& name)
{
    for (int i = 0; i < kAlignModelStarCount; ++i)
        if (name == gAlignModelStars[i].name) return i;
    return -1;
}

// A mount with known zero points, base tilt and collimation. Its axis angles for a star are
// the model's own conversion with these settings, so a model fitted to them must find the
// same mount.
struct SyntheticMount {
    double axis2Zero = 1.1, axis1Zero = 0.05, tilt1 = 0.004, tilt2 = -0.003, collimation = 0.002;

    void install() const
    {
        AlignModelInit(false, false, 0, -1.3, kLatitude, -5.0 / 24);
        AlignModelState& s = AlignModelCurrentState();
        s.axis2Zero = axis2Zero;
        s.axis1Zero = axis1Zero;
        s.tilt1 = tilt1;
        s.tilt2 = tilt2;
        s.termCount = 6;
        s.terms[4] = collimation;
    }
    // The record of the mount centred on a star at the sidereal time lst.
    AlignModelRecord observe(int row, double lst) const
    {
        install();
        const AlignModelStar& star = gAlignModelStars[row];
        AlignModelRecord r{star.ra, star.dec, 0, 0, lst, kJd};
        AlignModelSkyToMountAngles(1, r.axis1, r.axis2, lst, kJd, star.ra, star.dec);
        return r;
    }
};

TEST(AlignModel, PrecessionMatchesIau1976)
{
    AlignModelInit(false, false, 0, 0, kLatitude, 0);
    for (double jd : {2451545.0 - 36525.0, 2455197.5, 2461024.75, 2469807.5})
        for (auto [ra, dec] : {std::pair{0.3, 1.2}, {2.5, -0.4}, {5.9, 0.01}}) {
            double r = ra, d = dec;
            AlignModelPrecess(2451545.0, jd, r, d);
            double rbp[3][3], p[3], q[3];
            eraPmat76(jd, 0, rbp);  // includes no frame bias: IAU 1976 precession alone
            eraS2c(ra, dec, p);
            eraRxp(rbp, p, q);
            double expectedRa, expectedDec;
            eraC2s(q, &expectedRa, &expectedDec);
            // The third-order terms left out amount to 0.04" over a century.
            EXPECT_NEAR(Fold(r - expectedRa) * std::cos(d), 0, 0.05 * kArcsec) << jd;
            EXPECT_NEAR(d, expectedDec, 0.05 * kArcsec) << jd;
            AlignModelPrecess(jd, 2451545.0, r, d);  // and back
            EXPECT_NEAR(Fold(r - ra), 0, 0.05 * kArcsec);
            EXPECT_NEAR(d, dec, 0.05 * kArcsec);
        }
}

TEST(AlignModel, RefractionAtStandardConditions)
{
    AlignModelInit(false, false, 0, 0, kLatitude, 0);
    // One degree above the horizon at 1018 hPa and 16 °C: about 21.4 arcminutes.
    EXPECT_NEAR(AlignModelRefraction(89 * kDegAlignModel) / kDegAlignModel * 60, 21.4, 0.1);
    // Higher up, ERFA's refraction for the same air (a function of the observed zenith
    // distance) follows the same curve: the empirical formula runs about 5 per cent above it.
    double a, b;
    eraRefco(1018, 16, 0.5, 0.55, &a, &b);
    for (double observed : {20.0, 45.0, 60.0, 75.0}) {
        const double t = std::tan(observed * kDegAlignModel);
        const double erfa = a * t + b * t * t * t;
        EXPECT_NEAR(AlignModelRefraction(observed * kDegAlignModel + erfa), erfa, 0.06 * erfa) << observed;
    }
}

TEST(AlignModel, InitialStateByHemisphereAndMount)
{
    AlignModelInit(false, true, 0, 0.3, -33 * kDegAlignModel, 0);
    const AlignModelState& s = AlignModelCurrentState();
    EXPECT_DOUBLE_EQ(s.axis1Zero, 3 * kPiAlignModel / 2);
    EXPECT_EQ(s.axis2Reversed, 0);
    EXPECT_EQ(s.axis1Complemented, 0);
    EXPECT_EQ(s.pressure, 1018);
    EXPECT_EQ(s.temperature, 16);
    EXPECT_EQ(AlignModelIdentification(), "None");
    AlignModelInit(true, true, 0, 0.3, 33 * kDegAlignModel, 0);
    EXPECT_EQ(s.axis1Zero, 0);
    EXPECT_EQ(s.axis2Reversed, 1);
    EXPECT_EQ(s.axis1Complemented, 1);
}

// References from a synthetic mount: the term count grows 4, 5, 6 with 2, 3, 4 stars; with
// enough stars the fitted model finds the base tilt and points at new stars as the mount does.
TEST(AlignModel, FitRecoversSyntheticMountAndConverts)
{
    const SyntheticMount mount;
    const double lst = 1.0;  // 3.8 h: Perseus and Taurus high, Orion rising
    const char* names[] = {"Capella", "Hamal", "Aldebaran", "Mirfak", "Polaris", "Alpheratz"};
    std::vector<AlignModelRecord> records;
    for (const char* name : names) records.push_back(mount.observe(Row(name), lst));

    AlignModelInit(false, false, 0, -1.3, kLatitude, -5.0 / 24);
    const int expectedTerms[] = {4, 4, 5, 6, 6, 6};
    for (std::size_t i = 0; i < records.size(); ++i) {
        ASSERT_TRUE(AlignModelAddReference(records[i]));
        EXPECT_EQ(AlignModelCurrentState().termCount, expectedTerms[i]) << i + 1 << " references";
    }
    const AlignModelState& s = AlignModelCurrentState();
    EXPECT_LT(s.rmsError, 2e-5);  // the linearised terms leave a few arcseconds
    EXPECT_NEAR(s.tilt1, mount.tilt1, 2e-5);
    EXPECT_NEAR(s.tilt2, mount.tilt2, 2e-5);
    // The stored record holds axis 2 first.
    EXPECT_EQ(AlignModelReferences()[0].axis2, records[0].axis2);
    EXPECT_EQ(AlignModelReferences()[0].enabled, 1);

    // A star not used in the fit: the model points where the mount does, and back.
    const AlignModelRecord check = mount.observe(Row("Betelgeuse"), lst);
    AlignModelInit(false, false, 0, -1.3, kLatitude, -5.0 / 24);
    for (const AlignModelRecord& r : records) AlignModelAddReference(r);
    double axis1, axis2;
    AlignModelSkyToMountAngles(1, axis1, axis2, lst, kJd, check.ra, check.dec);
    EXPECT_NEAR(Fold(axis1 - check.axis1), 0, 5 * kArcsec);
    EXPECT_NEAR(Fold(axis2 - check.axis2), 0, 5 * kArcsec);
    double ra, dec;
    AlignModelMountAnglesToSky(ra, dec, lst, kJd, axis1, axis2);
    EXPECT_NEAR(Fold(ra - check.ra) * std::cos(dec), 0, 0.1 * kArcsec);
    EXPECT_NEAR(dec - check.dec, 0, 0.1 * kArcsec);

    // A reference with a place or time that is not a number (a failed solve) is refused.
    AlignModelInit(false, false, 0, -1.3, kLatitude, -5.0 / 24);
    AlignModelAddReference(records[0]);
    for (int field = 0; field < 6; ++field) {
        AlignModelRecord bad = records[1];
        double* values[] = {&bad.ra, &bad.dec, &bad.axis2, &bad.axis1, &bad.siderealTime, &bad.julianDate};
        *values[field] = field % 2 ? INFINITY : NAN;
        EXPECT_FALSE(AlignModelAddReference(bad)) << field;
    }
    EXPECT_EQ(s.referenceCount, 1);
    for (int i = 1; i < 6; ++i) AlignModelAddReference(records[i]);

    // Ten references at most: the eleventh is refused and changes nothing.
    for (int i = 0; i < 4; ++i) AlignModelAddReference(records[i]);
    EXPECT_EQ(s.referenceCount, 10);
    const AlignModelState before = s;
    EXPECT_FALSE(AlignModelAddReference(records[0]));
    EXPECT_EQ(s.referenceCount, 10);
    EXPECT_EQ(s.axis2Zero, before.axis2Zero);
}

TEST(AlignModel, PolarAxisErrorOfATiltedWedge)
{
    // A wedge whose polar axis is raised by the tilt about the y axis.
    AlignModelInit(false, true, 0, 0, kLatitude, 0);
    AlignModelState& s = AlignModelCurrentState();
    s.tilt1 = 0.01;
    double azimuth, altitude, rotation;
    AlignModelPolarAxisError(azimuth, altitude, rotation);
    EXPECT_NEAR(std::fabs(altitude), 0.01, 1e-9);
    s.tilt1 = 0;
    AlignModelPolarAxisError(azimuth, altitude, rotation);
    EXPECT_NEAR(altitude, 0, 1e-12);
    EXPECT_NEAR(Fold(rotation), 0, 1e-12);
}

TEST(AlignModel, FiveOfSixScoresThePassingFive)
{
    struct Case {
        double values[6];
        bool passes;
        double score;
    } cases[] = {
        {{0.01, 0.02, -0.03, 0.04, 0.05, 0.06}, true, 0.15},  // all pass: the first five
        {{0.01, 0.02, 0.03, 0.04, 0.5, -0.06}, true, 0.16},  // the fifth fails: the sixth
        {{0.01, 0.02, 0.03, -0.5, 0.05, 0.06}, true, 0.17},  {{0.5, 0.02, 0.03, 0.04, 0.05, 0.06}, true, 0.20},
        {{0.01, 0.02, 0.07, 0.04, 0.05, 0.06}, true, 0.18},  // the limit itself fails
        {{0.01, 0.5, 0.03, 0.04, 0.5, 0.06}, false, 0},
    };
    for (const Case& c : cases) {
        double score = 0;
        EXPECT_EQ(AlignModelFiveOfSix(c.values, 0.07, score), c.passes);
        if (c.passes) {
            EXPECT_NEAR(score, c.score, 1e-12);
        }
    }
}

// Three unnamed stars centred on a synthetic mount are identified by name, and the model is
// rebuilt from them; observations that fit no triple give 99999.
TEST(AlignModel, IdentifiesThreeStars)
{
    SyntheticMount mount;
    mount.collimation = 0;
    const double lst = 1.0;
    const char* names[] = {"Capella", "Hamal", "Betelgeuse"};
    AlignModelRecord observed[3];
    for (int k = 0; k < 3; ++k) observed[k] = mount.observe(Row(names[k]), lst + 0.01 * k);

    AlignModelInit(false, false, 0, -1.3, kLatitude, -5.0 / 24);
    for (AlignModelRecord r : observed) {
        r.ra = r.dec = 0;  // unnamed
        AlignModelRecordObservation(r);
    }
    const double rms = AlignModelIdentifyStars();
    EXPECT_LT(rms, 0.0058177641733129625);
    EXPECT_EQ(AlignModelIdentification().rfind("Capella, Hamal, Betelgeuse, ", 0), 0u) << AlignModelIdentification();
    EXPECT_EQ(AlignModelCurrentState().referenceCount, 3);
    EXPECT_EQ(AlignModelObservationCount(), 0);
    EXPECT_NEAR(AlignModelReferences()[1].ra, gAlignModelStars[Row("Hamal")].ra, 0);

    // Three observations at one place: no three stars (nor the unfilled planet rows, all at 0, 0)
    // lie so.
    AlignModelInit(false, false, 0, -1.3, kLatitude, -5.0 / 24);
    for (int k = 0; k < 3; ++k) AlignModelRecordObservation(observed[0]);
    EXPECT_EQ(AlignModelIdentifyStars(), kAlignModelNoIdentification);
}

}  // namespace

// The inverse model is an iteration: sky to axis angles and back must return the position for
// every mount kind and pier side, with all six terms in use (several arcminutes each), for stars
// at least 10 degrees up. The seven passes leave up to about 0.8" with terms this large.
TEST(AlignModel, InverseConvergesForEveryMountKind)
{
    const struct {
        const char* name;
        bool german, equatorial;
        double latitude;
    } mounts[] = {
        {"alt-azimuth", false, false, kLatitude},
        {"fork on a wedge, north", false, true, kLatitude},
        {"fork on a wedge, south", false, true, -33 * kDegAlignModel},
        {"German, north", true, true, kLatitude},
    };
    for (const auto& m : mounts) {
        AlignModelInit(m.german, m.equatorial, 0, -1.3, m.latitude, 0);
        AlignModelState& s = AlignModelCurrentState();
        s.axis2Zero = 0.7;
        s.axis1Zero += 0.03;
        s.tilt1 = 0.004;
        s.tilt2 = -0.003;
        s.termCount = 6;
        s.terms[4] = 0.002;
        s.terms[5] = -0.0015;
        for (double ra = 0.1; ra < 2 * kPiAlignModel; ra += 0.7)
            for (double dec : {-0.5, 0.1, 0.6, 1.2}) {
                const double sinAltitude =
                    std::sin(m.latitude) * std::sin(dec) + std::cos(m.latitude) * std::cos(dec) * std::cos(1.0 - ra);
                if (sinAltitude < std::sin(10 * kDegAlignModel)) continue;
                for (double side : {1.0, -1.0}) {
                    if (side < 0 && !m.german) continue;
                    double axis1, axis2, backRa, backDec;
                    AlignModelSkyToMountAngles(side, axis1, axis2, 1.0, kJd, ra, dec);
                    AlignModelMountAnglesToSky(backRa, backDec, 1.0, kJd, axis1, axis2);
                    EXPECT_NEAR(Fold(backRa - ra) * std::cos(dec), 0, 1.0 * kArcsec) << m.name << " " << ra;
                    EXPECT_NEAR(backDec - dec, 0, 1.0 * kArcsec) << m.name << " " << dec;
                }
            }
    }
}
