// The star pass: sprites land on the stars' projected places, stars fainter than the limit draw
// nothing, colours follow B-V, and catalogue regions outside the view stay unloaded.
#include "CSettings.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "CStar.h"
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "FrameImage.h"
#include "GImage.h"
#include "TemporaryPaths.h"
#include "TestChart.h"

#include <cstdio>
#include <filesystem>

namespace {

using defaultsky::kDeg;

struct StarRow {
    uint32_t region;
    double ra, dec;  // degrees
    float vmag, bv;  // bv infinite: no B magnitude
};

// Root (contains the Sun), child 0 toward RA 0 and child 1 toward RA 180, all in parsecs.
constexpr StarRow kStars[] = {
    {0, -3, 2, 1.0f, -0.3f},  // blue-white
    {0, 4, -3, 2.0f, 1.5f},  // orange
    {0, -4, -4, 3.0f, INFINITY},  // no colour index: white
    {0, 1, 5, 7.0f, 0.6f},  // fainter than the limit of 6
    {1, 2, 1, 2.5f, 0.0f},  // in the region ahead
    {2, 180, 0, 2.5f, 0.0f},  // in the region behind
};

// The chart with its star pass reachable.
struct StarChart : drawing::ExposedChart {
    using drawing::ExposedChart::ExposedChart;
    using TestChart::drawStars;
    using TestChart::placeStars;
    bool groundEverywhere = false;
    void setStarArrays(bool on) { layers().stars.state.useArrays = on; }
    const std::vector<PlacedStar>& placedStars() const { return layers().stars.state.placed; }

protected:
    bool tapIsBelowHorizon(const Vector3* direction) override
    {
        return groundEverywhere || TestChart::tapIsBelowHorizon(direction);
    }
};

class StarPass : public drawing::ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        folder_ = testpaths::MakeTemporaryFolder("skystars");
        CSkyDataWriter writer;
        const float rootLo[3] = {-100, -100, -100}, rootHi[3] = {100, 100, 100};
        const float aheadLo[3] = {10, -1, -1}, aheadHi[3] = {20, 1, 1};
        const float behindLo[3] = {-20, -1, -1}, behindHi[3] = {-10, 1, 1};
        writer.addRegion(0, -5, 8, rootLo, rootHi);
        writer.addRegion(1, -5, 8, aheadLo, aheadHi);
        writer.addRegion(2, -5, 8, behindLo, behindHi);
        uint32_t number = 0;
        for (const StarRow& row : kStars) {
            std::unique_ptr<CSkyObject> object(CreateSkyObject(kTypeStar));
            CSettings* list = new CSettings("RA", std::to_string(row.ra * kDeg).c_str());
            CSettings::appendDouble(list, "Dec", row.dec * kDeg);
            // Magnitudes are kept in hundredths.
            CSettings::appendInt(list, "Vmag", int(std::lround(row.vmag * 100)));
            if (std::isfinite(row.bv)) CSettings::appendInt(list, "Bmag", int(std::lround((row.vmag + row.bv) * 100)));
            ASSERT_TRUE(object->readFromCSettings(list));
            DeleteCSettingsTree(list);
            const int record = writer.addObject(row.region, object.get());
            ASSERT_GE(record, 0);
            writer.addNameEntry(("Star " + std::to_string(++number)).c_str(), row.region, uint16_t(record));
            // The main star file carries every designation index, even when it is small.
            for (int64_t code : {1, 2, 3, 4, 30})
                writer.addNumberEntry((code << 56) | number, row.region, uint16_t(record));
        }
        // One catalogue, filed both as the main stars (culled in space) and as the Tycho stars
        // (culled on the sky).
        for (const char* name : {"/Stars.skydat", "/Tycho.skydat"})
            ASSERT_TRUE(writer.write((folder_ + name).c_str(), CSkyDataWriter::ByteOrder::kLittle,
                                     CSkyDataWriter::Form::kSingleFile));
        database_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        stars_ = database_->openStarsFile("Stars.skydat");
        ASSERT_NE(stars_, nullptr);
        stars = new StarChart(database_.get(), "");
        chart.reset(stars);
        chart->setDrawHook(&drawing::DrawLog::Record, &log);
        chart->changeDocument([&](ChartDocument& d) { d.starScale = 0.5f; });
        chart->changeDocument([&](ChartDocument& d) { d.starColorIntensity = 192 / 255.0f; });
        setViewport(kSize, kSize);
        chart->setFieldOfView(20 * kDeg);
        chart->setDisplayCenter(kCoordEquatorial, 0, 0, 0);
        chart->setStarMagLimit(6);
    }
    void TearDown() override
    {
        ChartDrawing::TearDown();
        chart.reset();
        database_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    struct Drawn {
        CStar* star;
        float x, y;
    };
    Drawn place(uint32_t region, uint16_t index) const
    {
        CStar* star = AsStar(stars_->findRegion(region)->object(index));
        chart->editableMechanics().computeStar(star);  // also places a star the pass gave up on as too faint
        double p[3];
        star->getPosition(p);
        const Vector3 direction = {p[0], p[1], p[2]};
        Drawn d = {star, -1, -1};
        chart->mechanics().project(&direction, &d.x, &d.y);
        return d;
    }
    // The brightest pixel (by its sum) within a square around (x, y); where a flat top ties,
    // the pixel nearest the middle of the tied ones.
    static void Brightest(const pgl::Frame& frame, float x, float y, int half, int* bx, int* by, int* sum)
    {
        *sum = -1;
        double cx = 0, cy = 0;
        int ties = 0;
        for (int j = int(y) - half; j <= int(y) + half; j++)
            for (int i = int(x) - half; i <= int(x) + half; i++) {
                const uint8_t* p = frame.pixel(i, j);
                if (!p) continue;
                const int v = p[0] + p[1] + p[2];
                if (v > *sum) *sum = v, cx = cy = 0, ties = 0;
                if (v == *sum) cx += i, cy += j, ties++;
            }
        *bx = int(std::lround(cx / ties));
        *by = int(std::lround(cy / ties));
    }

    static constexpr int kSize = 128;
    StarChart* stars = nullptr;
    std::string folder_;
    std::unique_ptr<CSkyDatabase> database_;
    CSkyDataFile* stars_ = nullptr;
    CSkyDataFile* tycho_ = nullptr;
};

