// The program as start-up assembles it (app::Program), with the parts that the chart screen only
// reaches through the program's wiring: GoTo on a push-to telescope preset pans the program's own
// chart to the telescope and draws the locate guide, the pointer toward the selection, in the
// chart widget's frames; with a phone-dock preset, the dock engine's readings through the
// program's dock mode pan the chart to the telescope at first, colour the reticle (red unsolved,
// green on target with its crosshair and brackets) and draw the orange guide arrow, also from the
// panel's GoTo; "Use Device Location" on a saved event's page takes the place of the fix that Qt
// Positioning plays from an NMEA log; the eclipse page opens from a solar eclipse's row of the
// events finder and of the special events list (their context menus) and from the URL command
// "zenithara://eclipse" handed to the program; a list file of an earlier version handed to the
// running program shows on the open lists screen at once. The telescope is the scripted LX200
// mount on 127.0.0.1, the presets are kept in a local store, signed out. ctest runs this under
// Xvfb, in a home of its own.
#include "AssembledProgram.h"
#include "Calendars.h"
#include "ChartModel.h"
#include "ChartScopeControls.h"
#include "ChartScreen.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "ChartWindow.h"
#include "CloudServer.h"
#include "CradloCameraUtility.h"
#include "CradloChartMode.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CTelescope.h"
#include "EclipsePage.h"
#include "EclipseViewController.h"
#include "EquipmentPresets.h"
#include "EquipmentSettings.h"
#include "EventsFinderModel.h"
#include "EventsFinderViewController.h"
#include "GLWidget.h"
#include "KVRoundedBorderedButton.h"
#include "KVTableViewCellDelegate.h"
#include "Lx200Mount.h"
#include "MissingPeer.h"
#include "NmeaSentence.h"
#include "ObjectInfoViewController.h"
#include "ObservingListsViewController.h"
#include "OldStyleObservingList.h"
#include "Program.h"
#include "ResolvedSkyObject.h"
#include "ReticlePixels.h"
#include "SavedSkyEventViewController.h"
#include "ScopeControlViewController.h"
#include "ScreenLookup.h"
#include "StaticSavedSkyEventsViewController.h"
#include "TelescopeResults.h"
#include "TelescopeSession.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "VisibleAlert.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using app::EquipmentSettings;
using sessiontest::Lx200Mount;
using sessiontest::UseLx200;

