// The control panel's alignment assistant, the camera alignment watch, the focuser screen and the
// chart's telescope controls, against the scripted Wi-Fi AUX mount on 127.0.0.1 (its two axis
// motors and its focus motor). The mount behind the scripted axes is a synthetic one whose zero
// points the alignment has to find: each object is "centred" by putting the axes where that
// mount would point them. Pictures of the alignment panel and the focuser screen, day and night
// vision, go to build/pictures/telescope-control.
#include "SessionFixture.h"

#include <AlignModel.h>
#include <AppTheme.h>
#include <AuxFocuser.h>
#include <AuxMountConfig.h>
#include <AuxMountDriver.h>
#include <AuxMountPeer.h>
#include <ChartScopeControls.h>
#include <EngineBridge.h>
#include <KVSegmentedControl.h>
#include <KVSwitch.h>
#include <KVTableViewCell.h>
#include <LoopAnimation.h>
#include <LumisightEngine.h>
#include <PeakMemory.h>
#include <QtTestApplication.h>
#include <ScopeControlViewController.h>
#include <ScopeFocuserControlViewController.h>
#include <ScopeGatewiseViewController.h>
#include <SplitSlewButtons.h>
#include <SwitchedTableViewCell.h>
#include <TelescopeResults.h>
#include <WiFiModule.h>

#include <FocusKnob.h>
#include <GoToCoordsViewController.h>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace sessiontest;

namespace {

constexpr int kAltAzModel = 16;  // alt-azimuth fork
constexpr double kAxis2Zero = 0.4, kAxis1Zero = -0.02;
// The device clock and the chart's time: 2026 Jan 1, 0h UT plus the hour the test picks.
constexpr double kJd0 = 2461041.5;

class AuxPanel : public SessionFixture {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        SessionFixture::SetUp();
        if (IsSkipped()) return;
        {
            std::lock_guard<std::mutex> lock(peer.mutex);
            peer.model = kAltAzModel;
            peer.slewCountsPerSecond = 1e9;
        }
        GetWiFiModuleSettings().directAddress = "127.0.0.1";
        GetWiFiModuleSettings().auxPort = peer.port;
        telescope->wifiModuleType = 2;
        preset->initForCorvantaAux();
        preset->setScopeTimeoutSecs(5);
        preset->setScopeQVTelescopeModel(kAltAzModel);
        preset->setScopeQVAlignmentType(1);
        preset->setScopeQVSlewLimitMin(10);
        preset->setScopeQVSlewLimitMax(70);
        AuxSetLocalClock([this] { return jd; });
        chart()->setJulianDate(jd);

        host = std::make_unique<QWidget>();
        host->resize(800, 480);
        host->setStyleSheet("background: black;");
        panel = new app::ScopeControlViewController(
            *session, [this] { return preset; }, host.get(), host.get());
        app::ScopeControlViewController::ChartHooks hooks;
        hooks.showQVAlignPanel = [this](bool show) {
            alignPanelCalls.push_back(show);
            panel->qvAlignMainView()->setVisible(show);
        };
        hooks.showActivity = [this](bool on, bool) { activity = on; };
        hooks.showAlertWithMessage = [this](const std::string& m) { alerts.push_back({"", m, {}}); };
        panel->setChartHooks(std::move(hooks));
        session->addTelescopeConnectionListener(panel);
        panel->qvAlignMainView()->move(220, 250);
        host->show();
    }
    void TearDown() override
    {
        if (session) session->removeTelescopeConnectionListener(panel);
        host.reset();
        SessionFixture::TearDown();
        AuxSetLocalClock({});
        GetWiFiModuleSettings() = WiFiModuleSettings{};
        std::filesystem::remove(app::ScopeControlViewController::corvantaAuxAlignmentFilePath());
    }

    // Connects through the panel's "Connect and Align".
    void connectAndAlign()
    {
        panel->connectScope(true);
        fnd::RunLoop::main().runUntil([this] { return !session->connectingScope(); }, 60);
        finishCommands();  // the panel's reads of the mount after it opened
        ASSERT_EQ(session->telError(), ScopeSuccess);
        ASSERT_TRUE(session->scopeOpen());
    }
    void setAxes(double azimuth, double altitude)
    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.axes[0].position = peer.axes[0].target = AuxAngleToCounts(azimuth);
        peer.axes[1].position = peer.axes[1].target = AuxAngleToCounts(altitude);
        peer.axes[0].slewing = peer.axes[1].slewing = false;
    }
    // Where the synthetic mount points its axes for a J2000 position at the device clock.
    void trueAxes(double ra, double dec, double& azimuth, double& altitude)
    {
        const AlignModelState saved = AlignModelCurrentState();
        AlignModelState& m = AlignModelCurrentState();
        m = AlignModelState{};
        m.longitude = kLongitude;
        m.latitude = kLatitude;
        m.pressure = saved.pressure;
        m.temperature = saved.temperature;
        m.axis2Reversed = m.axis1Complemented = 1;
        m.termCount = 4;
        m.axis2Zero = kAxis2Zero;
        m.axis1Zero = kAxis1Zero;
        double julianDate, lst;
        AuxTimeBase(julianDate, lst);
        AlignModelSkyToMountAngles(1, altitude, azimuth, lst, julianDate, ra, dec);
        AlignModelCurrentState() = saved;
    }
    // Selects the body and centres it: the axes go where the synthetic mount sees it.
    void selectAndCentre(uint16_t body)
    {
        const SkyObjectID id = sky.bodyID(body);
        chart()->setSelectedObject(&id);
        double ra, dec, azimuth, altitude;
        ASSERT_TRUE(session->selectedObjectJ2000(&ra, &dec));
        trueAxes(ra, dec, azimuth, altitude);
        setAxes(azimuth, altitude);
    }
    // Three bodies between 20 and 60 degrees high, at least 15 degrees apart, at the first whole
    // hour of the day that has them (the device clock and the chart then stay at that hour).
    std::vector<uint16_t> pickThreeBodies()
    {
        CTelescope site;
        site.setSite(kLongitude, kLatitude, 0);
        for (int hour = 0; hour < 48; hour++) {
            jd = kJd0 + hour / 24.0;
            chart()->setJulianDate(jd);
            site.setJulianDate(jd);
            std::vector<uint16_t> chosen;
            std::vector<std::pair<double, double>> places;
            for (uint16_t body = 1; body <= 9 && chosen.size() < 3; body++) {
                const SkyObjectID id = sky.bodyID(body);
                chart()->setSelectedObject(&id);
                double ra, dec, azimuth, altitude;
                if (!session->selectedObjectJ2000(&ra, &dec)) continue;
                site.j2000ToHorizon(ra, dec, &azimuth, &altitude);
                if (altitude < 20 * kDegree || altitude > 60 * kDegree) continue;
                bool apart = true;
                for (auto [r, d] : places) apart = apart && AlignModelSeparation(r, d, ra, dec) > 15 * kDegree;
                if (!apart) continue;
                chosen.push_back(body);
                places.push_back({ra, dec});
            }
            if (chosen.size() == 3) return chosen;
        }
        return {};
    }
    // Polls until the mount's GoTo has ended, then lets the panel refresh (a real-time bound
    // only limits a failure).
    void finishSlew()
    {
        for (int i = 0; i < 100 && (i == 0 || telescope->isSlewing); i++) poll();
        ASSERT_FALSE(telescope->isSlewing);
        panel->updateScopeController();
        finishCommands();
    }
    // Pictures of the widget in day and night vision: build/pictures/telescope-control/<stem>-day.png
    // and -night.png.
    void savePictures(QWidget& widget, const std::string& stem, const std::function<void()>& restyle)
    {
        const std::string dir = ZENITHARA_BINARY_DIR "/pictures/telescope-control/";
        std::filesystem::create_directories(dir);
        for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
            kit::AppTheme::setAppTheme(theme);
            kit::KVTableViewCell::appThemeChanged();
            restyle();
            const std::string name = theme == kit::AppTheme::kDefault ? "day" : "night";
            EXPECT_TRUE(widget.grab().save(QString::fromStdString(dir + stem + "-" + name + ".png")));
        }
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        kit::KVTableViewCell::appThemeChanged();
        restyle();
    }
    std::string message() const { return panel->qvAlignMessageLabel()->text().toStdString(); }
    std::string status() const { return panel->qvAlignStatusLabel()->text().toStdString(); }
    std::string action() const { return panel->qvAlignAlignButton()->text().toStdString(); }

    AuxMountPeer peer;
    double jd = kJd0;
    std::unique_ptr<QWidget> host;
    app::ScopeControlViewController* panel = nullptr;
    std::vector<bool> alignPanelCalls;
    bool activity = false;
};

}  // namespace

