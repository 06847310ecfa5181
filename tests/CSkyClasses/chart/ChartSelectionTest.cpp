// Tap selection and its candidate order, highlighted objects, the selection pointer and the
// measurement texts; the integrated tables kept for a selected asteroid.
#include "ChartFixtures.h"
#include "CSettings.h"
#include "CSkyChart.h"
#include "DrawingFixture.h"
#include "MissingPeer.h"
#include "TemporaryPaths.h"
#include "TestChart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Factor from degrees to radians, the unit of the field of view and the display centre: 60 degrees
// become about 1.0472.
constexpr double kDegChartSelection = 0.01745329251993889;
// Record indices within the solar-system file. sky.bodyID turns them into full ids, and the tests
// compare them with SkyObjectID::index.
constexpr int kMarsChartSelection = 4, kJupiterChartSelection = 5, kSaturnChartSelection = 6, kMoonChartSelection = 10;

// A chart whose other layers answer a tap with scripted candidates, so that the order and the
// cycling rules can be followed without those layers.
class TapChart : public TestChart {
public:
    using TestChart::TestChart;
    // One scripted answer per layer, handed out in the order given; an empty list means the layer
    // finds nothing. The tests fill them all with solar-system bodies, because only the layer that
    // answers matters, not what kind of object it returns.
    std::vector<SkyObjectID> bodies, stars, deepSky, figures;
    // 0 forces every tap above the horizon and 1 forces it below, whatever the direction.
    int belowHorizon = -1;  // -1: the chart's own horizon test
    // The file of each star query in call order. It grows from tap to tap, so a test that looks
    // for one tap's order must compare only the head of the list.
    std::vector<int> starFiles;

protected:
    // Writes at most capacity ids and returns how many it wrote: three scripted ids with room for
    // two give 2, and an empty list gives 0 and leaves ids untouched.
    static int Copy(const std::vector<SkyObjectID>& from, SkyObjectID* ids, int capacity)
    {
        const int n = std::min(int(from.size()), capacity);
        std::copy(from.begin(), from.begin() + n, ids);
        return n;
    }
    int solarSystemCandidatesAt(const float*, SkyObjectID* ids, int capacity) override
    {
        return Copy(bodies, ids, capacity);
    }
    int deepSkyCandidatesAt(const float*, int file, SkyObjectID* ids, int capacity) override
    {
        // Only one file answers, so the scripted list is not offered again if another deep-sky
        // file is asked.
        return file == kDeepSkyFile ? Copy(deepSky, ids, capacity) : 0;
    }
    int starCandidatesAt(const float*, int file, SkyObjectID* ids, int capacity) override
    {
        // Recorded before the file is checked, so files that offer nothing still show up in the
        // order.
        starFiles.push_back(file);
        return file == kStarsFile ? Copy(stars, ids, capacity) : 0;
    }
    int constellationCandidateAt(const float*, SkyObjectID* ids, int capacity) override
    {
        return Copy(figures, ids, capacity);
    }
    // The scripted "stars" are bodies: they keep their scripted order unless a test asks for the
    // chart's own brightness order.
    void sortStarCandidates(SkyObjectID* ids, int count) override
    {
        if (sortStars) TestChart::sortStarCandidates(ids, count);
    }

public:
    // Switched on, the chart's own sort compares the scripted bodies, so a test should compute
    // them for the chart's date first.
    bool sortStars = false;

protected:
    // Three-way switch: a negative belowHorizon passes the question to the real test, 1 answers
    // yes and 0 answers no.
    bool tapIsBelowHorizon(const Vector3* direction) override
    {
        return belowHorizon < 0 ? TestChart::tapIsBelowHorizon(direction) : belowHorizon == 1;
    }
};

// A 400 by 300 view with a 60 degree field. tap() always hits its middle, (200, 150), so what a
// tap finds depends on the scripted lists and not on where the sky happens to lie.
class TapSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp with chart still null; the test body is then not run, so
        // the tests need not check the pointer.
        ASSERT_TRUE(sky.ok());
        chart = std::make_unique<TapChart>(sky.database(), "");
        chart->setViewport(0, 0, 400, 300, 0, 0, 0, 0);
        chart->setFieldOfView(60 * kDegChartSelection);
    }
    // Compares by index alone; the file and region of the id are left out, which is enough while
    // the candidates are all solar-system bodies.
    uint16_t selectedIndex() const { return chart->selectedObjectID().index; }
    // Returns 1 when something is selected and 0 when the tap finds nothing or is refused. With
    // keep false a repeated tap moves on to the next candidate; with keep true it stays on the
    // current one.
    int tap(bool keep = false) { return chart->selectObjectAtPoint(keep, 200, 150); }

    // Declared before the chart, which holds a plain pointer to this folder's database: members
    // are destroyed in reverse order, so the chart goes first.
    chartfixtures::SkyFolder sky;
    std::unique_ptr<TapChart> chart;
};