class ProgramWiring : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = appfixture::ChartWindowSkipReason();
        if (!why.empty()) SKIP_MISSING_PEER() << why;
        if (!appfixture::UseProgramBundle()) SKIP_MISSING_PEER() << "no built catalogues";
        fnd::UserDefaults::standard().setBool("QuickQVHelpShownV7Lite", true);
        app::Program::prepareApplication(appfixture::QtTestApplication());
        // The user's presets in a local store, signed out and without a server; the program keeps
        // the configuration it finds.
        cloud::Client::Configuration c;
        c.server = "http://127.0.0.1:9/1/";
        c.localDatastorePath = cloudtest::temporaryStore("wiring.sqlite");
        cloud::Client::configure(c);
        cloud::Client::shared().setCurrentUser(cloud::User::create());
        // No check of the server left over from an earlier program of this process.
        app::UserProfile::userProfile().resetConnectionState();
        app::UserProfile::userProfile().setParseServerConnected(false);
    }

    void TearDown() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != window.get()) widget->close();
        QApplication::processEvents();
        program.reset();
        window.reset();
        unsetenv("ZENITHARA_NMEA_FILE");
    }

    // A telescope preset on the scripted mount, saved and selected.
    EquipmentSettings::Ptr selectLx200Preset(const Lx200Mount& mount, int mountType)
    {
        auto preset = EquipmentSettings::createDefaultEquipmentSettings();
        UseLx200(*preset, mount);
        preset->setName("Scripted LX200");
        preset->setScopeTimeoutSecs(0.5);
        preset->setScopeMountType(mountType);
        return select(preset);
    }
    // A preset saved in the user's list and selected.
    static EquipmentSettings::Ptr select(const EquipmentSettings::Ptr& preset)
    {
        auto& profile = app::UserProfile::userProfile();
        bool saved = false;
        app::presets::AddEquipmentSettings(profile, preset, [&](bool, const fnd::Error*) { saved = true; });
        EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return saved; }, 30));
        EXPECT_TRUE(app::presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), preset));
        return preset;
    }

    void assemble()
    {
        window = std::make_unique<ui::MainWindow>();
        ASSERT_NO_FATAL_FAILURE(appfixture::AssembleProgram(
            *window, 1000, 700, {"--time", "2026-12-16T21:00Z", "--lat", "52.5", "--lon", "13.4"}, &program));
    }

    // Runs the loop and the toolkit's events until done holds (false after thirty seconds).
    static bool until(const std::function<bool()>& done)
    {
        return QTest::qWaitFor(
            [&done] {
                fnd::RunLoop::main().runUntilIdle();
                return done();
            },
            30000);
    }

    app::ChartViewController& controller() { return *program->delegate().chartViewController(); }
    CSkyChart& chart() { return *controller().pSkyChart(); }
    // Runs the loop's clock on while the chart pans (at most ten seconds).
    void awaitPanEnd()
    {
        for (int i = 0; i < 100 && controller().chartView()->panningInProgress(); ++i) fnd::RunLoop::main().runFor(0.1);
    }
    // The telescope panel from the program's directory, its session connected to the selected
    // preset's telescope.
    app::ScopeControlViewController* connectFromThePanel()
    {
        app::TelescopeSession* session = program->delegate().telescopeSession();
        if (!session || !program->scopeControls()) return nullptr;
        program->directory().open("scopeControls", &program->screen());
        session->connectScope();
        fnd::RunLoop::main().runUntil([&] { return !session->connectingScope(); }, 60);
        EXPECT_TRUE(session->scopeOpen());
        return program->scopeControls()->scopeControlViewController();
    }
    // A new frame of the program's chart, drawn at once, as the chart widget shows it.
    pgl::Frame drawFrame()
    {
        fnd::RunLoop::main().runFor(0.05);
        QApplication::processEvents();
        app::ChartView& view = *controller().chartView();
        view.layoutSubviews();
        view.drawImmediately(true);
        const QImage image = program->chart().grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
        pgl::Frame frame;
        frame.width = image.width();
        frame.height = image.height();
        frame.rgba.resize(size_t(frame.width) * frame.height * 4);
        for (int y = 0; y < frame.height; ++y)
            std::copy_n(image.constScanLine(y), frame.width * 4, frame.rgba.begin() + size_t(y) * frame.width * 4);
        return frame;
    }

    std::unique_ptr<ui::MainWindow> window;
    std::unique_ptr<app::Program> program;
};

TEST_F(ProgramWiring, PushToGoToPansTheChartAndDrawsTheLocateGuide)
{
    Lx200Mount mount;
    ASSERT_NO_FATAL_FAILURE(assemble());
    selectLx200Preset(mount, 0);  // push-to
    ASSERT_EQ(app::presets::SelectedScopeSettings(app::UserProfile::userProfile())->name(), "Scripted LX200");
    app::TelescopeSession* session = program->delegate().telescopeSession();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(program->scopeControls(), nullptr);

    app::ScopeControlViewController* panel = connectFromThePanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(session->telError(), ScopeSuccess);
    ASSERT_TRUE(fnd::RunLoop::main().runUntil(
        [&] {
            panel->updateScopeController();
            return panel->goToButton()->text() == "Locate" && panel->goToButton()->isEnabled();
        },
        30));
    const auto motions = [&mount] {
        const auto commands = mount.commands();
        return std::count_if(commands.begin(), commands.end(), [](const std::string& c) {
            return c.rfind(":S", 0) == 0 || c.rfind(":M", 0) == 0 || c.rfind(":C", 0) == 0;
        });
    };
    const auto before = motions();

    // The selection (the Sun) far from where the mount points, before GoTo.
    SkyObjectID sun;
    program->delegate().skyData()->fillSkyObjectID(&sun, kSolarSystemFile, 0, 0, 0, "", 0);
    chart().setSelectedObject(&sun);
    controller().updateSelectedObject();
    ASSERT_FALSE(chart().screen().showSelectionPointer);

    // GoTo: the guide is on and the program's chart pans to the telescope, where it ends locked.
    panel->goToButton()->click();
    EXPECT_TRUE(chart().screen().showSelectionPointer) << "the program installed the locate guide";
    EXPECT_TRUE(controller().chartView()->panningInProgress()) << "the chart pans to the telescope";
    panel->updateScopeController();
    EXPECT_EQ(panel->goToButton()->text(), "Stop");
    awaitPanEnd();
    EXPECT_FALSE(controller().chartView()->panningInProgress());
    EXPECT_TRUE(chart().telescopeLocked());
    EXPECT_EQ(motions(), before) << "a push-to mount is never commanded";
    const pgl::Frame guided = drawFrame();

    // GoTo again: the guide goes, and with it the pointer's pixels.
    panel->goToButton()->click();
    EXPECT_FALSE(chart().screen().showSelectionPointer);
    panel->updateScopeController();
    EXPECT_EQ(panel->goToButton()->text(), "Locate");
    const pgl::Frame plain = drawFrame();
    EXPECT_GT(reticletest::ChangedPixels(guided, plain), 15)
        << "the guide's pointer was drawn in the chart widget's frames";
    session->disconnectScope();
}