// Manual alignment: select, Enter, centre, Align; the next object by GoTo; after three objects
// the model is complete, saved to its file, and Done closes the panel with the mount connected.
TEST_F(AuxPanel, ManualAlignmentWalksThreeObjectsToCompletion)
{
    const std::vector<uint16_t> bodies = pickThreeBodies();
    ASSERT_EQ(bodies.size(), 3u) << "no hour with three bodies well placed";
    connectAndAlign();
    ASSERT_EQ(alignPanelCalls, std::vector<bool>{true});
    EXPECT_EQ(panel->dravAlignState, 1);
    EXPECT_EQ(status(), "Objects Aligned: 0");
    EXPECT_EQ(message(),
              "Tap an object in the chart to select it.  Then use the on-screen buttons to move the "
              "scope's finder to the object in the sky and tap Enter.");
    EXPECT_EQ(panel->qvAlignCancelOrDoneButton()->text().toStdString(), "Done");

    for (size_t i = 0; i < bodies.size(); i++) {
        SCOPED_TRACE(testing::Message() << "object " << i);
        if (i > 0) {
            // The next object: selected, then the GoTo moves the scope close to it.
            ASSERT_EQ(panel->dravAlignState, 3);
            EXPECT_EQ(action(), "GoTo");
            const SkyObjectID id = sky.bodyID(bodies[i]);
            chart()->setSelectedObject(&id);
            finishSlew();  // the polls since the sync (the mount settles after it)
            telescope->setJulianDate(jd);  // the poll set the clock's time; the test stays at its hour
            panel->qvActionTouched();
            EXPECT_TRUE(panel->slewingToAlignmentStar) << (alerts.empty() ? "" : alerts.back().message);
            finishSlew();
            EXPECT_FALSE(panel->slewingToAlignmentStar);
            ASSERT_EQ(panel->dravAlignState, 1);
            EXPECT_EQ(message(),
                      "Use the on-screen buttons to move the scope's finder to the object in the sky and "
                      "tap Enter.");
        }
        selectAndCentre(bodies[i]);
        panel->qvActionTouched();  // Enter
        ASSERT_EQ(panel->dravAlignState, 2);
        EXPECT_TRUE(panel->doingFineAlignment());
        EXPECT_EQ(action(), "Align");
        panel->qvActionTouched();  // Align: the mount syncs on the object
        finishCommands();
        EXPECT_EQ(telescope->alignmentPointCount(), int(i + 1));
    }
    EXPECT_EQ(panel->dravAlignState, 1);
    EXPECT_EQ(status(), "Alignment Succeeded.");
    EXPECT_EQ(message(), "Three star alignment is complete.\nTap Done to begin using your telescope.");
    EXPECT_FALSE(panel->qvAlignAlignButton()->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(app::ScopeControlViewController::corvantaAuxAlignmentFilePath()));
    EXPECT_TRUE(alerts.empty());

    savePictures(*host, "alignment-complete", [this] { panel->applyTheme(); });

    panel->qvCancelTouched();  // Done
    finishCommands();
    EXPECT_EQ(alignPanelCalls.back(), false);
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(session->scopeOpen());
}

// Cancel compares the references with the count the status line shows: none disconnects, a
// partial alignment warns with the required count.
TEST_F(AuxPanel, CancelDisconnectsWithoutReferencesAndWarnsWhenIncomplete)
{
    const std::vector<uint16_t> bodies = pickThreeBodies();
    ASSERT_EQ(bodies.size(), 3u);
    connectAndAlign();
    panel->qvCancelTouched();
    finishCommands();
    EXPECT_FALSE(session->scopeOpen());
    EXPECT_EQ(sounds.back(), "ScopeDisconnect.caf");

    connectAndAlign();
    selectAndCentre(bodies[0]);
    panel->qvActionTouched();
    panel->qvActionTouched();
    finishCommands();
    ASSERT_EQ(telescope->alignmentPointCount(), 1);
    panel->qvCancelTouched();
    finishCommands();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().title, "Alignment incomplete");
    EXPECT_EQ(alerts.back().message, "You haven't completed aligning on 3 stars.  GoTo commands may not be accurate.");
    EXPECT_TRUE(session->scopeOpen());
    EXPECT_EQ(panel->dravAlignState, 3);
}

// A pad pressed while the panel's GoTo runs stops that GoTo and moves nothing; so does a pad pressed
// while the GoTo still waits on the link queue (the panel does not wait for the mount).
TEST_F(AuxPanel, APadStopsTheAlignmentGoTo)
{
    const std::vector<uint16_t> bodies = pickThreeBodies();
    ASSERT_EQ(bodies.size(), 3u);
    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.slewCountsPerSecond = 1000;  // a slew that lasts
    }
    connectAndAlign();
    selectAndCentre(bodies[0]);
    panel->qvActionTouched();
    panel->qvActionTouched();
    finishCommands();
    const auto goToAnswered = [this] {
        fnd::RunLoop::main().runUntil([this] { return session->commandsPending() == 0; }, 30);
    };
    for (const bool started : {true, false}) {
        SCOPED_TRACE(started ? "running" : "queued");
        const SkyObjectID id = sky.bodyID(bodies[1]);
        chart()->setSelectedObject(&id);
        panel->qvActionTouched();
        ASSERT_TRUE(panel->slewingToAlignmentStar);
        EXPECT_EQ(action(), "Stop");
        if (started) {
            goToAnswered();
            ASSERT_TRUE(telescope->isSlewing);
        } else {
            ASSERT_TRUE(panel->alignmentGoToQueued());
        }
        panel->handleMoveButton(1, true);
        EXPECT_FALSE(panel->slewingToAlignmentStar);
        goToAnswered();
        session->waitForLink();
        EXPECT_FALSE(telescope->isSlewing);
        EXPECT_FALSE(panel->alignmentGoToQueued());
        EXPECT_EQ(panel->pendingMoves(), 0u);
        EXPECT_TRUE(alerts.empty());
        panel->dravAlignState = 3;
    }
}

