// The solar-system pass over a small catalogue of real bodies: the draw list's order and room,
// the tests that keep bodies off it, body colours, and pictures of what the pass must show:
// Saturn's rings at the published tilt, the Moon's phase, a Galilean moon's shadow on Jupiter,
// and the Earth seen from the Moon but never from its own surface.
#include "../catalog/ShapeFileWriter.h"
#include "BasicLighting.h"
#include "BodyRendererFixture.h"
#include "ChartLayers.h"
#include "ChartSolarSystem.h"
#include "CObjModel.h"
#include "CPlanetRenderer.h"
#include "CPlanetTextureLoader.h"
#include "CSatellite.h"
#include "CSettings.h"
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "FrameImage.h"
#include "GImage.h"
#include "Photometry.h"
#include "SatelliteElementSets.h"
#include "SpacecraftTrajectory.h"
#include "TemporaryPaths.h"
#include "TestChart.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

using defaultsky::kDeg;

// Records 0-9 the Sun and planets, 10 the Moon, 11-14 Jupiter's large moons.
constexpr chartfixtures::BodyRow kBodies[] = {
    {30, 0, 0, 1392000.0f, "Sun"},   {30, 1, 0, 4879.0f, "Mercury"},    {30, 2, 0, 12104.0f, "Venus"},
    {30, 3, 0, 12742.0f, "Earth"},   {30, 4, 0, 6779.0f, "Mars"},       {30, 5, 0, 139820.0f, "Jupiter"},
    {30, 6, 0, 116460.0f, "Saturn"}, {30, 7, 0, 50724.0f, "Uranus"},    {30, 8, 0, 49244.0f, "Neptune"},
    {30, 9, 0, 2376.6f, "Pluto"},    {31, 301, 3, 3474.8f, "Moon"},     {31, 501, 5, 3643.2f, "Io"},
    {31, 502, 5, 3121.6f, "Europa"}, {31, 503, 5, 5268.2f, "Ganymede"}, {31, 504, 5, 4820.6f, "Callisto"}};
constexpr int kSaturnChartSolarSystem = 6, kMoonChartSolarSystem = 10, kEarth = 3, kJupiterChartSolarSystem = 5,
              kFirstGalilean = 11;
constexpr int kComet = 15, kHyperbolic = 16, kAsteroid = 17, kVesta = 18;

// A body on osculating elements (J2000 ecliptic, degrees), read through the settings keys.
std::unique_ptr<CSkyObject> MakeOrbiter(int type, const char* name, double epoch, double q, double e, double i,
                                        double w, double node, double H, double M = 0)
{
    std::unique_ptr<CSkyObject> object(CreateSkyObject(type));
    CSettings* list = new CSettings("CommonName", name);
    CSettings::appendInt(list, "Number", 0);
    CSettings::appendDouble(list, "T", epoch);
    CSettings::appendDouble(list, "Q", q);
    CSettings::appendDouble(list, "E", e);
    CSettings::appendDouble(list, "I", i * kDeg);
    CSettings::appendDouble(list, "W", w * kDeg);
    CSettings::appendDouble(list, "N", node * kDeg);
    CSettings::appendDouble(list, "M", M * kDeg);
    const double a = q / std::fabs(1 - e);
    CSettings::appendDouble(list, "MM", 0.01720209895 / std::sqrt(a * a * a));
    CSettings::appendInt(list, "H", int(H * 100));
    EXPECT_TRUE(object->readFromCSettings(list));
    DeleteCSettingsTree(list);
    return object;
}

// A surface feature of the Moon (record 10) at a body-fixed unit vector.
struct FeatureRow {
    const char* name;
    double x, y, z;
    double diameter;
};
constexpr FeatureRow kMoonFeatures[] = {
    {"Big", 1, 0, 0, 600}, {"Small", 0.819152, 0, 0.573576, 1}, {"Hidden", -1, 0, 0, 600}};
constexpr int kBigFeature = 19, kSmallFeature = 20, kHiddenFeature = 21;

std::unique_ptr<CSkyObject> MakeFeature(const FeatureRow& row)
{
    std::unique_ptr<CSkyObject> object(CreateSkyObject(kTypeFeature));
    CSettings* list = new CSettings("CommonName", row.name);
    for (double c : {row.x, row.y, row.z}) CSettings::appendDouble(list, "Pxyz", c);
    CSettings::appendInt(list, "Feature_type", 9);  // crater
    CSettings::appendInt(list, "Planet_index", kMoonChartSolarSystem);
    CSettings::appendDouble(list, "Diameter", row.diameter);
    EXPECT_TRUE(object->readFromCSettings(list));
    DeleteCSettingsTree(list);
    return object;
}

struct SolarChart : drawing::ExposedChart {
    using drawing::ExposedChart::ExposedChart;
    using TestChart::computeObjectPath;
    using TestChart::drawObjectPath;
    using TestChart::drawSkyBackground;
    using TestChart::drawSolarSystem;
    ObjectPathCache& selectedPath() { return *selectedObjectPath(); }
    ObjectPathCache& trail(int i) { return layers().highlighted.objects[i].path; }
};

