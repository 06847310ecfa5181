// A test card drawn with the chart's primitives into an offscreen framebuffer and checked by
// what it must show: dashed circles, a tessellated concave fill, a Bayer label with its raised
// digit, an accented label, and a line across the seam of a wrapping map. The picture is saved
// as test-card.png in the scratch folder for a look.
#include "CTextAtlas.h"
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "FrameImage.h"
#include "GImage.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using drawing::ChartDrawing;

constexpr int kWidthChartTestCard = 512, kHeightChartTestCard = 256;
using defaultsky::kDeg;

// The brightest channel of a pixel.
int Level(const pgl::Frame& f, int x, int y)
{
    const uint8_t* p = f.pixel(x, y);
    return p ? std::max({p[0], p[1], p[2]}) : 0;
}

// Whether any pixel of the box (x0 <= x < x1, y0 <= y < y1) is brighter than 96.
bool AnyLit(const pgl::Frame& f, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (Level(f, x, y) > 96) return true;
    return false;
}

TEST_F(ChartDrawing, TestCardShowsWhatEachPrimitiveMustDraw)
{
    drawing::Offscreen target(kWidthChartTestCard, kHeightChartTestCard);
    ASSERT_TRUE(target.complete());
    setViewport(kWidthChartTestCard, kHeightChartTestCard);
    chart->setProjection(kProjectionEquirectangular);
    chart->setFieldOfView(NAN);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // Dashed circles: 10 px dashes on a radius of 50, 6 px dashes on a radius of 30.
    chart->setColor(1, 1, 1, 1);
    chart->setLineWidth(2);
    chart->drawCircle(false, 80, 80, 50, 10);
    chart->drawCircle(false, 80, 80, 30, 6);

    // A concave L filled through the tessellator.
    chart->setColor(0.2f, 0.9f, 0.3f, 1);
    const float l[][2] = {{170, 30}, {260, 30}, {260, 60}, {200, 60}, {200, 120}, {170, 120}};
    chart->beginPolygonXY(l[0][0], l[0][1]);
    for (int i = 1; i < 6; i++) chart->addPolygonPointXY(l[i][0], l[i][1]);
    chart->fillPolygon(true);

    // Labels: alpha with a raised 2 and the constellation, and an accented name.
    chart->setLabelFont("Arial", 24);
    chart->changeDocument([&](ChartDocument& d) { d.showStarBayerLetters = 1; });
    chart->setColor(1, 1, 0.6f, 1);
    chart->clearLabelRects();
    ASSERT_TRUE(chart->drawLabel("$a2 UMa", 1, true, 300, 70));
    const char* accented = "Déneb Algedi";
    chart->measureText(accented, 0);
    ASSERT_TRUE(chart->drawLabel(accented, 1, true, 300, 140));

    // A thick red line along the map's equator through the back of the sky: it leaves the map
    // on one side and comes back on the other.
    chart->setColor(1, 0.1f, 0.1f, 1);
    chart->setThickLines(true);
    chart->setLineWidth(2);
    const Matrix3& view = chart->mechanics().viewMatrix();
    const Vector3 anti = {-view[0][0], -view[0][1], -view[0][2]};
    const Vector3 left = {view[1][0], view[1][1], view[1][2]};
    const Vector3 a = {anti.x * cos(10 * kDeg) + left.x * sin(10 * kDeg),
                       anti.y * cos(10 * kDeg) + left.y * sin(10 * kDeg),
                       anti.z * cos(10 * kDeg) + left.z * sin(10 * kDeg)};
    const Vector3 b = {anti.x * cos(10 * kDeg) - left.x * sin(10 * kDeg),
                       anti.y * cos(10 * kDeg) - left.y * sin(10 * kDeg),
                       anti.z * cos(10 * kDeg) - left.z * sin(10 * kDeg)};
    float ax, ay;
    chart->moveTo(&a, &ax, &ay);
    chart->greatCircleTo(&b);
    chart->strokePath();
    chart->setThickLines(false);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    pgl::Frame frame = target.read();
    ASSERT_FALSE(frame.empty());
    GImage* image = GImageFromRGBAFrame(frame.width, frame.height, frame.rgba.data());
    const std::string path = chartgl::ScratchFolder("test-card") + "/test-card.png";
    EXPECT_EQ(GImageWriteFile(image, path.c_str()), 1);
    GImageFree(image);
    printf("test card: %s\n", path.c_str());

    // Dashed circles: inked in the middle of a dash, dark in the middle of a gap (the brightest
    // pixel within one pixel of the rim point).
    auto rim = [&](double r, double arc) {
        const double t = arc / r;
        const int x = int(std::lround(80 + r * cos(t))), y = int(std::lround(80 + r * sin(t)));
        int level = 0;
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) level = std::max(level, Level(frame, x + dx, y + dy));
        return level;
    };
    for (int k = 0; k < 4; k++) {
        // Radius 50: steps of 300 / 10 = 30 around, each 2 pi 50 / 30 px long.
        const double step50 = 2 * M_PI * 50 / 30, step30 = 2 * M_PI * 30 / 30;
        EXPECT_GT(rim(50, (2 * k + 0.5) * step50), 96) << k;
        EXPECT_LT(rim(50, (2 * k + 1.5) * step50), 48) << k;
        EXPECT_GT(rim(30, (2 * k + 0.5) * step30), 96) << k;
        EXPECT_LT(rim(30, (2 * k + 1.5) * step30), 48) << k;
    }
    EXPECT_LT(Level(frame, 80, 80), 16);

    // The L: both arms green, the notch empty.
    for (auto [x, y] : {std::pair{240, 45}, {185, 100}, {185, 45}}) {
        const uint8_t* p = frame.pixel(x, y);
        EXPECT_GT(p[1], 200) << x << "," << y;
        EXPECT_LT(p[0], 80) << x << "," << y;
    }
    EXPECT_LT(Level(frame, 230, 90), 16);

    // The Bayer label: alpha, then the 2 raised by half the font size, then "UMa" on the line.
    CTextAtlas* text = chart->getTextAtlas();
    float alpha[4], two[4];
    chart->getGlyphAtlas()->glyphRect(kBayerGlyphCodes[0], alpha);
    text->charRect('2', two);
    const int x0 = 300, base = 70, h = int(chart->labelFontSize());
    EXPECT_TRUE(AnyLit(frame, x0, base - h, x0 + int(alpha[2]), base + 1));
    const int digit0 = x0 + int(alpha[2]), digit1 = digit0 + int(two[2]);
    EXPECT_TRUE(AnyLit(frame, digit0, base - h / 2 - h, digit1, base - h / 2 + 1));
    EXPECT_FALSE(AnyLit(frame, digit0 + 1, base - h / 2 + 3, digit1 - 1, base + 1));  // nothing on the line
    EXPECT_TRUE(AnyLit(frame, digit1 + int(text->measureText(" ", 1)), base - h, digit1 + 40, base));

    // The accented label: drawn from its own texture.
    EXPECT_NE(text->stringAtlas(accented), nullptr);
    EXPECT_TRUE(AnyLit(frame, 300, 140 - h, 300 + int(chart->measureText(accented, 0)), 141));

    // The seam line: red at both edges of the map on the row of the equator.
    const int row = int(std::lround(ay));
    EXPECT_NEAR(row, kHeightChartTestCard / 2, 2);
    auto redNear = [&](int x0, int x1) {
        for (int x = x0; x < x1; x++)
            for (int y = row - 1; y <= row + 1; y++) {
                const uint8_t* p = frame.pixel(x, y);
                if (p && p[0] > 150 && p[1] < 100) return true;
            }
        return false;
    };
    EXPECT_TRUE(redNear(0, 8));
    EXPECT_TRUE(redNear(kWidthChartTestCard - 8, kWidthChartTestCard));
    EXPECT_FALSE(redNear(kWidthChartTestCard / 2 - 20, kWidthChartTestCard / 2 + 20));  // not drawn across the map
}

}  // namespace