// The camera alignment watch: each progress text once per change of camera state or sub-state,
// no "Solved Plate!" for a failed solve, errors re-arm the engine except a lost camera, and a
// manual camera alignment completes only at the required count.
TEST_F(AuxPanel, CameraAlignmentWatchShowsProgressOncePerChange)
{
    preset->setScopeQVAlignmentType(4);
    panel->dravAlignState = 7;
    LumisightRecord& engine = Lumisight();
    auto watch = [&](int camera, int sub, int state, int result = 0, int stars = 0) {
        engine.cameraState = camera;
        engine.subState = sub;
        engine.state = state;
        engine.resultCode = result;
        engine.starCount = stars;
        panel->qvAlignMessageLabel()->clear();
        panel->updateScopeControllerForLumisightAlign();
        finishCommands();
        return message();
    };
    EXPECT_EQ(watch(2, 1, 6), "Lumisight:\nCapturing Image...");
    EXPECT_EQ(watch(2, 1, 6), "");  // unchanged: nothing again
    EXPECT_EQ(watch(7, 1, 6, 0, 23), "Lumisight:\nFound 23 Stars.\nSolving Plate...");
    EXPECT_EQ(watch(8, 1, 6, 3), "");
    EXPECT_EQ(watch(8, 2, 6, 0), "Lumisight:\nSolved Plate!");
    EXPECT_EQ(watch(1, 2, 6), "");  // moving is told only in the automatic alignment

    // Errors: a failed capture in manual alignment asks for a new position and re-arms; a lost
    // camera stops the engine.
    EXPECT_EQ(watch(9, 2, 6, 2),
              "Lumisight Error:\nAn error occurred. Move telescope to a new position and try "
              "again.");
    EXPECT_EQ(engine.cameraState, 0);
    watch(9, 2, 6, 1);
    EXPECT_EQ(message(),
              "Lumisight Error:\nError communicating to Lumisight camera. You will need to reconnect and "
              "start a new alignment.");
    EXPECT_EQ(engine.state, 0);

    // A good single reference below the required count only refreshes the status.
    watch(3, 3, 6);
    watch(3, 3, kLumisightSingleWell);
    EXPECT_EQ(panel->dravAlignState, 7);
    EXPECT_EQ(status(), "0 of 3 Aligned");
    // A poor one fails the alignment and clears the model.
    watch(3, 3, kLumisightSinglePoorly);
    EXPECT_EQ(status(), "Alignment Failed.");
    EXPECT_EQ(message(), "Alignment pointing error is too large. Please try another alignment.");
}

// After each poll the session tells the outcome of the camera engine's step the user started
// from the chart (a reference added or refused, a capture failed, a calibration finished) and
// stops the engine; failures during the panel's own alignment watch are the panel's to tell.
// A calibration without the autoguider asks for a new alignment, and its OK starts one.
TEST_F(AuxPanel, PollsTellTheOutcomeOfTheCameraEnginesStep)
{
    session->setAuxPanelHooks(panel->auxPanelHooks());
    ASSERT_EQ(connect(), ScopeSuccess);
    finishCommands();  // the panel's reads of the mount's settings
    preset->setScopeQVAlignmentType(3);  // after the mount's own settings were read
    LumisightRecord& engine = Lumisight();
    auto step = [&](int camera, int state, int result) {
        session->waitForLink();
        engine.cameraState = camera;
        engine.state = state;
        engine.resultCode = result;
        engine.nextTickMs = 1e300;  // the engine itself takes no step meanwhile
        alerts.clear();
        poll();
        session->waitForLink();
    };
    const std::string added =
        "Added Lumisight alignment\nreference: " + std::to_string(telescope->alignmentPointCount()) + " of 10";
    const struct {
        int camera, state, result;
        const char* title;
        std::string message;
    } cases[] = {
        {9, kLumisightAdding, kLumisightTooFewStars, "Operation Failed",
         "Lumisight Error:\nToo few stars found in image. Try at a new position."},
        {9, kLumisightCalibrating, kLumisightNoPosition, "Operation Failed",
         "Lumisight Error:\nError communicating to Lumisight camera. Check connection, or power-cycle the telescope."},
        {9, kLumisightAdding, 7, "Operation Failed",
         "Lumisight Error:\nUnspecified Error. There was a problem capturing an image to plate-solve. Try again at a "
         "new position."},
        {0, kLumisightAddedWell, 0, "Reference Added", added},
        {0, kLumisightAddedPoorly, 0, "Add Align Failed",
         "Alignment pointing error is too large. Please reconnect and try another alignment."},
    };
    for (const auto& c : cases) {
        activity = true;
        step(c.camera, c.state, c.result);
        ASSERT_EQ(alerts.size(), 1u) << c.title;
        EXPECT_EQ(alerts[0].title, c.title);
        EXPECT_EQ(alerts[0].message, c.message);
        EXPECT_EQ(engine.state, 0) << "the engine is stopped";
        EXPECT_FALSE(activity);
    }
    EXPECT_TRUE(std::filesystem::exists(app::ScopeControlViewController::corvantaAuxAlignmentFilePath()))
        << "an added reference is saved with the mount's alignment";
    step(9, kLumisightAligning, kLumisightTooFewStars);
    EXPECT_TRUE(alerts.empty()) << "the panel's alignment watch tells this one";

    AuxMountConfig().telCanDoLumisightAutoGuiderB = 1;
    step(0, kLumisightCalibrated, 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "You can now use your telescope. Tap OK to finish.");

    AuxMountConfig().telCanDoLumisightAutoGuiderB = 0;
    AuxMountConfig().telCanDoLumisightB = 0;
    engine.centreX = 612;
    engine.centreY = 455;
    preset->setScopeQVLumisightCalRequired(true);
    chart()->setTelescopeLocked(true);
    step(0, kLumisightCalibrated, 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Calibration Complete");
    EXPECT_EQ(alerts[0].message,
              "New calibration center: 612, 455\n\nA new Lumisight alignment is required. Tap OK to start a new "
              "Lumisight alignment, or tap Cancel to ignore the calibration.");
    ASSERT_EQ(alerts[0].actions.size(), 2u);
    alignPanelCalls.clear();
    alerts[0].actions[1].handler();  // "OK"
    EXPECT_FALSE(preset->scopeQVLumisightCalRequired());
    EXPECT_FALSE(chart()->telescopeLocked());
    EXPECT_TRUE(session->pollTimerRunning());
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_TRUE(alignPanelCalls.empty()) << "the alignment panel shows after a moment";
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_EQ(alignPanelCalls, std::vector<bool>{true});
}

// Texts of the walk that depend on the mount and the site: the position prompt follows the
// hemisphere and the wedge; the camera alignment errors read as the engine's codes.
TEST_F(AuxPanel, PromptsFollowHemisphereWedgeAndErrorCode)
{
    struct Row {
        double latitude;
        bool wedge;
        const char* text;
    };
    preset->setScopeQVAlignmentType(2);
    for (const Row& row : {Row{40, false,
                               "Manually move the scope so it is pointing North with the counterweight "
                               "down.  Tap OK when done."},
                           Row{40, true,
                               "Set telescope to the index marks. Optical tube should be level to the "
                               "base, pointing towards the South.  Tap OK when done."},
                           Row{-30, false,
                               "Manually move the scope so it is pointing South with the counterweight "
                               "down.  Tap OK when done."},
                           Row{-30, true,
                               "Set telescope to the index marks. Optical tube should be level to the "
                               "base, pointing towards the North.  Tap OK when done."}}) {
        SCOPED_TRACE(row.text);
        telescope->setSite(kLongitude, row.latitude * kDegree, 0);
        preset->setScopeQVWedgeAlignment(row.wedge);
        panel->dravAlignState = 4;
        panel->updateAlignStatus();
        EXPECT_EQ(message(), row.text);
        EXPECT_EQ(action(), "OK");
    }
    using P = app::ScopeControlViewController;
    EXPECT_EQ(P::lumisightAlignmentMessageForError(4), "Lumisight Auto Failed. No more auto align positions to try.");
    EXPECT_EQ(P::lumisightAlignmentMessageForError(2), "Lumisight Error:\nToo few stars found in image. (error 2)");
    EXPECT_EQ(P::lumisightAlignmentMessageForError(7), "Lumisight Error:\nUnknown error. Will retry at new position");
}

// The focuser screen on the scripted focus motor: uncalibrated it only offers calibration; the
// calibration runs to its end through the session's poll, which writes the motor's limits into
// the preset; then targets outside the limits are refused with the error sound, and the knob
// turns a quarter turn into 250 steps that its release sends.
TEST_F(AuxPanel, FocuserCalibratesRefusesOutsideItsLimitsAndFollowsTheKnob)
{
    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.axes[2].position = peer.axes[2].target = 20000;
    }
    connectAndAlign();
    ASSERT_TRUE(telescope->hasFocuser());
    std::vector<std::string> screenSounds, haptics;
    app::ScopeFocuserControlViewController screen(*session, [this] { return preset; });
    screen.setSoundPlayer([&](const std::string& s) { screenSounds.push_back(s); });
    screen.setHapticPlayer([&](const std::string& h) { haptics.push_back(h); });
    screen.resize(420, 560);
    screen.show();
    finishCommands();  // the motor's state, read on the link queue
    EXPECT_EQ(screen.statusText(), "Calibration Required");
    EXPECT_EQ(screen.focuserCalibrateButton()->text().toStdString(), "Calibrate Focus Motor");
    EXPECT_FALSE(screen.focuserMoveToButton()->isEnabled());
    EXPECT_FALSE(screen.focusKnobControl()->isEnabled());

    screen.calibrateButtonTapped();
    finishCommands();
    EXPECT_EQ(screen.focuserCalibrateButton()->text().toStdString(), "Cancel Calibration");
    EXPECT_EQ(screen.statusText().rfind("Calibration ", 0), 0u);
    EXPECT_FALSE(screen.fineAdjustButton(2)->isEnabled());
    // The session's poll follows the calibration (a real-time bound only limits a failure).
    for (int i = 0; i < 200 && performAndWait([](CTelescope& t) { return AuxFocuserIsCalibrating(t); }); i++) {
        telescope->auxFocuserNextPollMs = 0;
        poll();
    }
    telescope->auxFocuserNextPollMs = 0;
    poll();  // the poll after the end writes the limits
    screen.observePresetValues();
    finishCommands();
    EXPECT_EQ(preset->scopeFocusMotorPositionMin(), 1000);
    EXPECT_EQ(preset->scopeFocusMotorPositionMax(), 60000);
    EXPECT_EQ(screen.focuserCalibrateButton()->text().toStdString(), "Re-Calibrate Focus Motor");
    EXPECT_TRUE(screen.focuserMoveToButton()->isEnabled());
    ASSERT_NE(preset->scopeFocusMotorPosition(), -1);

    // Outside the limits: the field shows the limit, the error sound plays, nothing moves.
    peer.takeLog();
    screen.moveToPosition(70000);
    EXPECT_EQ(screen.focuserMoveToTextField()->text().toStdString(), "60000");
    EXPECT_EQ(screenSounds, std::vector<std::string>{"ScopeError.mp3"});
    EXPECT_EQ(haptics, std::vector<std::string>{"error"});
    for (const auto& r : peer.takeLog()) EXPECT_FALSE(r.destination == AuxFocusMotor && r.command == 2);

    // The knob: the first change only records the angle; a quarter turn shows 250 steps more and
    // its release moves there.
    preset->setScopeFocusMotorPosition(30000);
    screen.knobPositionChanged(1.0);
    EXPECT_EQ(screen.focusKnobPosition(), 1.0f);
    EXPECT_EQ(screen.focuserMoveToTextField()->text().toStdString(), "60000");
    screen.knobPositionChanged(1.0 + M_PI / 2);
    EXPECT_EQ(screen.focuserMoveToTextField()->text().toStdString(), "30250");
    screen.knobRotationFinished(1.0 + M_PI / 2);
    finishCommands();
    int32_t target = 0;
    EXPECT_TRUE(performAndWait([&target](CTelescope& t) { return AuxFocuserTarget(t, &target) ? 1 : 0; }));
    EXPECT_EQ(target, 30250);
    EXPECT_EQ(haptics.back(), "success");
    EXPECT_EQ(screen.statusText(), "Moving to 30250");

    savePictures(screen, "focuser", [&screen] { screen.applyTheme(); });
}

