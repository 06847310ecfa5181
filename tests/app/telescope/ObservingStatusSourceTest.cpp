// What the user's observing status reads from the chart: the selection (never the Earth) with its
// J2000 place, altitude, daylight kind and stored form, the telescope's state; and every poll
// that moves the telescope reports the new position to the user profile.
#include "SessionFixture.h"

#include <ChartObservingStatusSource.h>
#include <TelescopeResults.h>
#include <UserProfile.h>

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

class ObservingStatusSource : public SessionFixture {};

// Counts the profile's telescope-driven updates (which stop at the interval of 0).
struct CountingSource : app::ChartObservingStatusSource {
    using ChartObservingStatusSource::ChartObservingStatusSource;
    double observingStatusInterval() override
    {
        ++reports;
        return 0;
    }
    int reports = 0;
};

TEST_F(ObservingStatusSource, TheSelectionAsTheStatusReportsIt)
{
    app::ChartObservingStatusSource source(*chart(), [] { return true; });
    EXPECT_FALSE(source.selectedTarget().present) << "nothing selected";

    const SkyObjectID earth = sky.bodyID(3);
    chart()->setSelectedObject(&earth);
    EXPECT_FALSE(source.selectedTarget().present) << "the Earth is never a target";

    struct Row {
        uint16_t body;
        bool daylight;
    };
    for (const Row& row : {Row{4, false}, Row{5, false}, Row{0, true}, Row{2, true}, Row{10, true}}) {
        SCOPED_TRACE(row.body);
        const SkyObjectID id = sky.bodyID(row.body);
        chart()->setSelectedObject(&id);
        const auto target = source.selectedTarget();
        ASSERT_TRUE(target.present);
        ASSERT_TRUE(target.computed);
        EXPECT_EQ(target.daylightObject, row.daylight);
        double ra = 0, dec = 0;
        ASSERT_TRUE(session->selectedObjectJ2000(&ra, &dec));
        EXPECT_LT(eraSeps(target.ra, target.dec, ra, dec), 1e-9);
        // The altitude agrees with the telescope's own conversion of the place (refraction
        // aside, which neither applies far above the horizon).
        CTelescope site;
        site.setSite(kLongitude, kLatitude, 0);
        site.setJulianDate(chart()->mechanics().julianDate());
        double azimuth = 0, altitude = 0;
        site.j2000ToHorizon(ra, dec, &azimuth, &altitude);
        EXPECT_NEAR(target.altitude, altitude, 0.05 * kDegree);
        EXPECT_TRUE(source.isSelectedTarget(target.dictionary));
        const SkyObjectID other = sky.bodyID(row.body == 4 ? 5 : 4);
        chart()->setSelectedObject(&other);
        EXPECT_FALSE(source.isSelectedTarget(target.dictionary));
    }
    EXPECT_FALSE(source.telescopeOpen());
}

TEST_F(ObservingStatusSource, EveryPollThatMovesTheTelescopeReportsIt)
{
    auto counting = std::make_shared<CountingSource>(*chart(), [] { return true; });
    app::UserProfile::userProfile().setObservingStatusSource(counting);
    Lx200Mount mount;
    mount.setPosition(1, 0.5);
    useLx200(mount);
    ASSERT_EQ(connect(), ScopeSuccess);
    poll();
    EXPECT_EQ(counting->reports, 1);
    poll();
    EXPECT_EQ(counting->reports, 1) << "an unmoved telescope reports nothing";
    mount.setPosition(1.1, 0.5);
    poll();
    EXPECT_EQ(counting->reports, 2);
    app::UserProfile::userProfile().setObservingStatusSource(nullptr);
}

}  // namespace