// The position in the cycle comes from the current selection: each tap takes the candidate after
// it and wraps at the end, giving 4, 5, 6 and then 4 again.
TEST_F(TapSelection, RepeatedTapsCycleThroughEverythingUnderThePoint)
{
    chart->stars = {sky.bodyID(kMarsChartSelection), sky.bodyID(kJupiterChartSelection),
                    sky.bodyID(kSaturnChartSelection)};
    std::vector<uint16_t> picked;
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(tap(), 1);
        picked.push_back(selectedIndex());
    }
    EXPECT_EQ(picked, (std::vector<uint16_t>{kMarsChartSelection, kJupiterChartSelection, kSaturnChartSelection,
                                             kMarsChartSelection}));
    // The star files are asked in their order of priority.
    const std::vector<int> order = {kStarsFile, kTychoStarsFile, kUserObjectFile, kGAIAStarsFile, kGAIAExtensionFile};
    // Four taps have added to the list by now, so only its first five entries, the start of the
    // first tap, are compared.
    EXPECT_EQ(std::vector<int>(chart->starFiles.begin(), chart->starFiles.begin() + 5), order);
}

// The held object is tried as the first, the middle and the last candidate, so that a rule which
// merely picks the first one or steps to the next would fail.
TEST_F(TapSelection, KeepCurrentHoldsTheSelectionWhereverItLies)
{
    chart->stars = {sky.bodyID(kMarsChartSelection), sky.bodyID(kJupiterChartSelection),
                    sky.bodyID(kSaturnChartSelection)};
    for (int held : {kMarsChartSelection, kJupiterChartSelection, kSaturnChartSelection}) {
        const SkyObjectID id = sky.bodyID(uint16_t(held));
        chart->setSelectedObject(&id);
        EXPECT_EQ(tap(true), 1);
        EXPECT_EQ(selectedIndex(), held);
    }
    // Only copies of the selection after it: the selection stays.
    chart->stars = {sky.bodyID(kMarsChartSelection), sky.bodyID(kSaturnChartSelection),
                    sky.bodyID(kSaturnChartSelection)};
    // Saturn is still selected from the last pass of the loop. The candidates are now Mars,
    // Saturn, Saturn: the one after the first Saturn is Saturn again, so the tap must neither move
    // on to a different object nor wrap to Mars.
    EXPECT_EQ(tap(), 1);
    EXPECT_EQ(selectedIndex(), kSaturnChartSelection);
}

TEST_F(TapSelection, APlanetHidesTheStarsBehindIt)
{
    chart->bodies = {sky.bodyID(kMoonChartSelection)};
    chart->stars = {sky.bodyID(kMarsChartSelection), sky.bodyID(kJupiterChartSelection)};
    chart->deepSky = {sky.bodyID(kSaturnChartSelection)};
    // With the Moon as sole candidate, the cycle has nowhere to go and comes back to it on each
    // tap.
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(tap(), 1);
        EXPECT_EQ(selectedIndex(), kMoonChartSelection);
    }
    // The hidden stars are not found and then discarded: the star layer is not asked at all.
    EXPECT_TRUE(chart->starFiles.empty());
    SkyObjectID out[8];
    const float point[2] = {200, 150};
    EXPECT_EQ(chart->selectCandidatesAt(point, out, 8), 1);

    // With the planets switched off the stars come back, deep-sky objects first.
    chart->changeDocument([&](ChartDocument& d) { d.showPlanets = 0; });
    // Three candidates: Saturn from the deep-sky list, then Mars and Jupiter from the star list.
    // The Moon is still scripted but no longer counts.
    EXPECT_EQ(chart->selectCandidatesAt(point, out, 8), 3);
    EXPECT_EQ(out[0].index, kSaturnChartSelection);
    EXPECT_EQ(out[1].index, kMarsChartSelection);
}

TEST_F(TapSelection, StarsUnderTheFingerComeBrightestFirst)
{
    // Jupiter is always brighter than Saturn; the scripted walk finds Saturn first.
    chart->sortStars = true;
    chart->setJulianDate(2461000.5);
    chart->stars = {sky.bodyID(kSaturnChartSelection), sky.bodyID(kJupiterChartSelection)};
    for (const SkyObjectID& id : chart->stars) {
        // A lookup can give back an object that is not resident, so both the pointer and the flag
        // are checked before the body is used.
        bool resident = true;
        CSkyObject* body = sky.database()->getSkyObject(&id, &resident);
        ASSERT_TRUE(body && resident);
        // Computed at the chart's date before the sort, so that the brightness order belongs to
        // that date and not to whatever the body held before.
        chart->editableMechanics().computeObject(body);
    }
    SkyObjectID out[8];
    const float point[2] = {200, 150};
    ASSERT_EQ(chart->selectCandidatesAt(point, out, 8), 2);
    // The scripted order was Saturn, Jupiter; finding it reversed shows that the sort ran.
    EXPECT_EQ(out[0].index, kJupiterChartSelection);
    EXPECT_EQ(out[1].index, kSaturnChartSelection);
}