// The chart's telescope controls: the toggle hides a shown panel even in orbit mode and without
// presets; a request without a preset gets the presets alert; the panel sits above the toolbar,
// no wider than its design width in landscape; the focuser needs an open telescope with a
// focuser; and the alignment panel of an equatorial alignment forces the meridian line only
// while it is shown.
TEST_F(AuxPanel, ChartControlsToggleAlertAndPlaceThePanel)
{
    bool scopeVisible = false, landscape = false, meridian = false;
    std::vector<bool> buttonShown;
    app::ChartScopeControls::Screen screen;
    screen.chartView = host.get();
    screen.toolbarFrame = [] { return QRect(0, 430, 800, 50); };
    screen.setScopeButtonShown = [&](bool shown) { buttonShown.push_back(shown); };
    screen.setScopeControlVisible = [&](bool v) { scopeVisible = v; };
    screen.landscapeOrTablet = [&] { return landscape; };
    screen.meridianShown = [&] { return meridian; };
    screen.setMeridianShown = [&](bool on) { meridian = on; };
    app::EquipmentSettings::Ptr selected;
    app::ChartScopeControls controls(
        *session, [&] { return selected; }, screen);

    controls.toggleScopeControlView(host.get());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "No Telescope Presets");
    // The message names no menu path (the one it named does not exist); its button opens the list.
    EXPECT_EQ(alerts[0].message, "You must create a telescope preset before attempting to connect.");
    EXPECT_EQ(alerts[0].actions[0].title, "Add Preset");
    EXPECT_FALSE(controls.scopeControlsVisible());

    selected = preset;
    controls.toggleScopeControlView(host.get());
    ASSERT_TRUE(controls.scopeControlsVisible());
    EXPECT_TRUE(scopeVisible);
    app::ScopeControlViewController* shown = controls.scopeControlViewController();
    EXPECT_EQ(shown->geometry().bottom() + 1, 430 - 8);
    EXPECT_EQ(shown->width(), 800);
    selected = nullptr;
    controls.toggleScopeControlView(host.get());  // hides without asking for a preset
    EXPECT_FALSE(controls.scopeControlsVisible());
    EXPECT_FALSE(scopeVisible);
    EXPECT_EQ(buttonShown, (std::vector<bool>{true, false}));

    landscape = true;
    selected = preset;
    controls.showScopeControl(true);
    EXPECT_LE(shown->width(), app::ChartScopeControls::designWidth());

    controls.showFocuserControlView(host.get());
    EXPECT_EQ(alerts.back().title, "No Focuser Found");

    // Hiding the alignment panel when it is not shown brings the control panel back.
    controls.showQVAlignPanel(false);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(meridian);
}