// Slew To on the information screen sends the telescope and takes the chart to the target as
// Center does, so the reticle comes into view as the mount moves.
TEST_F(ProgramWiring, SlewToTakesTheChartWhereCenterTakesIt)
{
    Lx200Mount mount;
    ASSERT_NO_FATAL_FAILURE(assemble());
    // The mount reads the present time once it is connected: the chart is set to the present and
    // the observer where Jupiter culminates now, so that a planet stands high above the mount's
    // horizon whatever the hour the test runs.
    {
        app::ChartModel& model = program->model();
        model.setRealTime(false);
        const double now = CurrentJulianDate();
        model.setJulianDate(now);
        SkyObjectID id;
        program->delegate().skyData()->fillSkyObjectID(&id, kSolarSystemFile, 0, 5, 0, "", 0);
        ResolvedSkyObject jupiter(program->delegate().skyData(), &id);
        ASSERT_NE(jupiter.get(), nullptr);
        chart().editableMechanics().computeObject(jupiter.get());
        Vector3 v;
        jupiter.get()->getPosition(&v.x);
        double ra = 0, dec = 0, r = 0;
        CartesianToSpherical(&v, &ra, &dec, &r);
        model.setPlace({std::remainder(ra - GreenwichSiderealTime(now), 2 * M_PI), dec, 0});
    }
    selectLx200Preset(mount, 1);  // a go-to mount
    app::TelescopeSession* session = program->delegate().telescopeSession();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(connectFromThePanel(), nullptr);
    ASSERT_EQ(session->telError(), ScopeSuccess);

    // The planet highest above the program's horizon now.
    CTelescope& telescope = *program->delegate().telescope();
    SkyObjectID target;
    double highest = -M_PI;
    for (int body = 1; body <= 8; ++body) {
        if (body == 3) continue;
        SkyObjectID id;
        program->delegate().skyData()->fillSkyObjectID(&id, kSolarSystemFile, 0, body, 0, "", 0);
        ResolvedSkyObject held(program->delegate().skyData(), &id);
        if (!held.get()) continue;
        chart().editableMechanics().computeObject(held.get());
        Vector3 v;
        held.get()->getPosition(&v.x);
        double ra = 0, dec = 0, r = 0, azimuth = 0, altitude = 0;
        CartesianToSpherical(&v, &ra, &dec, &r);
        telescope.j2000ToHorizon(ra, dec, &azimuth, &altitude);
        if (altitude > highest) highest = altitude, target = id;
    }
    ASSERT_GT(highest, 0) << "a planet above the horizon";
    chart().setSelectedObject(&target);
    controller().updateSelectedObject();
    drawFrame();
    ASSERT_NE(chart().selectedObject(), nullptr);

    // Where Center takes the chart.
    controller().chartView()->startPanToSelectedObject(false);
    awaitPanEnd();
    const double lon = chart().mechanics().getDisplayCenterLon(), lat = chart().mechanics().getDisplayCenterLat();
    controller().setDisplayCenterLon_lat(lon + 1.5, lat / 2);
    chart().setTelescopeLocked(false);

    std::unique_ptr<info::ObjectInfoViewController> screen(info::ObjectInfoViewController::create(
        {program->model(), app::UserProfile::userProfile(), fnd::UserDefaults::standard(), &program->delegate()}));
    screen->setObjectID(target);
    screen->gotoObject();
    EXPECT_TRUE(controller().chartView()->panningInProgress()) << "the chart follows the go to";
    fnd::RunLoop::main().runFor(1.1);
    awaitPanEnd();
    EXPECT_NEAR(std::remainder(chart().mechanics().getDisplayCenterLon() - lon, 2 * M_PI), 0, 1e-3);
    EXPECT_NEAR(chart().mechanics().getDisplayCenterLat(), lat, 1e-3);
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return mount.received(":MS#"); }, 30)) << "the mount was sent";
    session->disconnectScope();
}