// A refused tap returns 0 and leaves the selection alone: Jupiter, chosen at the start, must
// survive both refusals, while the tap on the graph's edge replaces it with Mars.
TEST_F(TapSelection, NothingIsSelectedOnTheHorizonOrInTheGraph)
{
    chart->stars = {sky.bodyID(kMarsChartSelection)};
    const SkyObjectID jupiter = sky.bodyID(kJupiterChartSelection);
    chart->setSelectedObject(&jupiter);
    chart->belowHorizon = 1;
    EXPECT_EQ(tap(), 0);
    chart->belowHorizon = 0;
    // The rectangle runs from x 100 to 300 and y 100 to 200, so the tap at (200, 150) falls inside
    // it. belowHorizon is set to 0 first, so that the graph alone can be the cause of the refusal.
    chart->setGraphRect(100, 100, 200, 100);
    EXPECT_EQ(tap(), 0);
    EXPECT_EQ(selectedIndex(), kJupiterChartSelection);
    // The graph's edge itself is not inside it.
    EXPECT_EQ(chart->selectObjectAtPoint(false, 100, 150), 1);
    EXPECT_EQ(selectedIndex(), kMarsChartSelection);
    chart->stars.clear();
    // An all-zero rectangle has no inside, so the 0 that follows comes from the empty lists and
    // not from the graph.
    chart->setGraphRect(0, 0, 0, 0);
    EXPECT_EQ(tap(), 0);
}

// belowHorizon stays at -1 here, so the chart's own horizon test decides. With the horizon at y
// 150, the tap at y 250 is below it and the one at y 50 above.
TEST_F(TapSelection, TheOpaqueGroundHidesWhatIsBelowIt)
{
    chart->stars = {sky.bodyID(kMarsChartSelection)};
    chart->setDisplayCoordSystem(kCoordHorizon);
    chart->setDisplayCenter(kCoordHorizon, 0, 0, 0);  // the horizon across the middle
    chart->changeDocument([&](ChartDocument& d) { d.showHorizon = 1; });
    for (int style : {2, 3}) {
        chart->changeDocument([&](ChartDocument& d) { d.horizonStyle = style; });
        // Only a drawn, opaque ground (style 3 and up) keeps taps below the horizon.
        EXPECT_EQ(chart->selectObjectAtPoint(false, 200, 250), style == 2 ? 1 : 0) << style;
        // The control case: above the horizon the same star is found in both styles, so the
        // refusal below it is due to the ground.
        EXPECT_EQ(chart->selectObjectAtPoint(false, 200, 50), 1) << style;
    }
}

// The limit lies between the two fields tried, 9.5 and 10.5 degrees. The last step goes back to 60
// degrees with the document switch off, to show that a wide field alone is not enough.
TEST_F(TapSelection, ConstellationsOnlyAtWideFields)
{
    chart->changeDocument([&](ChartDocument& d) { d.selectConstellations = true; });
    chart->figures = {sky.bodyID(kSaturnChartSelection)};
    SkyObjectID out[4];
    const float point[2] = {200, 150};
    chart->setFieldOfView(10.5 * kDegChartSelection);
    EXPECT_EQ(chart->selectCandidatesAt(point, out, 4), 1);
    chart->setFieldOfView(9.5 * kDegChartSelection);
    EXPECT_EQ(chart->selectCandidatesAt(point, out, 4), 0);
    chart->setFieldOfView(60 * kDegChartSelection);
    chart->changeDocument([&](ChartDocument& d) { d.selectConstellations = 0; });
    EXPECT_EQ(chart->selectCandidatesAt(point, out, 4), 0);
}

// The H-R diagram shown over the whole view answers every tap in it by itself: here the Sun's
// plot (B-V 0.62, absolute magnitude 4.85) while the Sun stands in the chart; the other layers
// are not asked.
TEST_F(TapSelection, TheSunsPlotInTheHRDiagramIsACandidate)
{
    chart->setJulianDate(2461000.5);
    CSkyObject* sun = sky.database()->getSun();
    ASSERT_NE(sun, nullptr);
    chart->editableMechanics().computeObject(sun);
    Vector3 where;
    sun->getPosition(&where.x);
    // The Sun's plot counts only while the Sun stands in the chart, so the view is centred on its
    // computed position.
    chart->setDisplayCenterVector(&where);
    chart->changeDocument([&](ChartDocument& d) { d.showHRDiagram = 1; });
    chart->changeDocument([&](ChartDocument& d) { d.hrDiagramPropertyX = 0; });
    chart->changeDocument([&](ChartDocument& d) { d.hrDiagramPropertyY = 0; });
    // The diagram fills the whole 400 by 300 view, so there is no spot left where a tap would
    // reach the chart beneath it.
    chart->setHRDiagramRect(true, 0, 0, 400, 300);
    chart->bodies = {sky.bodyID(kMarsChartSelection)};
    float x, y;
    ASSERT_TRUE(chart->mapToHRDiagram(0.62f, 4.85f, &x, &y));
    SkyObjectID sunID, out[8];
    MakeSunSkyObjectID(&sunID);
    // One pixel beside the plot: the tap has to be near it, not exactly on it.
    const float tap[2] = {x + 1, y};
    const int n = chart->selectCandidatesAt(tap, out, 8);
    ASSERT_GE(n, 1);
    // The Sun is looked for at the end of the list, because stars plotted close to the same spot
    // may be offered before it.
    EXPECT_TRUE(SkyObjectIDsEqual(&out[n - 1], &sunID));
    const SkyObjectID mars = sky.bodyID(kMarsChartSelection);
    for (int i = 0; i < n; i++) EXPECT_FALSE(SkyObjectIDsEqual(&out[i], &mars)) << "the scripted body is not asked";
    // Away from its plot (and from any star) nothing is offered.
    const float empty[2] = {x + 3 * chart->screen().symbolSize, y + 3 * chart->screen().symbolSize};
    EXPECT_EQ(chart->selectCandidatesAt(empty, out, 8), 0);
}

