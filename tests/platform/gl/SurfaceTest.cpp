/*
 * Checks that an off-screen surface really draws with OpenGL ES 3 and that its pixels read back
 * with the top row first. The helpers paint a picture whose top differs from the rest and compare
 * single pixels of the frame that was read. Drawing goes to whichever surface is current, so the
 * test with two surfaces calls makeCurrent() before each clear and read. The last test asks for
 * sizes that cannot be made and expects an error text.
 */
#include "EglDisplay.h"
#include "Frame.h"
#include "HeadlessSurface.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Clears the whole surface to one colour and a band of rows at the top to another, so a
// read-back shows whether its first row is the picture's top.
void PaintTopBand(pgl::Surface& surface, int bandRows)
{
    glViewport(0, 0, surface.width(), surface.height());
    // glClear obeys the scissor box, so a test left enabled would keep the blue from covering the
    // whole surface.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL's scissor box counts from the bottom.
    glScissor(0, surface.height() - bandRows, surface.width(), bandRows);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void ExpectPixel(const pgl::Frame& frame, int x, int y, uint8_t r, uint8_t g, uint8_t b)
{
    const uint8_t* p = frame.pixel(x, y);
    // Outside the frame there is no pixel to compare. A fatal failure here leaves only this
    // helper, not the calling test.
    ASSERT_NE(p, nullptr) << x << "," << y;
    EXPECT_EQ(p[0], r) << "at " << x << "," << y;
    EXPECT_EQ(p[1], g) << "at " << x << "," << y;
    EXPECT_EQ(p[2], b) << "at " << x << "," << y;
    EXPECT_EQ(p[3], 255) << "at " << x << "," << y;
}

TEST(HeadlessSurface, DrawsOpenGLES3AndReadsBackTopDown)
{
    std::string error;
    auto surface = pgl::HeadlessSurface::create(40, 30, &error);
    ASSERT_TRUE(surface) << error;
    EXPECT_EQ(surface->width(), 40);
    EXPECT_EQ(surface->height(), 30);
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(surface->version().rfind("OpenGL ES 3", 0), 0u) << surface->version();

    PaintTopBand(*surface, 5);
    surface->present();
    pgl::Frame frame = pgl::ReadFrame(*surface);
    ASSERT_EQ(frame.width, 40);
    ASSERT_EQ(frame.height, 30);
    ASSERT_EQ(frame.rgba.size(), 40u * 30u * 4u);
    // With 30 rows and a band of 5 the scissor starts at GL row 25, so rows 25 to 29 are red and
    // read back as rows 0 to 4. Row 5 is the first blue one.
    ExpectPixel(frame, 0, 0, 255, 0, 0);
    ExpectPixel(frame, 39, 4, 255, 0, 0);
    ExpectPixel(frame, 0, 5, 0, 0, 255);
    ExpectPixel(frame, 39, 29, 0, 0, 255);
    EXPECT_EQ(frame.pixel(40, 0), nullptr);
    EXPECT_EQ(frame.pixel(0, -1), nullptr);

    // A part of the frame, counted from the top left, and rectangles that leave the frame.
    pgl::Frame part = pgl::ReadFrame(10, 3, 4, 4, surface->height());
    ASSERT_EQ(part.height, 4);
    // The part starts at row 3 of the frame, so its row 1 is frame row 4, the last red one, and
    // its row 2 is frame row 5.
    ExpectPixel(part, 0, 1, 255, 0, 0);
    ExpectPixel(part, 0, 2, 0, 0, 255);
    // Rows 28 to 31 would pass the end at 30; such a rectangle gives an empty frame rather than a
    // clipped one.
    EXPECT_TRUE(pgl::ReadFrame(0, 28, 4, 4, surface->height()).empty());
    EXPECT_TRUE(pgl::ReadFrame(0, 0, 0, 4, surface->height()).empty());
}

TEST(HeadlessSurface, TwoSurfacesKeepTheirOwnPictures)
{
    auto first = pgl::HeadlessSurface::create(8, 8);
    auto second = pgl::HeadlessSurface::create(16, 4);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->makeCurrent());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(second->makeCurrent());
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(first->makeCurrent());
    pgl::Frame frame = pgl::ReadFrame(*first);
    ASSERT_EQ(frame.width, 8);
    ExpectPixel(frame, 7, 7, 0, 255, 0);
    // Destroying one surface must not take the other's picture or context with it.
    second.reset();
    ASSERT_TRUE(first->makeCurrent());
    ExpectPixel(pgl::ReadFrame(*first), 3, 3, 0, 255, 0);
}

TEST(HeadlessSurface, RefusesImpossibleSizes)
{
    std::string error;
    EXPECT_FALSE(pgl::HeadlessSurface::create(0, 10, &error));
    EXPECT_FALSE(error.empty());
    // Cleared so that the next check cannot pass on the message left by the first refusal.
    error.clear();
    EXPECT_FALSE(pgl::HeadlessSurface::create(1 << 20, 4, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