TEST_F(ProgramWiring, DockPresetMarksTheTelescopeAndGuidesOnTheProgramsChart)
{
    ASSERT_NO_FATAL_FAILURE(assemble());
    auto preset = EquipmentSettings::createDefaultEquipmentSettings();
    preset->initForLumisightExplorer();
    select(preset);
    app::CradloChartMode* mode = program->cradloMode();
    ASSERT_NE(mode, nullptr);
    app::ScopeControlViewController* panel = connectFromThePanel();
    ASSERT_NE(panel, nullptr);
    app::TelescopeSession& session = *program->delegate().telescopeSession();
    CTelescope& telescope = *program->delegate().telescope();
    // The dock engine on the program's chart and dock mode, as the dock screen makes it.
    app::CradloCameraUtility engine(chart().editableMechanics(), *mode, &telescope, fnd::UserDefaults::standard());
    engine.setSyncTelescope([&session](double ra, double dec) { session.syncPhoneDock(ra, dec); });
    // The phone's top looks 53 degrees up.
    const std::array<double, 9> attitude = {0, 1, 0, -0.6, 0, 0.8, 0.8, 0, 0.6};
    const std::array<double, 3> still = {0, 0, 0};

    // The first reading: the telescope's place on the chart, and the pan toward it.
    engine.processMotionWithRotationMatrix(attitude, still);
    const double ra = engine.telescopeRA(), dec = engine.telescopeDec();
    ASSERT_TRUE(std::isfinite(ra) && std::isfinite(dec));
    EXPECT_DOUBLE_EQ(chart().telescopeState().ra, ra);
    EXPECT_TRUE(controller().chartView()->panningInProgress()) << "the first reading pans the chart";
    EXPECT_FALSE(telescope.drawCrosshairs);
    EXPECT_FALSE(telescope.markerExtra);
    // The dock telescope takes the place (its polls run on the loop) and the pan ends locked on
    // the telescope.
    const auto synced = [&] {
        double r = 0, d = 0;
        telescope.getLastRaDec(&r, &d);
        return std::abs(r - ra) < 1e-9 && std::abs(d - dec) < 1e-9;
    };
    for (int i = 0; i < 100 && (!synced() || controller().chartView()->panningInProgress()); ++i)
        fnd::RunLoop::main().runFor(0.1);
    ASSERT_TRUE(synced());
    EXPECT_FALSE(controller().chartView()->panningInProgress());
    EXPECT_TRUE(chart().telescopeLocked());

    // The engine's red while unsolved; on target green with the crosshair and the brackets, and
    // red again off target. The dock preset has no field-of-view indicators, so the reticle in the
    // frames is the on-target crosshair and its brackets.
    SkyObjectID sun;
    program->delegate().skyData()->fillSkyObjectID(&sun, kSolarSystemFile, 0, 0, 0, "", 0);
    chart().setSelectedObject(&sun);
    engine.processMotionWithRotationMatrix(attitude, still);
    EXPECT_EQ(chart().style().telescopeColor[0], 1.0f);
    EXPECT_EQ(chart().style().telescopeColor[1], 0.0f);
    EXPECT_EQ(chart().style().telescopeColor[2], 0.0f);
    EXPECT_FALSE(telescope.drawCrosshairs);
    EXPECT_FALSE(telescope.markerExtra);
    const float cx = chart().mechanics().getViewportCenterX(), cy = chart().mechanics().getViewportCenterY();
    mode->setTelescopeMarker(0, 1, 0, true, true);
    EXPECT_TRUE(telescope.drawCrosshairs);
    EXPECT_TRUE(telescope.markerExtra);
    const pgl::Frame onTarget = drawFrame();
    EXPECT_GT(reticletest::CountNear(onTarget, cx, cy, 40, reticletest::IsGreen), 20) << "on target it is green";
    EXPECT_EQ(reticletest::CountNear(onTarget, cx, cy, 40, reticletest::IsRed), 0);
    mode->setTelescopeMarker(1, 0, 0, false, true);
    EXPECT_EQ(chart().style().telescopeColor[0], 1.0f);
    EXPECT_EQ(chart().style().telescopeColor[1], 0.0f);
    EXPECT_FALSE(telescope.drawCrosshairs);
    const pgl::Frame offTarget = drawFrame();
    EXPECT_EQ(reticletest::CountNear(offTarget, cx, cy, 40, reticletest::IsGreen), 0);
    // Off target the known position's brackets are red, at the reticle's smallest size though the
    // preset has no field of view.
    mode->setTelescopeMarker(1, 0, 0, false, false);
    EXPECT_GT(reticletest::CountInFrame(offTarget, reticletest::IsRed),
              reticletest::CountInFrame(drawFrame(), reticletest::IsRed) + 20)
        << "the red brackets of a known position";
    mode->setTelescopeMarker(1, 0, 0, false, true);

    // The guide arrow toward the selection (the Sun, seen from 15 degrees beside it): the
    // engine's push-to guidance and the dock preset's GoTo on the program's panel.
    double sunRA = 0, sunDec = 0;
    ASSERT_TRUE(mode->selectedObject(&sunRA, &sunDec));
    chart().setTelescopeLocked(false);
    controller().setDisplayCenterLon_lat(sunRA + 15 * sessiontest::kDegree / std::cos(sunDec), sunDec);
    const int orangeBefore = reticletest::CountInFrame(drawFrame(), reticletest::IsOrange);
    mode->setPushToGuidance(true);
    EXPECT_TRUE(chart().screen().showSelectionPointer);
    EXPECT_GT(reticletest::CountInFrame(drawFrame(), reticletest::IsOrange), orangeBefore + 20) << "the guide arrow";
    mode->setPushToGuidance(false);
    EXPECT_FALSE(chart().screen().showSelectionPointer);
    panel->updateScopeController();
    ASSERT_TRUE(panel->goToButton()->isEnabled());
    panel->goToButton()->click();
    EXPECT_TRUE(chart().screen().showSelectionPointer);
    EXPECT_GT(reticletest::CountInFrame(drawFrame(), reticletest::IsOrange), orangeBefore + 20)
        << "the guide arrow from the panel's GoTo";
    panel->goToButton()->click();
    EXPECT_FALSE(chart().screen().showSelectionPointer);
    session.disconnectScope();
}

