// The event detail screen over the program's main chart under a real window system (ctest runs
// it under Xvfb): the start and end boxes, the playback control and the time-step menu by the
// event's length, the preview chart's place, sky and selection, stepping its time, and "View in
// SkyChart" moving the main chart to the event, and the built-in 2024 eclipse seen from orbit with
// its path. Pictures by day and in night vision go to build/pictures/event-detail/. Skips without a
// display.
#include "AppTheme.h"
#include "ChartModel.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "ChartWindow.h"
#include "CKMLOverlay.h"
#include "Client.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "EclipseViewController.h"
#include "EventDetailViewController.h"
#include "KVAlertController.h"
#include "KVLabel.h"
#include "KVNavigationController.h"
#include "KVRoundedButton.h"
#include "KVSegmentedControl.h"
#include "KVView.h"
#include "MissingPeer.h"
#include "NightVisionPicture.h"
#include "ObservingSession.h"
#include "RunLoop.h"
#include "SavedSettingsListEntry.h"
#include "ScreenPicture.h"
#include "Settings.h"
#include "SkyMath.h"
#include "User.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Utility.h"
#include "VisibleAlert.h"
#include "WebBrowserViewController.h"
#include "ZenitharaAppDelegate.h"
#include "ZNPFObject.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolBar>

#include <cmath>
#include <filesystem>