TEST(StarColor, FollowsTheColourIndex)
{
    struct Case {
        int intensity;
        float bv;
        uint8_t r, g, b;
    } cases[] = {
        {192, INFINITY, 255, 255, 255}, {192, -0.3f, 63, 216, 255}, {192, 1.5f, 255, 191, 63},
        {192, -1.0f, 63, 63, 255},      {192, 3.0f, 255, 63, 63},   {0, 1.5f, 255, 255, 255},
        {192, 1e30f, 255, 255, 255},
    };
    for (const Case& c : cases) {
        uint8_t rgb[3];
        StarColorFromBV(c.intensity, c.bv, rgb);
        EXPECT_EQ(rgb[0], c.r) << c.bv;
        EXPECT_EQ(rgb[1], c.g) << c.bv;
        EXPECT_EQ(rgb[2], c.b) << c.bv;
    }
}

TEST(StarSprite, SizeAtTheLimit)
{
    TestChart chart(nullptr, "");
    chart.setScreenScale(2);
    chart.changeDocument([&](ChartDocument& d) { d.starScale = 0.5f; });
    float peak, radius, core;
    chart.starSpriteSize(0, &peak, &radius, &core);
    EXPECT_FLOAT_EQ(peak, 128);
    EXPECT_NEAR(radius, std::sqrt(127.0 / 56), 1e-5);
    EXPECT_NEAR(core, std::sqrt(127.0 / 7 / 255), 1e-5);
}