TEST_F(ProgramWiring, UseDeviceLocationTakesTheFixOfTheNmeaLog)
{
    // The machine's receiver is a log of fixes in Dallas that Qt Positioning plays.
    const std::string log = std::string(std::getenv("ZENITHARA_HOME")) + "/dallas.nmea";
    std::filesystem::create_directories(std::getenv("ZENITHARA_HOME"));
    nmeatest::WriteDallasLog(log);
    setenv("ZENITHARA_NMEA_FILE", log.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(assemble());
    events::SavedSkyEventViewController::showSavedSkyEvent(
        &program->model(), events::EclipseViewController::create2024EclipseSavedSkyEvent(fnd::UserDefaults::standard()),
        &program->screen());
    auto* page = screenlookup::FindScreen<events::SavedSkyEventViewController>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page->window()));
    ASSERT_TRUE(page->useDeviceLocationButton()->isEnabled())
        << page->useDeviceLocationButton()->toolTip().toStdString();
    page->useDeviceLocationButton()->click();
    constexpr double degree = sessiontest::kDegree;
    ASSERT_TRUE(QTest::qWaitFor(
        [page] {
            fnd::RunLoop::main().runFor(0.05);
            return std::abs(page->observerLatitudeRads() / degree - nmeatest::kDallasLatitude) < 1e-3;
        },
        20000));
    EXPECT_NEAR(page->observerLongitudeRads() / degree, nmeatest::kDallasLongitude, 1e-3);
    EXPECT_EQ(page->numberOfEventTimes(), 5) << "Dallas sees the total phase";
}

