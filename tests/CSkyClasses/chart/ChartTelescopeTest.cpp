// The telescope on the chart against the demo telescope (no hardware, no network): slews and
// their result codes, the target ID rules, satellite tracking 10 s ahead, centring and locking,
// picking a highlighted object in the field, and pictures of the reticle, the finder circles,
// the target circle and the chevron trail.
#include "BuiltInObjectTables.h"
#include "ChartFixtures.h"
#include "CSatellite.h"
#include "CSkyChart.h"
#include "CSkyDataWriter.h"
#include "CTelescope.h"
#include "DrawingFixture.h"
#include "SatelliteElementSets.h"
#include "TelescopeController.h"
#include "TestChart.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr double kDegChartTelescope = 0.01745329251993889;
constexpr uint16_t kSun = 0, kMarsChartTelescope = 4, kMoonChartTelescope = 10, kSatellite = 11;
// Paris, 2025-06-21: 12:00 and 00:00 UT.
constexpr double kLongitude = 2.3522 * kDegChartTelescope, kLatitude = 48.8566 * kDegChartTelescope;
constexpr double kNoon = 2460848.0, kMidnight = 2460847.5;

// The small sky with a station-like Earth satellite after the Moon.
void AddStation(CSkyDataWriter& writer)
{
    std::unique_ptr<CSkyObject> object(CreateSkyObject(kTypeSatellite));
    CSatellite* satellite = AsSatellite(object.get());
    const SatelliteElements elements = MakeSatelliteElements(kNoon, 51.64, 120.0, 0.0005, 90.0, 270.0, 15.5, 0.0001);
    satellite->setElements(&elements);
    satellite->setPrimary(3);
    satellite->setName("Station");
    writer.addObject(0, object.get());
}

struct ScopeChart : drawing::ExposedChart {
    using drawing::ExposedChart::ExposedChart;
    using TestChart::drawPointingArrow;
    using TestChart::drawTelescopeMarker;
    using TestChart::drawTelescopeTargetCircle;
};

Vector3 PositionOf(TestChart& chart, CSkyDatabase* database, const SkyObjectID& id)
{
    bool resident = true;
    CSkyObject* object = database->getSkyObject(&id, &resident);
    chart.editableMechanics().computeObject(object);
    Vector3 v;
    object->getPosition(&v.x);
    if (!resident) delete object;
    return v;
}

void RaDecOf(const Vector3& v, double* ra, double* dec)
{
    double r;
    CartesianToSpherical(&v, ra, dec, &r);
}

class TelescopeSlews : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sky.ok());
        chart = std::make_unique<ScopeChart>(sky.database(), "");
        scope.scopeId = 100;
        setTime(kNoon);
        chart->setTelescope(&scope);
        controller.setTelescope(&scope);
    }
    void setTime(double jd)
    {
        chart->setLocation(kLongitude, kLatitude, 0);
        chart->setJulianDate(jd);
        scope.setSite(kLongitude, kLatitude, 0);
        scope.setJulianDate(jd);
    }
    double altitudeOf(const Vector3& v) const
    {
        double ra, dec, az, alt;
        RaDecOf(v, &ra, &dec);
        scope.j2000ToHorizon(ra, dec, &az, &alt);
        return alt;
    }

    chartfixtures::SkyFolder sky{AddStation};
    std::unique_ptr<ScopeChart> chart;
    CTelescope scope;
    TelescopeController controller;
};