// Real bodies of the fixture at a fixed time: the highlighted ones under the tap come first.
class HighlightedBodies : public TapSelection {
protected:
    // The date has to be set before the bodies are computed, and the bodies computed before the
    // view is centred on Mars. After this Mars lies at (200, 150), which the measuring test relies
    // on.
    void SetUp() override
    {
        TapSelection::SetUp();
        chart->setJulianDate(2461000.5);
        chart->setDisplayCoordSystem(kCoordEquatorial);
        for (int index : {kMarsChartSelection, kJupiterChartSelection}) {
            // Mars goes to slot 0 and Jupiter to slot 1, in ids and in where alike, so where[i] is
            // the place of ids[i].
            CSkyObject* body = sky.database()->getSkyObject(&ids[index == kMarsChartSelection ? 0 : 1], &resident);
            chart->editableMechanics().computeObject(body);
            body->getPosition(&where[index == kMarsChartSelection ? 0 : 1].x);
        }
        chart->setDisplayCenterVector(&where[0]);
        chart->setHighlightedObjects(ids, 2);
    }
    // These initialisers run after the base class has built sky but before SetUp, so the ids are
    // ready when SetUp looks the bodies up.
    SkyObjectID ids[2] = {sky.bodyID(kMarsChartSelection), sky.bodyID(kJupiterChartSelection)};
    Vector3 where[2];
    bool resident = true;
};

TEST_F(HighlightedBodies, TapNearAHighlightedBodyFindsIt)
{
    float x, y;
    ASSERT_TRUE(chart->mechanics().project(&where[0], &x, &y));
    SkyObjectID out[4];
    // 0.4 of a symbol size is within reach of the highlight, and 0.6 plus two pixels is beyond it;
    // the limit is only pinned to lie between the two.
    const float near[2] = {x + chart->screen().symbolSize * 0.4f, y};
    ASSERT_EQ(chart->selectCandidatesAt(near, out, 4), 1);
    EXPECT_EQ(out[0].index, kMarsChartSelection);
    const float away[2] = {x + chart->screen().symbolSize * 0.6f + 2, y};
    EXPECT_EQ(chart->selectCandidatesAt(away, out, 4), 0);
    // A highlight that the search filter refuses is not a candidate.
    sky.database()->searchQuery().typeMin = sky.database()->searchQuery().typeMax = kTypeStar;
    EXPECT_EQ(chart->selectCandidatesAt(near, out, 4), 0);
    // Lifted before the next checks: with the filter still on, a count of 0 would say nothing
    // about the circle and label switches.
    sky.database()->resetSearchFilter();
    // The highlight circles and labels both off: highlights are not candidates.
    chart->changeDocument([&](ChartDocument& d) { d.showHighlightedObjectCircles = 0; });
    chart->changeDocument([&](ChartDocument& d) { d.showHighlightedObjectLabels = 0; });
    EXPECT_EQ(chart->selectCandidatesAt(near, out, 4), 0);
    // A highlighted body comes before the bodies of the solar-system layer.
    chart->changeDocument([&](ChartDocument& d) { d.showHighlightedObjectCircles = 1; });
    // Only the circles are back on and the labels are still off, so either switch alone makes
    // highlights candidates. Unlike stars behind a planet, Saturn is still offered, after the
    // highlight.
    chart->bodies = {sky.bodyID(kSaturnChartSelection)};
    ASSERT_EQ(chart->selectCandidatesAt(near, out, 4), 2);
    EXPECT_EQ(out[0].index, kMarsChartSelection);
    EXPECT_EQ(out[1].index, kSaturnChartSelection);
}