TEST_F(ProgramWiring, TheEclipsePageFromEachOfItsEntries)
{
    // A range of the events finder holding the total solar eclipse of 8 April 2024.
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    defaults.setDouble(events::EventsFinderViewController::kStartKey, 2460403.5);
    defaults.setDouble(events::EventsFinderViewController::kEndKey, 2460417.5);
    ASSERT_NO_FATAL_FAILURE(assemble());
    const auto closeScreens = [this] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != window.get()) widget->close();
        QApplication::processEvents();
    };

    // The events finder from the program's directory: the eclipse's row.
    ASSERT_TRUE(program->directory().open("eventsFinder", &program->screen()));
    events::EventsFinderViewController* finder = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&finder] {
            fnd::RunLoop::main().runUntilIdle();
            finder = screenlookup::FindScreen<events::EventsFinderViewController>();
            return finder && finder->isVisible() && !finder->searching();
        },
        60000));
    int eclipse = -1;
    for (int row = 0; row < finder->model()->rowCount() && eclipse < 0; ++row) {
        const SkyEvent* event = finder->model()->eventAt(row);
        if (event->type == kEventEclipse && (event->subType & kSolarEclipseKinds) != 0) eclipse = row;
    }
    ASSERT_GE(eclipse, 0) << "the range lists the eclipse";
    const std::string name = finder->model()->eventAt(eclipse)->description;
    QAction* open = eclipsepage::EclipsePageActionOfRow(finder->findChild<QListView*>("mainTable"), eclipse);
    ASSERT_TRUE(open);
    open->trigger();
    events::EclipseViewController* page = eclipsepage::ShownEclipsePage();
    ASSERT_TRUE(page) << "from the events finder";
    EXPECT_EQ(page->geocentricSkyEvent()->title(), name);
    closeScreens();
    events::EventsFinderViewController::waitUntilSearchesEnd();

    // The special events list from the program's directory: its first record (offline, the
    // built-in record of the 2024 eclipse).
    ASSERT_TRUE(program->directory().open("specialEvents", &program->screen()));
    events::StaticSavedSkyEventsViewController* list = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&list] {
            fnd::RunLoop::main().runFor(0.1);
            list = screenlookup::FindScreen<events::StaticSavedSkyEventsViewController>();
            return list && list->isVisible() && list->model()->rowCount() > 0;
        },
        30000));
    open = eclipsepage::EclipsePageActionOfRow(list->mainTable(), 0);
    ASSERT_TRUE(open);
    open->trigger();
    page = eclipsepage::ShownEclipsePage();
    ASSERT_TRUE(page) << "from the special events";
    EXPECT_EQ(page->geocentricSkyEvent(), list->model()->events().front());
    closeScreens();

    // The URL command, through the program's navigator.
    program->delegate().applicationHandleOpenURL("zenithara://eclipse");
    page = eclipsepage::ShownEclipsePage();
    ASSERT_TRUE(page) << "from the URL command";
    EXPECT_EQ(page->windowTitle(), "Eclipse");
    EXPECT_TRUE(eclipsepage::CountdownTitle(*page).endsWith("ECLIPSE COUNTDOWN"))
        << eclipsepage::CountdownTitle(*page).toStdString();
}

// A list of an earlier version handed to the running program (a second start's command line, as
// the desktop opens a file with the program) is reported created and shows at once on the open
// lists screen, with its number of objects, without a refresh.
TEST_F(ProgramWiring, AnImportedSkylistShowsAtOnceOnTheOpenListsScreen)
{
    ASSERT_NO_FATAL_FAILURE(assemble());
    // Mars twice and Jupiter: two objects.
    const std::string path = cloudtest::temporaryStore("Planets.skylist");
    {
        auto legacy = OldStyleObservingList::initWithCapacity(3);
        for (const char* name : {"Mars", "Jupiter", "Mars"}) {
            SkyObjectObs entry;
            ASSERT_EQ(program->delegate().skyData()->searchByText(name, &entry.object, 1), 1) << name;
            legacy->addSkyObjectObs(entry);
        }
        ASSERT_TRUE(legacy->saveToPath(path.c_str()));
    }

    // The program takes documents once the user's data are loaded.
    ASSERT_TRUE(until([this] { return program->delegate().userDataLoaded(); }));
    ASSERT_TRUE(program->directory().open("observingLists", &program->screen()));
    info::ObservingListsViewController* lists = nullptr;
    ASSERT_TRUE(until([&lists] {
        lists = screenlookup::FindScreen<info::ObservingListsViewController>();
        return lists && lists->isVisible();
    }));
    QAbstractItemModel* rows = lists->mainTable()->model();
    ASSERT_EQ(rows->rowCount(), 0) << "a new user has no lists";
    EXPECT_EQ(lists->windowTitle(), "0 Lists");

    program->takeCommandLine({path});
    std::pair<QString, QString> alert;
    ASSERT_TRUE(until([&alert] { return !(alert = alerttest::TakeAlert()).first.isEmpty(); }));
    EXPECT_EQ(alert.first, "Observing List Created") << alert.second.toStdString();

    // The screen, never refreshed, holds the new list.
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(lists->windowTitle(), "1 List");
    const QModelIndex added = rows->index(0, 0);
    EXPECT_EQ(added.data(Qt::DisplayRole).toString(), "Planets");
    EXPECT_EQ(added.data(kit::KVTableViewCellDelegate::kDetailRole).toString(), "2 Objects");
}

}  // namespace
