// Taps on the chart view select what lies under the finger a quarter second later; repeated taps
// on one spot cycle through everything there, and a drag selects nothing.
#include "AppCoreFixture.h"

#include "SkyMath.h"

#include <vector>

namespace {

using appfixture::ChartViewFixture;
using appfixture::kDegree;

class ChartViewTaps : public ChartViewFixture {
protected:
    void SetUp() override
    {
        ChartViewFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // 21 November 2025: Mercury, Venus and Mars all lie within 20 degrees of the Sun.
        chart()->setJulianDate(2461000.5);
        chart()->setDisplayCoordSystem(kCoordEquatorial);
        controller->setDisplayFOV(90);
        CSkyObject* sun = sky.database()->getSun();
        double lon, lat;
        ASSERT_TRUE(chart()->getObjectCoordinates(sun, kCoordEquatorial, &lon, &lat));
        controller->setDisplayCenterLon_lat(lon, lat);
        const SkyObjectID ids[4] = {sky.bodyID(0), sky.bodyID(1), sky.bodyID(2), sky.bodyID(4)};
        chart()->setHighlightedObjects(ids, 4);
        // Circles wide enough that the middle of the view lies inside every one of them.
        chart()->screen().symbolSize = 600;
    }
    uint16_t tapAndWait(ui::Point p)
    {
        window->touchDown(1, p);
        window->touchUp(1, p);
        fnd::RunLoop::main().runFor(0.2);
        EXPECT_EQ(chart()->selectedObjectID().index, before_) << "selected before the delay";
        fnd::RunLoop::main().runFor(0.4);
        before_ = chart()->selectedObjectID().index;
        return before_;
    }
    uint16_t before_ = 0xFFFF;
};

TEST_F(ChartViewTaps, RepeatedTapsCycleThroughTheObjectsUnderTheFinger)
{
    // The highlighted bodies in list order, then the bodies drawn under the finger, nearest
    // first: the new Moon next to the Sun that day, then Mercury, which the cycle reaches again.
    std::vector<uint16_t> picked;
    for (int i = 0; i < 6; i++) picked.push_back(tapAndWait({200, 150}));
    EXPECT_EQ(picked, (std::vector<uint16_t>{0, 1, 2, 4, 10, 1}));
}

TEST_F(ChartViewTaps, ADragOrATapOnEmptySkySelectsNothing)
{
    drag({{200, 150}, {220, 150}, {240, 150}, {260, 150}});
    fnd::RunLoop::main().runFor(0.6);
    EXPECT_TRUE(IsSkyObjectIDEmpty(&chart()->selectedObjectID()));
    chart()->screen().symbolSize = 16;
    tapAndWait({5, 5});
    EXPECT_TRUE(IsSkyObjectIDEmpty(&chart()->selectedObjectID()));
}

}  // namespace