namespace {

// Radians in one degree, for the charts' angles.
constexpr double kDegree = 0.017453292519943295;
// One minute as a fraction of a day, the unit of Julian dates: 20 * kMinute is 20/1440, about
// 0.0139 day.
constexpr double kMinute = 1.0 / 1440;
// 2026-12-14 22:00 UT.
constexpr double kEvening = 2461389.4166666665;

// The visible alert, once the main loop has shown what it was asked to.
std::pair<QString, QString> TakeAlert()
{
    // An alert may still be queued on the program's run loop or in Qt, so both get a turn before
    // the visible one is taken.
    fnd::RunLoop::main().runFor(0.01);
    QApplication::processEvents();
    return alerttest::TakeAlert();
}

// Runs the launched program with a main chart and one detail screen at a time. Tests build a
// SkyEvent and show it through open, which goes by way of the delegate, or through openSaved and
// present, which put a page on a stack directly. Whichever way is used, the previous page is
// deleted first, so references to it or its preview must not be used afterwards.
class EventDetail : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = appfixture::ChartWindowSkipReason();
        if (!why.empty()) SKIP_MISSING_PEER() << why;
        if (!std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/SolarSystem.skydat"))
            SKIP_MISSING_PEER() << "no built catalogues";
        appfixture::UseProgramBundle();
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        ASSERT_NO_FATAL_FAILURE(program.open(800, 500));
        ASSERT_NO_FATAL_FAILURE(program.launch({"--time", "2026-12-14T22:00Z", "--lat", "48.85", "--lon", "2.35"}));
        // As the program hands them: the screens work on the main chart's model.
        model.attach(delegate->chartViewController());
        // Keeps the page the delegate's opener creates, which is how open gets at it.
        delegate->setEventOpener([this](const SkyEvent& event, QWidget* parent) {
            screen = events::EventDetailViewController::showEvent_parent(&model, event, parent);
        });
        // The identifier comes from the loaded catalogue, and the tests compare selections with
        // it.
        ASSERT_EQ(delegate->skyData()->searchByText("Mars", &mars, 1), 1);
    }
    void TearDown() override
    {
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        // The sharer is static and may have captured a test's local variables by reference.
        events::EventDetailViewController::setLinkSharer(nullptr);
        // The page works on the model and the delegate's chart, so it goes before them. If it has
        // already closed itself the pointer is null and the delete does nothing.
        delete screen.data();
        model.attach(nullptr);
        program.delegate.reset();
        program.window.reset();
    }
    // Opens the event through the delegate and waits for the preview chart.
    events::EventDetailViewController& open(const SkyEvent& event)
    {
        // Leaves the pointer null, so the check below proves that this call opened a page and not
        // an earlier one.
        delete screen.data();
        delegate->showEvent_parent(event, window.get());
        EXPECT_TRUE(screen);
        // The preview is created some time after the page is shown, so callers may use
        // chartViewController only after this wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->chartViewController() != nullptr; }, 5000));
        return *screen;
    }
    // An event of the given length with its maximum halfway: lasting(20) ends 20 minutes after
    // kEvening and peaks at 10. With 0 the start, maximum and end coincide, which makes a point
    // event.
    SkyEvent lasting(double minutes) const
    {
        SkyEvent event;
        event.type = kEventPlanetary;
        event.description = "Mars near the Moon";
        event.jdStart = kEvening;
        event.jdEnd = kEvening + minutes * kMinute;
        event.jdMax = kEvening + minutes / 2 * kMinute;
        event.skyObjectIds = {mars};
        return event;
    }
    // Looked up on each call, so it follows the delegate's current chart.
    CSkyChart& mainSky() { return *delegate->chartViewController()->pSkyChart(); }
    // A total solar eclipse with a place of maximum and no end known.
    static SkyEvent solarEclipse()
    {
        SkyEvent eclipse;
        eclipse.type = kEventEclipse;
        eclipse.subType = 0x10;
        eclipse.title = "Total Solar Eclipse";
        eclipse.description = "Total Solar Eclipse of 2026";
        // jdEnd is left at its default, which the page shows as an end not known.
        eclipse.jdStart = kEvening;
        eclipse.jdMax = kEvening + 60 * kMinute;
        eclipse.lonMax = -20 * kDegree;
        eclipse.latMax = 65 * kDegree;
        return eclipse;
    }
    // The event shown with the extra fields of a saved event, set before the screen appears.
    events::EventDetailViewController& openSaved(const SkyEvent& event, const std::string& skyset,
                                                 const std::string& guide)
    {
        delete screen.data();
        auto* page = new events::EventDetailViewController(&model, event);
        page->setEventSkySetData(skyset);
        page->setEventDescriptiveHTMLURL(guide);
        return present(page);
    }
    // The screen as the root of a stack of its own, once its preview chart is there.
    events::EventDetailViewController& present(events::EventDetailViewController* page)
    {
        // Replaces the earlier page for callers that come here directly. After openSaved the
        // pointer is already null.
        delete screen.data();
        screen = page;
        // The stack is a child of the main window, which would destroy it at the latest; the
        // Window flag below still makes it a top-level window of its own.
        auto* stack = new kit::KVNavigationController(screen.data(), window.get());
        stack->setWindowFlag(Qt::Window);
        // Closing the stack destroys it together with the page, and the QPointer then turns null
        // by itself.
        stack->setAttribute(Qt::WA_DeleteOnClose);
        stack->resize(480, 720);
        stack->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->chartViewController() != nullptr; }, 5000));
        return *screen;
    }

    // The page's window in the day or night theme with a fresh preview frame, written as
    // build/pictures/event-detail/<prefix>day.png or night.png.
    QImage picturePage(events::EventDetailViewController& page, const std::string& prefix, bool night)
    {
        // The theme stays as set here, so a caller that ends on the night picture has to set the
        // default again before going on by day.
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        fnd::RunLoop::main().runFor(0.2);
        // Without a forced frame the picture could still show the sky drawn in the previous theme.
        // The overlay's screen points read by the orbit test also belong to this frame.
        page.chartViewController()->chartView()->drawImmediately(true);
        QCoreApplication::processEvents();
        // The whole window is pictured, navigation bar included, so the night check covers the bar
        // too.
        QWidget& shown = *page.window();
        std::string error;
        EXPECT_TRUE(ui::ScreenPicture::write(
            shown,
            std::string(ZENITHARA_BINARY_DIR "/pictures/event-detail/") + prefix + (night ? "night.png" : "day.png"),
            &error))
            << error;
        return ui::ScreenPicture::grab(shown);
    }

    appfixture::ChartWindow program;
    // References to the members of program, so it has to be declared before them.
    std::unique_ptr<ui::MainWindow>& window = program.window;
    std::unique_ptr<app::ZenitharaAppDelegate>& delegate = program.delegate;
    app::ChartModel model;
    // Turns null when the page is destroyed by its stack, so deleting through it never frees a
    // page twice.
    QPointer<events::EventDetailViewController> screen;
    SkyObjectID mars{};
};

