#include "BodyRendererFixture.h"
#include "CAtmosphereRenderer.h"
#include "CPlanetRenderer.h"
#include "DefaultSky.h"
#include "TGLSLProgram.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using defaultsky::kDeg;

// Whether the patch's cells include the one holding body-frame latitude/longitude (radians) on a
// mesh of C columns and D rows (row 0 at +90, column 0 at -180).
bool PatchHolds(const SpherePatch& p, int C, int D, double lat, double lon)
{
    const int row = int(std::floor((M_PI / 2 - lat) / M_PI * (D - 1))) + 1;
    const int column = int(std::floor((lon + M_PI) / (2 * M_PI) * (C - 1))) + 1;
    if (row <= p.firstRow || row > p.lastRow) return false;
    bool found = false;
    ForEachPatchColumn(p, C, [&](int c) { found = found || c == column; });
    return found;
}

TEST(SpherePatch, HoldsEveryCellOfTheVisibleCap)
{
    constexpr int C = 73, D = 37;  // 5-degree cells
    struct Case {
        double lat, lon, cap;  // degrees
        const char* what;
    } cases[] = {
        {0, 0, 89.99, "far body: a hemisphere"},
        {0, 0, 1, "very close body: a cap of nearly nothing"},
        {80, 30, 60, "cap over the north pole"},
        {-75, -100, 30, "cap over the south pole"},
        {10, 178, 40, "sub-observer point near +180 wraps past the seam"},
        {-20, -179, 40, "sub-observer point near -180 wraps past the seam"},
        {40, 60, 45, "mid-latitude cap wider in longitude than in latitude"},
        {60, 0, 25, "high-latitude cap just short of the pole"},
    };
    for (const Case& k : cases) {
        const double lat = k.lat * kDeg, lon = k.lon * kDeg, a = k.cap * kDeg;
        const SpherePatch p = VisibleSpherePatch(cos(lat) * cos(lon), cos(lat) * sin(lon), sin(lat), a, C, D);
        std::set<int> columns;
        ForEachPatchColumn(p, C, [&](int c) {
            EXPECT_TRUE(c >= 1 && c <= C - 1) << k.what;
            EXPECT_TRUE(columns.insert(c).second) << k.what << ": column " << c << " twice";
        });
        EXPECT_GE(p.firstRow, 0) << k.what;
        EXPECT_LE(p.lastRow, D - 1) << k.what;
        // Sample the cap: every point within the cap angle of the sub-observer point is uploaded.
        int missing = 0;
        for (double la = -89.9; la <= 89.9; la += 0.7)
            for (double lo = -179.9; lo <= 179.9; lo += 0.7) {
                const double phi = la * kDeg, lam = lo * kDeg;
                const double cosAngle = sin(phi) * sin(lat) + cos(phi) * cos(lat) * cos(lam - lon);
                if (cosAngle > cos(a) && !PatchHolds(p, C, D, phi, lam)) missing++;
            }
        EXPECT_EQ(missing, 0) << k.what;
    }
}

TEST(SpherePatch, IsNoLargerThanTheCapNeeds)
{
    constexpr int C = 73, D = 37;
    // A close body seen over its equator: a narrow box, not the whole sphere.
    SpherePatch p = VisibleSpherePatch(1, 0, 0, 10 * kDeg, C, D);
    EXPECT_LE(p.lastRow - p.firstRow, 6);
    EXPECT_LE(p.lastColumn - p.firstColumn, 6);
    // A far one: half the columns and every row.
    p = VisibleSpherePatch(1, 0, 0, 89.9 * kDeg, C, D);
    EXPECT_EQ(p.firstRow, 0);
    EXPECT_EQ(p.lastRow, D - 1);
    EXPECT_LE(p.lastColumn - p.firstColumn, (C - 1) / 2 + 2);
    // The cap angle from the body's size and distance.
    EXPECT_NEAR(VisibleCapAngle(1e-6, 1.0), M_PI / 2, 1e-5);
    EXPECT_NEAR(VisibleCapAngle(0.999999, 1.0), 0.0, 2e-3);
}