// The chart controls move on the run loop's clock: the panel fades in and out over 0.5 s (taking
// no clicks while it fades out), the alignment panel rises into its place over 0.75 s with the
// rate panel riding above it and slides away again, and showing the panel closes an open date
// editor and the time-flow bar.
TEST_F(AuxPanel, ChartControlsFadeAndSlideOnTheLoopClock)
{
    fnd::RunLoop& loop = fnd::RunLoop::main();
    int editorDismissals = 0, timeFlowHides = 0;
    bool timeFlowShown = true;
    app::ChartScopeControls::Screen screen;
    screen.chartView = host.get();
    screen.toolbarFrame = [] { return QRect(0, 430, 800, 50); };
    screen.dismissTimeDateEditor = [&] { ++editorDismissals; };
    screen.timeFlowVisible = [&] { return timeFlowShown; };
    screen.hideTimeFlow = [&] {
        ++timeFlowHides;
        timeFlowShown = false;
    };
    app::ChartScopeControls controls(
        *session, [this] { return preset; }, screen);

    controls.showScopeControl(true);
    EXPECT_EQ(editorDismissals, 1);
    EXPECT_EQ(timeFlowHides, 1);
    app::ScopeControlViewController* shown = controls.scopeControlViewController();
    ASSERT_TRUE(shown->isVisible());
    EXPECT_EQ(kit::LoopAnimation::opacity(shown), 0);
    loop.runFor(0.25);
    EXPECT_NEAR(kit::LoopAnimation::opacity(shown), 0.5, 0.05);
    loop.runFor(0.3);
    EXPECT_NEAR(kit::LoopAnimation::opacity(shown), 1, 1e-9);

    controls.showScopeControl(false);
    EXPECT_FALSE(controls.scopeControlsVisible());
    loop.runFor(0.25);
    EXPECT_TRUE(shown->isVisible()) << "still fading";
    EXPECT_NEAR(kit::LoopAnimation::opacity(shown), 0.5, 0.05);
    EXPECT_TRUE(shown->testAttribute(Qt::WA_TransparentForMouseEvents));
    loop.runFor(0.3);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_NEAR(kit::LoopAnimation::opacity(shown), 1, 1e-9) << "ready for the next show";

    // A show during the fade out keeps the panel, fading back in from where it was.
    controls.showScopeControl(true);
    loop.runFor(0.6);
    controls.showScopeControl(false);
    loop.runFor(0.2);
    const double faded = kit::LoopAnimation::opacity(shown);
    controls.showScopeControl(true);
    EXPECT_NEAR(kit::LoopAnimation::opacity(shown), faded, 1e-9);
    EXPECT_FALSE(shown->testAttribute(Qt::WA_TransparentForMouseEvents));
    loop.runFor(1);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_NEAR(kit::LoopAnimation::opacity(shown), 1, 1e-9);

    // The alignment panel rises from one height below its place to 8 points above the toolbar.
    QWidget* align = shown->qvAlignMainView();
    QWidget* rates = shown->ratePanel();
    const int x = (800 - align->width()) / 2, y = 430 - align->height() - 8;
    const int rateX = (800 - rates->width()) / 2, rateY = y - rates->height() - 8;
    const QPoint rateFrom = rates->pos();
    controls.showQVAlignPanel(true);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(align->pos(), QPoint(x, y + align->height()));
    // Halfway through (within a refresh's step of the way).
    loop.runFor(0.375);
    EXPECT_NEAR(align->y(), y + align->height() / 2.0, 0.03 * align->height() + 1);
    EXPECT_NEAR(rates->y(), (rateFrom.y() + rateY) / 2.0, 0.03 * std::abs(rateFrom.y() - rateY) + 1);
    loop.runFor(0.4);
    EXPECT_EQ(align->pos(), QPoint(x, y));
    EXPECT_EQ(rates->pos(), QPoint(rateX, rateY));

    // And slides down by its own height; then the control panel is back.
    controls.showQVAlignPanel(false);
    loop.runFor(0.375);
    EXPECT_TRUE(align->isVisible());
    EXPECT_NEAR(align->y(), y + align->height() / 2.0, 0.03 * align->height() + 1);
    EXPECT_FALSE(shown->isVisible());
    loop.runFor(0.4);
    EXPECT_FALSE(align->isVisible());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(rates->y(), shown->y() - rates->height());
}