TEST(Highlights, ListAndBadges)
{
    chartfixtures::SkyFolder sky;
    TestChart chart(sky.database(), "");
    const SkyObjectID ids[3] = {sky.bodyID(kMarsChartSelection), sky.bodyID(kJupiterChartSelection),
                                sky.bodyID(kSaturnChartSelection)};
    chart.setHighlightedObjects(ids, 3);
    SkyObjectID out;
    // Valid indices run from 0 to 2 for three highlights. The calls below try one past the end, a
    // negative index and a null result pointer, and each must be refused with false.
    EXPECT_TRUE(chart.getHighlightedObjectID(&out, 2));
    EXPECT_EQ(out.index, kSaturnChartSelection);
    EXPECT_FALSE(chart.getHighlightedObjectID(&out, 3));
    EXPECT_FALSE(chart.getHighlightedObjectID(&out, -1));
    EXPECT_FALSE(chart.getHighlightedObjectID(nullptr, 0));
    EXPECT_TRUE(chart.isHighlighted(kSolarSystemFile, 0, kJupiterChartSelection));
    // The same index in another file is a different object, so the file takes part in the match.
    EXPECT_FALSE(chart.isHighlighted(kStarsFile, 0, kJupiterChartSelection));

    TestChart::HighlightBadge badges[2] = {};
    memset(badges[0].text, 'x', sizeof badges[0].text);  // not terminated by the caller
    badges[1].value = 7;
    chart.setHighlightedObjectLabels(badges, 2);
    EXPECT_EQ(chart.highlightLabelCount(), 2);
    // A null array clears the labels whatever count comes with it.
    chart.setHighlightedObjectLabels(nullptr, 5);
    EXPECT_EQ(chart.highlightLabelCount(), 0);

    // A count of 0 empties the list even though the pointer is valid, and then index 0 is refused
    // too.
    chart.setHighlightedObjects(ids, 0);
    EXPECT_EQ(chart.highlightedCount(), 0);
    EXPECT_FALSE(chart.getHighlightedObjectID(&out, 0));
}

TEST(Measurement, SeparationFormats)
{
    struct Case {
        double degrees;
        // Bit 1 asks for degrees, minutes and seconds, bit 2 for degrees and decimal minutes, and
        // 0 for decimal degrees. With both bits set, as in 3, the seconds win. Leading units that
        // are zero are dropped: 0.25 degrees is 15' 00.0", and 0.001 degrees is 0.001 * 3600 =
        // 3.6". A zero in the middle stays: 12.0125 degrees is 12 degrees, 00 minutes and 45
        // seconds.
        int flags;
        const char* text;
    } cases[] = {
        {1.5, 1, "1\u00b0 30' 00.0\""},
        {1.5, 3, "1\u00b0 30' 00.0\""},
        {1.5, 2, "1\u00b0 30.0'"},
        {1.5, 0, "1.5\u00b0"},
        {0.25, 1, "15' 00.0\""},
        {0.25, 2, "15.0'"},
        {0.25, 0, "0.250\u00b0"},
        {0.001, 1, "3.6\""},
        {0.001, 2, "0.060'"},
        {0.001, 0, "0.001000\u00b0"},
        {12.0125, 1, "12\u00b0 00' 45.0\""},
    };
    for (const Case& c : cases) {
        char text[64];
        TestChart::FormatSeparation(text, sizeof text, c.flags, c.degrees);
        EXPECT_STREQ(text, c.text) << c.degrees << " flags " << c.flags;
    }
}

TEST(Measurement, DistanceTexts)
{
    struct Case {
        // The unit follows the size: kilometres at 0.005 AU and below, AU from 0.05 to 500, light
        // years at 3000 and above, with the switches somewhere between those values. One light
        // year is 63241.077 AU, so 3000 AU is 3000 / 63241.077 = 0.0474 ly, and 0.0001 AU is 14960
        // km.
        double au;
        const char* text;
    } cases[] = {
        {1, "1.00 AU"},      {0.0001, "14960 km"},          {1e-9, "0.150 km"},
        {5e-8, "7.48 km"},   {0.005, "747989 km"},          {0.05, "0.0500 AU"},
        {500, "500 AU"},     {63241.077 * 1.5, "1.50 ly"},  {63241.077 * 0.5, "0.500 ly"},
        {3000, "0.0474 ly"}, {63241.077 * 4.37, "4.37 ly"}, {63241.077 * 640, "640 ly"},
    };
    for (const Case& c : cases) EXPECT_STREQ(TestChart::formatDistance(c.au), c.text) << c.au;
}

// Follows the anchor through its states in order: on the selection, on an empty direction, on a
// target, back on the selection, and off. Each step starts from the state the one before it left.
TEST_F(HighlightedBodies, MeasureAnchorFollowsModeAndTarget)
{
    const SkyObjectID mars = sky.bodyID(kMarsChartSelection);
    chart->setSelectedObject(&mars);
    chart->setMeasureMode(true);
    // Before any target is set, the anchor is the direction of the selected object, here Mars.
    EXPECT_NEAR(AngularSeparation(&chart->measureAnchor(), &where[0]), 0, 1e-9);
    float x, y;
    ASSERT_TRUE(chart->getMeasureAnchorScreenPoint(&x, &y));
    EXPECT_NEAR(x, 200, 0.01);
    EXPECT_NEAR(y, 150, 0.01);

    // A tap on an empty spot: the anchor is that direction and there is no target.
    chart->setMeasureTargetAt(50, 50);
    EXPECT_TRUE(IsSkyObjectIDEmpty(&chart->measureTargetID()));
    Vector3 tapped;
    // The expected direction comes from the chart's own inverse projection of the same pixel, so
    // no sky position has to be worked out by hand.
    ASSERT_TRUE(chart->mechanics().screenToFundamental(&tapped, 50, 50));
    EXPECT_NEAR(AngularSeparation(&chart->measureAnchor(), &tapped), 0, 1e-9);
    // A tap on another object makes it the target; on the selection itself, none.
    chart->bodies = {sky.bodyID(kSaturnChartSelection)};
    chart->setMeasureTargetAt(60, 60);
    EXPECT_EQ(chart->measureTargetID().index, kSaturnChartSelection);
    // Mars is the current selection; measuring from an object to itself makes no sense, so no
    // target is set.
    chart->bodies = {mars};
    chart->setMeasureTargetAt(60, 60);
    EXPECT_TRUE(IsSkyObjectIDEmpty(&chart->measureTargetID()));

    chart->setMeasureMode(false);
    EXPECT_FALSE(chart->getMeasureAnchorScreenPoint(&x, &y));
    // An infinite x marks an anchor that is not set, so code that reads measureAnchor has to be
    // ready for it outside measure mode.
    EXPECT_TRUE(std::isinf(chart->measureAnchor().x));
}