class SolarSystemPass : public drawing::ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        folder_ = testpaths::MakeTemporaryFolder("skysolar");
        CSkyDataWriter writer;
        const float lo[3] = {-50, -50, -50}, hi[3] = {50, 50, 50};
        writer.addRegion(0, -27, 30, lo, hi);
        for (const chartfixtures::BodyRow& row : kBodies) chartfixtures::AddBody(writer, row);
        // 2P/Encke's orbit near its 2023 perihelion, and a hyperbolic comet.
        writer.addObject(0,
                         MakeOrbiter(kTypeComet, "Encke", 2460240.5, 0.3393, 0.8472, 11.35, 187.2, 334.2, 14.0).get());
        writer.addObject(0, MakeOrbiter(kTypeComet, "Open", 2460240.5, 1.2, 1.05, 40, 10, 80, 8.0).get());
        writer.addObject(0, MakeOrbiter(kTypeAsteroid, "Far", 2460240.5, 5.0, 0.05, 3, 10, 80, 16.0).get());
        // (4) Vesta, which has a 3-D model.
        auto vesta = MakeOrbiter(kTypeAsteroid, "Vesta", 2460400.5, 2.1512, 0.0902, 7.14, 151.5, 103.7, 3.3, 26.8);
        AsPlanet(vesta.get())->setDiameter(525.0f);
        writer.addObject(0, vesta.get());
        // Features of the Moon: a large crater facing the Earth, a small one north of it, and a
        // large one on the far side.
        for (const FeatureRow& f : kMoonFeatures) writer.addObject(0, MakeFeature(f).get());
        ASSERT_TRUE(writer.write((folder_ + "/SolarSystem.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                                 CSkyDataWriter::Form::kSingleFile));
        database_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        ASSERT_NE(database_->openSolarSystemFile("SolarSystem.skydat", true), nullptr);
        solar = new SolarChart(database_.get(), "");
        chart.reset(solar);
        chart->setDrawHook(&drawing::DrawLog::Record, &log);
        useLook();
        setViewport(chartgl::kSurfaceSize, chartgl::kSurfaceSize);
        chart->setLocation(0, 45 * kDeg, 0);
        chart->setDisplayCoordSystem(kCoordEquatorial);
    }
    void TearDown() override
    {
        ChartDrawing::TearDown();
        chart.reset();
        database_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    CPlanet* body(int index) const { return AsPlanet(database_->getSolarSystemFile()->root()->object(index)); }
    SkyObjectID bodyID(int index) const
    {
        SkyObjectID id;
        database_->fillSkyObjectID(&id, kSolarSystemFile, 0, uint16_t(index), 0, "", 0);
        return id;
    }
    // Centres the view on a body at a field of view and returns its projected place in a
    // picture of size pixels.
    void centreOn(int index, double fov, float* x, float* y, int size = chartgl::kSurfaceSize)
    {
        setViewport(size, size);
        CPlanet* b = body(index);
        chart->editableMechanics().computeSolarSystemObject(b);
        double p[3];
        b->getPosition(p);
        const Vector3 j2000 = {p[0], p[1], p[2]};
        chart->setFieldOfView(fov);
        chart->setDisplayCenterVector(&j2000);
        chart->mechanics().project(&j2000, x, y);
    }
    // Draws the pass into a picture of the given size, saved for looking at.
    pgl::Frame picture(int size, const char* name)
    {
        drawing::Offscreen target(size, size);
        EXPECT_TRUE(target.complete());
        setViewport(size, size);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        chart->setSkyChanged(true);
        solar->drawSolarSystem();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return save(target.read(), name);
    }
    // Keeps a picture for looking at.
    static pgl::Frame save(pgl::Frame frame, const char* name)
    {
        GImage* image = GImageFromRGBAFrame(frame.width, frame.height, frame.rgba.data());
        const std::string path = chartgl::ScratchFolder(std::string("solar-") + name) + "/" + name + ".png";
        EXPECT_EQ(GImageWriteFile(image, path.c_str()), 1);
        GImageFree(image);
        printf("%s: %s\n", name, path.c_str());
        return frame;
    }
    static int Sum(const pgl::Frame& frame, int x, int y)
    {
        const uint8_t* p = frame.pixel(x, y);
        return p ? p[0] + p[1] + p[2] : -1;
    }

    // Centres on a body with its disc the given number of pixels in radius; the radius reached.
    double zoomTo(int index, double pixels, float* x, float* y, int size = 256)
    {
        double fov = 1.0 * kDeg, R = 0;
        for (int k = 0; k < 3; k++) {
            centreOn(index, fov, x, y, size);
            const Vector3 d = BodyDirection(body(index));
            R = chart->mechanics().screenRadius(&d, body(index)->getAngularRadius());
            fov *= R / pixels;
        }
        return R;
    }
    // The screen point a small step from a body toward the Sun: which side of its disc is lit.
    bool sunward(int index, double step, float* x, float* y)
    {
        chart->editableMechanics().computeSolarSystemObject(body(0));
        const Vector3 b = BodyDirection(body(index)), sun = BodyDirection(body(0));
        Vector3 toward = {b.x + step * (sun.x - b.x), b.y + step * (sun.y - b.y), b.z + step * (sun.z - b.z)};
        VectorNormalize(&toward);
        return chart->mechanics().project(&toward, x, y);
    }
    // A fresh chart whose image folder is the test's folder, with the map index given.
    // Every body bright enough, surface features named, the daylight sky on.
    void useLook()
    {
        chart->setPlanetMagLimit(INFINITY);
        chart->changeDocument([&](ChartDocument& d) { d.showPlanetSurfaceFeatures = true; });
        chart->changeDocument([&](ChartDocument& d) { d.showDaylight = true; });
    }
    void useImageFolder(const std::string& index, int rows)
    {
        chartgl::WriteTextFile(folder_ + "/SolarSystem/Index.txt", index);
        ClearPlanetTextureIndex();
        ASSERT_EQ(ReadPlanetTextureIndex((folder_ + "/SolarSystem/Index.txt").c_str()), rows);
        solar = new SolarChart(database_.get(), folder_.c_str());
        chart.reset(solar);
        useLook();
        chart->setLocation(0, 45 * kDeg, 0);
        chart->setDisplayCoordSystem(kCoordEquatorial);
        chart->changeDocument([&](ChartDocument& d) { d.showPlanetNames = 0; });
    }

    // The first time from start within span days (10-minute steps) at which a Galilean moon's
    // shadow axis passes well inside Jupiter's disc, not grazing the limb; 0 when none.
    double findShadowTransit(double start, double span, int* caster)
    {
        *caster = -1;
        const double R = 0.5 * 139820.0 / 149597870.7;
        for (double jd = start; jd < start + span; jd += 10.0 / 1440) {
            chart->setJulianDate(jd);
            CPlanet* jupiter = body(kJupiterChartSolarSystem);
            chart->editableMechanics().computeSolarSystemObject(jupiter);
            double jp[3];
            jupiter->getHeliocentricPosition(jp);
            for (int k = 0; k < 4; k++) {
                CPlanet* moon = body(kFirstGalilean + k);
                chart->editableMechanics().computeSolarSystemObject(moon);
                double mp[3];
                moon->getHeliocentricPosition(mp);
                const double r = std::sqrt(mp[0] * mp[0] + mp[1] * mp[1] + mp[2] * mp[2]);
                const double u[3] = {mp[0] / r, mp[1] / r, mp[2] / r};
                const double c[3] = {jp[0] - mp[0], jp[1] - mp[1], jp[2] - mp[2]};
                const double t = c[0] * u[0] + c[1] * u[1] + c[2] * u[2];
                const double miss2 = c[0] * c[0] + c[1] * c[1] + c[2] * c[2] - t * t;
                if (t > 0 && miss2 < 0.25 * R * R) {
                    *caster = k;
                    return jd;
                }
            }
        }
        return 0;
    }
    // Where a moon's shadow axis meets Jupiter, as an apparent direction.
    bool shadowHit(int moonIndex, Vector3* direction)
    {
        double jp[3], mp[3];
        body(kJupiterChartSolarSystem)->getHeliocentricPosition(jp);
        body(moonIndex)->getHeliocentricPosition(mp);
        const Vector3 C = {jp[0], jp[1], jp[2]}, O = {mp[0], mp[1], mp[2]};
        Vector3 D = O;
        VectorNormalize(&D);
        double t, projection;
        if (!RaySphereIntersect(&C, &O, &D, &t, &projection, 0.5 * 139820.0 / 149597870.7)) return false;
        const Vector3 hit = {O.x + D.x * t, O.y + D.y * t, O.z + D.z * t};
        chart->mechanics().apparentDirection(&hit, direction);
        return true;
    }

    SolarChart* solar = nullptr;
    std::string folder_;
    std::unique_ptr<CSkyDatabase> database_;
};

TEST_F(SolarSystemPass, BodyColoursFollowTheirKind)
{
    struct Case {
        int index;
        float r, g, b;
    } cases[] = {{0, 1, 1, 0.8f},
                 {4, 1, 0.4f, 0.2f},
                 {kSaturnChartSolarSystem, 1, 1, 0.2f},
                 {kMoonChartSolarSystem, 0.8f, 0.8f, 0.8f},
                 {kComet, 0.8f, 0.8f, 0.8f},
                 {kAsteroid, 0.8f, 0.8f, 0.2f}};
    for (const Case& c : cases) {
        float rgb[3] = {1, 1, 1};
        chart->bodyColor(body(c.index), rgb);
        EXPECT_FLOAT_EQ(rgb[0], c.r) << c.index;
        EXPECT_FLOAT_EQ(rgb[1], c.g) << c.index;
        EXPECT_FLOAT_EQ(rgb[2], c.b) << c.index;
    }
    // Other objects keep the caller's colour.
    float rgb[3] = {0.1f, 0.2f, 0.3f};
    chart->bodyColor(nullptr, rgb);
    EXPECT_FLOAT_EQ(rgb[2], 0.3f);
}

TEST_F(SolarSystemPass, DrawListIsSortedFarthestFirstWithRoomForOrbits)
{
    chart->setJulianDate(2460327.5);
    chart->changeDocument([&](ChartDocument& d) { d.showComets = 1; });
    chart->changeDocument([&](ChartDocument& d) { d.showAsteroids = 1; });
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetOrbits = 1; });
    chart->changeDocument([&](ChartDocument& d) { d.showMoonOrbits = 1; });
    chart->buildSolarSystemDrawList(true);
    const int objects = int(database_->getSolarSystemFile()->root()->objectCount());
    EXPECT_EQ(chart->solarSystemDrawCapacity(), objects + 18 + 360);
    const SolarSystemDrawEntry* list = chart->solarSystemDrawList();
    const int n = chart->solarSystemDrawCount();
    ASSERT_GT(n, 0);
    int bodies = 0, orbits = 0;
    for (int k = 0; k < n; k++) {
        if (k > 0) {
            EXPECT_GE(list[k - 1].depth, list[k].depth) << k;
        }
        if (list[k].kind != 0) {
            orbits++;
            continue;
        }
        bodies++;
        EXPECT_FLOAT_EQ(list[k].depth, float(body(list[k].index)->getDistance()));
    }
    // Every body (the surface features are none), orbits for the nine planets and the five
    // moons (the Sun has none).
    EXPECT_EQ(bodies, objects - int(std::size(kMoonFeatures)));
    EXPECT_EQ(orbits, 2 * (9 + 5));

    // Out of view only the Sun is listed.
    chart->buildSolarSystemDrawList(false);
    ASSERT_EQ(chart->solarSystemDrawCount(), 1);
    EXPECT_EQ(list[0].index, 0);
}

TEST_F(SolarSystemPass, SwitchesAndFaintOrbitsKeepBodiesOffTheList)
{
    chart->setJulianDate(2460327.5);
    auto listed = [&](int index) {
        chart->buildSolarSystemDrawList(true);
        for (int k = 0; k < chart->solarSystemDrawCount(); k++)
            if (chart->solarSystemDrawList()[k].index == index && chart->solarSystemDrawList()[k].kind == 0)
                return true;
        return false;
    };
    // Comets and asteroids follow their switches; the planets switch takes the moons along.
    EXPECT_FALSE(listed(kComet));
    chart->changeDocument([&](ChartDocument& d) { d.showComets = 1; });
    EXPECT_TRUE(listed(kComet));
    chart->changeDocument([&](ChartDocument& d) { d.showPlanets = 0; });
    EXPECT_FALSE(listed(kSaturnChartSolarSystem));
    EXPECT_FALSE(listed(kFirstGalilean));
    // ... but the selected planet is still listed.
    const SkyObjectID saturn = bodyID(kSaturnChartSolarSystem);
    chart->setSelectedObject(&saturn);
    EXPECT_TRUE(listed(kSaturnChartSolarSystem));
    chart->changeDocument([&](ChartDocument& d) { d.showPlanets = 1; });

    // An asteroid whose orbit stays outside the Earth's and can never reach the limit is dropped;
    // one whose orbit crosses the observer's distance is always considered.
    chart->changeDocument([&](ChartDocument& d) { d.showAsteroids = 1; });
    chart->setPlanetMagLimit(12);
    EXPECT_TRUE(chart->isAsteroidTooFaint(body(kAsteroid), 1.0));
    EXPECT_FALSE(listed(kAsteroid));
    EXPECT_FALSE(chart->isAsteroidTooFaint(body(kAsteroid), 5.2));
    chart->setPlanetMagLimit(30);
    EXPECT_TRUE(listed(kAsteroid));
}

TEST_F(SolarSystemPass, DrawnRadiusHoldsTheSunAndMoonAtTwelvePoints)
{
    chart->setJulianDate(2460327.5);
    float x, y;
    centreOn(kMoonChartSolarSystem, 20 * kDeg, &x, &y);
    CPlanet* moon = body(kMoonChartSolarSystem);
    const double r = chart->objectRadiusAU(moon);
    double p[3];
    moon->getPosition(p);
    const Vector3 d = {p[0], p[1], p[2]};
    EXPECT_NEAR(chart->mechanics().screenRadius(&d, AngularRadius(r, moon->getDistance())), 12.0, 0.1);
    // The chart's mechanics size the Moon as the chart draws it.
    EXPECT_EQ(chart->editableMechanics().objectRadiusAU(moon), r);
    // Zoomed in, the true size wins.
    chart->setFieldOfView(1 * kDeg);
    EXPECT_NEAR(chart->objectRadiusAU(moon), moon->getDiameter() / 299195740.0, 1e-12);
    EXPECT_EQ(chart->objectRadiusAU(nullptr), INFINITY);
}

// Saturn on 2017 October 16, when the rings were open at their widest (26.9 degrees): the ring
// ellipse's minor to major axis ratio is the sine of the tilt.
TEST_F(SolarSystemPass, SaturnsRingsOpenAtThePublishedTilt)
{
    chart->setJulianDate(2458042.5);
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetSurfaces = 0; });
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetNames = 0; });
    float x, y;
    centreOn(kSaturnChartSolarSystem, 0.015 * kDeg, &x, &y, 256);
    const pgl::Frame frame = picture(256, "saturn");
    double major = 0, ax = 0, ay = 0;
    for (int j = 0; j < 256; j++)
        for (int i = 0; i < 256; i++)
            if (Sum(frame, i, j) > 150) {
                const double dx = i + 0.5 - x, dy = j + 0.5 - y, d = std::hypot(dx, dy);
                if (d > major) major = d, ax = dx / d, ay = dy / d;
            }
    double minor = 0;
    for (int j = 0; j < 256; j++)
        for (int i = 0; i < 256; i++)
            if (Sum(frame, i, j) > 150) minor = std::max(minor, std::fabs((i + 0.5 - x) * -ay + (j + 0.5 - y) * ax));
    ASSERT_GT(major, 40);
    EXPECT_NEAR(minor / major, std::sin(26.9 * kDeg), 0.03);
    // The globe in front of the rings is Saturn's colour: yellow, little blue.
    const uint8_t* centre = frame.pixel(int(x), int(y));
    EXPECT_GT(centre[1], 150);
    EXPECT_LT(centre[2], centre[1] / 2);
}