// On a mount with the camera autoguider the autoguider strip (under the status bar, across the
// chart) and the status strip (under it, between the pads) fade in and out with the pads over
// 0.25 s on the loop clock; the status strip shows only while the camera senses stars, at once.
TEST_F(AuxPanel, AutoguiderStripsFadeWithThePads)
{
    fnd::RunLoop& loop = fnd::RunLoop::main();
    app::ScopeControlViewController::ChartHooks hooks;
    hooks.statusBarFrame = [] { return QRect(0, 0, 800, 30); };
    panel->setChartHooks(std::move(hooks));
    connectAndAlign();
    loop.runFor(0.3);
    QWidget* guider = panel->lmagStatusView();
    QWidget* status = panel->lumisightStatusView();
    EXPECT_FALSE(guider->isVisible()) << "this mount has no autoguider";

    // The engine's globals belong to the link queue, where the polls read them.
    performAndWait([](CTelescope&) {
        AuxMountConfig().telCanDoLumisightAutoGuiderB = 1;
        return 0;
    });
    panel->connectionChangedB();
    finishCommands();
    panel->hideSlewButtons();
    loop.runFor(0.3);
    panel->showSlewButtons();
    loop.runFor(0.125);
    ASSERT_TRUE(guider->isVisible());
    EXPECT_NEAR(kit::LoopAnimation::opacity(guider), 0.5, 0.1);
    EXPECT_FALSE(status->isVisible()) << "the camera senses no stars";
    loop.runFor(0.15);
    EXPECT_NEAR(kit::LoopAnimation::opacity(guider), 1, 1e-9);
    EXPECT_EQ(guider->geometry(), QRect(8, 38, 800 - 16, guider->height()));

    // Star sensing: the status strip comes at once, placed between the pads. No poll runs
    // meanwhile, so that the engine keeps the state the test gives it.
    session->stopScopeUpdateTimer();
    finishCommands();
    performAndWait([](CTelescope&) {
        Lumisight().cameraState = 2;
        Lumisight().state = kLumisightIdle;
        return 0;
    });
    panel->updateLumisightAutoGuiderUI();
    finishCommands();
    ASSERT_TRUE(status->isVisible());
    const int pad = panel->slewButtonsLeft()->width();
    EXPECT_EQ(status->geometry(),
              QRect(pad + 8, guider->y() + guider->height() + 8, 800 - 2 * pad - 16, status->height()));
    EXPECT_EQ(panel->lmagTrackingLabel()->text().toStdString(), "Start Guiding");
    savePictures(*host, "autoguider-strips", [this] { panel->applyTheme(); });

    panel->hideSlewButtons();
    loop.runFor(0.125);
    for (QWidget* w : {guider, status}) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_NEAR(kit::LoopAnimation::opacity(w), 0.5, 0.1);
        EXPECT_TRUE(w->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    loop.runFor(0.15);
    for (QWidget* w : {guider, status}) {
        EXPECT_FALSE(w->isVisible());
        EXPECT_NEAR(kit::LoopAnimation::opacity(w), 1, 1e-9);
    }

    // Both come back with the pads (the camera still senses stars), and a disconnect fades them
    // out with the pads.
    panel->showSlewButtons();
    loop.runFor(0.3);
    EXPECT_TRUE(guider->isVisible());
    EXPECT_TRUE(status->isVisible());
    session->disconnectScope();
    loop.runFor(0.125);
    EXPECT_TRUE(guider->isVisible());
    EXPECT_NEAR(kit::LoopAnimation::opacity(guider), 0.5, 0.1);
    loop.runFor(0.15);
    EXPECT_FALSE(guider->isVisible());
    EXPECT_FALSE(status->isVisible());
    performAndWait([](CTelescope&) {
        Lumisight() = LumisightRecord{};
        AuxMountConfig().telCanDoLumisightAutoGuiderB = 0;
        return 0;
    });
}

// The hand-control settings without a Wi-Fi AUX mount: only the preset's rows; the slew limits
// never cross; closing saves the preset and sends nothing.
TEST_F(AuxPanel, ScopeSetupWithoutAMountShowsThePresetsRowsOnly)
{
    int saves = 0;
    app::ScopeGatewiseViewController screen(*session, preset);
    screen.setPresetSaver([&](const app::EquipmentSettings::Ptr&) { ++saves; });
    EXPECT_EQ(screen.sectionTitles(),
              (std::vector<std::string>{"Tracking Rate", "Alignment", "Slew Limits", "Anti-Backlash",
                                        "Reverse Approach Direction", "Advanced"}));
    EXPECT_EQ(screen.rowTitles(1),
              (std::vector<std::string>{"Align Using Pivorant", "Align Using Manual Align", "Hibernate Enabled"}));
    EXPECT_EQ(screen.rowTitles(2), (std::vector<std::string>{"Minimum", "Maximum"}));
    EXPECT_EQ(screen.rowTitles(3), (std::vector<std::string>{"Azimuth", "Altitude"}));
    EXPECT_EQ(screen.rowTitles(5), std::vector<std::string>{"Cord Wrap Enabled"});

    screen.sliderOf(screen.rowWithTitle("Maximum"))->setValue(4000);
    screen.sliderOf(screen.rowWithTitle("Minimum"))->setValue(6050);  // above the maximum
    EXPECT_EQ(preset->scopeQVSlewLimitMin(), 40);
    EXPECT_EQ(screen.rowWithTitle("Minimum")->detailTextLabel()->text().toStdString(), "60\u00ba");
    screen.sliderOf(screen.rowWithTitle("Maximum"))->setValue(1000);  // below the minimum
    EXPECT_EQ(preset->scopeQVSlewLimitMax(), 40);

    screen.tableView_didSelectRowAtIndexPath(1, 1);  // "Align Using Manual Align"
    EXPECT_EQ(preset->scopeQVAlignmentType(), 1);
    peer.takeLog();
    screen.viewWillDisappear();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(screen.needsSave());  // kept until it closes with the telescope open
    EXPECT_TRUE(peer.takeLog().empty());
    EXPECT_EQ(app::ScopeGatewiseViewController::batteryStatusText(true, 12.345, 7, 9), " - 12.35V ()");
    EXPECT_EQ(app::ScopeGatewiseViewController::batteryStatusText(true, 11.5, 2, 1), "Charging - 11.50V (High)");
}

// A German equatorial mount (model 0, with software RA limits): its rows replace the altazimuth
// ones; the RA limit switch greys its sliders; "Set Home Position" stores the mount's axes; and
// closing writes the user settings and applies the preset's options to the mount.
TEST_F(AuxPanel, ScopeSetupOfAGermanMountWritesTheMountOnClosing)
{
    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.model = 0;
    }
    preset->setScopeQVTelescopeModel(0);
    preset->setScopeQVAlignmentType(2);
    panel->connectScope(false);
    finishCommands();  // the alignment file is read on the link queue before the connection starts
    fnd::RunLoop::main().runUntil([this] { return !session->connectingScope(); }, 60);
    ASSERT_TRUE(session->scopeOpen());
    app::ScopeGatewiseViewController screen(*session, preset);
    finishCommands();  // the rows follow the mount's configuration, read on the link queue
    int saves = 0;
    screen.setPresetSaver([&](const app::EquipmentSettings::Ptr&) { ++saves; });
    std::vector<std::string> screenAlerts;
    screen.setAlertHandler([&](const std::string& m) { screenAlerts.push_back(m); });
    EXPECT_TRUE(screen.telescopeConfig().telIsGemB);
    for (const char* shown :
         {"Track RA Only", "GoTo Home Position", "Set Home Position", "Align Using Equatorial Align", "RA", "Dec",
          "Software RA Limits", "RA East", "RA West"}) {
        bool found = false;
        for (size_t s = 0; s < screen.sectionTitles().size(); s++)
            for (const std::string& title : screen.rowTitles(int(s))) found = found || title == shown;
        EXPECT_TRUE(found) << shown;
    }
    for (const char* hidden : {"Align Using Pivorant", "Cord Wrap Enabled", "Azimuth"})
        for (size_t s = 0; s < screen.sectionTitles().size(); s++)
            for (const std::string& title : screen.rowTitles(int(s))) EXPECT_NE(title, hidden);

    auto* raLimits = dynamic_cast<kit::SwitchedTableViewCell*>(screen.rowWithTitle("Software RA Limits"));
    ASSERT_NE(raLimits, nullptr);
    raLimits->onOffSwitch()->setChecked(true);
    EXPECT_TRUE(screen.sliderOf(screen.rowWithTitle("RA East"))->isEnabled());
    raLimits->onOffSwitch()->setChecked(false);
    EXPECT_FALSE(screen.sliderOf(screen.rowWithTitle("RA West"))->isEnabled());

    setAxes(1.0, 0.5);
    const std::vector<std::string> utilities = screen.rowTitles(0);
    const auto at = std::find(utilities.begin(), utilities.end(), "Set Home Position") - utilities.begin();
    screen.tableView_didSelectRowAtIndexPath(0, int(at));
    finishCommands();
    EXPECT_NEAR(preset->scopeQVHomePositionRA(), 1.0, 1e-4);
    EXPECT_NEAR(preset->scopeQVHomePositionDec(), 0.5, 1e-4);

    screen.resize(460, 1400);
    savePictures(screen, "scope-setup-gem", [&screen] { screen.applyTheme(); });

    screen.sliderOf(screen.rowWithTitle("RA"))->setValue(4200);
    peer.takeLog();
    screen.viewWillDisappear();
    finishCommands();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(screenAlerts.empty());
    bool backlashWritten = false;
    for (const auto& r : peer.takeLog())
        backlashWritten =
            backlashWritten || (r.destination == 0x10 && r.command == 16 && !r.data.empty() && r.data[0] == 42);
    EXPECT_TRUE(backlashWritten);
}

// The arrow keys reaching the chart drive the pads; the window going inactive releases them.
TEST_F(AuxPanel, ArrowKeysDriveThePadsAndADeactivatedWindowStopsThem)
{
    connectAndAlign();
    panel->showSlewButtons();
    QWidget chartWidget(host.get());
    panel->watchKeysAndFocusOf(&chartWidget);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(&chartWidget, &up);
    EXPECT_NE(panel->slewButtonsRight()->currentMoveDirectionNS() | panel->slewButtonsRight()->currentMoveDirection(),
              0);
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&chartWidget, &deactivate);
    EXPECT_EQ(panel->slewButtonsRight()->currentMoveDirectionNS() | panel->slewButtonsRight()->currentMoveDirection(),
              0);
}

