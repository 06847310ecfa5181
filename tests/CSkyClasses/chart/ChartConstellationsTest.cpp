// Constellations and asterisms: figures join their stars, boundaries close, the zodiac filter and
// the selection decide what is drawn, the hit tests name the constellation under a point, and the
// artwork appears and fades with the field and the distance from the display centre.
#include "CConstellation.h"
#include "Constellations.h"
#include "CSettings.h"
#include "CStar.h"
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "GImage.h"
#include "TemporaryPaths.h"
#include "TestChart.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using defaultsky::kDeg;
constexpr double kOrionRA = 84 * kDeg, kOrionDec = 0;
constexpr float kBoundaryHalf = 9;  // degrees

int ConstellationIndex(const char* abbreviation)
{
    for (int i = 0; i < kConstellationCount; i++)
        if (std::string(GetConstellationAbbreviation(i)) == abbreviation) return i;
    return -1;
}

// Star k of a figure gets an invented place on a ring around the centre of the field, so that
// every line can be told apart.
void FigurePlace(int k, double* ra, double* dec)
{
    *ra = kOrionRA + 6 * kDeg * std::cos(k * 0.7);
    *dec = kOrionDec + 6 * kDeg * std::sin(k * 0.7);
}

struct ConstellationChart : drawing::ExposedChart {
    using drawing::ExposedChart::ExposedChart;
    using TestChart::drawAsterisms;
    using TestChart::drawConstellations;
};

