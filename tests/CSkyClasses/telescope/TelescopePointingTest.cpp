// The telescope's pointing model join: syncs on stars add references to the telescope's own
// model, after which the raw readings of a mount with known errors give the true positions back.
#include <gtest/gtest.h>

#include <algorithm>

#include "CTelescope.h"
#include "SyntheticMount.h"
#include "TelescopeResults.h"

namespace {

constexpr double kDegreeTelescopePointing = M_PI / 180;

void AltAzPushTo(CTelescope& t, const SyntheticMount& mount)
{
    t.mountType = 4;
    t.setSite(0.2, 0.8, 0);
    t.setJulianDate(2460676.25);
    t.raEncoderTicks = mount.ticks2;
    t.decEncoderTicks = mount.ticks1;
}

}  // namespace

TEST(TelescopePointing, SyncsOnThreeStarsRecoverTheSkyOfATiltedMount)
{
    const SyntheticMount mount(0.3, -0.05, 0.01, -0.008);
    CTelescope t;
    AltAzPushTo(t, mount);
    t.initPointingModelFromTicks();
    EXPECT_NEAR(t.pointingModel[kAzRate], 2 * M_PI / mount.ticks2, 1e-15);

    const double stars[][2] = {{30, 40}, {150, 60}, {260, 25}};
    int synced = 0;
    for (const auto& star : stars) {
        double ra, dec;
        SkyAt(t, star[0], star[1], &ra, &dec);
        mount.readings(t, ra, dec, &t.rawAxis2Reading, &t.rawAxis1Reading);
        ASSERT_EQ(t.addAlignmentReference(PointingSyncDriver::EncoderBox, ra, dec), ScopeSuccess);
        EXPECT_EQ(t.alignmentPointCount(), ++synced);
        EXPECT_TRUE(t.aligned);
    }
    // Places away from the three stars, including one near the zenith.
    const double checks[][2] = {{90, 20}, {200, 45}, {330, 70}, {10, 85}};
    for (const auto& place : checks) {
        double ra, dec, readRa, readDec;
        SkyAt(t, place[0], place[1], &ra, &dec);
        mount.readings(t, ra, dec, &t.rawAxis2Reading, &t.rawAxis1Reading);
        t.rawReadingsToJ2000(&readRa, &readDec);
        EXPECT_LT(Separation(ra, dec, readRa, readDec), 0.02 * kDegreeTelescopePointing) << place[0] << " " << place[1];
    }

    // A sync closer than 10 degrees to the newest star is refused and adds nothing.
    double ra, dec;
    SkyAt(t, 262, 27, &ra, &dec);
    mount.readings(t, ra, dec, &t.rawAxis2Reading, &t.rawAxis1Reading);
    EXPECT_EQ(t.addAlignmentReference(PointingSyncDriver::EncoderBox, ra, dec), ScopeReferencesTooClose);
    EXPECT_EQ(t.alignmentPointCount(), 3);

    t.resetAlignment();
    EXPECT_EQ(t.alignmentPointCount(), 0);
    EXPECT_EQ(t.alignmentReferences.alignmentCount, 0);
    EXPECT_FALSE(t.aligned);
    EXPECT_TRUE(std::all_of(t.pointingModel.begin(), t.pointingModel.end(), [](double p) { return p == 0; }));
}
