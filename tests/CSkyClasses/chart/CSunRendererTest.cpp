/*
 * Checks the timing of the eclipse corona, the turning of an orientation frame, and the renderers
 * of the Sun, the eclipsed Sun and shadows. The first three tests compare plain numbers without
 * the drawing fixture. The picture tests share one path: a scratch shader folder with newly made
 * images is given to the renderer before its first draw, the target is cleared and drawn, and
 * pixels are read back as brightness, the sum of three channels. The last fixture-based checks
 * also cover state: the GL program found on entry must be current afterwards, and texture names
 * must return to -1 when released or not loadable.
 */
#include "BodyRendererFixture.h"
#include "CShadowRenderer.h"
#include "CSunRenderer.h"
#include "RendererImages.h"
#include "TGLSLProgram.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// One second as a fraction of a day, because the times below are Julian dates, which count days.
constexpr double kSecond = 1.0 / 86400.0;

TEST(EclipseCoronaTime, RampsInBeforeAndOutAfterTotality)
{
    const double start = 2461000.5, end = start + 120 * kSecond;
    // The sign of the expected value tells the two ramps apart: positive up to third contact,
    // negative after it. The size is the strength, so 7.5 of the 15 seconds gives 0.5 on the way
    // in and -0.5 on the way out.
    struct Case {
        double t;
        float expected;
        const char* what;
    } cases[] = {
        {start - 20 * kSecond, 0.0f, "long before"},  {start - 15 * kSecond, 0.0f, "exactly 15 s before"},
        {start - 7.5 * kSecond, 0.5f, "half way in"}, {start, 1.0f, "second contact"},
        {start + 60 * kSecond, 1.0f, "mid totality"}, {end, 1.0f, "third contact"},
        {end + 7.5 * kSecond, -0.5f, "half way out"}, {end + 15 * kSecond, 0.0f, "exactly 15 s after"},
    };
    // The tolerance leaves room for rounding: near 2461000 a double resolves about 40
    // microseconds, which moves a 15-second ramp by only a few millionths.
    for (const Case& k : cases) EXPECT_NEAR(EclipseCoronaTime(k.t, start, end), k.expected, 1e-3) << k.what;
    // The ramp's smoothstep shape: a quarter of the way in is 0.156, not 0.25.
    EXPECT_NEAR(EclipseCoronaTime(start - 11.25 * kSecond, start, end), 0.15625, 2e-3);
}

TEST(OrientationFrame, TurnsForwardAndUpOnly)
{
    OrientationFrame f;
    ResetFrame(&f);
    // Set before the turn, so that the last check can show a rotation leaves the position alone.
    f.position[0] = 5;
    RotateFrame(&f, float(M_PI / 2), 1, 0, 0);  // forward -z -> +y, up +y -> +z
    EXPECT_NEAR(f.forward[1], 1, 1e-6);
    EXPECT_NEAR(f.up[2], 1, 1e-6);
    EXPECT_EQ(f.position[0], 5);
}

TEST(ShadowRenderer, FansAreBuiltAroundEachOutline)
{
    CShadowRenderer shadows;
    shadows.beginOutline();
    for (Vector3 p : {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}}) shadows.addOutlinePoint(p);
    shadows.endOutline();
    // A fan has two vertices more than its outline has points: the mean in front and the first
    // point repeated at the end, so 3 points give 5.
    EXPECT_EQ(shadows.fanRanges, (std::vector<int32_t>{0, 5}));
    ASSERT_EQ(shadows.fanVertices.size(), 5u);
    EXPECT_NEAR(shadows.fanVertices[0].x, 1.0 / 3, 1e-12);  // the mean point first
    EXPECT_EQ(shadows.fanVertices[4].x, 1.0);  // the first point closes the fan
    EXPECT_EQ(shadows.texCoords[0], 0.5f);
    EXPECT_EQ(shadows.texCoords[2], 1.0f);
    shadows.beginOutline();
    for (int i = 0; i < 4; i++) shadows.addOutlinePoint({double(i), 0, 0});
    shadows.endOutline();
    // Each pair is a first vertex and the one past the last, not a count: 4 points make 6
    // vertices, which run from 5 up to 11.
    EXPECT_EQ(shadows.fanRanges, (std::vector<int32_t>{0, 5, 5, 11}));
    // Three floats for each of the 11 vertices, over both fans.
    EXPECT_EQ(shadows.positions.size(), 33u);
    shadows.endOutline();  // no outline: nothing added
    EXPECT_EQ(shadows.vertexCount, 11);
    shadows.clear();
    EXPECT_TRUE(shadows.fanRanges.empty());
    EXPECT_EQ(shadows.vertexCount, 0);
}

