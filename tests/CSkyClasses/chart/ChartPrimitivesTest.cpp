// The chart's flat drawing checked at the queue: what each operation hands to GL (primitive,
// vertex count, where the vertices lie), and a few read-back pixels.
#include "ChartDrawing.h"
#include "Context.h"
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "TestChart.h"

#include <cmath>

namespace {

using drawing::ChartDrawing;

using defaultsky::kDeg;

Vector3 Mix(const Vector3& a, double ca, const Vector3& b, double cb)
{
    return {a.x * ca + b.x * cb, a.y * ca + b.y * cb, a.z * ca + b.z * cb};
}

TEST_F(ChartDrawing, ScreenScaleAndColourStyles)
{
    chart->setStarTextureDirty(false);
    chart->setScreenScale(1);
    EXPECT_FALSE(chart->starTextureDirty());
    chart->setScreenScale(2);
    EXPECT_EQ(chart->screen().symbolSize, 32.0f);
    EXPECT_TRUE(chart->starTextureDirty());
    EXPECT_EQ(chart->getScreenScale(), 2.0f);

    // L = 0.3 r + 0.6 g + 0.1 b.
    const float in[3] = {1.0f, 0.5f, 0.25f};
    const struct {
        int style;
        float r, g, b;
    } cases[] = {{0, 1, 0.5f, 0.25f},
                 {1, 0.625f, 0.625f, 0.625f},
                 {2, 0.625f, 0.625f, 0.625f},
                 {3, 0.625f, 0, 0},
                 {4, 0.625f, 0.625f, 0.625f}};
    for (const auto& c : cases) {
        chart->setColorStyle(c.style);
        float out[3];
        chart->styleColor(in, out);
        EXPECT_FLOAT_EQ(out[0], c.r) << c.style;
        EXPECT_FLOAT_EQ(out[1], c.g) << c.style;
        EXPECT_FLOAT_EQ(out[2], c.b) << c.style;
    }

    chart->setLineWidth(NAN);
    EXPECT_EQ(chart->lineWidth(), 1.0f);
}

TEST_F(ChartDrawing, CirclesUseTwoSegmentsPerPixelUpTo72AndDashesAlternate)
{
    const struct {
        float radius, dash;
        int vertices;
    } cases[] = {{5, 0, 40}, {50, 0, 144}, {50, 10, 30}};
    for (const auto& c : cases) {
        log.draws.clear();
        chart->drawCircle(false, 32, 32, c.radius, c.dash);
        ASSERT_EQ(log.draws.size(), 1u);
        const auto& d = log.draws[0];
        EXPECT_EQ(d.primitive, GL_LINES);
        EXPECT_EQ(d.count(), c.vertices) << c.radius << " " << c.dash;
        for (int i = 0; i < d.count(); i++)
            EXPECT_NEAR(std::hypot(d.xy[2 * i] - 32, d.xy[2 * i + 1] - 32), c.radius, 1e-3);
        EXPECT_EQ(chart->bufferCount(), 0);
    }
    // Dashes: thirty steps of 12 degrees; a dash spans one step, and the gap to the next
    // dash one more, so the dashes share no ends.
    const auto& dashed = log.draws[0];
    const double chord = 2 * 50 * sin(6 * kDeg);
    EXPECT_NEAR(std::hypot(dashed.xy[2] - dashed.xy[0], dashed.xy[3] - dashed.xy[1]), chord, 1e-3);
    EXPECT_NEAR(std::hypot(dashed.xy[4] - dashed.xy[2], dashed.xy[5] - dashed.xy[3]), chord, 1e-3);

    // An infinite circle draws nothing.
    log.draws.clear();
    chart->drawCircle(false, 32, 32, INFINITY, 0);
    EXPECT_TRUE(log.draws.empty());
}

TEST_F(ChartDrawing, GreatCircleOfTwelveDegreesTakesThreeStepsAlongTheCircle)
{
    chart->setProjection(kProjectionStereographic);
    chart->setFieldOfView(90 * kDeg);
    const Matrix3& view = chart->mechanics().viewMatrix();
    const Vector3 centre = {view[0][0], view[0][1], view[0][2]};
    const Vector3 left = {view[1][0], view[1][1], view[1][2]};
    const Vector3 up = {view[2][0], view[2][1], view[2][2]};
    // An arc 4 degrees above the centre, so that it is not a straight screen line.
    const Vector3 base = Mix(centre, cos(4 * kDeg), up, sin(4 * kDeg));
    const Vector3 from = Mix(base, cos(6 * kDeg), left, -sin(6 * kDeg));
    const Vector3 to = Mix(base, cos(6 * kDeg), left, sin(6 * kDeg));
    const double angle = AngularSeparation(&from, &to);

    EXPECT_EQ(chart->drawGreatCircle(&from, &to), 1);
    EXPECT_EQ(chart->bufferCount(), 6);
    chart->strokePath();
    ASSERT_EQ(log.draws.size(), 1u);
    const auto& d = log.draws[0];
    ASSERT_EQ(d.count(), 6);
    Vector3 pole;
    VectorCross(&from, &to, &pole);
    VectorNormalize(&pole);
    // The end of each segment, read back through the inverse projection, lies on the great
    // circle at one, two and three thirds of the arc.
    for (int k = 1; k <= 3; k++) {
        Vector3 p;
        ASSERT_TRUE(chart->mechanics().screenToFundamental(&p, d.xy[4 * k - 2], d.xy[4 * k - 1]));
        EXPECT_NEAR(VectorDot(&p, &pole), 0, 2e-5);
        EXPECT_NEAR(AngularSeparation(&from, &p), angle * k / 3, 2e-5);
    }
    EXPECT_EQ(chart->lastVector().x, 0);  // a stroke forgets the path

    // Below 5 degrees: one line.
    log.draws.clear();
    const Vector3 near = Mix(base, cos(2 * kDeg), left, sin(2 * kDeg));
    chart->drawGreatCircle(&base, &near);
    chart->strokePath();
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_EQ(log.draws[0].count(), 2);
}

TEST_F(ChartDrawing, LineAcrossTheSeamOfAWrappingProjectionIsDrawnAtBothEdges)
{
    chart->setViewport(0, 0, 360, 180, 0, 0, 0, 0);
    chart->setProjection(kProjectionEquirectangular);
    chart->setFieldOfView(NAN);  // the whole map
    const Matrix3& view = chart->mechanics().viewMatrix();
    const Vector3 anti = {-view[0][0], -view[0][1], -view[0][2]};
    const Vector3 left = {view[1][0], view[1][1], view[1][2]};
    const Vector3 a = Mix(anti, cos(3 * kDeg), left, sin(3 * kDeg));
    const Vector3 b = Mix(anti, cos(3 * kDeg), left, -sin(3 * kDeg));
    const double mapWidth = 2 * M_PI / std::fabs(chart->mechanics().getScaleX());

    float ax, ay, bx, by;
    chart->moveTo(&a, &ax, &ay);
    chart->lineTo(&b, &bx, &by);
    chart->strokePath();
    // The two ends lie near opposite edges of the map.
    EXPECT_GT(std::fabs(ax - bx), 0.9 * mapWidth);
    ASSERT_EQ(log.draws.size(), 1u);
    const auto& d = log.draws[0];
    ASSERT_EQ(d.count(), 4);
    // Two short pieces of 6 degrees each, one leaving each edge, instead of a line across.
    const double six = 6.0 / 360.0 * mapWidth;
    for (int s = 0; s < 2; s++) EXPECT_NEAR(std::fabs(d.xy[4 * s + 2] - d.xy[4 * s]), six, 0.01 * mapWidth) << s;
    EXPECT_FLOAT_EQ(d.xy[0], ax);
    EXPECT_FLOAT_EQ(d.xy[6], bx);

    // A segment on the near side that crosses the centre is drawn once.
    log.draws.clear();
    const Vector3 centre = {view[0][0], view[0][1], view[0][2]};
    const Vector3 c = Mix(centre, cos(3 * kDeg), left, sin(3 * kDeg));
    const Vector3 e = Mix(centre, cos(3 * kDeg), left, -sin(3 * kDeg));
    chart->moveTo(&c);
    chart->lineTo(&e);
    chart->strokePath();
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_EQ(log.draws[0].count(), 2);
}

TEST_F(ChartDrawing, APointThatDoesNotProjectBreaksThePathAndAbandonsThePolygon)
{
    chart->setProjection(kProjectionGnomonic);
    chart->setFieldOfView(60 * kDeg);
    const Matrix3& view = chart->mechanics().viewMatrix();
    const Vector3 centre = {view[0][0], view[0][1], view[0][2]};
    const Vector3 left = {view[1][0], view[1][1], view[1][2]};
    const Vector3 behind = {-centre.x, -centre.y, -centre.z};
    const Vector3 p1 = Mix(centre, cos(5 * kDeg), left, sin(5 * kDeg));
    const Vector3 p2 = Mix(centre, cos(5 * kDeg), left, -sin(5 * kDeg));

    // p1 - behind - p2 - p1: the two segments around the hidden point are not drawn.
    chart->moveTo(&p1);
    EXPECT_FALSE(chart->lineTo(&behind));
    EXPECT_TRUE(chart->lineTo(&p2));
    EXPECT_EQ(chart->bufferCount(), 0);
    EXPECT_TRUE(chart->lineTo(&p1));
    EXPECT_EQ(chart->bufferCount(), 2);
    chart->strokePath();

    EXPECT_TRUE(chart->beginPolygon(&p1));
    EXPECT_TRUE(chart->addPolygonPoint(&p2));
    EXPECT_FALSE(chart->addPolygonPoint(&behind));
    EXPECT_EQ(chart->polygonCount(), 0);
    log.draws.clear();
    EXPECT_FALSE(chart->beginPolygon(&behind));
    chart->addPolygonPoint(nullptr);  // closing an abandoned polygon fills nothing
    EXPECT_TRUE(log.draws.empty());
}

TEST_F(ChartDrawing, PolygonsAreTessellatedWithNonZeroWinding)
{
    // A concave L of area 300 + 100 = 400, and a bow-tie whose edges cross (two lobes of 25).
    const std::vector<float> shapes[] = {{0, 0, 30, 0, 30, 10, 10, 10, 10, 20, 0, 20}, {0, 0, 10, 10, 10, 0, 0, 10}};
    const double areas[] = {400, 50};
    for (int s = 0; s < 2; s++) {
        log.draws.clear();
        const auto& xy = shapes[s];
        chart->beginPolygonXY(xy[0], xy[1]);
        for (size_t i = 2; i < xy.size(); i += 2) chart->addPolygonPointXY(xy[i], xy[i + 1]);
        chart->fillPolygon(true);
        double area = 0;
        for (const auto& d : log.draws) area += drawing::TriangleArea(d);
        EXPECT_NEAR(area, areas[s], 1e-3) << s;
        EXPECT_EQ(chart->bufferCount(), 0);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Points past the 256th are dropped; a polygon of two points fills nothing.
    chart->beginPolygonXY(0, 0);
    for (int i = 1; i < 300; i++) chart->addPolygonPointXY(float(i), float(i % 7));
    EXPECT_EQ(chart->polygonCount(), TestChart::kPolygonCapacity);
    log.draws.clear();
    chart->beginPolygonXY(0, 0);
    chart->addPolygonPointXY(5, 5);
    chart->fillPolygon(false);
    EXPECT_TRUE(log.draws.empty());
}

TEST_F(ChartDrawing, ThickSegmentsFadeOutwardAndTheTriangleQueueStopsAtItsLimit)
{
    chart->setThickLines(true);
    chart->setColor(1, 0.5f, 0, 0.8f);
    chart->setLineWidth(2);
    chart->moveToXY(10, 10);
    chart->lineToXY(10, 10);  // shorter than 1e-5: nothing
    EXPECT_EQ(chart->bufferCount(), 0);
    chart->lineToXY(40, 10);
    ASSERT_EQ(chart->bufferCount(), 12);
    const float* p = chart->positionBuffer();
    const float* c = chart->colorBuffer();
    for (int i = 0; i < 12; i++) {
        const bool centre = p[2 * i + 1] == 10.0f;
        EXPECT_TRUE(centre || std::fabs(p[2 * i + 1] - 10) == 2.0f) << i;  // half-width 2 px
        EXPECT_EQ(c[4 * i + 3], centre ? 0.8f : 0.0f) << i;
        EXPECT_EQ(c[4 * i + 1], 0.5f);
    }
    chart->strokePath();
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_EQ(log.draws[0].primitive, GL_TRIANGLES);
    chart->setThickLines(false);

    // 21,845 triangles fill 65,535 vertices; the next one is refused with a message.
    const float tri[6] = {0, 0, 1, 0, 0, 1};
    const float colors[12] = {};
    chart->setBufferCount(0);
    for (int i = 0; i < 21844; i++) ASSERT_TRUE(chart->addColorTriangle(tri, colors));
    ASSERT_EQ(chart->bufferCount(), 65532);
    EXPECT_TRUE(chart->addColorTriangle(tri, colors));
    EXPECT_EQ(chart->bufferCount(), 65535);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(chart->addColorTriangle(tri, colors));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CSkyChart::addTextureTriangle() adding more points than buffer allocation; ignoring triangle.\n");
    EXPECT_EQ(chart->bufferCount(), 65535);
    chart->setBufferCount(0);
}

TEST_F(ChartDrawing, MarkersAndRectangles)
{
    const struct {
        const char* name;
        void (*draw)(TestChart*);
        int vertices;
    } cases[] = {
        {"reticle", [](TestChart* c) { c->drawReticle(30, 30, 4, 10); }, 8},
        {"diamond", [](TestChart* c) { c->drawDiamond(30, 30, 5); }, 8},
        {"plus", [](TestChart* c) { c->drawPlus(30, 30, 5); }, 4},
        {"square", [](TestChart* c) { c->drawSquare(30, 30, 5); }, 8},
    };
    for (const auto& c : cases) {
        log.draws.clear();
        c.draw(chart.get());
        ASSERT_EQ(log.draws.size(), 1u) << c.name;
        EXPECT_EQ(log.draws[0].primitive, GL_LINES) << c.name;
        EXPECT_EQ(log.draws[0].count(), c.vertices) << c.name;
    }
    log.draws.clear();
    chart->fillRect(true, 2, 3, 12, 13);
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_EQ(log.draws[0].primitive, GL_TRIANGLE_STRIP);
    EXPECT_DOUBLE_EQ(drawing::TriangleArea(log.draws[0]), 100);

    const float rect[4] = {10, 20, 30, 40};
    const float inside[2] = {11, 21}, edge[2] = {10, 30};
    EXPECT_TRUE(PointInRect(rect, 39.9f, 59.9f));
    EXPECT_FALSE(PointInRect(rect, 40, 30));
    EXPECT_TRUE(RectContainsPoint(inside, rect));
    EXPECT_FALSE(RectContainsPoint(edge, rect));
}

TEST_F(ChartDrawing, OverlapOfTwoDiscsIsTheirLens)
{
    // Two unit-ish circles of radius 20 whose centres are 20 apart: lens area
    // 2 r^2 acos(d / 2r) - (d / 2) sqrt(4 r^2 - d^2).
    const double r = 20, d = 20;
    const double lens = 2 * r * r * acos(d / (2 * r)) - d / 2 * sqrt(4 * r * r - d * d);
    chart->fillCircleOverlap(20, 30, 20, 40, 30, 20);
    double area = 0;
    for (const auto& dr : log.draws) area += drawing::TriangleArea(dr);
    EXPECT_NEAR(area, lens, 0.01 * lens);
    // Every vertex lies inside both discs.
    for (const auto& dr : log.draws)
        for (int i = 0; i < dr.count(); i++) {
            EXPECT_LE(std::hypot(dr.xy[2 * i] - 20, dr.xy[2 * i + 1] - 30), 20.01);
            EXPECT_LE(std::hypot(dr.xy[2 * i] - 40, dr.xy[2 * i + 1] - 30), 20.01);
        }
    // Apart: nothing; one inside the other: the smaller disc whole.
    log.draws.clear();
    chart->fillCircleOverlap(10, 10, 3, 50, 50, 3);
    EXPECT_TRUE(log.draws.empty());
    chart->fillCircleOverlap(30, 30, 20, 32, 30, 5);
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_NEAR(drawing::TriangleArea(log.draws[0]), M_PI * 25, 0.05 * M_PI * 25);
}

TEST_F(ChartDrawing, InvertedRedStyleDrawsAWhiteStarOnBlackAsBlackOnRed)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    chart->setColor(1, 1, 1, 1);
    chart->drawCircle(true, 32, 32, 6, 0);
    chart->invertChartColors(0, 0, 64, 64);
    chart->applyNightVisionFilter(0, 0, 64, 64);
    pgl::Frame frame = pgl::ReadFrame(0, 0, 64, 64, 64);
    ASSERT_FALSE(frame.empty());
    const uint8_t* star = frame.pixel(32, 32);
    const uint8_t* sky = frame.pixel(5, 5);
    EXPECT_LE(star[0], 2);
    EXPECT_LE(star[1], 2);
    EXPECT_GE(sky[0], 253);
    EXPECT_LE(sky[1], 2);
    EXPECT_LE(sky[2], 2);
    // The filters change colour only: the frame stays opaque, or the window behind shows through.
    EXPECT_EQ(star[3], 255);
    EXPECT_EQ(sky[3], 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ChartDrawing, TheExportContextDrawsTheSameDashedCircle)
{
    gfx::Bitmap bitmap(100, 100);
    gfx::Context context(bitmap);
    chart->setCGContext(&context);
    chart->setColor(1, 1, 1, 1);
    chart->setLineWidth(2);
    chart->drawCircle(false, 50, 50, 40, 10);
    chart->setCGContext(nullptr);
    EXPECT_TRUE(log.draws.empty());  // nothing went to GL
    // Dashes of 10 px from angle 0: the rim is inked 5 px along the first dash and bare 15 px
    // along (inside the first gap).
    auto rim = [&](double arc) {
        const double a = arc / 40;
        return bitmap.pixel(int(std::lround(50 + 40 * cos(a))), int(std::lround(50 + 40 * sin(a)))).a;
    };
    EXPECT_GT(rim(5), 128);
    EXPECT_LT(rim(15), 64);
    EXPECT_GT(rim(25), 128);
    EXPECT_EQ(bitmap.pixel(50, 50).a, 0);
}

}  // namespace