using drawing::BodyRendererTest;

class PlanetRendererTest : public BodyRendererTest {
protected:
    void SetUp() override
    {
        BodyRendererTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mars = std::make_unique<CPlanet>(kTypePlanet);
        mars->setNumber(4);
        mars->setDiameter(6779.0f);
        const Vector3 round = {0, 0, 0};
        mesh = MakeSphereMesh(72, &round, 6779.0 / 2 * planetrender::kKilometresToAU, 1, 1);
        ASSERT_NE(mesh, nullptr);
    }
    void TearDown() override
    {
        FreeMeshGrid(mesh);
        BodyRendererTest::TearDown();
    }
    // Mars at distance d (AU) in direction (ra, dec) degrees, lit from sunDirection (unit vector
    // from the body toward the Sun), with the body's axes turned by a rotation about z.
    void place(double ra, double dec, double d, Vector3 towardSun, double spin = 0)
    {
        const double u[3] = {cos(dec * kDeg) * cos(ra * kDeg), cos(dec * kDeg) * sin(ra * kDeg), sin(dec * kDeg)};
        mars->setPosition(u);
        mars->setDistance(d);
        const double helio[3] = {-towardSun.x * 1.5, -towardSun.y * 1.5, -towardSun.z * 1.5};
        mars->setHeliocentricPosition(helio);
        Matrix3 m = {{{cos(spin), sin(spin), 0}, {-sin(spin), cos(spin), 0}, {0, 0, 1}}};
        mars->setOrientation(&m);
    }
    std::unique_ptr<CPlanet> mars;
    MeshGrid* mesh = nullptr;
};

// The globe drawn on the GPU covers exactly the pixels whose sky direction (the CPU projection's
// own inverse) lies within the body's angular radius, in every projection and off the centre
// where the projections distort.
TEST_F(PlanetRendererTest, LimbLandsWhereTheChartProjectionPutsIt)
{
    constexpr int W = 160, H = 120;
    drawing::Offscreen target(W, H);
    ASSERT_TRUE(target.complete());
    setViewport(W, H);
    CPlanetRenderer renderer;
    ASSERT_TRUE(renderer.isSupported());
    const GLuint white = makeTexture(4, 4, [](int, int, unsigned char* p) { p[0] = p[1] = p[2] = p[3] = 255; });
    constexpr double kRadius = 0.12;  // radians
    const double d = 6779.0 / 2 * planetrender::kKilometresToAU / sin(kRadius);
    struct Case {
        int projection;
        double fov, ra, dec;
        bool mirrored = false;
    } cases[] = {{kProjectionGnomonic, 60, 12, 6},
                 {kProjectionOrthographic, 90, -20, 10},
                 {kProjectionStereographic, 100, 30, -15},
                 {kProjectionEquirectangular, 100, -30, 20},
                 {kProjectionCentralCylindrical, 90, 25, 15},
                 {kProjectionSineLatitude, 110, 35, -25},
                 {kProjectionSinusoidal, 110, -35, 25},
                 {kProjectionPerspective, 120, 30, 20},
                 {kProjectionStereographic, 100, 30, -15, true}};
    for (const Case& k : cases) {
        chart->setFlippedHoriz(k.mirrored);
        lookAlongX(k.projection, k.fov * kDeg);
        place(k.ra, k.dec, d, {1, 0, 0});
        double u[3];
        mars->getPosition(u);
        // Lit from the observer's side: the whole disc is bright.
        const Vector3 toObserver = {-u[0], -u[1], -u[2]};
        place(k.ra, k.dec, d, toObserver);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer.render(mars.get(), chart.get(), mesh, white, 0, 0);
        const pgl::Frame frame = target.read();
        const Vector3 centre = {u[0], u[1], u[2]};
        int inside = 0, wrong = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                Vector3 dir;
                if (!chart->mechanics().screenToFundamental(&dir, x + 0.5, y + 0.5)) continue;
                const double angle = AngularSeparation(&dir, &centre);
                // One pixel's angle either side of the limb is left undecided.
                const double margin = 1.5 * chart->mechanics().screenDistanceToAngle(1.0) /
                                      (k.projection >= kProjectionEquirectangular ? cos(k.dec * kDeg) : 1.0);
                const bool lit = brightness(frame, x, y) > 3 * 100;
                if (angle < kRadius - margin) {
                    inside++;
                    if (!lit) wrong++;
                } else if (angle > kRadius + margin && lit) {
                    wrong++;
                }
            }
        EXPECT_GT(inside, 50) << "projection " << k.projection << (k.mirrored ? " mirrored" : "");
        EXPECT_EQ(wrong, 0) << "projection " << k.projection << (k.mirrored ? " mirrored" : "");
    }
    chart->setFlippedHoriz(false);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The lighting program is current again for the other passes.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), BasicLightingProgram()->handle);
}