// The selected body is labelled by the selection marker, which keeps its place and disc radius
// for the chart view's marker.
TEST_F(SolarSystemPass, SelectedBodyLeavesItsPlaceForTheMarker)
{
    chart->setJulianDate(2458042.5);
    const SkyObjectID saturn = bodyID(kSaturnChartSolarSystem);
    chart->setSelectedObject(&saturn);
    float x, y;
    centreOn(kSaturnChartSolarSystem, 0.015 * kDeg, &x, &y, 256);
    chart->setSelectedScreenPlace(-1, -1, -1);
    picture(256, "saturn-selected");
    EXPECT_NEAR(chart->selectedScreenX(), x, 0.5);
    EXPECT_NEAR(chart->selectedScreenY(), y, 0.5);
    EXPECT_GT(chart->selectedScreenRadius(), 10) << "Saturn's disc, tens of pixels at this field";
}

// The first quarter of 2024 January 18, 03:53 UT: half the disc lit, on the side toward the Sun.
TEST_F(SolarSystemPass, MoonsPhaseMatchesItsIlluminatedFraction)
{
    chart->setJulianDate(2460327.5 + (3 + 53 / 60.0) / 24);
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetNames = 0; });
    float x, y;
    centreOn(kMoonChartSolarSystem, 1.0 * kDeg, &x, &y, 256);
    CPlanet* moon = body(kMoonChartSolarSystem);
    EXPECT_NEAR(moon->getIlluminatedFraction(), 0.5, 0.01);
    const pgl::Frame frame = picture(256, "moon-first-quarter");
    int lit = 0, disc = 0;
    double litX = 0, litY = 0;
    for (int j = 0; j < 256; j++)
        for (int i = 0; i < 256; i++) {
            const int s = Sum(frame, i, j);
            if (s > 90) disc++;
            if (s > 3 * 140) lit++, litX += i + 0.5 - x, litY += j + 0.5 - y;
        }
    ASSERT_GT(disc, 1000);
    EXPECT_NEAR(double(lit) / disc, moon->getIlluminatedFraction(), 0.03);
    // The lit side faces the Sun's place on the chart.
    CPlanet* sun = body(0);
    chart->editableMechanics().computeSolarSystemObject(sun);
    double p[3];
    sun->getPosition(p);
    double m[3];
    moon->getPosition(m);
    // Toward the Sun along the sky: the screen step from the Moon a little way toward the Sun.
    const Vector3 toward = {m[0] + 0.001 * (p[0] - m[0]), m[1] + 0.001 * (p[1] - m[1]), m[2] + 0.001 * (p[2] - m[2])};
    Vector3 unit = toward;
    VectorNormalize(&unit);
    float sx, sy;
    ASSERT_TRUE(chart->mechanics().project(&unit, &sx, &sy));
    EXPECT_GT((sx - x) * litX + (sy - y) * litY, 0);

    // A crescent three days after new Moon (2024 January 14) shows its engine fraction too.
    chart->setJulianDate(2460323.5);
    centreOn(kMoonChartSolarSystem, 1.0 * kDeg, &x, &y, 256);
    const pgl::Frame crescent = picture(256, "moon-crescent");
    lit = disc = 0;
    for (int j = 0; j < 256; j++)
        for (int i = 0; i < 256; i++) {
            const int s = Sum(crescent, i, j);
            if (s > 90) disc++;
            if (s > 3 * 140) lit++;
        }
    ASSERT_GT(disc, 1000);
    EXPECT_NEAR(double(lit) / disc, moon->getIlluminatedFraction(), 0.03);
}

// A Galilean moon's shadow: the first time in two days when the ray from a moon away from the Sun
// meets Jupiter's sphere; the picture is dark where that ray lands and bright beside it.
TEST_F(SolarSystemPass, MoonsShadowFallsOnJupiter)
{
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetNames = 0; });
    int caster = -1;
    const double when = findShadowTransit(2460310.5, 2, &caster);
    ASSERT_GE(caster, 0) << "no shadow transit in two days";
    // From the Earth's surface the shadow is a flat dark circle; in orbit mode (riding the Earth,
    // equatorial display) it is laid onto the globe by the shadow renderer; riding the moon that
    // casts it, it is where the moon's shadow cone meets the planet's disc.
    struct Case {
        int home;  // record index, -1 none
        double offset;  // AU from the home body's centre
        double fov;  // degrees
        const char* name;
    } cases[] = {{-1, 0, 0.015, "jupiter-shadow"},
                 {kEarth, 1e-4, 0.005, "jupiter-shadow-3d"},
                 {kFirstGalilean + caster, 3e-5, 40, "jupiter-shadow-from-moon"}};
    ASSERT_TRUE(chart->shadowRenderer().setShaderPath(chartgl::SourceShaderFolder()));
    for (const Case& k : cases) {
        const bool orbit = k.home >= 0;
        if (orbit) {
            const SkyObjectID home = bodyID(k.home);
            chart->editableMechanics().setHomeObjectID(&home);
            chart->editableMechanics().setHomeOffset(0, 0, k.offset);
        }
        chart->setJulianDate(when);
        ASSERT_EQ(chart->isInOrbitMode(), orbit);
        float x, y;
        centreOn(kJupiterChartSolarSystem, k.fov * kDeg, &x, &y, 256);
        const pgl::Frame frame = picture(256, k.name);

        // Where the shadow lands: the hit of that ray on the sphere, seen from the observer.
        Vector3 direction;
        ASSERT_TRUE(shadowHit(kFirstGalilean + caster, &direction))
            << k.name << " jd " << chart->mechanics().julianDate();
        float sx, sy;
        ASSERT_TRUE(chart->mechanics().project(&direction, &sx, &sy));
        const int dark = Sum(frame, int(sx), int(sy));
        int brightest = 0;
        for (int dx : {-10, 10})
            for (int dy : {-10, 10}) brightest = std::max(brightest, Sum(frame, int(sx) + dx, int(sy) + dy));
        EXPECT_LT(dark, brightest / 2) << k.name << ": shadow at " << sx << "," << sy;
        if (k.home == kEarth) {
            EXPECT_NE(chart->shadowRenderer().shadowTexture, -1) << "drawn by the shadow renderer";
        }
    }
}

// While the chart keeps a lunar eclipse for its time, a moon's umbra on its planet is taken to
// end at the planet (its shadow point), not at the cone's tip: an Io or Europa shadow on Jupiter
// during the total lunar eclipse of 2025 March 14 (greatest 06:59 UT) shrinks to a fraction of
// the cone's, and is still drawn.
TEST_F(SolarSystemPass, LunarEclipseRecordEndsTheUmbraAtThePlanet)
{
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetNames = 0; });
    int caster = -1;
    const double when = findShadowTransit(2460748.79 - 0.9, 1.8, &caster);
    ASSERT_GE(caster, 0) << "no shadow transit within a day of the eclipse";
    ASSERT_TRUE(chart->shadowRenderer().setShaderPath(chartgl::SourceShaderFolder()));
    const SkyObjectID home = bodyID(kEarth);
    chart->editableMechanics().setHomeObjectID(&home);
    chart->editableMechanics().setHomeOffset(0, 0, 1e-4);
    chart->setJulianDate(when);
    ASSERT_TRUE(chart->isInOrbitMode());

    // Counts the dark pixels of the shadow in a picture centred on where its axis meets Jupiter.
    auto shadowPixels = [&](const char* name) {
        chart->editableMechanics().computeSolarSystemObject(body(kJupiterChartSolarSystem));
        chart->editableMechanics().computeSolarSystemObject(body(kFirstGalilean + caster));
        Vector3 direction;
        EXPECT_TRUE(shadowHit(kFirstGalilean + caster, &direction));
        setViewport(256, 256);
        chart->setFieldOfView(0.001 * kDeg);
        chart->setDisplayCenterVector(&direction);
        const pgl::Frame frame = picture(256, name);
        int brightest = 0;
        for (int j = 0; j < 256; j += 8)
            for (int i = 0; i < 256; i += 8) brightest = std::max(brightest, Sum(frame, i, j));
        int dark = 0;
        for (int j = 0; j < 256; j++)
            for (int i = 0; i < 256; i++) dark += Sum(frame, i, j) < brightest * 3 / 4;
        EXPECT_LT(Sum(frame, 128, 128), brightest * 3 / 4) << name << ": no shadow at the axis";
        return dark;
    };
    const int cone = shadowPixels("shadow-cone");
    chart->updateEclipseCircumstances();
    ASSERT_EQ(chart->lunarEclipses().size(), 1u) << "the eclipse search finds the lunar eclipse";
    const int eclipse = shadowPixels("shadow-lunar-eclipse");
    EXPECT_GT(eclipse, 0);
    EXPECT_LT(eclipse * 4, cone) << "cone " << cone << " pixels, eclipse record " << eclipse;
}

// Large on the screen, the Sun comes from its renderer: limb-darkened, so its edge is dimmer than
// its centre, which a flat disc would not be. Without the renderer's shaders the flat disc stays.
TEST_F(SolarSystemPass, LargeSunIsDrawnLimbDarkened)
{
    chart->setJulianDate(2460327.5);
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetNames = 0; });
    float x, y;
    centreOn(0, 1.0 * kDeg, &x, &y, 256);
    CPlanet* sun = body(0);
    double p[3];
    sun->getPosition(p);
    const Vector3 d = {p[0], p[1], p[2]};
    const double R = chart->mechanics().screenRadius(&d, sun->getAngularRadius());
    ASSERT_GT(R, 60);
    auto edgeToCentre = [&](const pgl::Frame& frame) {
        const int centre = Sum(frame, int(x), int(y));
        const int edge = Sum(frame, int(x + 0.93 * R), int(y));
        return double(edge) / centre;
    };
    const pgl::Frame flat = picture(256, "sun-flat");
    EXPECT_GT(edgeToCentre(flat), 0.95);
    ASSERT_TRUE(chart->sunRenderer().setShaderPath(chartgl::SourceShaderFolder()));
    const pgl::Frame rendered = picture(256, "sun-rendered");
    EXPECT_LT(edgeToCentre(rendered), 0.9);
}