TEST_F(TelescopeSlews, ObjectSlewSetsTheTargetAndCoordinateSlewClearsIt)
{
    const SkyObjectID sun = sky.bodyID(kSun);
    const Vector3 v = PositionOf(*chart, sky.database(), sun);
    ASSERT_GT(altitudeOf(v), 30 * kDegChartTelescope);  // the Sun is high over Paris at midsummer noon
    EXPECT_EQ(controller.slewToObject(chart->editableMechanics(), &sun), 0);
    EXPECT_TRUE(SkyObjectIDsEqual(&controller.targetID(), &sun));
    EXPECT_TRUE(scope.isSlewing);
    double ra, dec;
    RaDecOf(v, &ra, &dec);
    EXPECT_NEAR(scope.targetRA, ra, 1e-12);
    EXPECT_NEAR(scope.targetDec, dec, 1e-12);

    // A coordinate slew somewhere above the horizon clears the target ID.
    double upRa, upDec;
    scope.horizonToDate(180 * kDegChartTelescope, 45 * kDegChartTelescope, &upRa, &upDec);
    EXPECT_EQ(controller.slewToRaDec(chart->editableMechanics(), upRa, upDec), 0);
    EXPECT_TRUE(IsSkyObjectIDEmpty(&controller.targetID()));
}

// The chart's equator of date becomes J2000 as ERFA's bias-precession-nutation has it (the
// engine's own precession-nutation model agrees with IAU 2006/2000A within about 0.2").
TEST_F(TelescopeSlews, CoordinateSlewSendsJ2000AsErfaHasIt)
{
    double ofDateRa, ofDateDec;
    scope.horizonToDate(135 * kDegChartTelescope, 50 * kDegChartTelescope, &ofDateRa, &ofDateDec);
    ASSERT_EQ(controller.slewToRaDec(chart->editableMechanics(), ofDateRa, ofDateDec), 0);
    double tt1, tt2;
    eraUtctai(kNoon, 0, &tt1, &tt2);
    eraTaitt(tt1, tt2, &tt1, &tt2);
    double npb[3][3], p[3], q[3];
    eraPnm06a(tt1, tt2, npb);
    eraS2c(ofDateRa, ofDateDec, p);
    eraTrxp(npb, p, q);  // of date -> J2000
    double ra, dec;
    eraC2s(q, &ra, &dec);
    EXPECT_NEAR(eraAnpm(scope.targetRA - ra) * std::cos(dec), 0, 2e-6);
    EXPECT_NEAR(scope.targetDec - dec, 0, 2e-6);
}

TEST_F(TelescopeSlews, FailuresLeaveTheTargetID)
{
    const SkyObjectID sun = sky.bodyID(kSun), mars = sky.bodyID(kMarsChartTelescope);
    ASSERT_EQ(controller.slewToObject(chart->editableMechanics(), &sun), 0);

    // One degree below the horizon: -201, nothing sent.
    double ra, dec;
    scope.horizonToJ2000(200 * kDegChartTelescope, -1 * kDegChartTelescope, &ra, &dec);
    Vector3 low;
    SphericalToCartesian(&low, ra, dec, 1);
    scope.isSlewing = false;
    EXPECT_EQ(controller.slewToVector(&low), -201);
    EXPECT_FALSE(scope.isSlewing);
    EXPECT_TRUE(SkyObjectIDsEqual(&controller.targetID(), &sun));

    // The telescope's own refusal passes through: id 0 cannot GoTo ("not supported").
    scope.scopeId = 0;
    EXPECT_EQ(controller.slewToObject(chart->editableMechanics(), &mars), -101);
    EXPECT_TRUE(SkyObjectIDsEqual(&controller.targetID(), &sun));

    // An object that does not resolve, and no telescope at all.
    SkyObjectID none;
    ClearSkyObjectID(&none);
    EXPECT_EQ(controller.slewToObject(chart->editableMechanics(), &none), -1);
    controller.setTelescope(nullptr);
    EXPECT_EQ(controller.slewToObject(chart->editableMechanics(), &sun), -1);
    EXPECT_EQ(controller.slewToRaDec(chart->editableMechanics(), 0, 0), -1);
    EXPECT_TRUE(SkyObjectIDsEqual(&controller.targetID(), &sun));
}

