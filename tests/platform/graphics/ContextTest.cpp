#include "Context.h"
#include "PictureChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using gfx::Bitmap;
using gfx::Color;
using gfx::Context;
using gfx::Rect;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

bool opaque(const Bitmap& b, int x, int y) { return b.pixel(x, y).a == 255; }
bool clear(const Bitmap& b, int x, int y) { return b.pixel(x, y).a == 0; }

TEST(Context, FillRectCoversExactlyItsPixels)
{
    Bitmap b(40, 40);
    Context c(b);
    c.setFillColor(kRed);
    c.fillRect({10, 10, 20, 10});
    EXPECT_EQ(b.pixel(10, 10), (gfx::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(b.pixel(29, 19), (gfx::Rgba8{255, 0, 0, 255}));
    for (auto [x, y] : {std::pair{9, 10}, {30, 10}, {10, 9}, {10, 20}}) EXPECT_TRUE(clear(b, x, y)) << x << "," << y;
}

TEST(Context, PremultipliedAndStraightRows)
{
    Bitmap b(2, 1);
    Context c(b);
    c.setFillColor({1, 0.5, 0, 0.5});
    c.fillRect({0, 0, 1, 1});
    gfx::Rgba8 pre = b.pixel(0, 0);
    EXPECT_NEAR(pre.r, 128, 1);
    EXPECT_NEAR(pre.g, 64, 1);
    EXPECT_NEAR(pre.a, 128, 1);
    std::vector<uint8_t> straight = b.rgba(gfx::Alpha::Straight);
    ASSERT_EQ(straight.size(), 8u);
    EXPECT_NEAR(straight[0], 255, 1);
    EXPECT_NEAR(straight[1], 128, 2);
    EXPECT_EQ(straight[2], 0);
    EXPECT_NEAR(straight[3], 128, 1);
    EXPECT_EQ(straight[7], 0);  // the untouched pixel stays transparent black

    // Straight rows come back the same after a trip through the premultiplied bitmap.
    const uint8_t rows[8] = {200, 100, 50, 255, 255, 255, 255, 64};
    Bitmap back = Bitmap::fromRGBA(2, 1, rows, gfx::Alpha::Straight);
    std::vector<uint8_t> again = back.rgba(gfx::Alpha::Straight);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(again[i], rows[i], 2) << i;
}

TEST(Context, StrokeWidthCapsAndDashes)
{
    struct Case {
        gfx::LineCap cap;
        bool coversBeyondEnd;  // pixel (8, 19): 1.6 units beyond the end, inside the half width
        bool coversCorner;  // pixel (8, 18): outside a round cap, inside a square one
    };
    for (Case k : {Case{gfx::LineCap::Butt, false, false}, Case{gfx::LineCap::Round, true, false},
                   Case{gfx::LineCap::Square, true, true}}) {
        Bitmap b(40, 40);
        Context c(b);
        c.setStrokeColor(kBlue);
        c.setLineWidth(4);
        c.setLineCap(k.cap);
        c.strokeLine({10, 20}, {30, 20});
        SCOPED_TRACE(int(k.cap));
        for (int y = 18; y <= 21; ++y) EXPECT_TRUE(opaque(b, 20, y));
        EXPECT_TRUE(clear(b, 20, 17));
        EXPECT_TRUE(clear(b, 20, 22));
        EXPECT_EQ(b.pixel(8, 19).a > 128, k.coversBeyondEnd);
        EXPECT_EQ(b.pixel(8, 18).a > 128, k.coversCorner);
    }

    Bitmap b(40, 4);
    Context c(b);
    c.setStrokeColor(kBlue);
    c.setLineWidth(2);
    const double dash[] = {5, 5};
    c.setLineDash(0, dash);
    c.strokeLine({0, 2}, {40, 2});
    EXPECT_TRUE(opaque(b, 2, 2));
    EXPECT_TRUE(clear(b, 7, 2));
    EXPECT_TRUE(opaque(b, 12, 2));
    // A pattern of zeros cannot be drawn; lines come out solid and the context keeps working.
    const double zeros[] = {0, 0};
    c.setLineDash(0, zeros);
    c.strokeLine({0, 1}, {40, 1});
    EXPECT_TRUE(opaque(b, 7, 1));
}

TEST(Context, LineJoinsShapeTheCorner)
{
    // A sharp apex at (20, 10) stroked 6 wide: only a miter join reaches up to row 5.
    for (auto [join, reaches] :
         {std::pair{gfx::LineJoin::Miter, true}, {gfx::LineJoin::Bevel, false}, {gfx::LineJoin::Round, false}}) {
        Bitmap b(40, 40);
        Context c(b);
        c.setLineWidth(6);
        c.setLineJoin(join);
        const gfx::Point pts[] = {{10, 30}, {20, 10}, {30, 30}};
        c.addLines(pts);
        c.stroke();
        EXPECT_EQ(b.pixel(20, 5).a > 128, reaches) << int(join);
        EXPECT_TRUE(opaque(b, 20, 9)) << int(join);
    }
}

TEST(Context, PathsArcsAndRoundedCorners)
{
    Bitmap b(40, 40);
    Context c(b);
    c.setFillColor(kRed);
    c.addRoundedRect({4, 4, 32, 32}, 8);
    c.fill();
    EXPECT_TRUE(clear(b, 4, 4));  // the corner is cut away
    EXPECT_TRUE(opaque(b, 20, 4));  // the edges are straight between the corners
    EXPECT_TRUE(opaque(b, 4, 20));
    EXPECT_TRUE(opaque(b, 7, 7));  // inside the corner's circle
    EXPECT_FALSE(c.hasCurrentPoint());  // filling consumed the path

    // A triangle whose corner at (36, 4) is rounded with radius 10 by arcTo.
    Bitmap t(40, 40);
    Context d(t);
    d.moveTo(4, 4);
    d.arcTo(36, 4, 36, 36, 10);
    d.lineTo(36, 36);
    d.closePath();
    d.fill();
    EXPECT_TRUE(clear(t, 34, 6));  // outside the arc, inside the sharp corner
    EXPECT_TRUE(opaque(t, 30, 8));  // inside the arc
    EXPECT_TRUE(opaque(t, 20, 5));  // along the straight top edge

    // A half disc from an arc: the lower half for angles 0..pi (y grows downwards).
    Bitmap h(40, 40);
    Context e(h);
    e.arc(20, 20, 10, 0, M_PI);
    e.closePath();
    e.fill();
    EXPECT_TRUE(opaque(h, 20, 25));
    EXPECT_TRUE(clear(h, 20, 15));
    // The other way round gives the upper half.
    h.clear();
    e.arc(20, 20, 10, 0, M_PI, gfx::ArcDirection::DecreasingAngle);
    e.closePath();
    e.fill();
    EXPECT_TRUE(opaque(h, 20, 15));
    EXPECT_TRUE(clear(h, 20, 25));
}

TEST(Context, EvenOddFillLeavesAHole)
{
    for (auto [rule, holeFilled] : {std::pair{gfx::FillRule::NonZero, true}, {gfx::FillRule::EvenOdd, false}}) {
        Bitmap b(40, 40);
        Context c(b);
        c.addEllipse({0, 0, 40, 40});
        c.addEllipse({10, 10, 20, 20});
        c.fill(rule);
        EXPECT_EQ(opaque(b, 20, 20), holeFilled);
        EXPECT_TRUE(opaque(b, 5, 20));
        EXPECT_TRUE(clear(b, 1, 1));  // outside the disc
    }
}

TEST(Context, ClipLimitsPaintingUntilRestored)
{
    Bitmap b(40, 40);
    Context c(b);
    c.save();
    c.addEllipse({10, 10, 20, 20});
    c.clip();
    c.clipToRect({0, 0, 40, 20});  // clips intersect: the upper half of the disc
    c.setFillColor(kRed);
    c.fillRect({0, 0, 40, 40});
    EXPECT_TRUE(opaque(b, 20, 12));
    EXPECT_TRUE(clear(b, 20, 25));  // in the disc, below the rectangle
    EXPECT_TRUE(clear(b, 5, 5));  // in the rectangle, outside the disc
    c.restore();
    c.fillRect({0, 30, 40, 10});
    EXPECT_TRUE(opaque(b, 5, 35));
}

TEST(Context, SaveRestoreCoversTheGraphicsState)
{
    Bitmap b(40, 40);
    Context c(b);
    c.setFillColor(kRed);
    c.setLineWidth(3);
    c.save();
    c.setFillColor(kBlue);
    c.setLineWidth(9);
    c.translate(10, 10);
    c.setAlpha(0.2);
    c.restore();
    c.restore();  // one more than saved: ignored
    EXPECT_DOUBLE_EQ(c.lineWidth(), 3);
    c.fillRect({0, 0, 1, 1});
    EXPECT_EQ(b.pixel(0, 0), (gfx::Rgba8{255, 0, 0, 255}));
}

TEST(Context, TransformsMoveWhatIsDrawn)
{
    struct Case {
        const char* name;
        std::function<void(Context&)> draw;
        gfxtest::InkBox expected;
    };
    const Case cases[] = {
        {"translated and rotated a quarter turn (x now points down, y to the left)",
         [](Context& c) {
             c.translate(20, 20);
             c.rotate(M_PI / 2);
             c.fillRect({0, 0, 10, 5});
         },
         {15, 20, 20, 30}},
        {"a concatenated matrix scales and moves",
         [](Context& c) {
             c.concat({2, 0, 0, 3, 1, 2});
             c.fillRect({0, 0, 1, 1});
         },
         {1, 2, 3, 5}},
        {"flipped: the origin is the bottom-left corner and y grows upwards",
         [](Context& c) {
             c.flipVertically();
             c.fillRect({0, 0, 5, 3});
         },
         {0, 37, 5, 40}},
    };
    for (const Case& k : cases) {
        Bitmap b(40, 40);
        Context c(b);
        c.save();
        k.draw(c);
        c.restore();
        c.fillRect({-5, -5, 1, 1});  // after restore the identity is back: this lands outside
        gfxtest::InkBox box = gfxtest::inkBox(b, 128);
        EXPECT_EQ(box.minX, k.expected.minX) << k.name;
        EXPECT_EQ(box.minY, k.expected.minY) << k.name;
        EXPECT_EQ(box.maxX, k.expected.maxX) << k.name;
        EXPECT_EQ(box.maxY, k.expected.maxY) << k.name;
    }

    // The matrix reported maps user space to pixels.
    Bitmap b(4, 4);
    Context c(b);
    c.concat({2, 0, 0, 3, 1, 2});
    gfx::Point p = c.transform().apply({4, 5});
    EXPECT_DOUBLE_EQ(p.x, 9);
    EXPECT_DOUBLE_EQ(p.y, 17);
}

TEST(Context, CollapsedTransformsAndBadNumbersDrawNothingAndHarmNothing)
{
    Bitmap b(20, 20);
    Context c(b);
    c.save();
    c.scale(0, 0);
    c.fillRect({0, 0, 20, 20});
    c.restore();
    EXPECT_TRUE(gfxtest::inkBox(b).empty());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    c.moveTo(nan, 0);
    c.lineTo(5, nan);
    c.addRect({nan, 0, 5, 5});
    c.translate(nan, 0);
    c.setLineWidth(nan);
    c.fill();
    EXPECT_TRUE(gfxtest::inkBox(b).empty());

    c.fillRect({0, 0, 2, 2});  // still a working context
    EXPECT_TRUE(opaque(b, 1, 1));

    Bitmap none;
    Context nothing(none);  // a null target: every call is a no-op
    EXPECT_FALSE(nothing.isValid());
    nothing.fillRect({0, 0, 1, 1});
    nothing.drawText("x", gfx::Font::system(12), {0, 10});
}

TEST(Context, BlendModesTintAndMask)
{
    // An icon: an opaque black square at the left, a half-transparent one at the right.
    auto icon = [] {
        Bitmap b(20, 10);
        Context c(b);
        c.fillRect({0, 0, 10, 10});
        c.setFillColor({0, 0, 0, 0.5});
        c.fillRect({10, 0, 10, 10});
        return b;
    };

    // Source-atop colours the icon's pixels and keeps each pixel's alpha; nothing else is touched.
    Bitmap atop = icon();
    {
        Context c(atop);
        c.setBlendMode(gfx::BlendMode::SourceAtop);
        c.setFillColor(kRed);
        c.fillRect({0, 0, 15, 10});  // covers the left square and half of the right one
    }
    EXPECT_EQ(atop.straightPixel(5, 5), (gfx::Rgba8{255, 0, 0, 255}));
    gfx::Rgba8 half = atop.straightPixel(12, 5);
    EXPECT_NEAR(half.r, 255, 2);
    EXPECT_NEAR(half.a, 128, 1);
    EXPECT_EQ(atop.straightPixel(17, 5).r, 0);  // outside the tinted rectangle

    Bitmap empty(8, 8);
    {
        Context c(empty);
        c.setBlendMode(gfx::BlendMode::SourceAtop);
        c.setFillColor(kRed);
        c.fillRect({0, 0, 8, 8});
    }
    EXPECT_TRUE(gfxtest::inkBox(empty).empty());  // nothing opaque, nothing tinted

    // Multiply keeps black black and turns white into the colour; destination-in then restores
    // the original alpha.
    Bitmap picture(2, 1);
    {
        Context c(picture);
        c.setFillColor(Color::white());
        c.fillRect({1, 0, 1, 1});
        c.setFillColor(Color::black());
        c.fillRect({0, 0, 1, 1});
        c.setBlendMode(gfx::BlendMode::Multiply);
        c.setFillColor(kRed);
        c.fillRect({0, 0, 2, 1});
    }
    EXPECT_EQ(picture.pixel(0, 0), (gfx::Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(picture.pixel(1, 0), (gfx::Rgba8{255, 0, 0, 255}));

    Bitmap mask = icon();
    Bitmap masked(20, 10);
    {
        Context c(masked);
        c.setFillColor(kBlue);
        c.fillRect({0, 0, 20, 10});
        c.setBlendMode(gfx::BlendMode::DestinationIn);
        c.drawImage(mask, {0, 0, 20, 10});
    }
    EXPECT_EQ(masked.pixel(5, 5).a, 255);
    EXPECT_NEAR(masked.pixel(15, 5).a, 128, 1);
    EXPECT_EQ(masked.straightPixel(15, 5).b, 255);

    // Clearing ignores the blend mode and leaves transparent black.
    Bitmap cleared = icon();
    {
        Context c(cleared);
        c.setBlendMode(gfx::BlendMode::Multiply);
        c.clearRect({0, 0, 5, 10});
    }
    EXPECT_TRUE(clear(cleared, 2, 2));
    EXPECT_TRUE(opaque(cleared, 7, 2));
}

TEST(Context, ImagesStretchIntoTheirRectangle)
{
    const uint8_t quad[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    Bitmap image = Bitmap::fromRGBA(2, 2, quad, gfx::Alpha::Straight);
    Bitmap b(40, 40);
    Context c(b);
    c.setImageInterpolation(gfx::ImageInterpolation::Nearest);
    c.drawImage(image, {10, 10, 20, 20});
    EXPECT_EQ(b.pixel(12, 12), (gfx::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(b.pixel(27, 12), (gfx::Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(b.pixel(12, 27), (gfx::Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(b.pixel(29, 29), (gfx::Rgba8{255, 255, 255, 255}));
    EXPECT_TRUE(clear(b, 9, 20));
    EXPECT_TRUE(clear(b, 30, 20));

    // Smooth scaling keeps the edges of the image opaque, and global alpha applies to images.
    b.clear();
    c.setImageInterpolation(gfx::ImageInterpolation::Smooth);
    c.drawImage(image, {0, 0, 40, 40});
    EXPECT_EQ(b.pixel(0, 0).a, 255);
    EXPECT_EQ(b.pixel(39, 39).a, 255);
    b.clear();
    c.setAlpha(0.5);
    c.drawImage(image, {0, 0, 40, 40});
    EXPECT_NEAR(b.pixel(20, 20).a, 128, 1);
}

TEST(Context, ASelectionMarkerPicture)
{
    // A reticle and an off-screen pointer as the chart's marker view draws them, kept to look at.
    Bitmap b(120, 120);
    Context c(b);
    c.setFillColor({0.05, 0.05, 0.15, 1});
    c.fillRect({0, 0, 120, 120});
    c.setStrokeColor(Color::white());
    c.setLineWidth(1.5);
    const double r0 = 12, r1 = 24;
    for (int k = 0; k < 4; ++k) {
        double a = k * M_PI / 2;
        c.moveTo(60 + r0 * std::cos(a), 60 + r0 * std::sin(a));
        c.lineTo(60 + r1 * std::cos(a), 60 + r1 * std::sin(a));
    }
    c.stroke();
    const double dash[] = {4, 3};
    c.setLineDash(0, dash);
    c.setStrokeColor({1, 0.5137255, 0, 1});
    c.strokeEllipse({40, 40, 40, 40});
    c.setLineDash(0, {});
    c.setFillColor({1, 0.5137255, 0, 1});
    c.moveTo(110, 60);
    c.lineTo(100, 55);
    c.lineTo(100, 65);
    c.closePath();
    c.fill();
    gfxtest::keepPicture(b, "selection-marker");
    EXPECT_GT(b.pixel(60 + 18, 60).r, 150);  // a tick to the right of the centre (1.5 wide, 0.75 on this row)
    EXPECT_LT(b.pixel(60, 60).r, 40);  // the centre stays dark
    EXPECT_GT(b.pixel(106, 60).r, 200);  // the pointer's triangle
}

}  // namespace