// From the Earth's surface the Earth is never drawn, even looking straight down; from the Moon
// it is a disc.
TEST_F(SolarSystemPass, EarthIsHiddenOnlyWhileStandingOnIt)
{
    chart->setJulianDate(2460327.5);
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetNames = 0; });
    chart->setDisplayCoordSystem(kCoordHorizon);
    chart->setFieldOfView(90 * kDeg);
    chart->setDisplayCenter(kCoordHorizon, 0, -89 * kDeg, 0);
    const pgl::Frame below = picture(64, "earth-from-earth");
    auto cyan = [](const pgl::Frame& frame) {
        int n = 0;
        for (int j = 0; j < 64; j++)
            for (int i = 0; i < 64; i++) {
                const uint8_t* p = frame.pixel(i, j);
                if (p[1] > 100 && p[2] > 100 && p[0] < p[1] / 2) n++;
            }
        return n;
    };
    EXPECT_EQ(cyan(below), 0);

    const SkyObjectID moon = bodyID(kMoonChartSolarSystem);
    chart->editableMechanics().setHomeObjectID(&moon);
    chart->setJulianDate(2460327.5);  // places the observer on the Moon
    float x, y;
    centreOn(kEarth, 6 * kDeg, &x, &y);
    const pgl::Frame fromMoon = picture(64, "earth-from-moon");
    EXPECT_GT(cyan(fromMoon), 20) << "the Earth's cyan disc";
}

TEST(OrbitSampling, CrowdsTowardTheBodyAndSpansTheOrbit)
{
    for (int n : {92, 200, 380}) {
        EXPECT_DOUBLE_EQ(OrbitSampleParameter(0, n), 0.0) << n;
        EXPECT_DOUBLE_EQ(OrbitSampleParameter(n / 2, n), 0.5) << n;
        EXPECT_DOUBLE_EQ(OrbitSampleParameter(n, n), 1.0) << n;
        // Uniform away from the body, at most that step anywhere, much finer next to it.
        const double uniform = 1.0 / (n - 20);
        EXPECT_NEAR(OrbitSampleParameter(1, n), uniform, 1e-12);
        for (int k = 1; k <= n; k++) {
            const double step = OrbitSampleParameter(k, n) - OrbitSampleParameter(k - 1, n);
            EXPECT_GT(step, 0) << n << " " << k;
            EXPECT_LE(step, uniform + 1e-12) << n << " " << k;
        }
        EXPECT_LT(OrbitSampleParameter(n / 2 + 1, n) - 0.5, uniform / 10) << n;
    }
}

TEST_F(SolarSystemPass, OrbitPointsFollowEccentricityAndPassThroughTheBody)
{
    chart->setJulianDate(2460240.5);
    struct Case {
        double q, e;
        int segments;
    } cases[] = {{0.3393, 0.8472, 92}, {0.5, 0.92, 200}, {0.5, 0.97, 380}, {1.2, 1.05, 380}};
    for (const Case& c : cases) {
        auto object = MakeOrbiter(kTypeComet, "Test", 2460200.5, c.q, c.e, 20, 30, 40, 10);
        CPlanet* comet = AsPlanet(object.get());
        chart->editableMechanics().computeSolarSystemObject(comet);
        ASSERT_TRUE(chart->prepareBodyRenderRecord(comet));
        ASSERT_TRUE(chart->computeOrbitPoints(comet, chart->mechanics().dynamicalJulianDate()));
        const BodyRenderRecord* record = TestChart::bodyRecord(comet);
        EXPECT_EQ(record->orbitPointCount, c.segments) << c.e;
        // The middle point is the comet itself (relative to the Sun).
        double h[3];
        comet->getHeliocentricPosition(h);
        const Vector3 mid = record->orbitPoints[c.segments / 2];
        EXPECT_NEAR(mid.x, h[0], 1e-6);
        EXPECT_NEAR(mid.z, h[2], 1e-6);
        double farthest = 0, nearest = INFINITY;
        for (int k = 0; k <= c.segments; k++) {
            farthest = std::max(farthest, VectorLength(&record->orbitPoints[k]));
            nearest = std::min(nearest, VectorLength(&record->orbitPoints[k]));
        }
        EXPECT_NEAR(nearest, c.q, 0.01 * c.q) << c.e;
        if (c.e < 1) {
            EXPECT_NEAR(farthest, c.q * (1 + c.e) / (1 - c.e), 0.01 * farthest) << c.e;
        } else {
            EXPECT_NEAR(farthest, 100 * c.q, 1.0) << "an open orbit ends at 100 q";
        }
        chart->releaseBody(comet);
    }
}

// Jupiter with its four large moons and their orbits, near and far parts drawn around the globe.
TEST_F(SolarSystemPass, MoonOrbitsAreDrawnAroundJupiter)
{
    chart->setJulianDate(2460327.5);
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetNames = 0; });
    float x, y;
    centreOn(kJupiterChartSolarSystem, 0.4 * kDeg, &x, &y, 256);
    auto vertices = [&] {
        int n = 0;
        for (const drawing::Draw& draw : log.draws) n += draw.count();
        return n;
    };
    log.draws.clear();
    picture(256, "jupiter-without-orbits");
    const int without = vertices();
    chart->changeDocument([&](ChartDocument& d) { d.showMoonOrbits = 1; });
    log.draws.clear();
    const pgl::Frame frame = picture(256, "jupiter-orbits");
    // Four orbits of 92 segments, each in a near and a far part.
    EXPECT_GT(vertices(), without + 4 * 92);
    // Callisto's orbit reaches well beyond the others: lit pixels far from Jupiter.
    int far = 0;
    for (int j = 0; j < 256; j++)
        for (int i = 0; i < 256; i++)
            if (std::hypot(i - x, j - y) > 60 && Sum(frame, i, j) > 60) far++;
    EXPECT_GT(far, 100);
}

TEST_F(SolarSystemPass, PathStepsFollowTheBodysPeriod)
{
    chart->setJulianDate(2460327.5);
    ObjectPathCache path;
    // The Moon: hourly over one period around now.
    CPlanet* moon = body(kMoonChartSolarSystem);
    CPlanet* earth = body(kEarth);
    chart->editableMechanics().computeSolarSystemObject(moon);
    double moonBefore[3], earthBefore[3], moonAfter[3], earthAfter[3];
    moon->getPosition(moonBefore);
    earth->getPosition(earthBefore);
    ASSERT_TRUE(solar->fillObjectPath(moon, &path));
    EXPECT_DOUBLE_EQ(path.step, 1.0 / 24);
    // About a month of hours (the sidereal month is 27.32 days, the anomalistic 27.55).
    EXPECT_GE(int(path.points.size()), 27 * 24);
    EXPECT_LE(int(path.points.size()), 28 * 24);
    EXPECT_NEAR(path.times[1] - path.times[2], -1.0 / 24, 1e-6);
    // The path is computed away from the chart: its time and place, and the bodies it holds,
    // are as they were.
    EXPECT_EQ(chart->mechanics().julianDate(), 2460327.5);
    EXPECT_EQ(chart->mechanics().latitude(), 45 * kDeg);
    moon->getPosition(moonAfter);
    earth->getPosition(earthAfter);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(moonAfter[i], moonBefore[i]) << i;
        EXPECT_EQ(earthAfter[i], earthBefore[i]) << i;
    }

    // Encke (3.3 years): two years of daily points.
    ASSERT_TRUE(solar->fillObjectPath(body(kComet), &path));
    EXPECT_DOUBLE_EQ(path.step, 1.0);
    EXPECT_EQ(int(path.points.size()), 730);

    // An asteroid on the Earth's orbit two degrees ahead: closer than 0.1 AU, so 60 days hourly.
    auto object = MakeOrbiter(kTypeAsteroid, "Near", 2451545.0, 1.00000261 * (1 - 0.01671123), 0.01671123, 0.00001,
                              102.93768, 0, 20, -2.47311 + 2);
    CPlanet* near = AsPlanet(object.get());
    chart->editableMechanics().computeSolarSystemObject(near);
    ASSERT_LT(near->getDistance(), 0.1);
    ASSERT_TRUE(solar->fillObjectPath(near, &path));
    EXPECT_DOUBLE_EQ(path.step, 1.0 / 24);
    EXPECT_EQ(int(path.points.size()), 1440);
    EXPECT_FALSE(solar->fillObjectPath(nullptr, &path));
}

TEST_F(SolarSystemPass, ChangingTheTimeFlowStepClearsTrails)
{
    const SkyObjectID mars = bodyID(4);
    chart->setHighlightedObjects(&mars, 1);
    chart->editableMechanics().computeSolarSystemObject(body(4));
    ObjectPathCache& trail = solar->trail(0);
    chart->addPathPoint(body(4), &trail, kCoordEquatorial);
    chart->addPathPoint(body(4), &trail, kCoordEquatorial);
    EXPECT_EQ(trail.filled, 2);
    EXPECT_EQ(trail.newest, 1) << "the first point lands at the start of the ring";
    EXPECT_EQ(int(trail.points.size()), 365);
    chart->setTimeFlowAmount(1.0);  // unchanged
    EXPECT_EQ(trail.filled, 2);
    chart->setTimeFlowAmount(7.0);
    EXPECT_DOUBLE_EQ(chart->timeFlowAmount(), 7.0);
    EXPECT_TRUE(trail.points.empty());
    EXPECT_EQ(trail.filled, 0);
}

