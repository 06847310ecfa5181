// The deep-sky pass: type, magnitude and field-of-view filters, symbol sizes and orientation,
// the open cluster too large to outline, and the hit test on a galaxy's ellipse.
#include "CatalogNumbers.h"
#include "CDeepSkyObject.h"
#include "CSettings.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "TemporaryPaths.h"
#include "TestChart.h"

#include <filesystem>

namespace {

using defaultsky::kDeg;

// Makes the pass callable by itself and lets a test write the daylight value straight into the sky
// layer's state.
struct DeepSkyChart : drawing::ExposedChart {
    using drawing::ExposedChart::ExposedChart;
    using TestChart::drawDeepSkyObjects;
    void setDaylight(float d) { layers().sky.state.daylight = d; }
};

// Input for make(), one entry per object. The order of kRows matters: the tests address objects by
// their index in it, so a new row belongs at the end.
struct Row {
    int type;
    double ra, dec;  // degrees
    float vmag;
    int size1, size2, pa;  // arc seconds, tenths of a degree (65535: none)
    int messier;  // 0: none
    const char* name;
};

// Around RA 84, Dec -5: a Messier nebula, an anonymous galaxy, a faint dark nebula, a named
// globular cluster, a galaxy cluster and an open cluster far larger than any view.
constexpr Row kRows[] = {
    {13, 83.8, -5.4, 4.0f, 3600, 3600, 65535, 42, "Orion Nebula"},
    {17, 85.0, -4.0, 8.0f, 20, 10, 65535, 0, ""},
    {14, 83.0, -6.0, 20.0f, 600, 600, 65535, 0, ""},
    {12, 84.5, -6.0, 7.0f, 300, 300, 65535, 0, "Named Globular"},
    {25, 84.0, -3.0, 8.0f, 600, 600, 65535, 0, ""},
    {11, 84.0, -5.0, 3.0f, 65000, 65000, 65535, 0, ""},
};

class DeepSkyPass : public drawing::ChartDrawing {
protected:
    // A skip or fatal failure inside the base SetUp just returns here, so it has to be tested
    // before going on. The data is written to a file and read back through the database, so the
    // tests see objects as the chart loads them.
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        folder_ = testpaths::MakeTemporaryFolder("skydso");
        CSkyDataWriter writer;
        // The box from -1 to 1 on each axis encloses the unit sphere, so the single region 0 can
        // hold a direction anywhere in the sky.
        const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
        writer.addRegion(0, 3, 20, lo, hi);
        for (const Row& row : kRows) {
            std::unique_ptr<CSkyObject> object(make(row));
            ASSERT_NE(object, nullptr);
            writer.addObject(0, object.get());
        }
        ASSERT_TRUE(writer.write((folder_ + "/DeepSky.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                                 CSkyDataWriter::Form::kSingleFile));
        database_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        file_ = database_->openDeepSkyDataFile("DeepSky.skydat");
        ASSERT_NE(file_, nullptr);
        // chart takes ownership in the next line; dso stays a plain pointer to the same object,
        // kept for the members that DeepSkyChart adds.
        dso = new DeepSkyChart(database_.get(), "");
        chart.reset(dso);
        chart->setDrawHook(&drawing::DrawLog::Record, &log);
        setViewport(kSize, kSize);
        chart->setDisplayCenter(kCoordEquatorial, 84 * kDeg, -5 * kDeg, 0);
        chart->setFieldOfView(10 * kDeg);
        // With this limit the dark nebula, at 20, is the one row too faint; the others lie between
        // 3 and 8.
        chart->setDeepSkyMagLimit(9);
    }
    // The chart uses the database, so it goes first, and the folder is removed once the database
    // is gone. folder_ is still empty when SetUp returned early.
    void TearDown() override
    {
        ChartDrawing::TearDown();
        chart.reset();
        database_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    // Builds an object by passing the row through a settings list, which is freed here; the caller
    // owns the result. Magnitudes go in as whole hundredths, so 4.0 becomes 400, and angles in
    // degrees are scaled by kDeg.
    static CSkyObject* make(const Row& row)
    {
        CSkyObject* object = CreateSkyObject(row.type);
        CSettings* list = new CSettings("RA", std::to_string(row.ra * kDeg).c_str());
        CSettings::appendDouble(list, "Dec", row.dec * kDeg);
        CSettings::appendInt(list, "Vmag", int(std::lround(row.vmag * 100)));
        CSettings::appendInt(list, "Size1", row.size1);
        CSettings::appendInt(list, "Size2", row.size2);
        CSettings::appendInt(list, "Pa", row.pa);
        if (row.name[0]) CSettings::appendString(list, "CommonName", row.name);
        object->readFromCSettings(list);
        DeleteCSettingsTree(list);
        if (row.messier) {
            // The catalogue goes in the top byte and the number in the low bits, so Messier 42 is
            // kCatalogMessier shifted up by 56 with 42 below it.
            const int64_t number = (int64_t(kCatalogMessier) << 56) | row.messier;
            AsDeepSkyObject(object)->setCatalogNumbers(&number, 1);
        }
        return object;
    }
    // All rows were added to region 0 in order, so index i here is row i of kRows.
    CSkyObject* object(int i) const { return file_->root()->object(uint32_t(i)); }
    // Counts draw calls, not objects, because one symbol may need several. Tests therefore compare
    // the result with zero or with another count.
    int drawn()
    {
        log.draws.clear();
        dso->drawDeepSkyObjects();
        return int(log.draws.size());
    }

    static constexpr int kSize = 256;
    DeepSkyChart* dso = nullptr;
    std::string folder_;
    std::unique_ptr<CSkyDatabase> database_;
    CSkyDataFile* file_ = nullptr;
};

TEST_F(DeepSkyPass, FiltersByTypeMagnitudeAndField)
{
    ASSERT_GT(drawn(), 0);
    // The filter is asked directly below, so the objects are computed first. The open cluster is
    // computed too, though the cases cover just the first five rows.
    for (int i = 0; i < 6; i++) chart->editableMechanics().computeStar(object(i));
    struct Case {
        double fovDeg;
        bool messierOnly, darkNebulae, galaxies, galaxyClusters;
        // Columns follow kRows. At 30 degrees the nebula stays through its Messier number and the
        // globular through its name, while the anonymous galaxy and the galaxy cluster go. The
        // globular is also expected to stay under messierOnly, although it has no Messier number.
        bool hidden[5];  // nebula, galaxy, dark nebula, globular, galaxy cluster
    } cases[] = {
        {10, false, false, true, true, {false, false, true, false, false}},
        {10, false, true, true, true, {false, false, false, false, false}},  // dark: no magnitude test
        {30, false, false, true, true, {false, true, true, false, true}},  // wide: known objects only
        {10, true, false, true, true, {false, true, true, false, true}},
        {10, false, false, false, true, {false, true, true, false, false}},  // galaxies off, clusters stay
        {10, false, false, true, false, {false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        chart->setFieldOfView(c.fovDeg * kDeg);
        chart->setDeepSkyMagLimit(9);
        chart->changeDocument([&](ChartDocument& k) {
            k.showMessierOnly = c.messierOnly;
            k.showDarkNebulae = c.darkNebulae;
            // The three galaxy switches move together, so a case does not depend on which of them
            // governs the galaxy's type.
            k.showSpiralGalaxies = k.showEllipticalGalaxies = k.showOtherGalaxies = c.galaxies;
            k.showGalaxyClusters = c.galaxyClusters;
        });
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(dso->isDeepSkyHidden(object(i)), c.hidden[i]) << "fov " << c.fovDeg << " object " << i;
    }
}

TEST_F(DeepSkyPass, WideFieldAndDaylightLeaveOnlyTheSelection)
{
    chart->setFieldOfView(50 * kDeg);
    EXPECT_EQ(drawn(), 0);
    SkyObjectID id;
    // Index 0 and type 13 are those of the first row, the nebula.
    database_->fillSkyObjectID(&id, kDeepSkyFile, 0, 0, 0, "", 13);
    chart->setSelectedObject(&id);
    ASSERT_NE(chart->selectedObject(), nullptr);
    EXPECT_GT(drawn(), 0) << "the selected nebula is drawn at any field";
    chart->changeDocument([&](ChartDocument& d) { d.showDeepSkyAtWideFOV = 1; });
    const int wide = drawn();
    // The selection is still set, so the drop has to come from the objects that the wide-field
    // option added.
    dso->setDaylight(0.6f);
    EXPECT_LT(drawn(), wide);
}

TEST_F(DeepSkyPass, GalaxyEllipseHasAMinimumSizeAndFollowsNorth)
{
    chart->setFieldOfView(30 * kDeg);
    CSkyObject* galaxy = object(1);
    chart->editableMechanics().computeStar(galaxy);
    float x, y, r;
    ASSERT_TRUE(chart->deepSkyScreenGeometry(galaxy, &x, &y, &r));
    // At 30 degrees over 256 pixels a pixel covers about 420 arc seconds, so a galaxy of 20 by 10
    // would vanish. The major radius is held at 5 scaled pixels, and the minor one keeps the 10:20
    // ratio, giving 2.5.
    EXPECT_FLOAT_EQ(r, 5 * chart->screenScale());
    EXPECT_FLOAT_EQ(chart->deepSkyMinorRadius(galaxy), 2.5f * chart->screenScale());
    double p[3];
    galaxy->getPosition(p);
    const Vector3 v = {p[0], p[1], p[2]};
    EXPECT_NEAR(chart->deepSkyRotation(galaxy), chart->mechanics().screenNorthAngle(&v), 1e-6) << "no position angle";

    // The hit test follows the ellipse: long along the major axis, short across it.
    const float f = chart->screen().symbolSize + r;
    const double a = chart->deepSkyRotation(galaxy);
    // The symbol's major axis lies along the rotation; the minor axis across it.
    const float along[2] = {float(std::cos(a)), float(std::sin(a))}, across[2] = {-along[1], along[0]};
    // Far enough out to separate the axes: inside the reach f of the long axis but beyond that of
    // the short one.
    const float d = 0.9f * f;
    const bool onMajor = chart->isPointOnDeepSky(x + d * along[0], y + d * along[1], galaxy, x, y, r);
    const bool onMinor = chart->isPointOnDeepSky(x + d * across[0], y + d * across[1], galaxy, x, y, r);
    EXPECT_NE(onMajor, onMinor) << "one axis reaches 0.9 f, the other does not";
}

TEST_F(DeepSkyPass, OpenClusterLargerThanTheViewIsNotOutlined)
{
    chart->setFieldOfView(5 * kDeg);
    CSkyObject* cluster = object(5);
    chart->editableMechanics().computeStar(cluster);
    float x, y, r;
    ASSERT_TRUE(chart->deepSkyScreenGeometry(cluster, &x, &y, &r));
    // 65000 arc seconds are about 18 degrees; even half of that spans some 460 pixels in a
    // 5-degree field of 256. This guards the premise of the empty log below.
    ASSERT_GT(r, kSize);
    log.draws.clear();
    chart->drawDeepSkySymbol(cluster, x, y, r);
    EXPECT_TRUE(log.draws.empty());
    // The same cluster with a radius of 20 does draw, which shows that the size caused the
    // omission and not the object or its type.
    chart->drawDeepSkySymbol(cluster, x, y, 20);
    EXPECT_FALSE(log.draws.empty());
}

// The selected object is labelled through the selection marker at its symbol; a highlighted one
// leaves its label to the highlight pass while highlights carry labels.
TEST_F(DeepSkyPass, SelectedAndHighlightedObjectsAreLabelledByTheirPasses)
{
    chart->changeDocument([&](ChartDocument& d) { d.showDeepSkyNames = 1; });
    chart->changeDocument([&](ChartDocument& d) { d.deepSkyNameDensity = 1; });
    // Label rectangles are cleared first so that the count belongs to this one pass.
    auto labelsAfterPass = [&] {
        chart->clearLabelRects();
        dso->drawDeepSkyObjects();
        return chart->labelRectCount();
    };
    const int all = labelsAfterPass();
    ASSERT_GE(all, 2) << "the two named objects";

    SkyObjectID nebula, globular;
    database_->fillSkyObjectID(&nebula, kDeepSkyFile, 0, 0, 0, "", 13);
    database_->fillSkyObjectID(&globular, kDeepSkyFile, 0, 3, 0, "", 12);
    chart->setSelectedObject(&nebula);
    // The nebula's label changes hands but still takes one rectangle, so the total stays the same.
    EXPECT_EQ(labelsAfterPass(), all);
    float x, y, r;
    ASSERT_TRUE(chart->deepSkyScreenGeometry(object(0), &x, &y, &r));
    EXPECT_NEAR(chart->selectedScreenX(), x, 0.01);
    EXPECT_NEAR(chart->selectedScreenY(), y, 0.01);
    EXPECT_NEAR(chart->selectedScreenRadius(), r, 0.01);

    chart->setHighlightedObjects(&globular, 1);
    chart->changeDocument([&](ChartDocument& d) { d.showHighlightedObjectLabels = 1; });
    // The globular's label is the one missing, since the highlight pass does not run here.
    EXPECT_EQ(labelsAfterPass(), all - 1);
}

TEST_F(DeepSkyPass, HitTestFindsTheNebulaUnderItsSymbol)
{
    CSkyObject* nebula = object(0);
    chart->editableMechanics().computeStar(nebula);
    float x, y, r;
    ASSERT_TRUE(chart->deepSkyScreenGeometry(nebula, &x, &y, &r));
    SkyObjectID ids[4];
    // The point is a corner of the square around the symbol, about 1.41 r from the centre, so a
    // plain circle of radius r would miss it.
    const int n = chart->findDeepSkyNear(x + r, y + r, kDeepSkyFile, nullptr, ids, 4);
    ASSERT_GE(n, 1);
    bool found = false;
    // Several objects may be near, so the nebula is looked for among all results without assuming
    // an order.
    for (int i = 0; i < n; i++) found |= ids[i].index == 0;
    EXPECT_TRUE(found);
    EXPECT_EQ(chart->findDeepSkyNear(x + r, y + r, kDeepSkyFile, nullptr, ids, 1), 1) << "room for one";
    // Only objects that pass the search filter are offered.
    database_->searchQuery().typeMin = database_->searchQuery().typeMax = kTypeStar;
    EXPECT_EQ(chart->findDeepSkyNear(x + r, y + r, kDeepSkyFile, nullptr, ids, 4), 0);
    // Without this reset the star-only filter would still apply, and the zero expected at 50
    // degrees would prove nothing about the field.
    database_->resetSearchFilter();
    chart->setFieldOfView(50 * kDeg);
    EXPECT_EQ(chart->findDeepSkyNear(x, y, kDeepSkyFile, nullptr, ids, 4), 0);
}

}  // namespace
