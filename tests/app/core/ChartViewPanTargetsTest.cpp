// Pans to selections that need more than a direction: a spacecraft is centred only while its
// trajectory covers the chart's date, and centring a surface feature of the home body moves the
// viewpoint over the feature to look straight down on it.
#include "AppBridge.h"
#include "ChartFixtures.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CPlanet.h"
#include "CPlanetFeature.h"
#include "CSettings.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyDataWriter.h"
#include "MissingPeer.h"
#include "RunLoop.h"
#include "SkyMath.h"
#include "TemporaryPaths.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

constexpr double kJD = 2461388.5;  // 2026-12-14 0h UT
constexpr int kSpacecraftIndex = 11, kFeatureIndex = 12;

class PanTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        fnd::RunLoop::main().useVirtualClock();
        app::SetExecutablePath(ZENITHARA_SOURCE_DIR "/resources/zenithara");
        folder = testpaths::MakeTemporaryFolder("pantargets");
        // The Sun, the planets and the Moon, a spacecraft, and a crater on the Moon (body 10)
        // on its near side's equator.
        CSkyDataWriter writer;
        const float lo[3] = {-50, -50, -50}, hi[3] = {50, 50, 50};
        writer.addRegion(0, -27, 30, lo, hi);
        for (const chartfixtures::BodyRow& row : chartfixtures::kBodies) chartfixtures::AddBody(writer, row);
        // The probe's orbit is like the Earth's (epoch, perihelion distance, eccentricity,
        // inclination, perihelion argument, node, mean anomaly and daily motion).
        CSettings* probeList = new CSettings("CommonName", "Probe");
        CSettings::appendInt(probeList, "Number", 90001);
        const std::pair<const char*, double> elements[] = {{"T", kJD},   {"Q", 0.983}, {"E", 0.0167}, {"I", 0.0},
                                                           {"W", 102.9}, {"N", 0.0},   {"M", 0.0},    {"MM", 0.9856}};
        for (auto [key, value] : elements) CSettings::appendDouble(probeList, key, value);
        std::unique_ptr<CSkyObject> probe(CreateSkyObject(kTypeSpacecraft));
        ASSERT_TRUE(probe->readFromCSettings(probeList));
        DeleteCSettingsTree(probeList);
        ASSERT_EQ(writer.addObject(0, probe.get()), kSpacecraftIndex);
        CSettings* list = new CSettings("CommonName", "Crater");
        for (double c : {0.6, 0.8, 0.0}) CSettings::appendDouble(list, "Pxyz", c);
        CSettings::appendInt(list, "Planet_index", 10);
        std::unique_ptr<CSkyObject> crater(CreateSkyObject(kTypeFeature));
        ASSERT_TRUE(crater->readFromCSettings(list));
        DeleteCSettingsTree(list);
        ASSERT_EQ(writer.addObject(0, crater.get()), kFeatureIndex);
        ASSERT_TRUE(writer.write((folder + "/SolarSystem.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                                 CSkyDataWriter::Form::kSingleFile));
        database = std::make_unique<CSkyDatabase>(folder.c_str());
        ASSERT_NE(database->openSolarSystemFile("SolarSystem.skydat", true), nullptr);

        window = ui::Window::createHeadless(400, 300);
        if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
        view = std::make_unique<app::ChartView>(database.get(), &window->surface(), 1.0);
        controller = std::make_unique<app::ChartViewController>(view.get(), app::UserProfile::userProfile(),
                                                                fnd::UserDefaults::standard());
        controller->setRealTime(false);
        window->setRootView(view.get());
        chart()->setJulianDate(kJD);
        chart()->setDisplayCoordSystem(3);
        controller->setDisplayFOV(60);
    }
    void TearDown() override
    {
        if (window) window->setRootView(nullptr);
        controller.reset();
        view.reset();
        database.reset();
        std::filesystem::remove_all(folder);
        fnd::RunLoop::main().runFor(1);
    }
    CSkyChart* chart() const { return view->chart(); }
    SkyObjectID id(uint16_t index) const
    {
        SkyObjectID out;
        database->fillSkyObjectID(&out, kSolarSystemFile, 0, index, 0, "", 0);
        return out;
    }

    std::string folder;
    std::unique_ptr<CSkyDatabase> database;
    std::unique_ptr<ui::Window> window;
    std::unique_ptr<app::ChartView> view;
    std::unique_ptr<app::ChartViewController> controller;
};

TEST_F(PanTargets, ASpacecraftIsCentredOnlyWithinItsTrajectory)
{
    const SkyObjectID probe = id(kSpacecraftIndex);
    chart()->setSelectedObject(&probe);
    CPlanet* body = AsPlanet(chart()->selectedObject());
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(chart()->spacecraftHasOrbit(body));
    struct Case {
        double from, to;
        bool pans;
    } cases[] = {{kJD - 5, kJD + 5, true}, {kJD + 1, kJD + 5, false}, {kJD - 5, kJD - 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from - kJD);
        body->setValidity(c.from, c.to);
        chart()->setSelectedObjectLocked(false);
        controller->setDisplayCenterLon_lat(0, 0);
        EXPECT_EQ(view->startPanToSelectedObject(true), c.pans);
        EXPECT_EQ(view->panningInProgress(), c.pans);
        fnd::RunLoop::main().runFor(3.5);
        if (!c.pans) {
            EXPECT_EQ(chart()->mechanics().getDisplayCenterLon(), 0) << "the view stays where it was";
        }
    }
}

TEST_F(PanTargets, CentringAFeatureOfTheHomeBodyLooksStraightDownOnIt)
{
    // In orbit around the Moon, then the crater selected and centred without travelling.
    const SkyObjectID moon = id(10), crater = id(kFeatureIndex);
    chart()->editableMechanics().setFollowHomeObject(false);
    chart()->setSelectedObject(&moon);
    ASSERT_TRUE(view->startPanToSelectedObject_withAnimation(&moon, true));
    fnd::RunLoop::main().runFor(6.1);
    ASSERT_TRUE(SkyObjectIDsEqual(&chart()->mechanics().homeObjectID(), &moon));
    chart()->setSelectedObject(&crater);
    ASSERT_NE(chart()->selectedObject(), nullptr);
    const double height = chart()->mechanics().homeOffsetDistance();
    const double lon0 = chart()->mechanics().homeOffsetLon(), lat0 = chart()->mechanics().homeOffsetLat();
    ASSERT_TRUE(view->startPanToSelectedObject_withAnimation(&moon, true));
    fnd::RunLoop::main().runFor(3.1);
    ASSERT_FALSE(view->panningInProgress());

    // The viewpoint is now right above the crater at the same height: the crater is nearer by
    // the Moon's radius than the Moon's centre, and it lies in the middle of the view.
    CSkyObject* moonObject = chart()->mechanics().homeObject();
    chart()->editableMechanics().computeObject(moonObject);
    chart()->editableMechanics().computeObject(chart()->selectedObject());
    const double radius = chart()->objectRadiusAU(moonObject);
    EXPECT_NEAR(chart()->mechanics().homeOffsetDistance(), height, height * 1e-9);
    EXPECT_TRUE(chart()->mechanics().homeOffsetLon() != lon0 || chart()->mechanics().homeOffsetLat() != lat0)
        << "the viewpoint moved";
    EXPECT_NEAR(moonObject->getDistance() - chart()->selectedObject()->getDistance(), radius, radius * 1e-3);
    view->drawImmediately();
    float x, y;
    Vector3 direction;
    chart()->selectedObject()->getPosition(&direction.x);
    ASSERT_TRUE(chart()->mechanics().project(&direction, &x, &y));
    EXPECT_NEAR(x, 200, 1);
    EXPECT_NEAR(y, 150, 1);
}

}  // namespace