// Encke around its 2023 perihelion, selected, with its path and the dates along it.
TEST_F(SolarSystemPass, CometPathCarriesTimeLabels)
{
    chart->setJulianDate(2460240.5);
    chart->changeDocument([&](ChartDocument& d) { d.showComets = 1; });
    const SkyObjectID encke = bodyID(kComet);
    chart->setSelectedObject(&encke);
    float x, y;
    centreOn(kComet, 60 * kDeg, &x, &y, 256);
    ObjectPathCache& path = solar->selectedPath();
    solar->computeObjectPath(chart->selectedObject(), &path);
    ASSERT_EQ(int(path.points.size()), 730);

    auto draw = [&](bool labels, const char* name) {
        drawing::Offscreen target(256, 256);
        setViewport(256, 256);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        chart->buildStarTexture();
        solar->drawObjectPath(chart->selectedObject(), &path, labels);
        solar->drawSolarSystem();
        pgl::Frame frame = target.read();
        GImage* image = GImageFromRGBAFrame(frame.width, frame.height, frame.rgba.data());
        const std::string file = chartgl::ScratchFolder(std::string("comet-path-") + name) + "/" + name + ".png";
        GImageWriteFile(image, file.c_str());
        GImageFree(image);
        printf("%s: %s\n", name, file.c_str());
        int lit = 0;
        for (int j = 0; j < 256; j++)
            for (int i = 0; i < 256; i++) lit += Sum(frame, i, j) > 60;
        return std::make_pair(frame, lit);
    };
    const auto [bare, bareLit] = draw(false, "comet-path-bare");
    const auto [labelled, labelledLit] = draw(true, "comet-path");
    // The path runs through the comet's place today...
    int near = 0;
    for (int dy = -3; dy <= 3; dy++)
        for (int dx = -3; dx <= 3; dx++) near = std::max(near, Sum(bare, int(x) + dx, int(y) + dy));
    EXPECT_GT(near, 60);
    // ... and the labelled one carries text beside it.
    EXPECT_GT(labelledLit, bareLit + 200);
}

}  // namespace

// A chart whose image folder holds a model for Vesta: a thin bar, so what the pass draws is told
// apart from a disc by its area. Large on the screen the model replaces the disc; small again,
// it is released.
TEST_F(SolarSystemPass, BodyModelReplacesTheDiscAndIsReleasedWhenSmall)
{
    const std::string modelFolder = folder_ + "/Models/Vesta";
    std::filesystem::create_directories(modelFolder);
    chartgl::WriteTextFile(modelFolder + "/Vesta.obj",
                           "v -1 -0.1 -0.1\nv 1 -0.1 -0.1\nv 1 0.1 -0.1\nv -1 0.1 -0.1\n"
                           "v -1 -0.1 0.1\nv 1 -0.1 0.1\nv 1 0.1 0.1\nv -1 0.1 0.1\n"
                           "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
    solar = new SolarChart(database_.get(), folder_.c_str());
    chart.reset(solar);
    chart->setDrawHook(&drawing::DrawLog::Record, &log);
    useLook();
    chart->setLocation(0, 45 * kDeg, 0);
    chart->setDisplayCoordSystem(kCoordEquatorial);
    chart->setJulianDate(2460400.5);
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetNames = 0; });
    chart->changeDocument([&](ChartDocument& d) { d.showAsteroids = 1; });
    CPlanet* vesta = body(kVesta);
    EXPECT_EQ(std::string(chart->modelPathForBody(vesta)), folder_ + "/Models/Vesta/Vesta.obj");
    EXPECT_EQ(chart->bodyModel(vesta), nullptr) << "asking for the path reads nothing";

    constexpr int kSize = 256;
    float x, y;
    centreOn(kVesta, 1.0 * kDeg, &x, &y, kSize);
    const double discAngle = vesta->getAngularRadius();
    ASSERT_GT(discAngle, 0);
    // The disc 60 pixels across.
    centreOn(kVesta, discAngle * kSize / 30, &x, &y, kSize);
    drawing::Offscreen target(kSize, kSize);
    drawing::DepthBuffer depth(kSize, kSize);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    chart->setSkyChanged(true);
    solar->drawSolarSystem();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const pgl::Frame frame = target.read();
    GImage* image = GImageFromRGBAFrame(frame.width, frame.height, frame.rgba.data());
    const std::string path = chartgl::ScratchFolder("solar-model") + "/vesta-model.png";
    EXPECT_EQ(GImageWriteFile(image, path.c_str()), 1);
    GImageFree(image);
    {
        CObjModel probe;
        EXPECT_TRUE(probe.load(folder_ + "/Models/Vesta/Vesta.obj", false)) << probe.error;
    }
    ASSERT_NE(chart->bodyModel(vesta), nullptr);
    const Vector3 d = BodyDirection(vesta);
    const double R = chart->mechanics().screenRadius(&d, discAngle);
    int lit = 0;
    double sx = 0, sy = 0;
    for (int j = 0; j < kSize; j++)
        for (int i = 0; i < kSize; i++)
            if (Sum(frame, i, j) > 30) lit++, sx += i + 0.5, sy += j + 0.5;
    ASSERT_GT(lit, 20) << path;
    EXPECT_LT(lit, 0.3 * M_PI * R * R) << "a bar, not a disc: " << path;
    EXPECT_NEAR(sx / lit, x, 0.2 * R);
    EXPECT_NEAR(sy / lit, y, 0.2 * R);

    // Small on the screen the body is a sprite and its model goes.
    centreOn(kVesta, 1.0 * kDeg, &x, &y, kSize);
    picture(kSize, "vesta-small");
    EXPECT_EQ(chart->bodyModel(vesta), nullptr);
}

// A chart told of one total solar eclipse: the 2024 April 8 eclipse from its point of greatest
// eclipse (25.29 N, 104.13 W), where totality lasted from 18:15:02 to 18:19:30 UT.
struct EclipseChart : SolarChart {
    using SolarChart::SolarChart;
    int findEclipses(int kind, double from, double to, int, std::vector<ChartEclipse>* out) override
    {
        constexpr double kDay = 2460408.5;
        const ChartEclipse total = {120, kDay + (18 + 17.3 / 60) / 24, 16, kDay + (18 + 15 / 60.0 + 2 / 3600.0) / 24,
                                    kDay + (18 + 19 / 60.0 + 30 / 3600.0) / 24};
        if (!enabled || kind != 120 || total.jd < from || total.jd > to) return 0;
        out->push_back(total);
        return 1;
    }
    bool enabled = true;
};

TEST_F(SolarSystemPass, SunInTotalEclipseShowsTheCoronaAroundTheMoon)
{
    auto* eclipse = new EclipseChart(database_.get(), "");
    solar = eclipse;
    chart.reset(solar);
    chart->setDrawHook(&drawing::DrawLog::Record, &log);
    chart->setLocation(-104.13 * kDeg, 25.29 * kDeg, 0);
    chart->setDisplayCoordSystem(kCoordEquatorial);
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetNames = 0; });
    ASSERT_TRUE(chart->sunRenderer().setShaderPath(chartgl::SourceShaderFolder()));
    float x, y;
    auto ringBrightness = [&](const pgl::Frame& frame, double R) {
        int sum = 0;
        for (int k = 0; k < 8; k++)
            sum += Sum(frame, int(x + 1.3 * R * std::cos(k * M_PI / 4)), int(y + 1.3 * R * std::sin(k * M_PI / 4)));
        return sum / 8;
    };
    struct Case {
        double minutes;  // after 18:00 UT
        bool corona;
        const char* name;
    } cases[] = {{17.3, true, "eclipse-totality"}, {10.0, false, "eclipse-partial"}};
    for (const Case& c : cases) {
        chart->setJulianDate(2460408.5 + (18 + c.minutes / 60) / 24);
        chart->updateEclipseCircumstances();
        centreOn(0, 3.0 * kDeg, &x, &y, 256);
        CPlanet* sun = body(0);
        const Vector3 d = BodyDirection(sun);
        const double R = chart->mechanics().screenRadius(&d, sun->getAngularRadius());
        ASSERT_GT(R, 20);
        const pgl::Frame frame = picture(256, c.name);
        const int centre = Sum(frame, int(x), int(y));
        const int ring = ringBrightness(frame, R);
        printf("%s: centre %d ring %d R %.1f\n", c.name, centre, ring, R);
        if (c.corona) {
            // Black: the Moon as a silhouette, not its grey disc with a dimmed night side.
            EXPECT_LT(centre, 40) << "the black Moon at the centre";
            for (int k = 0; k < 8; k++)
                EXPECT_LT(
                    Sum(frame, int(x + 0.7 * R * std::cos(k * M_PI / 4)), int(y + 0.7 * R * std::sin(k * M_PI / 4))),
                    40);
            EXPECT_GT(ring, 60) << "corona around it";
        } else {
            EXPECT_GT(ring + centre, 0);
        }
    }
}

// The total eclipse of 2026 August 12 from 42.0 N, 3.5 W, found by the engine's own search. With
// the full ephemerides it gives second and third contact at 18:28:55 and 18:30:41 UT; the small
// catalogue here puts them some seconds earlier, so the pictures are taken at the same moments
// relative to its contacts: 15 s before second contact, 3 s after it, mid-totality and 4 s after
// third contact. Until second contact a sliver of the Sun shows past the Moon, with the corona
// ramping in over it; the Moon is dark at every moment (never its grey disc) and carries no
// feature names while it hides the Sun.
TEST_F(SolarSystemPass, EclipsedSunKeepsItsSliverUntilSecondContact)
{
    chart->setLocation(-3.5 * kDeg, 42.0 * kDeg, 0);
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetNames = 0; });
    ASSERT_TRUE(chart->sunRenderer().setShaderPath(chartgl::SourceShaderFolder()));
    constexpr double kDay = 2461264.5, kSecond = 1 / 86400.0;  // 2026-08-12 0h UT
    chart->setJulianDate(kDay + (18 + 29.75 / 60) / 24);
    chart->updateEclipseCircumstances();
    ASSERT_EQ(chart->solarEclipses().size(), 1u);
    const ChartEclipse eclipse = chart->solarEclipses()[0];
    ASSERT_EQ(eclipse.type, 16);
    EXPECT_NEAR(eclipse.totalityStart, kDay + (18 + (28 + 55 / 60.0) / 60) / 24, 20 * kSecond);
    EXPECT_NEAR(eclipse.totalityEnd - eclipse.totalityStart, 106 * kSecond, 3 * kSecond);

    constexpr int kSize = 512;
    struct Case {
        double jd;
        int sliver;  // 1 the Sun's sliver shows, 0 none, -1 too thin to tell
        const char* name;
    } cases[] = {{eclipse.totalityStart - 15 * kSecond, 1, "eclipse-2026-182840"},
                 {eclipse.totalityStart - 5 * kSecond, -1, "eclipse-2026-corona-ramping-in"},
                 {eclipse.totalityStart + 3 * kSecond, 0, "eclipse-2026-182858"},
                 {(eclipse.totalityStart + eclipse.totalityEnd) / 2, 0, "eclipse-2026-182945"},
                 {eclipse.totalityEnd + 4 * kSecond, -1, "eclipse-2026-183045"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart->setJulianDate(c.jd);
        chart->updateEclipseCircumstances();
        float x, y;
        const double R = zoomTo(0, 200, &x, &y, kSize);
        const pgl::Frame frame = picture(kSize, c.name);
        // The Sun's surface is yellowish, darkened toward its limb; the corona and the beads are
        // grey to white.
        int sunlit = 0, darkDisc = 0, disc = 0;
        for (int j = 0; j < kSize; j++)
            for (int i = 0; i < kSize; i++) {
                const double r = std::hypot(i + 0.5 - x, j + 0.5 - y);
                const uint8_t* p = frame.pixel(i, j);
                if (r < 0.9 * R) disc++, darkDisc += p[0] + p[1] + p[2] < 40;
                if (r < 1.05 * R && p[0] > 80 && p[0] - p[2] > 20) sunlit++;
            }
        printf("%s: sunlit %d dark %d of %d\n", c.name, sunlit, darkDisc, disc);
        EXPECT_EQ(darkDisc, disc) << "the Moon is dark over the Sun";
        if (c.sliver == 1) {
            EXPECT_GT(sunlit, 20) << "the sliver of the Sun";
        } else if (c.sliver == 0) {
            EXPECT_EQ(sunlit, 0) << "nothing of the Sun's surface in totality";
        }
    }
}