TEST_F(EventDetail, TheTimeStepMenuFollowsTheEventsLength)
{
    // Length in minutes, the step menu's titles in order, and whether the playback controls show.
    // Twelve hours adds an hourly step that twenty minutes does not get; a point event has nothing
    // to play.
    const struct {
        double minutes;
        QStringList titles;
        bool playback;
    } cases[] = {{20, {"1 Second", "10 Seconds", "1 Minute"}, true},
                 {12 * 60, {"1 Second", "10 Seconds", "1 Hour", "1 Minute"}, true},
                 {0, {}, false}};
    for (const auto& c : cases) {
        events::EventDetailViewController& page = open(lasting(c.minutes));
        EXPECT_EQ(page.timeStepTitles(), c.titles) << c.minutes;
        // isVisibleTo asks whether the control would show if the page did, so the answer does not
        // depend on the window being mapped.
        EXPECT_EQ(page.playbackControls()->isVisibleTo(&page), c.playback) << c.minutes;
        EXPECT_EQ(page.timeStepSizeButton()->isVisibleTo(&page), c.playback) << c.minutes;
        EXPECT_EQ(page.currentDateTimeLabel()->isVisibleTo(&page), c.playback) << c.minutes;
        if (!c.playback) continue;
        // Every preview starts at ten seconds a tick.
        EXPECT_EQ(page.timeStepSizeButton()->text(), "10 Seconds");
        EXPECT_EQ(page.chartViewController()->currentTimeFlowIndex(), 5);
        EXPECT_EQ(page.chartViewController()->currentTimeFlowMultiplier(), 10.0f);
    }
    // A point event shows the same instant in both boxes.
    events::EventDetailViewController& point = open(lasting(0));
    EXPECT_EQ(point.startDateLabel()->text(), point.endDateLabel()->text());
    EXPECT_EQ(point.startTimeLabel()->text(), point.endTimeLabel()->text());
    EXPECT_EQ(point.startLabel()->text(), "Start Time (Local)");
    EXPECT_EQ(point.endLabel()->text(), "End Time (Local)");
}

TEST_F(EventDetail, ThePreviewReplaysTheEventWhereItHappens)
{
    // Read before the preview exists, to prove later that the preview's moves leave the main chart
    // where it was.
    const double mainLatitude = mainSky().mechanics().latitude();
    events::EventDetailViewController& page = open(lasting(20));
    app::ChartViewController* preview = page.chartViewController();
    CSkyChart& sky = *preview->pSkyChart();
    // The preview has a chart of its own, which is why it can change time and place freely.
    EXPECT_NE(&sky, &mainSky());
    EXPECT_TRUE(preview->viewSettingsMode());
    EXPECT_DOUBLE_EQ(app::ObservingSession::chartPlace().value().julianDate, mainSky().mechanics().julianDate())
        << "new sessions keep the main chart's time";
    EXPECT_DOUBLE_EQ(sky.mechanics().julianDate(), kEvening + 10 * kMinute) << "opens at the maximum";
    EXPECT_FALSE(preview->realTime());
    // Mars selected and centred from the Earth's surface, never travelled to.
    EXPECT_TRUE(SkyObjectIDsEqual(&sky.selectedObjectID(), &mars));
    // An empty home object means that the viewer stands on the Earth's surface.
    EXPECT_TRUE(IsSkyObjectIDEmpty(&sky.mechanics().homeObjectID()));
    EXPECT_FALSE(preview->orbitMode());
    EXPECT_NEAR(sky.mechanics().latitude(), mainLatitude, 1e-9) << "no place of its own: the main chart's";
    EXPECT_FALSE(sky.document().showHorizon);
    EXPECT_FALSE(sky.document().showDaylight);
    EXPECT_FALSE(page.currentDateTimeLabel()->text().isEmpty());

    // Stepping forward moves ten seconds and clears the control; stop stays selected.
    page.timeFlowValueChanged(events::EventDetailViewController::kStepForward);
    // The difference in days times 86400 gives seconds. A Julian date held in a double resolves
    // about 0.00004 s, so a millisecond leaves room for rounding.
    EXPECT_NEAR((sky.mechanics().julianDate() - (kEvening + 10 * kMinute)) * 86400, 10, 1e-3);
    // -1 is no segment: a step is a single action and leaves nothing pressed.
    EXPECT_EQ(page.playbackControls()->selectedSegmentIndex(), -1);
    page.timeFlowValueChanged(events::EventDetailViewController::kStop);

    for (bool night : {false, true}) {
        const QImage picture = picturePage(page, "", night);
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture));
        }
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);

    // A total solar eclipse with a place of maximum: daylight, the observer there, no end known.
    SkyEvent eclipse;
    eclipse.type = kEventEclipse;
    eclipse.subType = 0x10;
    eclipse.title = "Total Solar Eclipse";
    eclipse.jdStart = kEvening;
    eclipse.jdMax = kEvening + 60 * kMinute;
    eclipse.lonMax = -20 * kDegree;
    eclipse.latMax = 65 * kDegree;
    // Opening the eclipse deletes the planetary page, so page, preview and sky above are dangling
    // from here on.
    events::EventDetailViewController& solar = open(eclipse);
    EXPECT_EQ(solar.windowTitle(), "Total Solar Eclipse");
    // The planetary event had daylight switched off; a solar eclipse needs it on.
    EXPECT_TRUE(solar.chartViewController()->pSkyChart()->document().showDaylight);
    EXPECT_NEAR(solar.chartViewController()->pSkyChart()->mechanics().latitude(), 65 * kDegree, 1e-9);
    // jdEnd was never set, so both end boxes show a dash.
    EXPECT_EQ(solar.endDateLabel()->text(), "-");
    EXPECT_EQ(solar.endTimeLabel()->text(), "-");
    EXPECT_NEAR(mainSky().mechanics().latitude(), mainLatitude, 1e-9) << "the main chart stays home";
}