// ---- Drawing: the pointer and the highlight passes

struct PointerChart : drawing::ExposedChart {
    using drawing::ExposedChart::ExposedChart;
    using TestChart::drawHilitedObjects;
    using TestChart::drawSelectionPointer;
};

class SelectionDrawing : public drawing::ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        // Returning early or skipping in the base SetUp does not stop this one, so its outcome is
        // checked before the chart is replaced.
        if (IsSkipped() || HasFatalFailure()) return;
        // The base's chart is replaced by one whose drawing passes can be called from a test.
        // chart owns the object; pointer is a second, non-owning view of it with the exposed
        // methods, and dangles once chart is reset.
        pointer = new PointerChart(sky.database(), "");
        chart.reset(pointer);
        // The hook, viewport, date and view are set on the new chart, since it starts without what
        // was set on the one it replaces.
        chart->setDrawHook(&drawing::DrawLog::Record, &log);
        setViewport(200, 200);
        chart->setJulianDate(2461000.5);
        chart->setDisplayCoordSystem(kCoordEquatorial);
        chart->setFieldOfView(40 * kDegChartSelection);
        const SkyObjectID mars = sky.bodyID(kMarsChartSelection);
        chart->setSelectedObject(&mars);
        // Read after the date and the selection are set, so that it is the place of Mars at that
        // date.
        chart->selectedObject()->getPosition(&mars_.x);
    }
    PointerChart* pointer = nullptr;
    Vector3 mars_;
};

TEST_F(SelectionDrawing, PointerPointsTowardTheSelectionAndSwitchesOffNearTheCentre)
{
    double lon, lat, r;
    CartesianToSpherical(&mars_, &lon, &lat, &r);
    // The selection 15 degrees east of the centre: east is to the left on a sky chart.
    chart->setDisplayCenter(kCoordEquatorial, lon - 15 * kDegChartSelection, lat, 0);
    // A quarter of the 200 pixel view: the tip is expected 50 pixels from the centre at (100,
    // 100).
    const float m = 0.25f * 200;
    // The arrow's tip lies m from the centre toward the object's place, mirrored view or not.
    for (bool flipped : {false, true}) {
        chart->setFlippedHoriz(flipped);
        // The log is emptied on each pass, so that back() below is the triangle of this pass.
        log.draws.clear();
        // Set again before drawing, because drawing the pointer can clear this flag by itself, as
        // the end of the test shows.
        chart->screen().showSelectionPointer = true;
        pointer->drawSelectionPointer(chart->selectedObject());
        EXPECT_EQ(chart->screen().showSelectionPointer, 1);
        ASSERT_GE(log.draws.size(), 2u);
        const drawing::Draw& triangle = log.draws.back();
        ASSERT_GE(triangle.count(), 3);  // the tip first
        float mx, my;
        ASSERT_TRUE(chart->mechanics().project(&mars_, &mx, &my));
        const double toward = std::atan2(my - 100, mx - 100);
        const double tip = std::atan2(triangle.xy[1] - 100, triangle.xy[0] - 100);
        EXPECT_NEAR(std::hypot(triangle.xy[0] - 100, triangle.xy[1] - 100), m, 0.01);
        // The remainder folds the difference into the range from minus pi to pi: angles of 179 and
        // -179 degrees are 2 degrees apart, not 358.
        EXPECT_NEAR(std::remainder(tip - toward, 2 * M_PI), 0, 2 * kDegChartSelection) << "flipped " << flipped;
    }
    chart->setFlippedHoriz(false);

    // Near the centre the pointer turns itself off and draws nothing.
    log.draws.clear();
    // Two degrees from the centre instead of 15. The flag was left on by the loop, so the 0 found
    // afterwards was set by the drawing itself.
    chart->setDisplayCenter(kCoordEquatorial, lon - 2 * kDegChartSelection, lat, 0);
    pointer->drawSelectionPointer(chart->selectedObject());
    EXPECT_EQ(chart->screen().showSelectionPointer, 0);
    EXPECT_TRUE(log.draws.empty());
}

