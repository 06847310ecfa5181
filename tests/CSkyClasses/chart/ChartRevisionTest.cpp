// The chart's revision: each setter of the time, the place, the view, the layers and the selection
// (the chart's, or its mechanics' for the time, the place and the display system) moves the
// chart's revision and the revision of its own kind, and no other; the observer hears
// each change as it is made, and nothing while the chart is taken apart; reading the chart moves
// nothing.
#include "ChartFixtures.h"
#include "CSkyChart.h"
#include "SkyConstants.h"
#include "TestChart.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TEST(ChartRevision, EachSetterMovesItsOwnKind)
{
    chartfixtures::SkyFolder sky;
    ASSERT_TRUE(sky.ok());
    // Declared before the chart, so that it outlives the chart whose observer writes to it.
    std::vector<unsigned> heard;
    TestChart chart(sky.database(), "");
    chart.setJulianDate(2460848.0);
    chart.setChangeObserver([&heard](unsigned changes) { heard.push_back(changes); });
    const SkyObjectID mars = sky.bodyID(4);

    struct Row {
        const char* name;
        unsigned kind;
        std::function<void()> change;
    };
    const std::vector<Row> rows = {
        {"time", ChartRevision::kTime, [&] { chart.setJulianDate(2460849.0); }},
        {"zone", ChartRevision::kTime, [&] { chart.setTimeZone(1.0 / 24); }},
        {"place", ChartRevision::kPlace, [&] { chart.setLocation(2.35 * kDegToRadFull, 48.85 * kDegToRadFull, 35); }},
        {"home offset", ChartRevision::kPlace, [&] { chart.editableMechanics().setHomeOffsetDistance(1e-6); }},
        {"centre", ChartRevision::kView, [&] { chart.setDisplayCenterLonLat(1.0, 0.5); }},
        {"field", ChartRevision::kView, [&] { chart.setFieldOfView(30 * kDegToRadFull); }},
        {"projection", ChartRevision::kView, [&] { chart.setProjection(1); }},
        {"rotation", ChartRevision::kView, [&] { chart.setDisplayRotation(0.2); }},
        {"display system", ChartRevision::kView, [&] { chart.setDisplayCoordSystem(1); }},
        // The same setters called on the chart's mechanics are the chart's own changes.
        {"time through the mechanics", ChartRevision::kTime,
         [&] { chart.editableMechanics().setJulianDate(2460850.0); }},
        {"zone through the mechanics", ChartRevision::kTime, [&] { chart.editableMechanics().setTimeZone(2.0 / 24); }},
        {"place through the mechanics", ChartRevision::kPlace,
         [&] { chart.editableMechanics().setLocation(13.4 * kDegToRadFull, 52.5 * kDegToRadFull, 40); }},
        {"display system through the mechanics", ChartRevision::kView,
         [&] { chart.editableMechanics().setDisplayCoordSystem(2); }},
        {"document", ChartRevision::kLayers,
         [&] { chart.changeDocument([](ChartDocument& d) { d.showGrid = true; }); }},
        {"style", ChartRevision::kLayers,
         [&] { chart.changeStyle([](ChartStyle& s) { s.planetLabelFontSize = 20; }); }},
        {"star limit", ChartRevision::kLayers, [&] { chart.setStarMagLimit(4.0f); }},
        {"colour style", ChartRevision::kLayers, [&] { chart.setColorStyle(3); }},
        {"selection", ChartRevision::kSelection, [&] { chart.setSelectedObject(&mars); }},
        {"highlights", ChartRevision::kSelection, [&] { chart.setHighlightedObjects(&mars, 1); }},
    };
    const ChartRevision::Change kinds[] = {ChartRevision::kTime, ChartRevision::kPlace, ChartRevision::kView,
                                           ChartRevision::kLayers, ChartRevision::kSelection};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint64_t before[5];
        for (int k = 0; k < 5; k++) before[k] = chart.revision().of(kinds[k]);
        const uint64_t all = chart.revision().value();
        heard.clear();
        row.change();
        EXPECT_GT(chart.revision().value(), all);
        for (int k = 0; k < 5; k++) {
            if (kinds[k] == row.kind)
                EXPECT_GT(chart.revision().of(kinds[k]), before[k]);
            else
                EXPECT_EQ(chart.revision().of(kinds[k]), before[k]) << "kind " << kinds[k];
        }
        ASSERT_FALSE(heard.empty());
        for (unsigned changes : heard) EXPECT_EQ(changes, row.kind);
    }

    // Reading moves nothing, and an unchanged colour style is no change.
    heard.clear();
    const uint64_t all = chart.revision().value();
    (void)chart.document().showGrid;
    (void)chart.mechanics().getDisplayFOV();
    (void)chart.getStarMagLimit();
    chart.setColorStyle(3);
    EXPECT_EQ(chart.revision().value(), all);
    EXPECT_TRUE(heard.empty());

    // Taking apart a chart with a selection and highlights tells its observer nothing.
    bool toldWhileTakenApart = false;
    {
        TestChart doomed(sky.database(), "");
        doomed.setJulianDate(2460848.0);
        doomed.setSelectedObject(&mars);
        doomed.setHighlightedObjects(&mars, 1);
        doomed.setChangeObserver([&toldWhileTakenApart](unsigned) { toldWhileTakenApart = true; });
    }
    EXPECT_FALSE(toldWhileTakenApart);
}

}  // namespace