TEST_F(EventDetail, ViewInSkyChartMovesTheMainChartToTheEvent)
{
    // Turned on first, so that finding it off after the click proves the button stopped the clock.
    delegate->chartViewController()->settings()->setRealTime(true);
    events::EventDetailViewController& page = open(lasting(20));
    // The window is held by a QPointer because the click closes and destroys it, and page with it.
    QPointer<QWidget> stack = page.window();
    page.viewInSkyChartButton()->click();
    // The main chart takes the event's maximum, 10 minutes after its start for a 20 minute event.
    EXPECT_DOUBLE_EQ(mainSky().mechanics().julianDate(), kEvening + 10 * kMinute);
    EXPECT_FALSE(delegate->chartViewController()->realTime());
    EXPECT_TRUE(SkyObjectIDsEqual(&mainSky().selectedObjectID(), &mars));
    EXPECT_TRUE(IsSkyObjectIDEmpty(&mainSky().mechanics().homeObjectID()));
    // Destruction on close is deferred to the event loop, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stack.isNull(); }, 5000)) << "the screen closes";
}

TEST_F(EventDetail, OpenedInNightVisionThePageIsRedOnBlack)
{
    // The theme is set before the page is built, so colours chosen during construction are tested,
    // where picturePage switches the theme under a page already open.
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    events::EventDetailViewController& page = open(lasting(20));
    fnd::RunLoop::main().runFor(0.2);
    QCoreApplication::processEvents();
    std::string error;
    EXPECT_TRUE(ui::ScreenPicture::write(*page.window(),
                                         ZENITHARA_BINARY_DIR "/pictures/event-detail/opened-at-night.png", &error))
        << error;
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(*page.window())));
    // The box's own colour is checked as well as the picture: the larger of green and blue has to
    // stay within the night tolerance.
    const QColor box = page.beginDateContainer()->backgroundColor();
    EXPECT_LE(std::max(box.green(), box.blue()), nighttest::kNightTolerance) << box.name().toStdString();
}

TEST_F(EventDetail, ASolarEclipseGoesToOrbitAndBack)
{
    const double mainLatitude = mainSky().mechanics().latitude();
    events::EventDetailViewController& page = open(solarEclipse());
    EXPECT_TRUE(page.viewFromOrbitButton()->isVisibleTo(&page));
    EXPECT_FALSE(page.viewEventDescriptiveHTMLButton()->isVisibleTo(&page)) << "no viewing guide";
    app::ChartViewController* preview = page.chartViewController();
    CSkyChart& sky = *preview->pSkyChart();
    // Animation and planet orbits are both switched on beforehand, so the checks after the click
    // can tell a setting given back from one turned off.
    preview->settings()->showAnimation = true;
    sky.changeDocument([&](ChartDocument& d) { d.showPlanetOrbits = true; });

    // The same button goes to orbit and back; its image name tells which way the next click leads.
    page.viewFromOrbitButton()->click();
    ASSERT_TRUE(sky.isInOrbitMode());
    SkyObjectID earth;
    MakeEarthSkyObjectID(&earth);
    EXPECT_TRUE(SkyObjectIDsEqual(&sky.selectedObjectID(), &earth));
    EXPECT_FALSE(sky.document().showPlanetOrbits);
    EXPECT_TRUE(preview->settings()->showAnimation) << "the switch is given back after the command";
    EXPECT_TRUE(preview->timeFlowTimeLabelDisplayUTC());
    EXPECT_FALSE(page.beginDateContainer()->isVisibleTo(&page));
    EXPECT_EQ(page.orbitButtonImageName(), "CloseIcon");

    // Back on the ground: the Sun selected, the opening settings and the event read again.
    page.viewFromOrbitButton()->click();
    EXPECT_FALSE(sky.isInOrbitMode());
    SkyObjectID sun;
    MakeSunSkyObjectID(&sun);
    EXPECT_TRUE(SkyObjectIDsEqual(&sky.selectedObjectID(), &sun));
    EXPECT_TRUE(IsSkyObjectIDEmpty(&sky.mechanics().homeObjectID()));
    EXPECT_FALSE(preview->timeFlowTimeLabelDisplayUTC());
    EXPECT_TRUE(page.beginDateContainer()->isVisibleTo(&page));
    EXPECT_EQ(page.orbitButtonImageName(), "857-rocket");
    // The return undoes the orbit view's changes: the date is again the event's maximum, 60
    // minutes after its start, and the place again the event's own.
    EXPECT_DOUBLE_EQ(sky.mechanics().julianDate(), kEvening + 60 * kMinute);
    EXPECT_NEAR(sky.mechanics().latitude(), 65 * kDegree, 1e-9);
    EXPECT_TRUE(sky.document().showDaylight);
    EXPECT_FALSE(preview->realTime());
    EXPECT_NEAR(mainSky().mechanics().latitude(), mainLatitude, 1e-9) << "the main chart stays home";
    // The opening settings' temporary document goes with the screen.
    const std::string opening = page.savedInitialSettingsPath();
    // Checked while the page lives, so that the missing file afterwards proves a removal and not a
    // file that was never written.
    EXPECT_TRUE(std::filesystem::is_regular_file(opening)) << opening;
    delete screen.data();
    EXPECT_FALSE(std::filesystem::exists(opening)) << opening;
}