// Features of the Moon seen large from the Earth: the large near-side crater is drawn and found
// under its place when the Moon is selected; the small one only near its own place; the far-side
// one never; a point on the disc away from them gives the Moon itself, as does any point while
// the Moon is not selected. Small on the screen, no feature reaches 32 pixels.
TEST_F(SolarSystemPass, MoonFeaturesAreDrawnAndFoundUnderThePoint)
{
    chart->setJulianDate(2460327.5);
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetNames = 0; });
    CPlanet* moon = body(kMoonChartSolarSystem);
    float x, y;
    ASSERT_NEAR(zoomTo(kMoonChartSolarSystem, 100, &x, &y), 100, 1);
    const SkyObjectID moonID = bodyID(kMoonChartSolarSystem);
    chart->setSelectedObject(&moonID);
    picture(256, "moon-features");
    ASSERT_TRUE(chart->prepareBodyRenderRecord(moon));
    EXPECT_EQ(chart->listBodyFeatures(moon), 3);
    auto place = [&](const FeatureRow& f, float* px, float* py) {
        const Vector3 v = {f.x, f.y, f.z};
        Vector3 direction;
        double distance;
        const bool facing = chart->editableMechanics().planetSurfacePoint(moon, &v, true, &direction, &distance,
                                                                          chart->objectRadiusAU(moon));
        return facing && chart->mechanics().project(&direction, px, py);
    };
    float bx, by, sx, sy, hx, hy;
    ASSERT_TRUE(place(kMoonFeatures[0], &bx, &by));
    ASSERT_TRUE(place(kMoonFeatures[1], &sx, &sy));
    EXPECT_FALSE(place(kMoonFeatures[2], &hx, &hy)) << "the far side faces away";
    EXPECT_LT(std::hypot(bx - x, by - y), 30) << "the near-side crater lies near the disc's centre";

    struct Case {
        float px, py;
        bool selected;
        int expected;  // record index
    } cases[] = {{bx, by, true, kBigFeature},
                 {sx, sy, true, kSmallFeature},
                 {x + (x - sx), y + (y - sy), true, kMoonChartSolarSystem},  // the south, where nothing is
                 {bx, by, false, kMoonChartSolarSystem}};
    for (const Case& c : cases) {
        const SkyObjectID sun = bodyID(0);
        chart->setSelectedObject(c.selected ? &moonID : &sun);
        SkyObjectID ids[4] = {};
        const float point[2] = {c.px, c.py};
        ASSERT_EQ(solar->findSolarSystemObjectsAt(point, ids, 4), 1) << c.px << "," << c.py;
        EXPECT_EQ(ids[0].index, c.expected) << c.px << "," << c.py;
    }

    const double R = 100;
    EXPECT_TRUE(chart->drawSurfaceFeatures(moon, float(R)));
    // At 10 pixels 32 of them span 5,560 km: no crater is that large.
    EXPECT_FALSE(chart->drawSurfaceFeatures(moon, 10));
}

// A selected feature that the user's outline file names is outlined by its own shape (here a
// square 40 degrees across around the large crater); one the file does not name keeps the circle
// of its size. A damaged outline file leaves every feature its circle.
TEST_F(SolarSystemPass, SelectedFeatureIsOutlinedByItsShapeFromTheOutlineFile)
{
    using shapefixture::Record;
    std::filesystem::create_directories(folder_ + "/PlanetFeatures");
    const std::vector<Record> records = {
        {5, {{{-20, -20}, {-20, 20}, {20, 20}, {20, -20}, {-20, -20}}}, "Big"},
        {5, {{{60, 60}, {61, 60}, {61, 61}, {60, 60}}}, "Nowhere"},
    };
    ASSERT_TRUE(shapefixture::Write(folder_ + "/PlanetFeatures/Moon", 5, records));
    chart->setJulianDate(2460327.5);
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetNames = 0; });
    CPlanet* moon = body(kMoonChartSolarSystem);
    float x, y;
    ASSERT_NEAR(zoomTo(kMoonChartSolarSystem, 100, &x, &y), 100, 1);
    auto place = [&](double lonDeg, double latDeg, float* px, float* py) {
        const double lon = lonDeg * kDeg, lat = latDeg * kDeg;
        const Vector3 v = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
        Vector3 direction;
        double distance;
        return chart->editableMechanics().planetSurfacePoint(moon, &v, true, &direction, &distance,
                                                             chart->objectRadiusAU(moon)) &&
               chart->mechanics().project(&direction, px, py);
    };
    auto outline = [&](int feature, const char* name) {
        drawing::Offscreen target(256, 256);
        setViewport(256, 256);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        chart->setColor(1, 1, 1, 1);
        chart->drawSurfaceFeatureOutline(database_->getSolarSystemFile()->root()->object(feature));
        return save(target.read(), name);
    };
    // Lit within a pixel of a point.
    auto litNear = [&](const pgl::Frame& frame, float px, float py) {
        int best = 0;
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) best = std::max(best, Sum(frame, int(px) + dx, int(py) + dy));
        return best > 300;
    };
    // The square's edge at 20 degrees east on the equator and the crater's circle at its
    // angular radius (600 km on a 3,475 km Moon, 9.9 degrees).
    float ex, ey, cx, cy;
    ASSERT_TRUE(place(20, 0, &ex, &ey));
    ASSERT_TRUE(place(600.0 / 3474.8 / kDeg, 0, &cx, &cy));
    ASSERT_GT(std::hypot(ex - cx, ey - cy), 6);
    const pgl::Frame square = outline(kBigFeature, "feature-outline-square");
    EXPECT_TRUE(litNear(square, ex, ey)) << "the square's east edge";
    EXPECT_FALSE(litNear(square, cx, cy)) << "no circle";

    // The small crater north of it, which the file does not name, has no outline of its own.
    ASSERT_TRUE(chart->prepareBodyRenderRecord(moon));
    EXPECT_EQ(
        chart->featureOutline(moon, AsPlanetFeature(database_->getSolarSystemFile()->root()->object(kSmallFeature))),
        nullptr);
    EXPECT_NE(
        chart->featureOutline(moon, AsPlanetFeature(database_->getSolarSystemFile()->root()->object(kBigFeature))),
        nullptr);

    // A damaged file, read afresh for a new chart, gives the large crater its circle again.
    std::vector<uint8_t> bytes = shapefixture::ShpBytes(5, records);
    shapefixture::SetBig32(&bytes, 100 + 4, 0x7fffffff);
    ASSERT_TRUE(shapefixture::WriteBytes(folder_ + "/PlanetFeatures/Moon.shp", bytes));
    chart->releaseBody(moon);
    ASSERT_NEAR(zoomTo(kMoonChartSolarSystem, 100, &x, &y), 100, 1);
    const pgl::Frame circle = outline(kBigFeature, "feature-outline-circle");
    EXPECT_TRUE(litNear(circle, cx, cy)) << "the circle";
    EXPECT_FALSE(litNear(circle, ex, ey));
}

namespace {

// Writes a w x h map of one colour into the chart's image folder.
void WriteSolidMap(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    GImage* image = GImageNew(w, h, 32);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* p = GImageRow(image, y) + 4 * x;
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    ASSERT_EQ(GImageWriteFile(image, path.c_str()), 1);
    GImageFree(image);
}

}  // namespace

// The Earth seen from the Moon near last quarter, with a blue day map and a yellow night map: the
// lit half is blue, the dark half shows the night map's lights; without phases there is no dark
// half and no lights.
TEST_F(SolarSystemPass, EarthsNightSideShowsTheNightMap)
{
    WriteSolidMap(folder_ + "/SolarSystem/p64/Earth.png", 64, 32, 0, 0, 220);
    WriteSolidMap(folder_ + "/SolarSystem/p64/Earth-Night.jpg", 64, 32, 255, 220, 0);
    useImageFolder("p64/Earth.jpg\np64/Earth-Night.jpg\n", 2);
    const SkyObjectID moon = bodyID(kMoonChartSolarSystem);
    chart->editableMechanics().setHomeObjectID(&moon);
    chart->editableMechanics().setHomeOffset(0, 0, 2e-5);  // 3,000 km from the Moon's centre
    chart->setJulianDate(2460327.5 + (3 + 53 / 60.0) / 24);
    float x, y;
    centreOn(kEarth, 4 * kDeg, &x, &y, 256);
    // The Sun's side of the Earth on the screen.
    float tx, ty;
    ASSERT_TRUE(sunward(kEarth, 0.01, &tx, &ty));
    for (const float phases : {1.0f, 0.0f}) {
        chart->changeDocument([&](ChartDocument& d) { d.showPlanetPhases = phases; });
        const pgl::Frame frame = picture(256, phases > 0 ? "earth-night-map" : "earth-no-phases");
        int yellow = 0, blue = 0;
        double side = 0;
        for (int j = 0; j < 256; j++)
            for (int i = 0; i < 256; i++) {
                const uint8_t* p = frame.pixel(i, j);
                if (p[0] > 150 && p[1] > 120 && p[2] < 80) {
                    yellow++;
                    side += (i + 0.5 - x) * (tx - x) + (j + 0.5 - y) * (ty - y);
                }
                if (p[2] > 150 && p[0] < 60) blue++;
            }
        EXPECT_GT(blue, 300) << "phases " << phases;
        if (phases > 0) {
            EXPECT_GT(yellow, 300);
            EXPECT_LT(side, 0) << "the lights on the side away from the Sun";
        } else {
            EXPECT_EQ(yellow, 0);
        }
    }
    ClearPlanetTextureIndex();
}