// The shine of the globe by body: the Earth's oceans glint, Pluto's ice a little, the rest are dull.
TEST_F(PlanetRendererTest, SpecularLightByBody)
{
    CPlanetRenderer renderer;
    ASSERT_TRUE(renderer.isSupported());
    struct Case {
        int type, number;
        float intensity, shininess;
        int isEarth;
    } cases[] = {{kTypePlanet, 3, 1.0f, 80, 1},
                 {kTypePlanet, 4, 0.2f, 2, 0},
                 {kTypePlanet, 9, 0.5f, 40, 0},
                 {kTypeAsteroid, 3, 0.2f, 2, 0}};
    for (const Case& k : cases) {
        CPlanet body(k.type);
        body.setNumber(k.number);
        body.setDiameter(1000);
        place(0, 0, 1, {1, 0, 0});
        double u[3];
        body.setPosition(mars->getPosition(u));
        body.setDistance(1);
        ASSERT_TRUE(renderer.beginRender());
        renderer.setUniforms(&body, chart.get(), 0, 0);
        const GLuint program = renderer.program->handle;
        GLfloat intensity = 0, shininess = 0;
        GLint earth = -1;
        glGetUniformfv(program, renderer.program->UniformLocation("uSpecularLightIntensity"), &intensity);
        glGetUniformfv(program, renderer.program->UniformLocation("uSpecularShininess"), &shininess);
        glGetUniformiv(program, renderer.program->UniformLocation("uIsEarth"), &earth);
        renderer.endRender();
        EXPECT_FLOAT_EQ(intensity, k.intensity) << k.type << " " << k.number;
        EXPECT_FLOAT_EQ(shininess, k.shininess) << k.type << " " << k.number;
        EXPECT_EQ(earth, k.isEarth) << k.type << " " << k.number;
    }
}