TEST_F(EventDetail, ASavedEclipseSeesTheEarthFromItsOwnSettings)
{
    // The saved event's document: the main chart's settings with a field of its own.
    const std::string path = kit::Utility::temporaryFilePath() + ".skyset";
    app::Settings& mainSettings = *delegate->chartViewController()->settings();
    // Saving and reading back turns the settings into the text a saved event carries. The file
    // itself can go at once, as the page is given the text.
    ASSERT_TRUE(mainSettings.saveToPath(path));
    const std::string document = *kit::Utility::readStringFromPath(path);
    std::filesystem::remove(path);
    events::EventDetailViewController& page = openSaved(solarEclipse(), document, "");
    EXPECT_TRUE(page.viewFromOrbitButton()->isVisibleTo(&page));
    app::ChartViewController* preview = page.chartViewController();
    CSkyChart& sky = *preview->pSkyChart();
    // Moves the preview ten seconds past the maximum, to a date found neither in the event nor on
    // the main chart. If orbit mode took its time from the document or from the event, the
    // comparison with jd would fail.
    page.timeFlowValueChanged(events::EventDetailViewController::kStepForward);
    const double jd = sky.mechanics().julianDate();
    // The time flow is read after the step and before the orbit command, as that is the state to
    // be kept.
    const int flowIndex = preview->currentTimeFlowIndex();
    const float multiplier = preview->currentTimeFlowMultiplier();

    page.viewFromOrbitButton()->click();
    SkyObjectID earth;
    MakeEarthSkyObjectID(&earth);
    EXPECT_TRUE(SkyObjectIDsEqual(&sky.selectedObjectID(), &earth));
    EXPECT_FALSE(sky.document().showPlanetOrbits);
    EXPECT_FALSE(sky.document().showPlanetAtmospheres);
    EXPECT_DOUBLE_EQ(sky.mechanics().julianDate(), jd) << "the preview's date is kept";
    EXPECT_EQ(preview->currentTimeFlowIndex(), flowIndex);
    EXPECT_EQ(preview->currentTimeFlowMultiplier(), multiplier);
    EXPECT_EQ(page.orbitButtonImageName(), "CloseIcon");

    // A saved event that is no eclipse and has no document offers no orbit view.
    SkyEvent plain = lasting(20);
    // Destroys the eclipse page, so page, preview and sky are no longer valid.
    events::EventDetailViewController& other = openSaved(plain, "", "");
    EXPECT_FALSE(other.viewFromOrbitButton()->isVisibleTo(&other));
}