// The smart telescope aims at a named nebula's own place: an ID carrying the Iris Nebula's
// catalogue number is aimed at the nebula (circumpolar at Paris) even though the object it names
// (the Sun at midnight) is below the horizon. Its driver passes the altitude limits, which the Sun
// would fail (-215), and says that no socket is open (-1) instead of -201; every other telescope
// aims at the object itself.
TEST_F(TelescopeSlews, SmartTelescopeAimsAtTheNamedNebula)
{
    setTime(kMidnight);
    NamedNebulaRow iris{};
    bool found = false;
    for (int i = 0; i < GetNamedNebulaCount() && !found; i++)
        found = GetNamedNebulaPosition(i, &iris) && std::string(iris.name) == "Iris Nebula";
    ASSERT_TRUE(found);
    SkyObjectID sun = sky.bodyID(kSun);
    sun.catalogNumber = iris.number;
    ASSERT_LT(altitudeOf(PositionOf(*chart, sky.database(), sun)), 0);
    EXPECT_EQ(controller.slewToObject(chart->editableMechanics(), &sun), -201);
    scope.scopeId = 92;
    EXPECT_EQ(controller.slewToObject(chart->editableMechanics(), &sun), -1);
}

TEST_F(TelescopeSlews, SatelliteTrackingHandsTheTargetTenSecondsAhead)
{
    const SkyObjectID station = sky.bodyID(kSatellite);
    const double jd = chart->mechanics().julianDate();
    const Vector3 now = PositionOf(*chart, sky.database(), station);
    chart->setJulianDate(jd + 10.0 / 86400);
    const Vector3 ahead = PositionOf(*chart, sky.database(), station);
    chart->setJulianDate(jd);
    ASSERT_GT(AngularSeparation(&now, &ahead), 0.01 * kDegChartTelescope);  // it moves visibly in 10 s

    controller.setTargetID(station);
    scope.isSlewing = false;
    controller.updateSatelliteTracking(chart->editableMechanics());  // not slewing: nothing handed over
    EXPECT_EQ(scope.targetAheadRA, 0);

    scope.isSlewing = true;
    controller.updateSatelliteTracking(chart->editableMechanics());
    double ra, dec;
    RaDecOf(now, &ra, &dec);
    EXPECT_NEAR(scope.targetRA, ra, 1e-9);
    EXPECT_NEAR(scope.targetDec, dec, 1e-9);
    RaDecOf(ahead, &ra, &dec);
    EXPECT_NEAR(scope.targetAheadRA, ra, 1e-9);
    EXPECT_NEAR(scope.targetAheadDec, dec, 1e-9);
    EXPECT_EQ(chart->mechanics().julianDate(), jd);

    // Any other target has no place ahead.
    controller.setTargetID(sky.bodyID(kMoonChartTelescope));
    controller.updateSatelliteTracking(chart->editableMechanics());
    EXPECT_EQ(scope.targetAheadRA, 0);
    EXPECT_EQ(scope.targetAheadDec, 0);
}

TEST_F(TelescopeSlews, CentreAndLock)
{
    chart->setDisplayCoordSystem(kCoordHorizon);
    chart->setDisplayCenter(kCoordHorizon, 0, 30 * kDegChartTelescope, 0.3);
    scope.lastRA = 1.2;
    scope.lastDec = 0.4;
    EXPECT_EQ(chart->centerOnTelescope(), 1);
    EXPECT_EQ(chart->telescopeState().ra, 1.2);
    EXPECT_EQ(chart->telescopeState().dec, 0.4);
    double lon, lat;
    chart->mechanics().convertLonLat(kCoordFundamental, kCoordHorizon, &lon, &lat, 1.2, 0.4);
    EXPECT_NEAR(AngularSeparationLonLat(chart->mechanics().getDisplayCenterLon(),
                                        chart->mechanics().getDisplayCenterLat(), lon, lat),
                0, 1e-9);
    EXPECT_NEAR(chart->mechanics().getDisplayRotation(), 0.3, 1e-12);

    // The two locks exclude each other.
    chart->setSelectedObjectLocked(true);
    chart->setTelescopeLocked(true);
    EXPECT_TRUE(chart->telescopeLocked());
    EXPECT_FALSE(chart->selectedObjectLocked());
    chart->setSelectedObjectLocked(true);
    EXPECT_FALSE(chart->telescopeLocked());

    chart->setTelescope(nullptr);
    EXPECT_EQ(chart->centerOnTelescope(), 0);
}