TEST_F(SelectionDrawing, TheFrameDrawsTheReticleOnlyWhileTheChartMoves)
{
    // s is half a symbol size, the unit of the reticle: its gap and its tick length both follow
    // from it.
    const float s = chart->screen().symbolSize * 0.5f, R = 5;
    chart->screen().chartInMotion = false;
    chart->drawSelectedObjectMarker(chart->selectedObject(), "Mars", 100, 90, R);
    // Still: the marker view draws the reticle; the frame keeps its place for it.
    EXPECT_TRUE(log.draws.empty());
    EXPECT_EQ(chart->selectedScreenX(), 100);
    EXPECT_EQ(chart->selectedScreenY(), 90);
    EXPECT_EQ(chart->selectedScreenRadius(), R);
    EXPECT_GT(chart->painter().labels.selectedRect[2], 0) << "the label's box is kept for the info button";

    // Now in motion, and without a label, so the only draw expected is that of the ticks.
    chart->screen().chartInMotion = true;
    chart->drawSelectedObjectMarker(chart->selectedObject(), nullptr, 100, 90, R);
    ASSERT_EQ(log.draws.size(), 1u);
    const drawing::Draw& ticks = log.draws[0];
    ASSERT_EQ(ticks.count(), 8);  // four ticks
    // Each tick is two vertices and each vertex two floats, so vertex i starts at xy[2 * i]: for i
    // = 2 the inner end is xy[4], xy[5] and the outer end xy[6], xy[7].
    for (int i = 0; i < 8; i += 2) {
        const double inner = std::hypot(ticks.xy[2 * i] - 100, ticks.xy[2 * i + 1] - 90);
        const double outer = std::hypot(ticks.xy[2 * i + 2] - 100, ticks.xy[2 * i + 3] - 90);
        // The ticks start s outside the disc and are s long, so they never touch it, however large
        // R is.
        EXPECT_NEAR(inner, s + R, 1e-4);
        EXPECT_NEAR(outer, 2 * s + R, 1e-4);
    }
}

TEST_F(SelectionDrawing, AHighlightedPlanetIsCircledInTheSecondPass)
{
    // Puts Mars at (100, 100), the point the distances below are measured from.
    chart->setDisplayCenterVector(&mars_);
    const SkyObjectID ids[1] = {sky.bodyID(kMarsChartSelection)};
    chart->setHighlightedObjects(ids, 1);
    // The first pass leaves a highlighted planet out, so that it is not circled twice.
    pointer->drawHilitedObjects(false);
    EXPECT_TRUE(log.draws.empty());
    pointer->drawHilitedObjects(true);
    ASSERT_FALSE(log.draws.empty());
    // Every point of the circle lies symbolSize / 2 plus the disc's radius from the planet.
    const double R = chart->screen().symbolSize * 0.5 +
                     chart->mechanics().screenRadius(&mars_, AsPlanet(chart->selectedObject())->getAngularRadius());
    // Steps over x, y pairs; writing the bound as i + 1 < size also holds for an empty list, where
    // size - 1 would wrap round.
    for (size_t i = 0; i + 1 < log.draws[0].xy.size(); i += 2)
        EXPECT_NEAR(std::hypot(log.draws[0].xy[i] - 100, log.draws[0].xy[i + 1] - 100), R, 0.5);
}

}  // namespace