using drawing::BodyRendererTest;

class SunRendererTest : public BodyRendererTest {
protected:
    // A filled black disc drawn with the lighting program (the Moon in front of the Sun).
    void drawDisc(float x, float y, float r)
    {
        float points[2 * 66];
        points[0] = x;
        points[1] = y;
        // The loop includes 64, where the angle reaches a full turn and the rim closes. That makes
        // 65 rim points and the centre, the 66 vertices the array holds.
        for (int i = 0; i <= 64; i++) {
            points[2 + 2 * i] = x + r * float(cos(i * M_PI / 32));
            points[3 + 2 * i] = y + r * float(sin(i * M_PI / 32));
        }
        TGLSLProgram* lighting = BasicLightingProgram();
        lighting->Use();
        glBindVertexArray(0);
        // With no vertex array or buffer bound, the pointer given below is read as an address in
        // client memory; with a buffer bound it would count as an offset into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // The disc has to replace what lies under it. Under additive blending, black would change
        // nothing.
        glDisable(GL_BLEND);
        lighting->SetAttribPointer("a_Position", 2, GL_FLOAT, false, 0, points);
        lighting->SetAttrib4f("a_Color", 0, 0, 0, 1);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 66);
        // The attribute points into a local array, so it must be off before this method returns
        // and another draw could read it.
        lighting->DisableAttrib("a_Position");
    }
    static GLint currentProgram()
    {
        GLint p = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &p);
        return p;
    }
    // The shader folder with freshly made pictures, optionally without one of them.
    static std::string shaderCopy(const char* name, const char* leaveOut)
    {
        // The copy does not overwrite, so it throws if the folder already holds these files; each
        // caller passes a name of its own.
        const std::string folder = chartgl::ScratchFolder(name);
        std::filesystem::copy(chartgl::SourceShaderFolder(), folder, std::filesystem::copy_options::recursive);
        const std::string planet = folder + "/Planet/v300es";
        for (const char* f : {"SunTexture.png", "Corona.png", "BeadsMask.png", "Shadow.png"})
            std::filesystem::remove(planet + "/" + f);
        // The four images were removed first, so those found from here on were written by this
        // call and not copied from the source folder.
        EXPECT_TRUE(WriteBodyRendererImages(planet));
        if (leaveOut) std::filesystem::remove(planet + "/" + leaveOut);
        return folder;
    }
};