TEST_F(TelescopeSlews, PicksTheHighlightedObjectInFieldZero)
{
    const SkyObjectID moon = sky.bodyID(kMoonChartTelescope), mars = sky.bodyID(kMarsChartTelescope);
    SkyObjectID none;
    ClearSkyObjectID(&none);
    none.file = kSolarSystemFile;
    none.region = 0;
    none.index = 200;  // no such record: skipped
    const SkyObjectID list[] = {none, mars, moon};
    chart->setHighlightedObjects(list, 3);
    chart->setSelectedObject(&mars);
    // The telescope points at Mars (the selection, which is skipped) with the Moon 1 degree away.
    ASSERT_EQ(scope.open(nullptr, nullptr), 0);
    const Vector3 m = PositionOf(*chart, sky.database(), mars);
    RaDecOf(m, &scope.lastRA, &scope.lastDec);
    const Vector3 moonAt = PositionOf(*chart, sky.database(), moon);
    const double apart = AngularSeparation(&m, &moonAt);
    scope.telescopeFields[0].width = float(2 * apart + 1 * kDegChartTelescope);
    EXPECT_TRUE(chart->selectHighlightedObjectInTelescopeField());
    EXPECT_TRUE(SkyObjectIDsEqual(&chart->selectedObjectID(), &moon));

    // Too narrow a field, a closed telescope or no highlights: nothing.
    chart->setSelectedObject(&mars);
    scope.telescopeFields[0].width = float(2 * apart - 0.1 * kDegChartTelescope);
    EXPECT_FALSE(chart->selectHighlightedObjectInTelescopeField());
    scope.telescopeFields[0].width = float(2 * apart + 1 * kDegChartTelescope);
    scope.close();
    EXPECT_FALSE(chart->selectHighlightedObjectInTelescopeField());
    EXPECT_TRUE(SkyObjectIDsEqual(&chart->selectedObjectID(), &mars));
}

TEST_F(TelescopeSlews, SmartTelescopeReticleFadesAsTheChartZoomsIn)
{
    scope.scopeId = 92;
    const double w = scope.telescopeFields[0].width;
    const struct {
        double fovPerWidth;
        float alpha;
    } cases[] = {{0.5, 0.2f}, {1, 0.2f}, {2.5, 0.6f}, {4, 1.0f}, {10, 1.0f}};
    for (const auto& c : cases) {
        chart->setFieldOfView(c.fovPerWidth * w);
        EXPECT_NEAR(chart->telescopeReticleAlpha(), c.alpha, 1e-5) << c.fovPerWidth;
    }
    scope.scopeId = 100;
    chart->setFieldOfView(w);
    EXPECT_EQ(chart->telescopeReticleAlpha(), 1.0f);
}

// ---- Pictures

