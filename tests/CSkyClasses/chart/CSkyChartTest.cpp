#include "CSkyChart.h"
#include "CSkyObject.h"
#include "SkyObjects.h"
#include "TestChart.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Lets the test place the observer at a home object, as the settings reader will.
class ChartWithHome : public TestChart {
public:
    using TestChart::TestChart;
    void placeAt(CSkyObject* home) { MechanicsFields::homeObject(editableMechanics()) = home; }
};

TEST(CSkyChart, ChainDefaultsAndOrbitMode)
{
    std::string longPath(400, 'x');
    ChartWithHome chart(nullptr, longPath.c_str());
    const CSkyTime* time = &chart.mechanics();
    EXPECT_EQ(time->julianDate(), chart.mechanics().julianDate());
    EXPECT_EQ(std::string(chart.imageDirectory()).size(), TestChart::kImageDirectorySize - 1);
    EXPECT_EQ(chart.mechanics().jupiterGRSLongitudeOverride(), -1.0f);
    EXPECT_TRUE(chart.skyChanged());
    EXPECT_EQ(chart.mechanics().starFluxFloor(), 0.0);
    EXPECT_EQ(chart.mechanics().database(), nullptr);

    EXPECT_FALSE(chart.isInOrbitMode());  // on the Earth's surface
    std::unique_ptr<CSkyObject> mars(CreateSkyObject(30)), station(CreateSkyObject(35));
    chart.setDisplayCoordSystem(2);
    chart.placeAt(mars.get());
    EXPECT_FALSE(chart.isInOrbitMode());  // standing on Mars, horizon view
    chart.setDisplayCoordSystem(0);
    EXPECT_TRUE(chart.isInOrbitMode());  // looking from Mars in equatorial view
    chart.setDisplayCoordSystem(2);
    chart.placeAt(station.get());
    EXPECT_TRUE(chart.isInOrbitMode());  // riding a satellite
}

}  // namespace