// Riding the Earth with the GPU globe switched on, Mars's map is drawn by the planet renderer
// through the pass, and its pixels land on the disc the chart projects for Mars.
TEST_F(SolarSystemPass, GpuGlobeLandsOnTheBodysDisc)
{
    ASSERT_NE(InitBasicLightingProgram(chartgl::SourceShaderFolder().c_str(), true), 0u);
    WriteSolidMap(folder_ + "/SolarSystem/p64/Mars.jpg", 64, 32, 255, 255, 255);
    useImageFolder("p64/Mars.jpg\n", 1);
    chart->changeDocument([&](ChartDocument& d) { d.usePlanetShader = 1; });
    const SkyObjectID earth = bodyID(kEarth);
    chart->editableMechanics().setHomeObjectID(&earth);
    chart->editableMechanics().setHomeOffset(0, 0, 1e-4);
    // 2025 January 16, Mars at opposition: its disc fully lit.
    chart->setJulianDate(2460691.5);
    ASSERT_TRUE(chart->isInOrbitMode());
    float x, y;
    const double R = zoomTo(4, 60, &x, &y);
    ASSERT_NEAR(R, 60, 3);
    const pgl::Frame frame = picture(256, "mars-gpu-globe");
    ASSERT_NE(chart->planetRenderer(), nullptr);
    ASSERT_TRUE(chart->planetRenderer()->isSupported());
    int inside = 0, litInside = 0, litOutside = 0;
    for (int j = 0; j < 256; j++)
        for (int i = 0; i < 256; i++) {
            const double r = std::hypot(i + 0.5 - x, j + 0.5 - y);
            const bool lit = Sum(frame, i, j) > 3 * 100;
            if (r < R - 2) inside++, litInside += lit;
            if (r > R + 2 && lit) litOutside++;
        }
    EXPECT_GT(litInside, 0.9 * inside);
    EXPECT_EQ(litOutside, 0);
    ClearPlanetTextureIndex();
}

// The map a disc needs is about 2 pi times its radius in pixels wide (the map spans the whole
// equator: one map pixel per screen pixel at the disc's centre), as a power of two between 64 and
// the largest single map (here 1024); beyond that the tiled map (here 2048) is used. (The Moon
// is never drawn under 12 points, so the table starts above that.) Zoomed in that far, the Moon's two tiles
// (red west half, blue east half) are laid over the green single maps, each tile read by the
// decoder once it faces the observer. The near side straddles the tiles' seam.
TEST_F(SolarSystemPass, TiledMapCoversTheSingleMapWhenZoomedIn)
{
    WriteSolidMap(folder_ + "/SolarSystem/p64/Moon.jpg", 64, 32, 0, 220, 0);
    WriteSolidMap(folder_ + "/SolarSystem/p1024/Moon.jpg", 64, 32, 0, 220, 0);
    WriteSolidMap(folder_ + "/SolarSystem/p2048/Moon/Moon-0.jpg", 64, 64, 230, 0, 0);
    WriteSolidMap(folder_ + "/SolarSystem/p2048/Moon/Moon-1.jpg", 64, 64, 0, 0, 230);
    // Every single-map size is listed (only two are read), so the needed size is the rule's own.
    useImageFolder(
        "p64/Moon.jpg\np128/Moon.jpg\np256/Moon.jpg\np512/Moon.jpg\np1024/Moon.jpg\n"
        "p2048/Moon/Moon-0.jpg\np2048/Moon/Moon-1.jpg\n",
        7);
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetPhases = 0; });  // the whole disc lit, whatever the phase
    chart->setJulianDate(2460327.5);
    CPlanet* moon = body(kMoonChartSolarSystem);
    ASSERT_TRUE(chart->prepareBodyRenderRecord(moon));
    float x, y;
    struct Case {
        double pixels;
        int size, tile;
    } cases[] = {{15, 128, 0}, {30, 256, 0}, {60, 512, 0}, {120, 1024, 0}, {400, 1024, 2048}};
    for (const Case& c : cases) {
        ASSERT_NEAR(zoomTo(kMoonChartSolarSystem, c.pixels, &x, &y), c.pixels, 1);
        int tile = -1;
        EXPECT_EQ(chart->neededMapSize(moon, &tile), c.size) << c.pixels;
        EXPECT_EQ(tile, c.tile) << c.pixels;
    }

    PlanetTextureLoad& load = PlanetTextureLoader();
    pgl::Frame frame;
    for (int round = 0; round < 6; round++) {
        frame = picture(256, "moon-tiles");
        for (int i = 0; i < 500 && load.state.load() == PlanetTextureLoad::kRunning; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int red = 0, blue = 0, green = 0;
    for (int j = 0; j < 256; j++)
        for (int i = 0; i < 256; i++) {
            const uint8_t* p = frame.pixel(i, j);
            red += p[0] > 150 && p[1] < 60 && p[2] < 60;
            blue += p[2] > 150 && p[0] < 60 && p[1] < 60;
            green += p[1] > 150 && p[0] < 60 && p[2] < 60;
        }
    EXPECT_GT(red, 2000);
    EXPECT_GT(blue, 2000);
    EXPECT_LT(green, 500) << "the single map is covered by the tiles";
    int tiles = 0;
    for (const PlanetTextureSlot& slot : TestChart::bodyRecord(moon)->slots) tiles += slot.tiled && slot.size == 2048;
    EXPECT_EQ(tiles, 2);
    ClearPlanetTextureIndex();
}

// A map overlay (a thick red line along the equator) laid onto the Earth seen from the Moon: red
// pixels cross the disc, all within it, and the far side's half of the line does not show
// through the globe; with overlays off there are none.
TEST_F(SolarSystemPass, MapOverlayIsLaidOntoTheEarthsDisc)
{
    WriteSolidMap(folder_ + "/SolarSystem/p64/Earth.png", 64, 32, 0, 0, 220);
    useImageFolder("p64/Earth.jpg\n", 1);
    ASSERT_TRUE(chart->kmlOverlay().initShaders(chartgl::SourceShaderFolder()));
    chart->kmlOverlay().reset(400);
    chart->kmlOverlay().beginLineString({1, 0, 0, 1, 4});
    for (int lon = -180; lon <= 180; lon += 2) chart->kmlOverlay().addLineStringPoint(0, lon);
    ASSERT_TRUE(chart->kmlOverlay().hasContent());
    const SkyObjectID moon = bodyID(kMoonChartSolarSystem);
    chart->editableMechanics().setHomeObjectID(&moon);
    chart->editableMechanics().setHomeOffset(0, 0, 2e-5);  // 3,000 km from the Moon's centre
    chart->setJulianDate(2460327.5 + (3 + 53 / 60.0) / 24);
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetPhases = 0; });
    float x, y;
    centreOn(kEarth, 4 * kDeg, &x, &y, 256);
    CPlanet* earth = body(kEarth);
    const Vector3 d = BodyDirection(earth);
    const double R = chart->mechanics().screenRadius(&d, earth->getAngularRadius());
    ASSERT_GT(R, 40) << earth->getDistance() << " AU away, " << earth->getAngularRadius() << " rad";
    for (const bool shown : {true, false}) {
        chart->changeDocument([&](ChartDocument& d) { d.showPlanetSurfaceOverlays = shown; });
        const pgl::Frame frame = picture(256, shown ? "earth-overlay" : "earth-no-overlay");
        int red = 0, outside = 0;
        for (int j = 0; j < 256; j++)
            for (int i = 0; i < 256; i++) {
                const uint8_t* p = frame.pixel(i, j);
                if (p[0] > 150 && p[1] < 80 && p[2] < 80) {
                    red++;
                    if (std::hypot(i + 0.5 - x, j + 0.5 - y) > R + 3) outside++;
                }
            }
        if (shown) {
            EXPECT_GT(red, 2 * R) << "a line across the disc";
            EXPECT_EQ(outside, 0);
            // One crossing of the disc, not the ring of the whole equator: along the vertical
            // through the centre the line is met once.
            int runs = 0;
            bool inRun = false;
            for (int j = 0; j < 256; j++) {
                const uint8_t* p = frame.pixel(int(x), j);
                const bool isRed = p[0] > 150 && p[1] < 80 && p[2] < 80;
                if (isRed && !inRun) runs++;
                inRun = isRed;
            }
            EXPECT_EQ(runs, 1);
        } else {
            EXPECT_EQ(red, 0);
        }
    }
}

// Three days after new Moon the Earth, nearly full as seen from the Moon, lights the Moon's night
// side: with a white map the dark part of the disc is dim grey, not black, and far below the lit
// crescent. At first quarter the Earth is half lit from the Moon and sunlight and earthshine come
// at right angles: the model gives no earthshine then, and the night side is black.
TEST_F(SolarSystemPass, EarthshineLightsTheMoonsNightSide)
{
    WriteSolidMap(folder_ + "/SolarSystem/p64/Moon.jpg", 64, 32, 255, 255, 255);
    useImageFolder("p64/Moon.jpg\n", 1);
    struct Case {
        double jd;
        bool shine;
        const char* name;
    } cases[] = {{2460323.5, true, "moon-earthshine"},
                 {2460327.5 + (3 + 53 / 60.0) / 24, false, "moon-first-quarter-textured"}};
    for (const Case& c : cases) {
        chart->setJulianDate(c.jd);
        float x, y;
        const double R = zoomTo(kMoonChartSolarSystem, 80, &x, &y);
        // A point 0.6 of the way from the centre to the limb, away from the Sun.
        float tx, ty;
        ASSERT_TRUE(sunward(kMoonChartSolarSystem, 0.001, &tx, &ty));
        const double ux = (tx - x) / std::hypot(tx - x, ty - y), uy = (ty - y) / std::hypot(tx - x, ty - y);
        const pgl::Frame frame = picture(256, c.name);
        const int dark = Sum(frame, int(x - 0.6 * R * ux), int(y - 0.6 * R * uy));
        int lit = 0;
        for (int j = 0; j < 256; j++)
            for (int i = 0; i < 256; i++) lit = std::max(lit, Sum(frame, i, j));
        EXPECT_GT(lit, 3 * 150) << c.name;
        if (c.shine) {
            EXPECT_GT(dark, 3 * 15) << c.name;
            EXPECT_LT(dark, lit / 3) << c.name;
        } else {
            EXPECT_LT(dark, 3 * 8) << c.name;
        }
    }
    ClearPlanetTextureIndex();
}