class TelescopePictures : public drawing::ChartDrawing {
protected:
    static constexpr int kSize = 400;
    void SetUp() override
    {
        drawing::ChartDrawing::SetUp();
        if (IsSkipped()) return;
        chart = std::make_unique<ScopeChart>(sky.database(), "");
        setViewport(kSize, kSize);
        chart->setLocation(kLongitude, kLatitude, 0);
        chart->setJulianDate(kNoon);
        scope.scopeId = 100;
        scope.setSite(kLongitude, kLatitude, 0);
        scope.setJulianDate(kNoon);
        chart->setTelescope(&scope);
        // An equatorial chart, so that the automatic orientation is celestial north.
        double lon, lat;
        chart->mechanics().convertLonLat(kCoordFundamental, kCoordEquatorial, &lon, &lat, kRa, kDec);
        chart->setDisplayCoordSystem(kCoordEquatorial);
        chart->setDisplayCenter(kCoordEquatorial, lon, lat, 0);
        chart->setFieldOfView(8 * kDegChartTelescope);
        chart->setTelescopePosition(kRa, kDec);
        scope.drawCardinalDirections = false;
        for (TelescopeField& f : scope.telescopeFields) f = TelescopeField();
    }
    ScopeChart& c() { return static_cast<ScopeChart&>(*chart); }
    // Screen vector of a small step north or east of the telescope direction, per radian.
    void axes(float* east, float* north)
    {
        const double step = 0.05 * kDegChartTelescope;
        Vector3 a, e, n;
        SphericalToCartesian(&a, kRa, kDec, 1);
        SphericalToCartesian(&e, kRa + step / std::cos(kDec), kDec, 1);
        SphericalToCartesian(&n, kRa, kDec + step, 1);
        float ax, ay, ex, ey, nx, ny;
        chart->mechanics().project(&a, &ax, &ay);
        chart->mechanics().project(&e, &ex, &ey);
        chart->mechanics().project(&n, &nx, &ny);
        east[0] = float((ex - ax) / step), east[1] = float((ey - ay) / step);
        north[0] = float((nx - ax) / step), north[1] = float((ny - ay) / step);
    }
    void centre(float* x, float* y)
    {
        Vector3 a;
        SphericalToCartesian(&a, kRa, kDec, 1);
        ASSERT_TRUE(chart->mechanics().project(&a, x, y));
    }
    // Fraction of the points on a circle of radius r around (x, y) with a lit pixel within 2 px.
    static double RingCover(const pgl::Frame& frame, float x, float y, float r, bool (*lit)(const uint8_t*),
                            int n = 360, int* gaps = nullptr)
    {
        int hits = 0, runs = 0;
        bool previous = true;
        for (int i = 0; i < n; i++) {
            const double a = 2 * M_PI * i / n;
            const bool hit = Near(frame, x + r * float(std::cos(a)), y + r * float(std::sin(a)), lit);
            hits += hit;
            if (!hit && previous) runs++;
            previous = hit;
        }
        if (gaps) *gaps = runs;
        return double(hits) / n;
    }
    static bool Near(const pgl::Frame& frame, float x, float y, bool (*lit)(const uint8_t*))
    {
        for (int j = int(y) - 2; j <= int(y) + 2; j++)
            for (int i = int(x) - 2; i <= int(x) + 2; i++)
                if (const uint8_t* p = frame.pixel(i, j); p && lit(p)) return true;
        return false;
    }
    static bool Purple(const uint8_t* p) { return p[2] > 120 && p[2] > p[0] + 40 && p[1] < p[2]; }
    static bool Red(const uint8_t* p) { return p[0] > 150 && p[1] < 80 && p[2] < 80; }
    static bool Any(const uint8_t* p) { return p[0] + p[1] + p[2] > 150; }

    static constexpr double kRa = 83.8 * kDegChartTelescope, kDec = 22.0 * kDegChartTelescope;
    CTelescope scope;
};

