#include "Context.h"
#include "ImageFilters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using gfx::Bitmap;

TEST(GaussianBlur, SpreadsALineAsTheNormalCurve)
{
    // A one-pixel white line down the middle; its blurred profile across is a normal curve of
    // standard deviation 4 with the line's whole brightness under it.
    Bitmap line(61, 41);
    {
        gfx::Context c(line);
        c.setFillColor(gfx::Color::white());
        c.fillRect({30, 0, 1, 41});
    }
    Bitmap blurred = gfx::gaussianBlur(line, 4);
    ASSERT_EQ(blurred.width(), 61);
    ASSERT_EQ(blurred.height(), 41);
    const int y = 20;
    double peak = 255 / (4 * std::sqrt(2 * M_PI));
    EXPECT_NEAR(blurred.pixel(30, y).a, peak, 1);
    for (int d : {2, 4, 8}) {
        double expected = peak * std::exp(-0.5 * d * d / 16.0);
        EXPECT_NEAR(blurred.pixel(30 + d, y).a, expected, 1) << d;
        EXPECT_EQ(blurred.pixel(30 + d, y), blurred.pixel(30 - d, y)) << d;
    }
    int sum = 0;
    for (int x = 0; x < 61; ++x) sum += blurred.pixel(x, y).a;
    EXPECT_NEAR(sum, 255, 8);
    EXPECT_EQ(blurred.straightPixel(30, y).r, 255);  // still white where there is any alpha
    // Beyond the top and bottom edges there is nothing: the line fades there.
    EXPECT_LT(blurred.pixel(30, 0).a, blurred.pixel(30, y).a * 0.7);
}

TEST(GaussianBlur, EdgesOfAnOpaquePictureFadeAndZeroRadiusCopies)
{
    Bitmap solid(20, 20);
    {
        gfx::Context c(solid);
        c.setFillColor({0, 0.5, 1, 1});
        c.fillRect({0, 0, 20, 20});
    }
    Bitmap blurred = gfx::gaussianBlur(solid, 2);
    EXPECT_EQ(blurred.pixel(10, 10).a, 255);
    EXPECT_NEAR(blurred.pixel(0, 10).a, 255 * 0.6, 12);  // half the kernel and a bit is inside
    EXPECT_NEAR(blurred.pixel(0, 0).a, 255 * 0.36, 12);  // a quarter and a bit at a corner

    for (double radius : {0.0, -3.0, double(NAN)}) {
        Bitmap copy = gfx::gaussianBlur(solid, radius);
        EXPECT_EQ(copy.pixel(0, 0), solid.pixel(0, 0)) << radius;
    }
    EXPECT_TRUE(gfx::gaussianBlur(Bitmap(), 3).isNull());
}

}  // namespace