// With every answer of the mount 2 s late, every button of the control panel (its bar, the More
// panel, the slew rate, the go to coordinates box and the pads), of its alignment walk, of the
// focuser screen, and every row and switch of the scope setup screen hands its command to the
// session's link queue and returns: the window's loop keeps turning until every result has come
// back. Each press runs as an event of its own and is timed (how long it holds the loop), as is
// the longest stall of each screen's run; both are printed. A wait on the mount would hold the
// loop at least 2 s. The buttons found on the control panel's host are all in the table.
TEST_F(AuxPanel, EveryButtonLeavesTheLoopFreeWhileTheMountTakesTwoSeconds)
{
    constexpr int kMountDelayMs = 2000;
    constexpr double kLongestStallMs = kMountDelayMs / 4.0;
    const std::vector<uint16_t> bodies = pickThreeBodies();
    ASSERT_EQ(bodies.size(), 3u);
    connectAndAlign();
    finishCommands();
    session->stopScopeUpdateTimer();
    selectAndCentre(bodies[0]);
    panel->showSlewButtons();
    telescope->wifiModuleType = 1;  // the link waits 3 s for a reply, not the direct module's 150 ms
    peer.faultNext(AuxMountPeer::Fault::Delay, 1 << 20, kMountDelayMs);
    auto idle = [this] { return session->commandsPending() == 0 && session->screenCommandsPending() == 0; };

    // One press: a button clicked (it must be enabled, or the press would test nothing), or what
    // a row, a pad or the knob does when touched.
    struct Press {
        std::string name;
        std::function<void()> press;
    };
    std::set<QAbstractButton*> pressed;
    auto click = [&pressed](const std::string& name, QAbstractButton* button) {
        return Press{name, [name, button, &pressed] {
                         ASSERT_NE(button, nullptr) << name;
                         EXPECT_TRUE(button->isEnabled()) << name;
                         pressed.insert(button);
                         button->click();
                     }};
    };
    // Runs the presses one event after another and then until every command has come back and
    // the screen has settled, after checking that the mount did take its time (when they reach
    // the mount); answers the longest stall.
    auto run = [&](
                   const char* screen, const std::vector<Press>& presses, bool reachesMount = true,
                   const std::function<bool()>& settled = [] { return true; }) {
        std::vector<double> held(presses.size(), 0);
        size_t next = 0;
        std::function<void()> pressNext = [&] {
            if (next == presses.size()) return;
            QElapsedTimer press;
            press.start();
            presses[next].press();
            held[next++] = double(press.nsecsElapsed()) / 1e6;
            QTimer::singleShot(0, [&] { pressNext(); });
        };
        QElapsedTimer clock;
        clock.start();
        const double stall = LongestStall(
            pressNext, [&] { return settled() && next == presses.size() && idle(); }, 300000);
        std::printf("longest stall, %s: %.1f ms (run %.1f s)\n", screen, stall, double(clock.elapsed()) / 1000);
        EXPECT_LT(stall, kLongestStallMs) << screen;
        for (size_t i = 0; i < presses.size(); i++) {
            std::printf("  %-34s %6.1f ms\n", presses[i].name.c_str(), held[i]);
            EXPECT_LT(held[i], kLongestStallMs) << screen << ": " << presses[i].name;
        }
        if (reachesMount) {
            EXPECT_GE(clock.elapsed(), kMountDelayMs) << screen << ": no command reached the mount";
        }
        EXPECT_TRUE(idle()) << screen;
        return stall;
    };
    // The alert a press asked for answered with its first action that is not the cancel.
    auto answerAlert = [this](const std::string& name) {
        return Press{name, [this, name] {
                         ASSERT_FALSE(alerts.empty()) << name;
                         const app::SessionAlert alert = alerts.back();
                         alerts.clear();
                         for (const auto& action : alert.actions)
                             if (action.style != app::SessionAlert::Style::Cancel && action.handler) {
                                 action.handler();
                                 return;
                             }
                     }};
    };
    auto touchPad = [](const std::string& name, app::SplitSlewButtons* pad, bool upper) {
        return Press{name, [pad, upper] {
                         // The pads send their moves a moment later, on the loop's clock.
                         pad->handleTouchBegan(QPointF(pad->width() / 2.0, pad->height() * (upper ? 0.25 : 0.75)));
                         fnd::RunLoop::main().runFor(0.1);
                         pad->handleTouchEnded();
                         fnd::RunLoop::main().runFor(0.1);
                     }};
    };

    kit::KVSegmentedControl* rate = panel->slewRateControl();
    run("control",
        {click("Slew Rate (its title)", rate->segmentAt(0)), click("Slew Rate 1", rate->segmentAt(1)),
         click("Slew Rate 2", rate->segmentAt(2)), click("Slew Rate 3", rate->segmentAt(3)),
         click("Slew Rate 4", rate->segmentAt(4)), touchPad("left pad, upper half", panel->slewButtonsLeft(), true),
         touchPad("left pad, lower half", panel->slewButtonsLeft(), false),
         touchPad("right pad, upper half", panel->slewButtonsRight(), true),
         touchPad("right pad, lower half", panel->slewButtonsRight(), false), click("GoTo", panel->goToButton()),
         click("Align", panel->alignButton()), answerAlert("Align: the alert's Align"),
         click("Lock", panel->lockButton()), click("Unlock", panel->lockButton()), click("More", panel->moreButton()),
         click("Reverse N/S on", panel->reverseNSSwitch()), click("Reverse N/S off", panel->reverseNSSwitch()),
         click("Reverse E/W on", panel->reverseEWSwitch()), click("Reverse E/W off", panel->reverseEWSwitch())});
    // Work queued on the link without a result for the screen (a stop, a close) has reached the
    // mount once a command queued after it has come back.
    const Press drainLink{"(the link drained)", [this] { session->perform([](CTelescope&) { return 0; }); }};
    // The go to coordinates box opens from the More panel; its sign buttons and Cancel ask
    // nothing of the mount, its GoTo closes the box and slews the mount (as the box also does in
    // GoToWithoutWaiting.FromTheGoToScreen).
    ASSERT_TRUE(panel->goToRADecButton());
    telescope->isSlewing = false;  // the last slew has ended, as a poll finds: the box opens
    QPointer<QWidget> openedBox;
    auto boxButton = [this, &openedBox](const std::string& name, const QString& text) {
        return Press{name, [this, &openedBox, name, text] {
                         app::GoToCoordsViewController* box = panel->goToCoordsViewController();
                         ASSERT_NE(box, nullptr) << name;
                         openedBox = box;
                         for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
                             if (b->text() == text) {
                                 EXPECT_TRUE(b->isEnabled()) << name;
                                 b->click();
                             }
                     }};
    };
    run("control: go to coordinates",
        {click("More", panel->moreButton()), click("GoTo RA/Dec", panel->goToRADecButton()),
         boxButton("the box's -", "-"), boxButton("the box's +", "+"), boxButton("the box's Cancel", "Cancel")},
        false);
    // The box's GoTo: half a second later on the loop's clock the box closes, handing the slew
    // to the link queue.
    telescope->isSlewing = false;
    peer.takeLog();
    // The box aims at the first body (above the horizon), written as a user types it.
    const Press aimBox{"the box's fields", [&] {
                           app::GoToCoordsViewController* box = panel->goToCoordsViewController();
                           ASSERT_NE(box, nullptr);
                           const SkyObjectID id = sky.bodyID(bodies[0]);
                           chart()->setSelectedObject(&id);
                           double ra = 0, dec = 0;
                           ASSERT_TRUE(session->selectedObjectJ2000(&ra, &dec));
                           chart()->mechanics().fundamentalToEquatorialLonLat(&ra, &dec, ra, dec);
                           const double turn = std::fmod(ra, 2 * M_PI);
                           const double s = std::round((turn < 0 ? turn + 2 * M_PI : turn) / (2 * M_PI) * 86400);
                           const double d = std::round(std::fabs(dec) / kDegree * 3600);
                           const double values[] = {
                               std::floor(s / 3600), std::fmod(std::floor(s / 60), 60), std::fmod(s, 60),
                               std::floor(d / 3600), std::fmod(std::floor(d / 60), 60), std::fmod(d, 60)};
                           for (int f = 0; f < app::GoToCoordsViewController::FieldCount; f++)
                               box->field(app::GoToCoordsViewController::Field(f))->setText(QString::number(values[f]));
                           box->decPosNegControl()->setSelectedSegmentIndex(dec < 0 ? 0 : 1);
                       }};
    const double boxStall = run("control: the go to coordinates box's GoTo",
                                {click("More", panel->moreButton()), click("GoTo RA/Dec", panel->goToRADecButton()),
                                 aimBox, boxButton("the box's GoTo", "GoTo")},
                                true, [this] {
                                    fnd::RunLoop::main().runFor(0.05);  // the box's go to waits on the loop's clock
                                    return panel->goToCoordsViewController() == nullptr;
                                });
    // Its loop stays free as the screens' presses do, well inside a frame's budget however loaded
    // the machine (the thread's own stall, its run-queue delay left out). Under the sanitizers,
    // which slow every computation several times, the bound is the screens' own: far from the
    // mount's two seconds.
    EXPECT_LT(boxStall, peakmemory::kUnderSanitizer ? kLongestStallMs : 50.0);
    bool slewed = false;
    for (const auto& r : peer.takeLog())
        slewed = slewed || ((r.destination == AuxAzmMotor || r.destination == AuxAltMotor) &&
                            (r.command == 2 || r.command == 23));  // a fast or a slow go to
    EXPECT_TRUE(slewed) << "the box's GoTo reached the mount";
    run("control: stop", {Press{"GoTo",
                                [&] {
                                    telescope->isSlewing = false;  // the last slew has ended, as a poll finds
                                    panel->goToButton()->click();
                                }},
                          Press{"Stop",
                                [&] {
                                    telescope->isSlewing = true;  // as a poll finds it
                                    panel->goToButton()->click();
                                }},
                          drainLink});
    run("control: polar alignment", {click("More", panel->moreButton()), click("HVPA", panel->hvpaButton())}, false);
    alerts.clear();

    run("alignment", {click("Enter", panel->qvAlignAlignButton()), click("Align", panel->qvAlignAlignButton()),
                      click("autoguider tracking", panel->lmagTrackingButton()),
                      click("Cancel", panel->qvAlignCancelOrDoneButton())});
    EXPECT_EQ(telescope->alignmentPointCount(), 2) << "the bar's Align and the walk's Align each synced";
    alerts.clear();

    // Every button of the panel's host was pressed, but the connection's (pressed last).
    for (QAbstractButton* b : host->findChildren<QAbstractButton*>())
        if (b != panel->connectButton() && b != panel->disconnectButton() &&
            b->objectName() != "qt_toolbar_ext_button" && !(openedBox && openedBox->isAncestorOf(b)))
            EXPECT_TRUE(pressed.count(b)) << b->metaObject()->className() << " " << b->text().toStdString();

    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.focusCalibrated = true;  // the move buttons are enabled for a calibrated motor
    }
    auto focuser = std::make_unique<app::ScopeFocuserControlViewController>(*session, [this] { return preset; });
    focuser->show();
    run("focuser", {click("Calibrate Focus Motor", focuser->focuserCalibrateButton())});
    EXPECT_EQ(focuser->statusText().rfind("Calibration ", 0), 0u);
    run("focuser", {click("Cancel Calibration", focuser->focuserCalibrateButton())});
    run("focuser", {click("Move", focuser->focuserMoveToButton()), click("-10", focuser->fineAdjustButton(0)),
                    click("-1", focuser->fineAdjustButton(1)), click("+1", focuser->fineAdjustButton(2)),
                    click("+10", focuser->fineAdjustButton(3)), Press{"the knob turned and let go", [&focuser] {
                                                                          focuser->knobPositionChanged(0.5);
                                                                          focuser->knobRotationFinished(0.5);
                                                                      }}});
    for (QAbstractButton* b : focuser->findChildren<QAbstractButton*>())
        if (!b->inherits("QTableCornerButton"))  // the table's own corner, no button of the screen
            EXPECT_TRUE(pressed.count(b)) << b->metaObject()->className() << " " << b->text().toStdString();
    focuser.reset();

    // The setup screen: every row touched and every switch flipped, then closed (which writes
    // the mount). The mount's configuration was read when it connected.
    std::unique_ptr<app::ScopeGatewiseViewController> setup;
    run("setup", {Press{"open", [&] { setup = std::make_unique<app::ScopeGatewiseViewController>(*session, preset); }}},
        false);
    std::vector<Press> rows;
    for (size_t s = 0; s < setup->sectionTitles().size(); s++) {
        const std::vector<std::string> titles = setup->rowTitles(int(s));
        for (size_t r = 0; r < titles.size(); r++) {
            auto* cell = setup->rowWithTitle(titles[r]);
            if (auto* switched = dynamic_cast<kit::SwitchedTableViewCell*>(cell))
                rows.push_back(click(titles[r] + " (switch)", switched->onOffSwitch()));
            rows.push_back(
                Press{titles[r], [&setup, s, r] { setup->tableView_didSelectRowAtIndexPath(int(s), int(r)); }});
        }
    }
    rows.push_back(Press{"close", [&setup] { setup->viewWillDisappear(); }});
    run("setup", rows);
    EXPECT_FALSE(setup->needsSave());
    setup.reset();

    // Last, the connection: Disconnect asks its questions and closes on the link queue, Connect
    // asks whether to align and opens it again. Each question is answered with the choice named
    // as the button (or first starting so), else its first choice that is not the cancel.
    auto answered = [this](const std::string& word) {
        while (!alerts.empty()) {
            const app::SessionAlert alert = alerts.front();
            alerts.erase(alerts.begin());
            const app::SessionAlert::Action* chosen = nullptr;
            for (const auto& action : alert.actions)
                if (action.handler && action.title == word) chosen = &action;
            for (const auto& action : alert.actions)
                if (!chosen && action.handler && action.title.rfind(word, 0) == 0) chosen = &action;
            for (const auto& action : alert.actions)
                if (!chosen && action.handler && action.style != app::SessionAlert::Style::Cancel) chosen = &action;
            if (chosen) chosen->handler();
        }
        return true;
    };
    telescope->isSlewing = false;
    // (the close runs on the link queue with no result to wait for)
    run("control: connection", {click("Disconnect", panel->disconnectButton())}, false, [&] {
        fnd::RunLoop::main().runFor(0.05);  // the panel's deferred steps run on the loop's clock
        return answered("Disconnect") && !session->scopeOpen() && panel->connectButton()->isEnabled();
    });
    run("control: connection", {click("Connect", panel->connectButton())}, true, [&] {
        fnd::RunLoop::main().runFor(0.05);
        return answered("Connect") && session->scopeOpen() && !session->connectingScope();
    });
}