TEST_F(StarPass, SpritesLandOnTheirPlacesInTheirColours)
{
    drawing::Offscreen target(kSize, kSize);
    ASSERT_TRUE(target.complete());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    stars->drawStars();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    pgl::Frame frame = target.read();
    ASSERT_FALSE(frame.empty());
    GImage* image = GImageFromRGBAFrame(frame.width, frame.height, frame.rgba.data());
    const std::string path = chartgl::ScratchFolder("star-pass") + "/stars.png";
    EXPECT_EQ(GImageWriteFile(image, path.c_str()), 1);
    GImageFree(image);
    printf("star pass: %s\n", path.c_str());

    // Each drawn star: brightest pixel within a pixel of the projected place.
    for (uint16_t index : {0, 1, 2}) {
        const Drawn d = place(0, index);
        ASSERT_TRUE(chart->mechanics().isOnScreen(d.x, d.y)) << index;
        int bx = 0, by = 0, sum = 0;
        Brightest(frame, d.x, d.y, 6, &bx, &by, &sum);
        EXPECT_GT(sum, 200) << index;
        EXPECT_LE(std::fabs(bx + 0.5f - d.x), 1.0f) << index;
        EXPECT_LE(std::fabs(by + 0.5f - d.y), 1.0f) << index;
        const uint8_t* p = frame.pixel(bx, by);
        if (index == 0) {
            EXPECT_GT(p[2], p[0] + 40) << "a blue star";
        } else if (index == 1) {
            EXPECT_GT(p[0], p[2] + 40) << "an orange star";
        } else {
            EXPECT_LE(std::abs(p[0] - p[2]), 8) << "a white star";
        }
    }
    // Fainter than the limit: nothing at its place.
    const Drawn faint = place(0, 3);
    ASSERT_TRUE(chart->mechanics().isOnScreen(faint.x, faint.y));
    int bx = 0, by = 0, sum = 0;
    Brightest(frame, faint.x, faint.y, 3, &bx, &by, &sum);
    EXPECT_EQ(sum, 0);
}