TEST_F(SunRendererTest, SunIsALimbDarkenedDiscWithItsGlow)
{
    constexpr int W = 120, H = 120;
    drawing::Offscreen target(W, H);
    setViewport(W, H);
    CSunRenderer sun;
    sun.setShaderPath(shaderCopy("sun", nullptr));
    OrientationFrame frame;
    ResetFrame(&frame);
    RotateFrame(&frame, float(M_PI / 2), 0, 1, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const GLint before = currentProgram();
    const float white[4] = {1.0f, 1.0f, 1.0f, 0.25f};
    ASSERT_TRUE(sun.drawSun(frame, white, true, 60, 50, 25, W, H));
    EXPECT_EQ(currentProgram(), before) << "the lighting program is current again";
    const pgl::Frame picture = target.read();
    savePicture(picture, "sun");
    // The disc has a radius of 25: 23 pixels out is 0.92 of it, 30 is 1.2, and 45 is just past the
    // 43.75 where the glow ends.
    const int centre = brightness(picture, 60, 50), nearLimb = brightness(picture, 60 + 23, 50);
    EXPECT_GT(centre, 550);
    EXPECT_LT(nearLimb, centre - 100) << "darker toward the limb";
    EXPECT_GT(brightness(picture, 60 + 30, 50), 5) << "glow beyond the limb";
    EXPECT_EQ(brightness(picture, 60 + 45, 50), 0) << "nothing past 1.75 radii";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Totality with the Moon slightly off toward the lower left: the corona surrounds the black
// Moon, the beads show just past the Moon's limb on the Sun's side only; with eclipseTime 0 only
// the (hidden) disc is drawn.
TEST_F(SunRendererTest, EclipsedSunWithItsCoronaAndBeads)
{
    constexpr int W = 200, H = 200;
    drawing::Offscreen target(W, H);
    setViewport(W, H);
    CSunRenderer sun;
    sun.setShaderPath(shaderCopy("eclipse", nullptr));
    OrientationFrame frame;
    ResetFrame(&frame);
    EclipsedSunRecord r = {};
    // The Sun spans x 70 to 130 and the Moon 67.5 to 130.5, so the disc is fully covered, with 2.5
    // pixels to spare on the left but only 0.5 on the right.
    r.sunX = 100, r.sunY = 100, r.sunRadius = 30;
    r.moonRadius = 31.5f;
    r.travelDir[0] = 1, r.travelDir[1] = 0;  // the Sun lies to the right of the Moon's centre
    r.moonX = 99, r.moonY = 100;
    r.viewWidth = W, r.viewHeight = H;
    auto draw = [&](float time) {
        r.eclipseTime = time;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(sun.drawEclipsedSun(frame, r));
        // Painted last, since the Moon must cover the Sun's disc and whatever corona falls inside
        // its limb.
        drawDisc(r.moonX, r.moonY, r.moonRadius);
        return target.read();
    };
    const pgl::Frame total = draw(1.0f);
    savePicture(total, "eclipsed-sun");
    EXPECT_EQ(brightness(total, 100, 100), 0) << "the Moon is black";
    EXPECT_GT(brightness(total, 100, 100 - 45), 60) << "corona above the Moon";
    EXPECT_GT(brightness(total, 100, 100 + 45), 60) << "corona below the Moon";
    EXPECT_LT(brightness(total, 100, 100 - 85), brightness(total, 100, 100 - 45)) << "fading outward";
    // The brightest pixel just past the limb on either side.
    auto peak = [&](const pgl::Frame& f, int side) {
        int best = 0;
        for (int dy = -25; dy <= 25; dy++)
            for (int dx = 1; dx <= 4; dx++)
                best = std::max(best, brightness(f, int(r.moonX + side * (r.moonRadius + dx)), 100 + dy));
        return best;
    };
    // The corona lies on both sides, so a large difference between the two peaks can only come
    // from the beads.
    EXPECT_GT(peak(total, +1), peak(total, -1) + 150) << "beads on the Sun's side only";

    const pgl::Frame before = draw(0.5f);
    savePicture(before, "eclipsed-sun-before-totality");
    EXPECT_LT(brightness(before, 100, 100 - 45), brightness(total, 100, 100 - 45)) << "corona weaker";

    const pgl::Frame none = draw(0.0f);
    EXPECT_EQ(brightness(none, 100, 100 - 45), 0) << "no corona outside the ramp";
    EXPECT_LT(peak(none, +1), 30) << "no beads outside the ramp";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SunRendererTest, MissingPicturesAndReleases)
{
    OrientationFrame frame;
    ResetFrame(&frame);
    // The values are matched to the record's members by order, so reordering the members would
    // change this eclipse.
    EclipsedSunRecord r = {{1, 0}, 10, 50, 50, 1, 50, 50, 10, 64, 64};
    {
        CSunRenderer sun;
        sun.setShaderPath(shaderCopy("no-beads", "BeadsMask.png"));
        EXPECT_FALSE(sun.drawEclipsedSun(frame, r));
        // Only the beads picture is absent, yet the corona's name is -1 as well: a failed load
        // leaves no partial set behind.
        EXPECT_EQ(sun.coronaTexture, -1);
        EXPECT_EQ(sun.beadsTexture, -1);
        EXPECT_FALSE(sun.drawEclipsedSun(frame, r)) << "tried again, still missing";
    }
    CSunRenderer sun;
    sun.setShaderPath(shaderCopy("release", nullptr));
    ASSERT_TRUE(sun.drawEclipsedSun(frame, r));
    // Kept aside because the release resets the member to -1. The context in this test is in fact
    // still alive, so the old name can be looked up and then deleted by hand.
    const GLuint texture = GLuint(sun.sunTexture);
    sun.releaseGLResources(false);  // the context is gone: names forgotten, nothing deleted
    EXPECT_EQ(sun.sunTexture, -1);
    EXPECT_TRUE(glIsTexture(texture));
    glDeleteTextures(1, &texture);
    ASSERT_TRUE(sun.drawEclipsedSun(frame, r)) << "loaded again on the next draw";
    const GLuint again = GLuint(sun.coronaTexture);
    sun.releaseGLResources(true);
    EXPECT_FALSE(glIsTexture(again));
}

// Two shadows on a grey field: inside each the picture is multiplied down (darkest in the
// middle), outside it is untouched.
TEST_F(SunRendererTest, ShadowsDarkenWhatIsDrawn)
{
    constexpr int W = 100, H = 100;
    drawing::Offscreen target(W, H);
    setViewport(W, H);
    CShadowRenderer shadows;
    shadows.setShaderPath(shaderCopy("shadow", nullptr));
    const float centres[2][2] = {{30, 30}, {70, 60}};
    shadows.beginOutline();
    for (const auto& c : centres) {
        for (int i = 0; i < 24; i++) {
            const double a = i * M_PI / 12;  // clockwise on the screen (y down)
            shadows.addOutlinePoint({c[0] + 15 * cos(a), c[1] + 15 * sin(a), 0});
        }
        // One beginOutline serves both circles, because ending an outline leaves no points behind
        // for the next. The 24 points stop one step short of a full turn, as the fan closes
        // itself.
        shadows.endOutline();
    }
    // The caller's projection: here the outline points are already screen points.
    for (size_t i = 0; i < shadows.fanVertices.size(); i++) {
        // The array already has its full size once the outlines have ended, so the projection only
        // overwrites x and y in place.
        shadows.positions[3 * i] = float(shadows.fanVertices[i].x);
        shadows.positions[3 * i + 1] = float(shadows.fanVertices[i].y);
    }
    // 0.8 of 255 is 204 in each channel, so the untouched field has a brightness of 612; the limit
    // of 180 for the umbra is under a third of that.
    glClearColor(0.8f, 0.8f, 0.8f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const GLint before = currentProgram();
    ASSERT_TRUE(shadows.drawShadows(W, H));
    EXPECT_EQ(currentProgram(), before);
    const pgl::Frame picture = target.read();
    savePicture(picture, "shadows");
    for (const auto& c : centres) {
        EXPECT_LT(brightness(picture, int(c[0]), int(c[1])), 3 * 60) << "umbra";
        EXPECT_LT(brightness(picture, int(c[0]), int(c[1])), brightness(picture, int(c[0]) + 11, int(c[1])))
            << "soft edge";
    }
    EXPECT_NEAR(brightness(picture, 90, 10), 3 * 204, 3) << "outside every shadow";
    shadows.clear();
    glClear(GL_COLOR_BUFFER_BIT);
    // An empty recording still counts as success, and the field keeps its grey, since the clear
    // colour set above still applies.
    ASSERT_TRUE(shadows.drawShadows(W, H));
    EXPECT_NEAR(brightness(target.read(), 30, 30), 3 * 204, 3) << "nothing recorded, nothing drawn";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