// The built-in 2024 eclipse's record carries the document the build wrote: from orbit the preview
// looks at the Earth from the Moon's side at greatest eclipse, with the path of totality, read
// from the map the build traced, on the face it sees.
TEST_F(EventDetail, TheBuiltInEclipseIsSeenFromTheMoonsSideWithItsPath)
{
    auto record = events::EclipseViewController::create2024EclipseSavedSkyEvent(fnd::UserDefaults::standard());
    // rfind with position 0 can match at the very start alone, so this is a test for a prefix.
    ASSERT_EQ(record->skysetData().rfind("ZenitharaSettingsVersion=", 0), 0u) << "the build's document, found";
    events::EventDetailViewController& page =
        present(events::EventDetailViewController::initWithSavedSkyEvent(&model, record, nullptr));
    ASSERT_TRUE(page.viewFromOrbitButton()->isVisibleTo(&page));
    app::ChartViewController* preview = page.chartViewController();
    CSkyChart& sky = *preview->pSkyChart();
    page.viewFromOrbitButton()->click();
    ASSERT_TRUE(sky.isInOrbitMode());
    SkyObjectID earth;
    MakeEarthSkyObjectID(&earth);
    // In orbit the home object is the Earth, where on the ground it is empty.
    EXPECT_TRUE(SkyObjectIDsEqual(&sky.mechanics().homeObjectID(), &earth));
    EXPECT_TRUE(SkyObjectIDsEqual(&sky.selectedObjectID(), &earth));
    EXPECT_TRUE(sky.selectedObjectLocked());
    // 8 April 2024 at about 18:17:20: the day begins at 2460408.5, and the remaining 0.76204 day
    // is 18.289 hours.
    EXPECT_DOUBLE_EQ(sky.mechanics().julianDate(), 2460409.26204) << "greatest eclipse, the preview's date";
    EXPECT_TRUE(sky.document().showPlanetSurfaceOverlays);
    EXPECT_FALSE(sky.document().showPlanetOrbits);
    EXPECT_FALSE(sky.document().showPlanetAtmospheres);
    // Four Earth radii out, with the Moon straight behind the viewer.
    CSkyObject* earthBody = sky.mechanics().database()->getEarth();
    CSkyObject* moon = sky.mechanics().database()->getMoon();
    // Both lengths are in astronomical units, so the quotient is the distance in Earth radii.
    EXPECT_NEAR(sky.mechanics().homeOffsetDistance() / sky.objectRadiusAU(earthBody), 4, 1e-6);
    double earthLon = 0, earthLat = 0, moonLon = 0, moonLat = 0;
    ASSERT_TRUE(sky.getObjectCoordinates(earthBody, kCoordEcliptic, &earthLon, &earthLat));
    ASSERT_TRUE(sky.getObjectCoordinates(moon, kCoordEcliptic, &moonLon, &moonLat));
    // Seen from a point between them, the Earth and the Moon lie in opposite directions. An exact
    // line would give 180 degrees; 5 are allowed.
    EXPECT_GT(AngularSeparationLonLat(earthLon, earthLat, moonLon, moonLat), 175 * kDegree);

    const CKMLOverlay& map = sky.kmlOverlay();
    ASSERT_TRUE(map.hasContent()) << "the path's map, read from the bundle";
    QWidget* view = page.findChild<QWidget*>("skyViewContainer");
    ASSERT_NE(view, nullptr);
    for (bool night : {false, true}) {
        // Comes before the checks on screen points, as it draws the frame they are read from.
        const QImage picture = picturePage(page, "orbit-2024-", night);
        QWidget& shown = *page.window();
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture));
            // The geometry is the same in both themes, so it is measured by day alone, where the
            // line's red can also be told from other colours.
            continue;
        }
        // Most of the path's lines face the viewer, inside the view.
        int facing = 0, total = 0;
        // Three numbers a point: x, y and a flag that is 0 on the side facing the viewer. Labels
        // use the opposite sense, with 1 for facing.
        for (size_t i = 0; i + 2 < map.lineScreenPoints.size(); i += 3, ++total)
            if (map.lineScreenPoints[i + 2] == 0 &&
                view->rect().contains(QPoint(int(map.lineScreenPoints[i]), int(map.lineScreenPoints[i + 1]))))
                ++facing;
        // Multiplying first keeps the integer division accurate: of 101 points more than 80 have
        // to face the viewer. With no points at all 0 > 0 fails, so an empty map does not pass.
        EXPECT_GT(facing, total * 8 / 10) << facing << " of " << total;
        // The point of greatest eclipse faces the viewer near the middle of the Earth's disc.
        bool found = false;
        // The second bound keeps the three numbers of label i inside the array should fewer
        // positions than labels be present.
        for (size_t i = 0; i < map.labels.size() && 3 * i + 2 < map.labelScreenPoints.size(); ++i) {
            if (map.labels[i].name != "Greatest Eclipse") continue;
            found = true;
            EXPECT_EQ(map.labelScreenPoints[3 * i + 2], 1.0f);
            const QPointF point(map.labelScreenPoints[3 * i], map.labelScreenPoints[3 * i + 1]);
            // Within a sixth of the view's height from its centre, for example 100 points in a
            // view 600 high.
            EXPECT_LT(QLineF(point, QRectF(view->rect()).center()).length(), view->height() / 6.0)
                << point.x() << ", " << point.y();
        }
        EXPECT_TRUE(found);
        // Where the central line crosses the middle of the disc, the picture shows its red.
        size_t line = map.lineStyles.size();
        // Finds the style of pure red. The index starts at the number of styles, meaning none
        // found, and the assertion below then stops the test before it is used.
        for (size_t k = 0; k < map.lineStyles.size(); ++k)
            if (map.lineStyles[k].red == 1 && map.lineStyles[k].green == 0 && map.lineStyles[k].blue == 0) line = k;
        ASSERT_LT(line, map.lineStarts.size()) << "the central line";
        const int first = map.lineStarts[line];
        const int end = line + 1 < map.lineStarts.size() ? map.lineStarts[line + 1] : map.linePointCount;
        const QPointF middle = QRectF(view->rect()).center();
        // Starts far outside the view, so the first facing point replaces it. If none faces, the
        // patch below falls outside the picture, no red is counted and the test fails.
        QPointF nearest(-1e6, -1e6);
        for (int k = first; k < end; ++k) {
            const QPointF p(map.lineScreenPoints[3 * k], map.lineScreenPoints[3 * k + 1]);
            // Points on the far side are passed over, as the Earth hides them even when they
            // project close to the middle.
            if (map.lineScreenPoints[3 * k + 2] == 0 && QLineF(p, middle).length() < QLineF(nearest, middle).length())
                nearest = p;
        }
        // Picture pixels per widget point: a window 480 wide grabbed 960 wide gives 2, and the
        // point (240, 300) is then looked up at (480, 600).
        const double scale = double(picture.width()) / shown.width();
        const QPoint at = view->mapTo(&shown, nearest.toPoint()) * scale;
        int red = 0;
        // A patch of 7 by 7 pixels allows for rounding and for a thin line with smoothed edges;
        // one clearly red pixel is enough.
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const QPoint p = at + QPoint(dx, dy);
                if (!picture.rect().contains(p)) continue;
                const QColor c = picture.pixelColor(p);
                if (c.red() > 120 && c.green() < 60 && c.blue() < 60) ++red;
            }
        EXPECT_GT(red, 0) << at.x() << ", " << at.y();
    }
    // The loop ended in night vision.
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    // From the document's vantage point back to the ground at the event's place.
    page.viewFromOrbitButton()->click();
    EXPECT_FALSE(sky.isInOrbitMode());
    EXPECT_TRUE(IsSkyObjectIDEmpty(&sky.mechanics().homeObjectID()));
    // The latitude of the event's place, not the 48.85 degrees the program was launched with.
    EXPECT_NEAR(sky.mechanics().latitude(), 25.119 * kDegree, 1e-9);
    EXPECT_EQ(page.orbitButtonImageName(), "857-rocket");
}