// Frame after frame, the star arrays place the same stars at the same points, with the same
// labels, as the walk over the objects of a second database of the same files: a new sky, the same
// sky under a higher limit (the stars the flux floor turned away are computed again), a lower
// limit, other dates.
TEST_F(StarPass, ArraysPlaceWhatTheObjectWalkPlaces)
{
    CSkyDatabase database(folder_.c_str());
    ASSERT_NE(database.openStarsFile("Stars.skydat"), nullptr);
    ASSERT_NE(database_->openTychoStarsFile("Tycho.skydat"), nullptr);
    ASSERT_NE(database.openTychoStarsFile("Tycho.skydat"), nullptr);
    StarChart walk(&database, "");
    walk.setStarArrays(false);
    for (StarChart* c : {stars, &walk}) {
        c->setViewport(0, 0, kSize, kSize, 0, 0, 0, 0);
        c->setFieldOfView(20 * kDeg);
        c->setDisplayCenter(kCoordEquatorial, 0, 0, 0);
        c->changeDocument([&](ChartDocument& d) { d.showStarNames = 1; });
        c->changeDocument([&](ChartDocument& d) { d.starNameDensity = 1; });
    }
    struct Step {
        const char* name;
        float limit;
        double jd;  // 0: the date stays and the sky is unchanged
    };
    const Step steps[] = {
        {"a new sky", 6, 2451545.0},  {"a higher limit, the same sky", 7.5f, 0},
        {"a lower limit", 2.2f, 0},   {"another date", 6, 2488000.5},
        {"the same sky again", 6, 0}, {"a third date, every star", 9, 2415020.5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::vector<TestChart::PlacedStar> lists[2];
        int k = 0;
        for (StarChart* c : {stars, &walk}) {
            c->setStarMagLimit(step.limit);
            if (step.jd > 0) c->setJulianDate(step.jd);
            c->setSkyChanged(step.jd > 0);
            c->placeStars();
            lists[k++] = c->placedStars();
        }
        ASSERT_EQ(lists[0].size(), lists[1].size());
        int starsPlaced = 0;
        for (size_t i = 0; i < lists[0].size(); i++) {
            const TestChart::PlacedStar &a = lists[0][i], &b = lists[1][i];
            ASSERT_EQ(a.kind, b.kind) << i;
            if (a.kind != TestChart::PlacedStar::kStar) continue;
            starsPlaced++;
            EXPECT_EQ(a.x, b.x) << i;
            EXPECT_EQ(a.y, b.y) << i;
            EXPECT_EQ(a.labelled, b.labelled) << i;
            EXPECT_EQ(a.star->getMagnitude(), b.star->getMagnitude()) << i;
            double p[3], q[3];
            a.star->getPosition(p);
            b.star->getPosition(q);
            for (int j = 0; j < 3; j++) EXPECT_EQ(p[j], q[j]) << i;
        }
        if (step.limit > 2.5f) {
            EXPECT_GT(starsPlaced, 0);
        }
    }
}

TEST_F(StarPass, ColourStylesTintEverySprite)
{
    drawing::Offscreen target(kSize, kSize);
    ASSERT_TRUE(target.complete());
    chart->setColorStyle(3);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    stars->drawStars();
    pgl::Frame frame = target.read();
    ASSERT_FALSE(frame.empty());
    const Drawn blue = place(0, 0);
    int bx = 0, by = 0, sum = 0;
    Brightest(frame, blue.x, blue.y, 6, &bx, &by, &sum);
    const uint8_t* p = frame.pixel(bx, by);
    EXPECT_GT(p[0], 100);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
}

TEST_F(StarPass, OnlyRegionsInViewAreLoaded)
{
    tycho_ = database_->openTychoStarsFile("Tycho.skydat");
    ASSERT_NE(tycho_, nullptr);
    drawing::Offscreen target(kSize, kSize);
    stars->drawStars();
    EXPECT_TRUE(tycho_->findRegion(0)->isLoaded());
    EXPECT_TRUE(tycho_->findRegion(1)->isLoaded());
    EXPECT_FALSE(tycho_->findRegion(2)->isLoaded());
    EXPECT_EQ(chart->mechanics().starFluxFloor(), 0.0);

    // Too faint for the limit even from its nearest corner: skipped unread.
    tycho_->findRegion(1)->unloadObjects();
    chart->setStarMagLimit(-10);
    stars->drawStars();
    EXPECT_FALSE(tycho_->findRegion(1)->isLoaded());
}

TEST_F(StarPass, HitTestFindsStarsWithinTheSymbolSize)
{
    const Drawn d = place(0, 0);
    SkyObjectID ids[4];
    const int n = chart->findStarsNear(d.x + 3, d.y, kStarsFile, nullptr, ids, 4);
    ASSERT_EQ(n, 1) << "only the blue star lies within 16 pixels";
    EXPECT_EQ(ids[0].region, 0u);
    EXPECT_EQ(ids[0].index, 0);
    EXPECT_EQ(chart->mechanics().starFluxFloor(), 0.0);
    EXPECT_EQ(chart->findStarsNear(d.x, d.y, kStarsFile, nullptr, ids, 1), 1);
    EXPECT_EQ(chart->mechanics().starFluxFloor(), 0.0) << "back to 0 with the room filled";
    EXPECT_EQ(chart->findStarsNear(d.x, d.y, kStarsFile, nullptr, ids, 0), 0);
    // Too faint for the limit: not found even under the point.
    const Drawn faint = place(0, 3);
    EXPECT_EQ(chart->findStarsNear(faint.x, faint.y, kStarsFile, nullptr, ids, 4), 0);

    // Strictly within symbolSize.
    EXPECT_TRUE(chart->isNearPoint(0, 0, chart->screen().symbolSize - 0.01f, 0));
    EXPECT_FALSE(chart->isNearPoint(0, 0, chart->screen().symbolSize, 0));
}

// The selected star is labelled through the selection marker, which keeps its place; a star
// that is highlighted leaves its label to the highlight pass while highlights carry labels.
TEST_F(StarPass, SelectedAndHighlightedStarsAreLabelledByTheirPasses)
{
    const Drawn blue = place(0, 0), orange = place(0, 1);
    blue.star->setName("Blue");
    orange.star->setName("Orange");
    chart->changeDocument([&](ChartDocument& d) { d.showStarNames = 1; });
    chart->changeDocument([&](ChartDocument& d) { d.starNameDensity = 1; });
    auto labelsAfterPass = [&] {
        chart->clearLabelRects();
        stars->drawStars();
        return chart->labelRectCount();
    };
    EXPECT_EQ(labelsAfterPass(), 2);

    SkyObjectID id;
    database_->fillSkyObjectID(&id, kStarsFile, 0, 0, 0, "", kTypeStar);
    chart->setSelectedObject(&id);
    chart->setSelectedScreenPlace(-1, -1, -1);
    EXPECT_EQ(labelsAfterPass(), 2);
    EXPECT_NEAR(chart->selectedScreenX(), blue.x, 0.01);
    EXPECT_NEAR(chart->selectedScreenY(), blue.y, 0.01);
    EXPECT_GT(chart->selectedScreenRadius(), 0);

    SkyObjectID highlighted;
    database_->fillSkyObjectID(&highlighted, kStarsFile, 0, 1, 0, "", kTypeStar);
    chart->setHighlightedObjects(&highlighted, 1);
    chart->changeDocument([&](ChartDocument& d) { d.showHighlightedObjectLabels = 1; });
    EXPECT_EQ(labelsAfterPass(), 1) << "the orange star's label is the highlight pass's";
    chart->changeDocument([&](ChartDocument& d) { d.showHighlightedObjectLabels = 0; });
    EXPECT_EQ(labelsAfterPass(), 2);
}

// The search filter decides which stars under the finger are offered.
TEST_F(StarPass, HitTestOffersOnlyStarsThatPassTheSearchFilter)
{
    const Drawn d = place(0, 0);
    SkyObjectID ids[4];
    database_->searchQuery().typeMin = database_->searchQuery().typeMax = kTypeDoubleStar;
    EXPECT_EQ(chart->findStarsNear(d.x, d.y, kStarsFile, nullptr, ids, 4), 0);
    database_->searchQuery().typeMin = database_->searchQuery().typeMax = kTypeStar;
    EXPECT_EQ(chart->findStarsNear(d.x, d.y, kStarsFile, nullptr, ids, 4), 1);
    database_->resetSearchFilter();
    EXPECT_EQ(chart->findStarsNear(d.x, d.y, kStarsFile, nullptr, ids, 4), 1);
}

// A tap in the shown H-R diagram offers the stars plotted under it (B-V across, apparent
// magnitude down), whatever the search filter and the ground below the diagram; outside the
// diagram, or with the diagram hidden, the chart's own candidates count.
TEST_F(StarPass, TapInTheHRDiagramOffersThePlottedStars)
{
    chart->changeDocument([&](ChartDocument& d) { d.showHRDiagram = 1; });
    chart->changeDocument([&](ChartDocument& d) { d.hrDiagramPropertyX = 0; });
    chart->changeDocument([&](ChartDocument& d) { d.hrDiagramPropertyY = 1; });
    chart->setHRDiagramRect(true, 0, 0, kSize, kSize);
    // The orange star, V 2.0 and B-V 1.5: 35 px in, (1.5 + 0.5) of the 3 magnitudes of the
    // remaining width across, (2 + 2) of 15 down.
    const float hx = 35 + 2.0f * (kSize - 35) / 3, hy = 4.0f * kSize / 15;
    float x, y;
    ASSERT_TRUE(chart->hrStarPoint(place(0, 1).star, &x, &y));
    ASSERT_NEAR(x, hx, 0.01);
    ASSERT_NEAR(y, hy, 0.01);
    const Drawn onChart = place(0, 1);
    ASSERT_GT(std::hypot(onChart.x - hx, onChart.y - hy), 2 * chart->screen().symbolSize)
        << "apart from the chart's star";

    SkyObjectID ids[8];
    const float tap[2] = {hx + 2, hy};
    ASSERT_EQ(chart->selectCandidatesAt(tap, ids, 8), 1);
    EXPECT_EQ(ids[0].file, kStarsFile);
    EXPECT_EQ(ids[0].index, 1);
    database_->searchQuery().typeMin = database_->searchQuery().typeMax = 10;  // a filter that no star passes
    EXPECT_EQ(chart->selectCandidatesAt(tap, ids, 8), 1);
    database_->resetSearchFilter();
    // With the stars off the diagram is empty.
    chart->changeDocument([&](ChartDocument& d) { d.showStars = 0; });
    EXPECT_EQ(chart->selectCandidatesAt(tap, ids, 8), 0);
    chart->changeDocument([&](ChartDocument& d) { d.showStars = 1; });

    // The ground below does not hide the diagram.
    stars->groundEverywhere = true;
    EXPECT_EQ(chart->selectObjectAtPoint(false, tap[0], tap[1]), 1);
    EXPECT_EQ(chart->selectedObjectID().index, 1);
    stars->groundEverywhere = false;

    // Hidden, the diagram offers nothing: nothing lies there on the chart.
    chart->changeDocument([&](ChartDocument& d) { d.showHRDiagram = 0; });
    EXPECT_EQ(chart->selectCandidatesAt(tap, ids, 8), 0);
    // Shown over part of the view, a tap outside it finds the chart's star.
    chart->changeDocument([&](ChartDocument& d) { d.showHRDiagram = 1; });
    chart->setHRDiagramRect(true, 0, 0, kSize, onChart.y - chart->screen().symbolSize - 1);
    const float star[2] = {onChart.x, onChart.y};
    ASSERT_GE(chart->selectCandidatesAt(star, ids, 8), 1);
    EXPECT_EQ(ids[0].index, 1);
}

// The diagram's rectangle in fractions of the viewport or in pixels, its edges, and the mapping
// of the Sun's values (apparent magnitude -26.72 lies above the top).
TEST(HRDiagramRect, FractionsPixelsAndEdges)
{
    TestChart chart(nullptr, "");
    chart.setViewport(0, 0, 1000, 800, 0, 0, 0, 0);
    chart.setHRDiagramRect(false, 0.5f, 0.5f, 0.5f, 0.5f);
    float l, t, w, h;
    chart.getHRDiagramRect(true, &l, &t, &w, &h);
    EXPECT_FLOAT_EQ(l, 500);
    EXPECT_FLOAT_EQ(t, 400);
    EXPECT_FLOAT_EQ(w, 500);
    EXPECT_FLOAT_EQ(h, 400);
    chart.setViewport(100, 50, 1100, 850, 0, 0, 0, 0);
    chart.setHRDiagramRect(true, 600, 450, 200, 400);
    chart.getHRDiagramRect(false, &l, &t, &w, &h);
    EXPECT_FLOAT_EQ(l, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(w, 0.2f);
    EXPECT_FLOAT_EQ(h, 0.5f);
    EXPECT_TRUE(chart.isPointInHRDiagram(600, 450));
    EXPECT_FALSE(chart.isPointInHRDiagram(800, 450)) << "left + width is outside";
    EXPECT_FALSE(chart.isPointInHRDiagram(600, 850)) << "top + height is outside";

    float x, y;
    chart.changeDocument([&](ChartDocument& d) { d.hrDiagramPropertyX = 0; });
    chart.changeDocument([&](ChartDocument& d) { d.hrDiagramPropertyY = 1; });
    EXPECT_FALSE(chart.mapToHRDiagram(0.62f, -26.72f, &x, &y));
    chart.changeDocument([&](ChartDocument& d) { d.hrDiagramPropertyY = 0; });
    EXPECT_TRUE(chart.mapToHRDiagram(0.62f, 4.85f, &x, &y));
    EXPECT_FLOAT_EQ(x, 635 + 1.12f * 165 / 3);
    EXPECT_FLOAT_EQ(y, 450 + 14.85f * 400 / 30);
}

TEST_F(StarPass, NothingWithoutStarsOrDatabase)
{
    chart->changeDocument([&](ChartDocument& d) { d.showStars = 0; });
    stars->drawStars();
    EXPECT_TRUE(log.draws.empty());
    StarChart bare(nullptr, "");
    bare.setStarMagLimit(6);
    bare.drawStars();  // no database: returns quietly
}

}  // namespace