class ConstellationPass : public drawing::ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        folder_ = testpaths::MakeTemporaryFolder("skyconst");
        orion_ = ConstellationIndex("Ori");
        ASSERT_GE(orion_, 0);
        writeStars();
        writeConstellations();
        database_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        ASSERT_NE(database_->openStarsFile("Stars.skydat"), nullptr);
        ASSERT_NE(database_->openConstellationsFile("Constellations.skydat"), nullptr);
        std::filesystem::create_directories(folder_ + "/Constellations");
        c_ = new ConstellationChart(database_.get(), folder_.c_str());
        chart.reset(c_);
        chart->setDrawHook(&drawing::DrawLog::Record, &log);
        setViewport(kSize, kSize);
        chart->setFieldOfView(40 * kDeg);
        chart->setDisplayCenter(kCoordEquatorial, kOrionRA, kOrionDec, 0);
        chart->changeDocument([&](ChartDocument& k) {
            k.showConstellations = 1;
            k.showConstellationsTraditional = 1;
            k.showConstellationsModern = 0;
            k.showConstellationsBoundary = 0;
        });
    }
    void TearDown() override
    {
        ChartDrawing::TearDown();
        chart.reset();
        ClearConstellationArtIndex();
        database_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    void writeStars()
    {
        CSkyDataWriter writer;
        const float lo[3] = {-2000, -2000, -2000}, hi[3] = {2000, 2000, 2000};
        writer.addRegion(0, -10, 10, lo, hi);
        const int16_t* figure = GetConstellationFigure(orion_);
        for (int k = 0; k < kConstellationFigureLength && figure[k] != 0; k++) {
            const int hr = std::abs(figure[k]);
            if (std::find(hrs_.begin(), hrs_.end(), hr) != hrs_.end()) continue;
            double ra, dec;
            FigurePlace(int(hrs_.size()), &ra, &dec);
            hrs_.push_back(hr);
            std::unique_ptr<CSkyObject> object(CreateSkyObject(kTypeStar));
            CSettings* list = new CSettings("RA", std::to_string(ra).c_str());
            CSettings::appendDouble(list, "Dec", dec);
            CSettings::appendInt(list, "Vmag", 200);
            ASSERT_TRUE(object->readFromCSettings(list));
            DeleteCSettingsTree(list);
            const int record = writer.addObject(0, object.get());
            writer.addNameEntry(("HR " + std::to_string(hr)).c_str(), 0, uint16_t(record));
            for (int64_t code : {1, 2, 3, 4, 30})
                writer.addNumberEntry((code << 56) | (code == 4 ? hr : int64_t(hrs_.size())), 0, uint16_t(record));
        }
        ASSERT_TRUE(writer.write((folder_ + "/Stars.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                                 CSkyDataWriter::Form::kSingleFile));
    }
    // Records 0 to 88 in number order, as the catalogue keeps them: Orion with a square boundary
    // around the field centre, every other one on the far side of the sky.
    void writeConstellations()
    {
        CSkyDataWriter writer;
        const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
        writer.addRegion(0, 0, 0, lo, hi);
        for (int row = 0; row < kConstellationRowCount; row++) {
            std::unique_ptr<CSkyObject> object(CreateSkyObject(kTypeConstellation));
            CConstellation* c = AsConstellation(object.get());
            c->setNumber(row + 1);
            c->setName(GetConstellationName(row));
            c->setTexts(GetConstellationAbbreviation(row), GetConstellationGenitive(row), "");
            const double ra = row == orion_ ? kOrionRA : kOrionRA + M_PI, dec = kOrionDec;
            Vector3 v;
            SphericalToCartesian(&v, ra, dec, 1);
            const double p[3] = {v.x, v.y, v.z};
            object->setPosition(p);
            c->setAngularDiameter(float(2 * kBoundaryHalf * kDeg));
            const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int k = 0; k < 4; k++) {
                Vector3 b;
                SphericalToCartesian(&b, ra + corners[k][0] * kBoundaryHalf * kDeg,
                                     dec + corners[k][1] * kBoundaryHalf * kDeg, 1);
                const float f[3] = {float(b.x), float(b.y), float(b.z)};
                uint32_t words[3];
                std::memcpy(words, f, sizeof words);
                ASSERT_TRUE(c->insertPoint(k, words));
            }
            writer.addObject(0, object.get());
        }
        ASSERT_TRUE(writer.write((folder_ + "/Constellations.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                                 CSkyDataWriter::Form::kSingleFile));
    }
    // The screen place of figure star k.
    void starPlace(int k, float* x, float* y) const
    {
        double ra, dec;
        FigurePlace(k, &ra, &dec);
        Vector3 v;
        SphericalToCartesian(&v, ra, dec, 1);
        ASSERT_TRUE(chart->mechanics().project(&v, x, y));
    }
    // Whether some line endpoint drawn lies within a pixel of (x, y).
    bool lineEndsNear(float x, float y) const
    {
        for (const drawing::Draw& d : log.draws)
            if (d.primitive == GL_LINES)
                for (int i = 0; i < d.count(); i++)
                    if (std::hypot(d.xy[2 * i] - x, d.xy[2 * i + 1] - y) < 1) return true;
        return false;
    }
    int lineDraws() const
    {
        int n = 0;
        for (const drawing::Draw& d : log.draws) n += d.primitive == GL_LINES;
        return n;
    }
    void selectOrion()
    {
        SkyObjectID id;
        database_->fillSkyObjectID(&id, kConstellationsFile, 0, uint16_t(orion_), 0, "", kTypeConstellation);
        chart->setSelectedObject(&id);
    }

    static constexpr int kSize = 256;
    ConstellationChart* c_ = nullptr;
    std::string folder_;
    std::unique_ptr<CSkyDatabase> database_;
    int orion_ = -1;
    std::vector<int> hrs_;
};

TEST_F(ConstellationPass, FigureJoinsItsStarsAndTheBoundaryCloses)
{
    c_->drawConstellations();
    ASSERT_EQ(lineDraws(), 1) << "one stroke for the figure, no boundary";
    for (size_t k = 0; k < hrs_.size(); k++) {
        float x, y;
        starPlace(int(k), &x, &y);
        EXPECT_TRUE(lineEndsNear(x, y)) << "figure star HR " << hrs_[k];
    }

    log.draws.clear();
    chart->changeDocument([&](ChartDocument& d) { d.showConstellationsBoundary = 1; });
    chart->changeDocument([&](ChartDocument& d) { d.showConstellations = 0; });
    c_->drawConstellations();
    EXPECT_EQ(lineDraws(), 0) << "figures and boundaries off together";
    chart->changeDocument([&](ChartDocument& d) { d.showConstellations = 1; });
    chart->changeDocument([&](ChartDocument& d) { d.showConstellationsTraditional = 0; });
    c_->drawConstellations();
    ASSERT_EQ(lineDraws(), 1);
    const drawing::Draw& boundary = log.draws.back();
    EXPECT_EQ(boundary.count(), 8) << "four segments, the last back to the first corner";
    EXPECT_NEAR(boundary.xy[0], boundary.xy[14], 1e-3);
    EXPECT_NEAR(boundary.xy[1], boundary.xy[15], 1e-3);
}

TEST_F(ConstellationPass, ZodiacFilterSparesOnlyTheSelection)
{
    chart->changeDocument([&](ChartDocument& d) { d.zodiacConstellationsOnly = 1; });
    chart->changeDocument([&](ChartDocument& d) { d.showConstellationNames = 1; });
    c_->drawConstellations();
    EXPECT_EQ(lineDraws(), 0) << "Orion is not in the zodiac";

    selectOrion();
    c_->drawConstellations();
    // The figure, and with the chart in motion the marker's outline of the boundary.
    EXPECT_EQ(lineDraws(), 2) << "the selected constellation keeps its figure";
    log.draws.clear();
    chart->screen().chartInMotion = false;
    c_->drawConstellations();
    EXPECT_EQ(lineDraws(), 1) << "still, the marker view draws the outline";
}

// The selected constellation gets the selection marker at its centre, named there unless the
// artwork (which names it itself) is shown.
TEST_F(ConstellationPass, SelectedConstellationIsMarkedAtItsCentre)
{
    selectOrion();
    CConstellation* orion = c_->constellationRecord(orion_);
    ASSERT_NE(orion, nullptr);
    double p[3];
    orion->getPosition(p);
    const Vector3 centre = {p[0], p[1], p[2]};
    float x, y;
    ASSERT_TRUE(chart->mechanics().project(&centre, &x, &y));
    chart->clearLabelRects();
    c_->drawConstellations();
    EXPECT_NEAR(chart->selectedScreenX(), x, 0.01);
    EXPECT_NEAR(chart->selectedScreenY(), y, 0.01);
    EXPECT_EQ(chart->labelRectCount(), 1) << "its name";
    chart->changeDocument([&](ChartDocument& d) { d.showConstellationsMythical = 1; });
    chart->clearLabelRects();
    c_->drawConstellations();
    EXPECT_EQ(chart->labelRectCount(), 0);
}

TEST_F(ConstellationPass, ModernFigureFallsBackToTraditional)
{
    // A constellation without a modern figure of its own draws the traditional one.
    int without = -1;
    for (int i = 0; i < kConstellationCount && without < 0; i++)
        if (GetConstellationFigureAlt(i)[0] == 0) without = i;
    if (without < 0) GTEST_SKIP() << "every constellation has a modern figure";
    CConstellation c(kTypeConstellation);
    c.setNumber(without + 1);
    chart->changeDocument([&](ChartDocument& d) { d.showConstellationsTraditional = 0; });
    chart->changeDocument([&](ChartDocument& d) { d.showConstellationsModern = 1; });
    // Both walks go through the same stars, found or not; compare what each asks of the figure
    // table through the pen: identical strokes.
    c_->drawConstellationFigure(&c, true);
    const auto modern = log.draws;
    log.draws.clear();
    c_->drawConstellationFigure(&c, false);
    EXPECT_EQ(modern.size(), log.draws.size());
    if (without == orion_) {
        EXPECT_FALSE(log.draws.empty());
    }
}

TEST_F(ConstellationPass, HitTestsNameTheConstellationUnderAPoint)
{
    const float cx = kSize / 2.0f, cy = kSize / 2.0f;
    SkyObjectID id;
    ASSERT_EQ(chart->findConstellationAt(cx, cy, &id), 1);
    EXPECT_EQ(id.file, kConstellationsFile);
    EXPECT_EQ(id.index, orion_) << "index = number - 1";
    CConstellation* orion = c_->constellationRecord(orion_);
    ASSERT_NE(orion, nullptr);
    EXPECT_TRUE(chart->isPointInConstellation(cx, cy, orion));
    // Only a constellation that passes the search filter is offered.
    database_->searchQuery().typeMin = database_->searchQuery().typeMax = kTypeAsterism;
    EXPECT_EQ(chart->findConstellationAt(cx, cy, &id), 0);
    database_->resetSearchFilter();
    // Forty degrees east, past Orion's eastern boundary (Monoceros / Canis Minor).
    chart->setDisplayCenter(kCoordEquatorial, kOrionRA + 40 * kDeg, kOrionDec, 0);
    EXPECT_FALSE(chart->isPointInConstellation(cx, cy, orion));
}

TEST(Asterisms, NamesAndFigures)
{
    EXPECT_STREQ(AsterismName(16), "Orion's Belt");
    EXPECT_STREQ(AsterismName(24), "");
    EXPECT_STREQ(AsterismName(-1), "");
    EXPECT_EQ(AsterismFigure(24), nullptr);
    // The Teapot: two strokes, each opened by a negated star.
    const int16_t* teapot = AsterismFigure(21);
    int starts = 0, n = 0;
    for (; teapot[n] != 0; n++) starts += teapot[n] < 0;
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(n, 13);
    EXPECT_EQ(teapot[9], -6913);
}

// Artwork: a plain white picture anchored on three figure stars (black left of inkFromX_).
class ConstellationArt : public ConstellationPass {
protected:
    int inkFromX_ = 0;
    void SetUp() override
    {
        ConstellationPass::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        GImage* image = GImageNew(256, 256, 32);
        ASSERT_NE(image, nullptr);
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) {
                unsigned char* p = image->pixels + size_t(y) * image->rowBytes + 4 * x;
                p[0] = p[1] = p[2] = x < inkFromX_ ? 0 : 255;
                p[3] = 255;
            }
        ASSERT_EQ(GImageWriteFile(image, (folder_ + "/Constellations/Ori-test.png").c_str()), 1);
        GImageFree(image);
        // Entry k is constellation k + 1: Orion's line is preceded by placeholders.
        std::string index;
        for (int i = 0; i < orion_; i++) index += "Xxx-none.png 0 0 0 0 0 0 0 0 0 0 0\n";
        char line[200];
        std::snprintf(line, sizeof line, "Ori-test.png 256 256 %d 20 30 %d 230 40 %d 120 220\n", hrs_[0], hrs_[2],
                      hrs_[4]);
        index += line;
        chartgl::WriteTextFile(folder_ + "/Index.txt", index);
        ASSERT_EQ(ReadConstellationArtIndex((folder_ + "/Index.txt").c_str(), database_.get()), 1);
        ASSERT_EQ(ConstellationArtCount(), orion_ + 1);
        ASSERT_TRUE(ConstellationArtHasMesh(orion_));
        EXPECT_FALSE(ConstellationArtHasMesh(0));
        chart->changeDocument([&](ChartDocument& d) { d.showConstellationsMythical = 1; });
        chart->changeDocument([&](ChartDocument& d) { d.showConstellationsTraditional = 0; });
    }
    // The red value drawn at the middle of the anchor triangle, or at one anchor star.
    int drawnAtAnchors(int star = -1)
    {
        drawing::Offscreen target(kSize, kSize);
        EXPECT_TRUE(target.complete());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        c_->drawConstellations();
        float x = 0, y = 0;
        for (int k : {0, 2, 4}) {
            float sx, sy;
            starPlace(k, &sx, &sy);
            x += sx / 3;
            y += sy / 3;
        }
        if (star >= 0) starPlace(star, &x, &y);
        pgl::Frame frame = target.read();
        const uint8_t* p = frame.pixel(int(x), int(y));
        return p ? p[0] : -1;
    }
};

TEST_F(ConstellationArt, AppearsFromTenDegreesAndIsFullFromTwenty)
{
    chart->setFieldOfView(9 * kDeg);
    EXPECT_EQ(drawnAtAnchors(), 0) << "no artwork below a 10-degree field";
    chart->setFieldOfView(15 * kDeg);
    const int half = drawnAtAnchors();
    chart->setFieldOfView(30 * kDeg);
    const int full = drawnAtAnchors();
    // White picture x artwork colour 0.5 x intensity 0.5, added onto black.
    EXPECT_NEAR(full, 64, 3);
    EXPECT_NEAR(half, 32, 3);
}

TEST_F(ConstellationArt, FadesWithDistanceFromTheDisplayCentre)
{
    // Fade = (size/2 + 10 - angle) / 10 degrees: 9 + 10 - 14 = 5 degrees -> one half.
    chart->setDisplayCenter(kCoordEquatorial, kOrionRA - 14 * kDeg, kOrionDec, 0);
    EXPECT_NEAR(c_->artworkFade(orion_), 0.5, 1e-3);
    chart->setDisplayCenter(kCoordEquatorial, kOrionRA - 25 * kDeg, kOrionDec, 0);
    EXPECT_FLOAT_EQ(c_->artworkFade(orion_), 0);
    EXPECT_FALSE(c_->isArtworkVisible(orion_)) << "beyond size/2 + 10 degrees";
    chart->setDisplayCenter(kCoordEquatorial, kOrionRA, kOrionDec, 0);
    EXPECT_FLOAT_EQ(c_->artworkFade(orion_), 1);
    EXPECT_TRUE(c_->isArtworkVisible(orion_));
}

// The picture is black left of x = 200 of its 256: of its 4 x 4 cells of 64 pixels, only the
// right column is inked, and the left one, whose texels' neighbours wrap round to the right edge.
class HalfBlackArt : public ConstellationArt {
protected:
    void SetUp() override
    {
        inkFromX_ = 200;
        ConstellationArt::SetUp();
    }
    static void CountTriangles(void* context, int primitive, int count, const float*)
    {
        if (primitive == GL_TRIANGLES) static_cast<std::vector<int>*>(context)->push_back(count);
    }
};

TEST_F(HalfBlackArt, OnlyTheCellsWithInkAreDrawnAndTheInkIsDrawnInFull)
{
    chart->setFieldOfView(30 * kDeg);
    std::vector<int> draws;
    c_->setDrawHook(&CountTriangles, &draws);
    EXPECT_NEAR(drawnAtAnchors(2), 64, 3) << "the anchor at x = 230 lies in the ink";
    EXPECT_EQ(drawnAtAnchors(0), 0) << "the anchor at x = 20 lies in the black";
    c_->setDrawHook(nullptr, nullptr);
    // Two columns of four cells, two triangles each: 48 vertices, not the whole mesh's 96.
    EXPECT_NE(std::find(draws.begin(), draws.end(), 48), draws.end());
    EXPECT_EQ(std::find(draws.begin(), draws.end(), 96), draws.end());
}

}  // namespace