TEST_F(EventDetail, TheViewingGuideOpensInTheInAppBrowser)
{
    // Nothing answers at this address, and nothing needs to load: the test looks at how the
    // browser is set up and where it is shown.
    events::EventDetailViewController& page = openSaved(lasting(20), "", "http://127.0.0.1:9/guide.html");
    ASSERT_TRUE(page.viewEventDescriptiveHTMLButton()->isVisibleTo(&page));
    QPointer<QWidget> stack = page.window();
    page.viewEventDescriptiveHTMLButton()->click();
    // The page's window is the navigation stack itself, so the guide should be its new top
    // controller while the page stays below.
    auto* navigation = dynamic_cast<ui::NavigationController*>(stack.data());
    ASSERT_NE(navigation, nullptr);
    auto* browser = dynamic_cast<tonight::WebBrowserViewController*>(navigation->topViewController());
    ASSERT_NE(browser, nullptr) << "pushed on the screen's stack";
    EXPECT_EQ(browser->home(), "http://127.0.0.1:9/guide.html");
    EXPECT_TRUE(browser->showSettingsFiles());
    EXPECT_TRUE(browser->hideToolbar());
    EXPECT_EQ(page.chartViewController(), nullptr) << "the preview goes while the guide is shown";
    // Back from the guide: the preview starts again at the opening date.
    navigation->popViewController();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.chartViewController() != nullptr; }, 5000));
    EXPECT_DOUBLE_EQ(page.chartViewController()->pSkyChart()->mechanics().julianDate(), kEvening + 10 * kMinute);

    // Without a guide there is no button and the action does nothing.
    events::EventDetailViewController& plain = open(lasting(20));
    EXPECT_FALSE(plain.viewEventDescriptiveHTMLButton()->isVisibleTo(&plain));
    // Calls the action directly, since the hidden button cannot lead to it; a depth of 1 shows
    // that nothing was pushed.
    plain.showViewingGuideTapped();
    EXPECT_EQ(dynamic_cast<ui::NavigationController*>(plain.window())->depth(), 1);
}