// A globe lit from the left with its atmosphere: the lit side shows the map, the night side only
// the ambient light, and the shell's blue shows just outside the lit limb and nowhere on the
// night side. Without the atmosphere layer, or for a body without air, no shell is drawn.
TEST_F(PlanetRendererTest, LitGlobeWithItsAtmosphereLimb)
{
    constexpr int W = 200, H = 200;
    drawing::Offscreen target(W, H);
    ASSERT_TRUE(target.complete());
    setViewport(W, H);
    lookAlongX(kProjectionStereographic, 0.12);
    CPlanetRenderer renderer;
    ASSERT_TRUE(renderer.isSupported());
    // A rust-coloured map with darker patches and a pale cap near the north pole.
    const GLuint map = makeTexture(64, 32, [](int x, int y, unsigned char* p) {
        const bool cap = y < 3;
        const bool dark = ((x / 8) + (y / 6)) % 3 == 0;
        p[0] = cap ? 240 : dark ? 120 : 200;
        p[1] = cap ? 240 : dark ? 60 : 110;
        p[2] = cap ? 240 : dark ? 40 : 70;
        p[3] = 255;
    });
    // Transparent at the limb's top, bluish and dense low down: u = 0 at the surface.
    const GLuint air = makeTexture(16, 1, [](int x, int, unsigned char* p) {
        p[0] = 90;
        p[1] = 150;
        p[2] = 255;
        p[3] = static_cast<unsigned char>(255 - x * 16);
    });
    // Titan (the thickest air for its size) 0.08 rad across, the Sun to the left of the view
    // (toward +y of the view frame).
    CPlanet titan(kTypeMoon);
    titan.setNumber(606);
    titan.setDiameter(5150.0f);
    const double d = 5150.0 / 2 * planetrender::kKilometresToAU / sin(0.04);
    // Off the display centre, so that the shell is shaded around the body's own centre.
    place(0.4, -0.3, d, {0, 1, 0}, 0.3);
    double u[3], h[3];
    Matrix3 m;
    mars->getOrientation(&m);
    titan.setPosition(mars->getPosition(u));
    titan.setDistance(d);
    titan.setHeliocentricPosition(mars->getHeliocentricPosition(h));
    titan.setOrientation(&m);
    const Vector3 round = {0, 0, 0};
    std::unique_ptr<MeshGrid, void (*)(MeshGrid*)> titanMesh(
        MakeSphereMesh(72, &round, 5150.0 / 2 * planetrender::kKilometresToAU, 1, 1), FreeMeshGrid);
    auto drawAndRead = [&](CPlanet* body) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer.render(body, chart.get(), titanMesh.get(), map, 0, air);
        return target.read();
    };
    float cx, cy;
    titan.getPosition(u);
    const Vector3 centre = {u[0], u[1], u[2]};
    chart->mechanics().project(&centre, &cx, &cy);
    const float radius = chart->mechanics().angleToScreenDistance(0.04);
    const float top =
        chart->mechanics().angleToScreenDistance(asin((5150.0 / 2 + 200) * planetrender::kKilometresToAU / d));
    ASSERT_GT(top - radius, 3.0f);  // the shell is drawn a few pixels wide for the test

    const pgl::Frame lit = drawAndRead(&titan);
    savePicture(lit, "globe-with-atmosphere");
    const int y = int(cy);
    EXPECT_GT(brightness(lit, int(cx - radius / 2), y), 150) << "day side";
    EXPECT_LT(brightness(lit, int(cx + radius / 2), y), 90) << "night side: ambient only";
    EXPECT_GT(brightness(lit, int(cx + radius / 2), y), 10) << "night side: ambient";
    const int shellLeft = int(cx - (radius + top) / 2);
    const uint8_t* blue = lit.pixel(shellLeft, y);
    EXPECT_GT(blue[2], 30) << "atmosphere beyond the lit limb";
    EXPECT_GT(blue[2], blue[0]) << "atmosphere beyond the lit limb is blue";
    EXPECT_LT(brightness(lit, int(cx + (radius + top) / 2), y), 10) << "no air glow on the night side";
    EXPECT_LT(brightness(lit, int(cx - top - 3), y), 5) << "nothing above the top of the air";

    chart->changeDocument([&](ChartDocument& d) { d.showPlanetAtmospheres = 0; });
    const pgl::Frame noLayer = drawAndRead(&titan);
    EXPECT_LT(noLayer.pixel(shellLeft, y)[2], 5) << "atmospheres switched off";
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetAtmospheres = 1; });

    CPlanet jupiter(kTypePlanet);
    jupiter.setNumber(5);
    jupiter.setDiameter(5150.0f);  // Titan's size, so only the missing air differs
    jupiter.setPosition(mars->getPosition(u));
    jupiter.setDistance(d);
    jupiter.setHeliocentricPosition(mars->getHeliocentricPosition(h));
    jupiter.setOrientation(&m);
    const pgl::Frame noAir = drawAndRead(&jupiter);
    EXPECT_GT(brightness(noAir, int(cx - radius / 2), y), 150);
    EXPECT_LT(noAir.pixel(shellLeft, y)[2], 5) << "a body without air gets no shell";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