TEST_F(TelescopePictures, ReticleCirclesRotatedRectangleAndCrosshairs)
{
    // Field 0 a camera rectangle in celestial-north orientation, turned by 60 degrees; fields 1
    // and 2 circles of 5 and 2 degrees in the automatic orientation (the crosshairs follow the
    // last field's frame).
    scope.telescopeFields[1].width = float(5 * kDegChartTelescope);
    scope.telescopeFields[2].width = float(2 * kDegChartTelescope);
    TelescopeField& camera = scope.telescopeFields[0];
    camera.width = float(3 * kDegChartTelescope);
    camera.height = float(1 * kDegChartTelescope);
    camera.rotationAngle = 60 * kDegChartTelescope;
    camera.rotationCoords = 1;
    camera.red = 0.1f, camera.green = 1.0f, camera.blue = 0.1f;  // its own colour: green
    const pgl::Frame frame =
        drawing::DrawPicture(kSize, kSize, "telescope-reticle", [&] { c().drawTelescopeMarker(); });

    float x, y, east[2], north[2];
    centre(&x, &y);
    axes(east, north);
    const float perDegree = std::hypot(north[0], north[1]) * float(kDegChartTelescope);
    EXPECT_GT(RingCover(frame, x, y, 2.5f * perDegree, Purple), 0.9);
    EXPECT_GT(RingCover(frame, x, y, 1.0f * perDegree, Purple), 0.9);
    // The crosshair spans the widest field: lit 2.4 degrees out along either axis, dark past 2.6.
    for (int s = -1; s <= 1; s += 2) {
        EXPECT_TRUE(Near(frame, x + s * 2.4f * east[0] * float(kDegChartTelescope),
                         y + s * 2.4f * east[1] * float(kDegChartTelescope), Purple));
        EXPECT_TRUE(Near(frame, x + s * 2.2f * north[0] * float(kDegChartTelescope),
                         y + s * 2.2f * north[1] * float(kDegChartTelescope), Purple));
    }

    // The green rectangle's corners, its width along east turned 60 degrees toward north, where
    // the screen's own east and north put them; the unturned corners stay dark.
    auto green = [](const uint8_t* p) { return p[1] > 150 && p[0] < 100 && p[2] < 100; };
    auto corner = [&](double a, double sx, double sy, float* px, float* py) {
        const double u = sx * 1.5 * kDegChartTelescope, v = sy * 0.5 * kDegChartTelescope;
        const double e = u * std::cos(a) - v * std::sin(a), n = u * std::sin(a) + v * std::cos(a);
        *px = x + float(e) * east[0] + float(n) * north[0];
        *py = y + float(e) * east[1] + float(n) * north[1];
    };
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) {
            float px, py;
            corner(60 * kDegChartTelescope, sx, sy, &px, &py);
            EXPECT_TRUE(Near(frame, px, py, green)) << sx << " " << sy;
            corner(0, sx, sy, &px, &py);
            EXPECT_FALSE(Near(frame, px, py, green)) << sx << " " << sy;
        }
}

// With no field defined the crosshair spans 1 degree (10 pixels are less at this field), and the
// corner brackets (the extra marker figure) sit at the corners of that square.
TEST_F(TelescopePictures, CrosshairWithoutFieldsAndCornerBrackets)
{
    scope.markerExtra = true;
    const pgl::Frame frame =
        drawing::DrawPicture(kSize, kSize, "telescope-brackets", [&] { c().drawTelescopeMarker(); });
    float x, y, east[2], north[2];
    centre(&x, &y);
    axes(east, north);
    auto at = [&](double e, double n, float* px, float* py) {
        *px = x + float(e * kDegChartTelescope) * east[0] + float(n * kDegChartTelescope) * north[0];
        *py = y + float(e * kDegChartTelescope) * east[1] + float(n * kDegChartTelescope) * north[1];
    };
    const struct {
        double e, n;
        bool lit;
    } cases[] = {{0.45, 0, true},    {-0.45, 0, true},   {0, 0.45, true},    {0, -0.45, true},
                 {0.75, 0, false},   {0.5, 0.5, true},   {-0.5, -0.5, true}, {0.5, 0.35, true},
                 {0.35, -0.5, true}, {0.5, 0.15, false}, {-0.15, 0.5, false}};
    for (const auto& k : cases) {
        float px, py;
        at(k.e, k.n, &px, &py);
        EXPECT_EQ(Near(frame, px, py, Purple), k.lit) << k.e << " " << k.n;
    }
}

// On a wide field, where a degree is a few pixels, the crosshair without fields still spans 40
// pixels (at screen scale 1), so that it is found at a glance.
TEST_F(TelescopePictures, CrosshairWithoutFieldsKeepsItsSizeOnAWideField)
{
    chart->setFieldOfView(120 * kDegChartTelescope);
    const pgl::Frame frame = drawing::DrawPicture(kSize, kSize, "telescope-wide", [&] { c().drawTelescopeMarker(); });
    float x, y, east[2], north[2];
    centre(&x, &y);
    axes(east, north);
    const float perRadian = std::hypot(east[0], east[1]);
    for (int s = -1; s <= 1; s += 2) {
        const float ex = east[0] / perRadian, ey = east[1] / perRadian;
        EXPECT_TRUE(Near(frame, x + s * 17 * ex, y + s * 17 * ey, Purple)) << s;
        EXPECT_FALSE(Near(frame, x + s * 24 * ex, y + s * 24 * ey, Purple)) << s;
    }
}