TEST_F(EventDetail, SharingStoresTheSettingsAndReportsWhatFails)
{
    // The user's records kept locally: the backend is a closed port, so nothing can be published.
    cloud::Client::reset();
    cloud::Client::Configuration offline;
    offline.server = "http://127.0.0.1:9/1/";
    offline.localDatastorePath = std::string(ZENITHARA_BINARY_DIR) + "/test-home/app-events-store.sqlite";
    cloud::Client::configure(offline);
    app::UserSavedSettingsListEntry::registerRecordClass();
    // Builds a signed-in user from plain fields, so no request to a server is needed.
    cloud::Client::shared().setCurrentUser(std::dynamic_pointer_cast<cloud::User>(
        cloud::Object::fromServer("_User", {{"objectId", "u1"}, {"username", "u1"}})));
    app::UserProfile& profile = app::UserProfile::userProfile();
    // The profile is shared by the process; emptied so that the count of one below is this test's
    // own record.
    profile.settingsFiles().clear();
    std::vector<QString> shared;
    events::EventDetailViewController::setLinkSharer(
        [&](const QString& link, const QString&, QWidget*) { shared.push_back(link); });

    // The record and the alert take the event's title, not its description.
    SkyEvent titled = lasting(20);
    titled.title = "Mars near the Moon";
    // lasting puts the same words in the description as the title set above, so a different
    // description is needed to show which one is used.
    titled.description = "Mars passes 0.4 degrees north of the Moon; both rise in the east at dusk.";
    events::EventDetailViewController& page = open(titled);
    ASSERT_NE(page.shareButton(), nullptr);
    EXPECT_TRUE(
        dynamic_cast<ui::NavigationController*>(page.window())->navigationBar()->actions().contains(page.shareButton()))
        << "on the bar";
    page.shareButton()->trigger();
    std::pair<QString, QString> alert;
    // TakeAlert removes the alert it returns, so the predicate stores it for the checks that
    // follow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(alert = TakeAlert()).first.isEmpty(); }, 5000));
    EXPECT_EQ(alert.first, "Could Not Share File Named Mars near the Moon");
    EXPECT_FALSE(alert.second.isEmpty());
    // The link is handed on only after publishing succeeds, so a failure leaves the sharer
    // uncalled.
    EXPECT_TRUE(shared.empty());
    ASSERT_EQ(profile.settingsFiles().size(), 1u) << "the record stays with the user's settings";
    auto record = std::dynamic_pointer_cast<app::UserSavedSettingsListEntry>(profile.settingsFiles().front());
    EXPECT_EQ(record->title(), "Mars near the Moon");

    // Offline: only the profile's own alert.
    std::vector<std::string> profileAlerts;
    // The presenter captures a local vector by reference and is static, so it has to be reset
    // before the test ends.
    app::ZNPFObject::setAlertPresenter(
        [&](const std::string& title, const std::string&) { profileAlerts.push_back(title); });
    // The last hook reports the program as offline, which stops the share before the page has a
    // failure of its own to report.
    profile.setAppHooks({nullptr, nullptr, nullptr, [] { return true; }});
    page.shareButton()->trigger();
    // A fixed wait, because the check is that no second alert turns up.
    fnd::RunLoop::main().runFor(0.2);
    EXPECT_EQ(profileAlerts, std::vector<std::string>{"No Internet"});
    EXPECT_TRUE(TakeAlert().first.isEmpty());
    profile.setAppHooks({});
    app::ZNPFObject::setAlertPresenter(nullptr);
    // Records, user and client are shared by the process, so they are cleared for the tests that
    // follow.
    profile.settingsFiles().clear();
    cloud::Client::shared().setCurrentUser(nullptr);
    cloud::Client::reset();

    // The sheet passes the link on through the clipboard.
    events::EventDetailViewController::showShareSheet("https://accounts.example.org/shared.html#SavedSettings/x1",
                                                      "Mars near the Moon", &page);
    // The sheet is built under the page passed as its parent, which is why the button is found
    // among the page's children.
    auto* copy = page.findChild<QPushButton*>("copyLinkButton");
    ASSERT_NE(copy, nullptr);
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "https://accounts.example.org/shared.html#SavedSettings/x1");
}

}  // namespace