namespace {

// The small sky's bodies and two asteroids: record 11 on a main-belt orbit, record 12 a
// near-parabolic sungrazer (e 0.95, q 0.05 AU), both with elements of epoch 2460600.5.
class SelectedAsteroid : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = testpaths::MakeTemporaryFolder("skyasteroids");
        CSkyDataWriter writer;
        const float lo[3] = {-50, -50, -50}, hi[3] = {50, 50, 50};
        writer.addRegion(0, -27, 30, lo, hi);
        // The fixture's bodies go in first, so that the two asteroids land on records 11 and 12,
        // the indices the tests use.
        for (const chartfixtures::BodyRow& row : chartfixtures::kBodies) chartfixtures::AddBody(writer, row);
        addAsteroid(writer, 1, 2.55, 0.08);
        addAsteroid(writer, 2, 0.05, 0.95);
        ASSERT_TRUE(writer.write((folder_ + "/SolarSystem.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                                 CSkyDataWriter::Form::kSingleFile));
        database_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        ASSERT_NE(database_->openSolarSystemFile("SolarSystem.skydat", true), nullptr);
        chart_ = std::make_unique<TestChart>(database_.get(), "");
        // The chart stands at the epoch of the elements, the middle of the span that a selection
        // integrates.
        chart_->setJulianDate(2460600.5);
    }
    void TearDown() override
    {
        // The chart goes before the database it points to, and the folder last, once nothing has
        // its file open. This also runs after a failed SetUp, hence the check for an empty folder
        // name.
        chart_.reset();
        database_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    // Builds the object from a settings list, the way elements are read from text. The list is
    // freed here and the object when the function returns, both before the writer writes its file.
    static void addAsteroid(CSkyDataWriter& writer, int number, double q, double e)
    {
        std::unique_ptr<CSkyObject> object(CreateSkyObject(kTypeAsteroid));
        CSettings* list = new CSettings("Number", std::to_string(number).c_str());
        CSettings::appendString(list, "CommonName", ("Asteroid " + std::to_string(number)).c_str());
        // Values and keys are paired by position, so the two arrays must keep the same order.
        const double elements[] = {2460600.5, q, e, 0.2, 1.0, 1.5, 0.3};
        const char* keys[] = {"T", "Q", "E", "I", "W", "N", "M"};
        for (int i = 0; i < 7; i++) CSettings::appendDouble(list, keys[i], elements[i]);
        // Mean motion in radians per day by Kepler's third law, with the semi-major axis a = q /
        // (1 - e). For q 2.55 and e 0.08, a is 2.772 AU and the motion 0.9856 / 4.614 = 0.2136
        // degrees, or 0.00373 radians, per day. For the sungrazer a is 0.05 / 0.05 = 1 AU, so it
        // moves 0.9856 degrees per day.
        CSettings::appendDouble(list, "MM", 0.9856076686 / std::pow(q / (1 - e), 1.5) * M_PI / 180);
        ASSERT_TRUE(object->readFromCSettings(list));
        DeleteCSettingsTree(list);
        writer.addObject(0, object.get());
    }
    // Gives the database's own object, not a copy, so a table allocated through it is the one the
    // chart sees. The tests check the result for null themselves.
    CPlanet* body(uint16_t index)
    {
        SkyObjectID id = id_(index);
        bool resident = false;
        CPlanet* b = AsPlanet(database_->getSkyObject(&id, &resident));
        EXPECT_TRUE(resident);
        return b;
    }
    SkyObjectID id_(uint16_t index)
    {
        SkyObjectID id;
        database_->fillSkyObjectID(&id, kSolarSystemFile, 0, index, 0, "", 0);
        return id;
    }
    // Goes through the chart's normal selection call, since the tables are dropped, kept or built
    // as part of it.
    void select(uint16_t index)
    {
        const SkyObjectID id = id_(index);
        chart_->setSelectedObject(&id);
    }

    std::string folder_;
    std::unique_ptr<CSkyDatabase> database_;
    std::unique_ptr<TestChart> chart_;
};

// Selecting an asteroid drops the other bodies' integrated tables and keeps its own; a sungrazer
// is left on two-body motion and touches no table.
TEST_F(SelectedAsteroid, OnlyTheSelectedAsteroidKeepsATable)
{
    CPlanet* belt = body(11);
    CPlanet* grazer = body(12);
    ASSERT_NE(belt, nullptr);
    ASSERT_NE(grazer, nullptr);
    ASSERT_EQ(CSkyObject::getType(belt), kTypeAsteroid);
    ASSERT_EQ(grazer->getEccentricity(), 0.95);

    // Tables of different lengths, 3 and 5, so that a count tells which one is left. No ephemeris
    // folder is set in this test, so selecting the belt asteroid keeps its 5 entries instead of
    // building a full table.
    ASSERT_EQ(grazer->allocateTrajectory(3, 2460600.5, 1), 3);
    ASSERT_EQ(belt->allocateTrajectory(5, 2460600.5, 1), 5);
    select(11);
    EXPECT_EQ(grazer->getTrajectoryCount(), 0) << "another body's table is dropped";
    EXPECT_EQ(belt->getTrajectoryCount(), 5) << "the selected asteroid keeps its table";

    ASSERT_EQ(belt->allocateTrajectory(5, 2460600.5, 1), 5);
    // The sungrazer's own table went with the first selection, so its count of 0 afterwards means
    // that selecting it built none.
    select(12);
    EXPECT_EQ(belt->getTrajectoryCount(), 5) << "a sungrazer's selection touches no table";
    EXPECT_EQ(grazer->getTrajectoryCount(), 0) << "and is not integrated";
    select(4);  // Mars: not an asteroid
    EXPECT_EQ(belt->getTrajectoryCount(), 5);
}

// With the planetary ephemeris at hand, selecting a main-belt asteroid integrates its orbit over
// a year either side of its epoch in hourly steps.
TEST_F(SelectedAsteroid, SelectionIntegratesTheOrbitWhenTheEphemerisCoversIt)
{
    const std::string spk = std::string(ZENITHARA_BUILD_DIR) + "/SkyData/DE408/";
    // Checked before anything is selected: without the ephemeris no table would be integrated, so
    // the test is skipped rather than failed.
    if (!std::filesystem::exists(spk + "2020.bsp")) SKIP_MISSING_PEER() << "the ephemeris files are not built";
    // Has to come before the selection, which is when the orbit is integrated.
    chart_->editableMechanics().setSPKFolder(spk.c_str());
    CPlanet* belt = body(11);
    ASSERT_NE(belt, nullptr);
    select(11);
    // 8760 hourly steps, 365 days, on either side of the epoch plus the epoch itself: 2 * 8760 + 1
    // = 17521. The table therefore starts at 2460235.5, and entry 8760 is the epoch.
    ASSERT_EQ(belt->getTrajectoryCount(), 17521);
    EXPECT_DOUBLE_EQ(belt->getTrajectoryStep(), 1.0 / 24);
    EXPECT_NEAR(belt->getTrajectoryStart(), 2460600.5 - 8760.0 / 24, 1e-9);
}

}  // namespace