// Seen in orbit mode from beside the Earth, the white-mapped Moon wholly inside the Earth's
// umbra (totality of the lunar eclipse of 2025 March 14, 06:26 to 07:31 UT) is tinted dark red;
// three hours before the eclipse begins it is white.
TEST_F(SolarSystemPass, MoonInTheEarthsUmbraIsTintedRedInOrbitMode)
{
    WriteSolidMap(folder_ + "/SolarSystem/p64/Moon.jpg", 64, 32, 255, 255, 255);
    useImageFolder("p64/Moon.jpg\n", 1);
    const SkyObjectID home = bodyID(kEarth);
    chart->editableMechanics().setHomeObjectID(&home);
    chart->editableMechanics().setHomeOffset(0, 0, 1e-4);
    struct Case {
        double jd;
        bool red;
        const char* name;
    } cases[] = {{2460748.5 + (6 + 59 / 60.0) / 24, true, "moon-in-umbra"},
                 {2460748.5 + 1.0 / 24, false, "moon-before-eclipse"}};
    for (const Case& c : cases) {
        chart->setJulianDate(c.jd);
        ASSERT_TRUE(chart->isInOrbitMode());
        float x, y;
        zoomTo(kMoonChartSolarSystem, 80, &x, &y);
        const pgl::Frame frame = picture(256, c.name);
        const uint8_t* p = frame.pixel(int(x), int(y));
        ASSERT_NE(p, nullptr);
        if (c.red) {
            EXPECT_NEAR(p[0], 128, 20) << c.name;
            EXPECT_LT(p[1] + p[2], 20) << c.name;
        } else {
            EXPECT_GT(p[1], 150) << c.name;
            EXPECT_NEAR(p[0], p[2], 10) << c.name;
        }
    }
    ClearPlanetTextureIndex();
}

// Venus by day (2024 January 19, noon at 45 N 0 E, the Sun and Venus both up) with a dark grey
// map: the sky's colour is added over its disc, so the disc shows paler than the bright sky
// around it rather than as a dark hole in it.
TEST_F(SolarSystemPass, TexturedDiscPalesInDaylight)
{
    WriteSolidMap(folder_ + "/SolarSystem/p64/Venus.jpg", 64, 32, 60, 60, 60);
    useImageFolder("p64/Venus.jpg\n", 1);
    chart->setDisplayCoordSystem(kCoordHorizon);
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetPhases = 0; });
    chart->setJulianDate(2460329.0);
    float x, y;
    const double R = zoomTo(2, 40, &x, &y);
    ASSERT_GT(R, 30);
    drawing::Offscreen target(256, 256);
    chart->setSkyChanged(true);
    solar->drawSkyBackground();
    ASSERT_GT(chart->daylight(), 0.9f);
    solar->drawSolarSystem();
    const pgl::Frame day = target.read();
    const int disc = Sum(day, int(x), int(y)), sky = Sum(day, int(x + 1.5 * R), int(y));
    EXPECT_GT(disc, sky) << "the grey map plus the sky's colour";
    EXPECT_GT(disc, 3 * 60 + 100);
}

// The Sun small on the chart glows around its disc with "ShowPlanetAtmospheres", out to the glow
// radius that also keeps it in view; without, only its disc and sprite remain.
TEST_F(SolarSystemPass, SunGlowsAroundItsDisc)
{
    chart->setJulianDate(2460327.5);
    float x, y;
    centreOn(0, 20 * kDeg, &x, &y, 256);
    const float glow = chart->sunGlowRadius(12, body(0)->getMagnitude());
    ASSERT_GT(glow, 20);
    auto ring = [&](const pgl::Frame& frame, float r) {
        int sum = 0;
        for (int k = 0; k < 8; k++)
            sum += Sum(frame, int(x + r * std::cos(k * M_PI / 4)), int(y + r * std::sin(k * M_PI / 4)));
        return sum / 8;
    };
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetAtmospheres = 1; });
    const pgl::Frame with = picture(256, "sun-glow");
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetAtmospheres = 0; });
    const pgl::Frame without = picture(256, "sun-no-glow");
    const float middle = 12 + 0.4f * (glow - 12);
    printf("glow %.1f: ring %d with, %d without\n", glow, ring(with, middle), ring(without, middle));
    EXPECT_GT(ring(with, middle), ring(without, middle) + 30);
    EXPECT_LT(ring(with, glow + 4), 30) << "nothing beyond the glow radius";
}

// An Earth satellite's orbit from its state vector: a station-like orbit (51.64 degrees, 15.5
// revolutions a day, nearly circular) is drawn as a ring about the Earth of the radius its mean
// motion gives by Kepler's third law (a = (GM / n^2)^(1/3) = 6,797 km, within the 30 km the
// osculating state and the Earth's flattening move it), tilted by its inclination to the equator,
// and through the satellite itself.
TEST_F(SolarSystemPass, SatelliteOrbitComesFromItsStateVector)
{
    std::unique_ptr<CSkyObject> object(CreateSkyObject(kTypeSatellite));
    CSatellite* satellite = AsSatellite(object.get());
    ASSERT_NE(satellite, nullptr);
    const SatelliteElements elements =
        MakeSatelliteElements(2460100.5, 51.64, 120.0, 0.0005, 90.0, 270.0, 15.5, 0.0001);
    satellite->setElements(&elements);
    satellite->setPrimary(3);
    chart->setJulianDate(2460101.0);
    chart->editableMechanics().computeSolarSystemObject(body(kEarth));
    chart->editableMechanics().computeSolarSystemObject(satellite);
    ASSERT_TRUE(chart->prepareBodyRenderRecord(satellite));
    ASSERT_TRUE(chart->computeOrbitPoints(satellite, chart->mechanics().dynamicalJulianDate()));
    const BodyRenderRecord* record = TestChart::bodyRecord(satellite);
    ASSERT_EQ(record->orbitPointCount, 92);
    constexpr double kKmPerAU = 149597870.7;
    const double n = 15.5 * 2 * M_PI / 86400;
    const double a = std::cbrt(398600.4418 / (n * n));
    Vector3 normal = {0, 0, 0};
    for (int k = 0; k <= record->orbitPointCount; k++) {
        const Vector3& p = record->orbitPoints[k];
        EXPECT_NEAR(VectorLength(&p) * kKmPerAU, a, 30) << k;
        if (k > 0) {
            Vector3 c;
            VectorCross(&record->orbitPoints[k - 1], &p, &c);
            VectorAdd(&normal, &c, &normal);
        }
    }
    VectorNormalize(&normal);
    EXPECT_NEAR(std::acos(normal.z) / kDeg, 51.64, 0.5) << "inclination to the equator";
    const Vector3 s = BodyHeliocentric(satellite), e = BodyHeliocentric(body(kEarth));
    const Vector3& middle = record->orbitPoints[record->orbitPointCount / 2];
    EXPECT_NEAR((middle.x - (s.x - e.x)) * kKmPerAU, 0, 1e-3);
    EXPECT_NEAR((middle.y - (s.y - e.y)) * kKmPerAU, 0, 1e-3);
    EXPECT_NEAR((middle.z - (s.z - e.z)) * kKmPerAU, 0, 1e-3);
    chart->releaseBody(satellite);
}

// A spacecraft whose description schedules two models: before the switch date the first, found
// in the chart's image folder; after it the second, found in the user's image folder first, with
// the up vector of its ".meta" file. A model name that would leave the models folder is not
// looked for; a spacecraft whose name matches no model then has none.
TEST_F(SolarSystemPass, ScheduledModelsFollowTheDateAndTheUserFolderComesFirst)
{
    const std::string user = folder_ + "/user";
    const std::string cube = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    for (const std::string& path : {folder_ + "/Models/ProbeA/ProbeA.obj", folder_ + "/Models/ProbeB/ProbeB.obj",
                                    user + "/Models/ProbeB/ProbeB.obj"}) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        chartgl::WriteTextFile(path, cube);
    }
    chartgl::WriteTextFile(user + "/Models/ProbeB/ProbeB.meta", "Name ProbeB\nModelUpVector (0, 1, 0)\n");
    useImageFolder("p64/Mars.jpg\n", 1);
    chart->setUserImageDirectory(user.c_str());

    std::unique_ptr<CSkyObject> object(CreateSkyObject(kTypeSpacecraft));
    CPlanet* craft = AsPlanet(object.get());
    craft->setName("Probe");
    SpacecraftDescription* description = NewSpacecraftDescription();
    ASSERT_NE(description, nullptr);
    constexpr double kSwitch = 2460400.5;
    description->modelCount = 3;
    description->models[0] = {"ProbeA", 0, kSwitch, kOrientForward, nullptr, 1};
    description->models[1] = {"ProbeB", kSwitch, INFINITY, kOrientForwardGeo, nullptr, 1};
    description->models[2] = {"..", 0, INFINITY, 0, nullptr, 1};
    craft->setModel(description);

    struct Case {
        double jd;
        std::string path;
    } cases[] = {{kSwitch - 10, folder_ + "/Models/ProbeA/ProbeA.obj"},
                 {kSwitch + 10, user + "/Models/ProbeB/ProbeB.obj"},
                 {kSwitch - 5, folder_ + "/Models/ProbeA/ProbeA.obj"}};
    for (const Case& c : cases) {
        chart->setJulianDate(c.jd);
        EXPECT_EQ(std::string(chart->modelPathForBody(craft)), c.path) << c.jd;
        ASSERT_NE(chart->modelForBody(craft), nullptr) << c.jd;
    }
    chart->setJulianDate(kSwitch + 10);
    chart->modelPathForBody(craft);
    chart->modelForBody(craft);
    const BodyRenderRecord* record = TestChart::bodyRecord(craft);
    EXPECT_EQ(record->modelUp[0], 0);
    EXPECT_EQ(record->modelUp[1], 1) << "the up vector of the .meta file";
    EXPECT_EQ(record->modelUp[2], 0);

    // Only the hostile entry left: it is not looked for, and "Probe" names no model.
    chart->releaseBody(craft);
    description->models[0] = description->models[2];
    description->modelCount = 1;
    EXPECT_STREQ(chart->modelPathForBody(craft), "");
    chart->releaseBody(craft);
}