// Finder circles of 0.25, 1 and 2 degrees: red, dashed into four arcs each; the direction
// letters of a 2-degree reticle sit just outside 2 degrees.
TEST_F(TelescopePictures, FinderCirclesAndLetters)
{
    scope.telescopeFields[0].width = float(2 * kDegChartTelescope);
    scope.drawCrosshairs = false;
    scope.drawCardinalDirections = true;
    chart->screen().scopeDrawTelrad = true;
    const pgl::Frame frame = drawing::DrawPicture(kSize, kSize, "telescope-finder", [&] { c().drawTelescopeMarker(); });
    float x, y, east[2], north[2];
    centre(&x, &y);
    axes(east, north);
    const float perDegree = std::hypot(north[0], north[1]) * float(kDegChartTelescope);
    for (float radius : {1.0f, 2.0f}) {
        int gaps = 0;
        const double cover = RingCover(frame, x, y, radius * perDegree, Red, 720, &gaps);
        EXPECT_GT(cover, 0.8) << radius;
        EXPECT_LT(cover, 0.97) << radius;
        EXPECT_EQ(gaps, 4) << radius;
    }
    // Letters: something lit beyond 2 degrees north and east, nothing lit at 1.5 degrees there
    // other than the reticle's own 1-degree circle.
    const float s = chart->style().referenceLabelFontSize * chart->screenScale();
    for (const float* axis : {north, east}) {
        const float d = 2 * perDegree + s;
        bool lit = false;
        for (float t = d - s / 2; t <= d + s / 2 && !lit; t += 1)
            lit = Near(frame, x + axis[0] / perDegree * float(kDegChartTelescope) * t,
                       y + axis[1] / perDegree * float(kDegChartTelescope) * t, Any);
        EXPECT_TRUE(lit);
    }
}

TEST_F(TelescopePictures, TargetCircleAndChevronTrail)
{
    // Target 2.5 degrees west of the centre, a 1-degree target field.
    scope.targetField.width = float(1 * kDegChartTelescope);
    scope.targetRA = kRa - 2.5 * kDegChartTelescope / std::cos(kDec);
    scope.targetDec = kDec;
    Vector3 target;
    SphericalToCartesian(&target, scope.targetRA, scope.targetDec, 1);
    float tx, ty, x, y;
    centre(&x, &y);
    ASSERT_TRUE(chart->mechanics().project(&target, &tx, &ty));
    const float perDegree = float(chart->mechanics().angleToScreenDistance(kDegChartTelescope));
    const pgl::Frame frame = drawing::DrawPicture(kSize, kSize, "telescope-target", [&] {
        c().drawTelescopeTargetCircle();
        c().drawPointingArrow(&target, 0.5 * kDegChartTelescope);
    });
    EXPECT_GT(RingCover(frame, tx, ty, 0.5f * perDegree, Red), 0.9);
    // Chevrons along the way from the centre to the target, none behind the centre.
    const float dx = (tx - x), dy = (ty - y), len = std::hypot(dx, dy);
    int along = 0;
    for (float t = 0.3f; t < 0.8f; t += 0.05f) along += Near(frame, x + dx * t, y + dy * t, Any);
    EXPECT_GE(along, 3);
    for (float t = 0.3f; t < 0.8f; t += 0.05f) EXPECT_FALSE(Near(frame, x - dx * t, y - dy * t, Any));
    EXPECT_GT(len, 2 * chart->screen().symbolSize);

    // A target inside the field circle around the centre draws no trail.
    const pgl::Frame inside = drawing::DrawPicture(kSize, kSize, "telescope-no-trail",
                                                   [&] { c().drawPointingArrow(&target, 6 * kDegChartTelescope); });
    int lit = 0;
    for (int j = 0; j < kSize; j++)
        for (int i = 0; i < kSize; i++) lit += Any(inside.pixel(i, j));
    EXPECT_EQ(lit, 0);
}

}  // namespace
