// The phone dock's mode on a chart drawn on a headless surface, with its screens on Qt's
// offscreen platform: the dock preset's telescope session (its sounds recorded), the synthetic
// camera, scripted motion sensors and a chart-screen widget that the alignment screen covers.
#pragma once

#include "AppCoreFixture.h"
#include "QtTestApplication.h"

#include <CradloChartMode.h>
#include <CradloScopeModels.h>
#include <CradloViewController.h>
#include <CTelescope.h>
#include <EquipmentSettings.h>
#include <KVAlertController.h>
#include <ScriptedMotionManager.h>
#include <SyntheticCameraSource.h>
#include <TelescopeSession.h>
#include <UserDefaults.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace docktest {

// Builds a phone dock mode around the chart from the base fixture, wired to a telescope session, a
// camera, motion input and recording callbacks that a test can inspect. SetUp clears saved
// settings and per-run flags, creates the session and then the mode, which borrows the other
// members through plain pointers and lambdas on this fixture. Tests connect through the session,
// drive the mode and read what was recorded. TearDown goes the other way, ending the mode before
// the things it borrows.
class DockFixture : public appfixture::ChartViewFixture {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        ChartViewFixture::SetUp();
        // A skip in the base SetUp leaves the pointers below null, and TearDown still runs
        // afterwards.
        if (IsSkipped()) return;
        fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
        // Stored values go first, so the initialisation that follows doesn't start from what an
        // earlier test saved.
        for (const char* key : kKeys) defaults.removeObjectForKey(key);
        app::CradloViewController::initCradloUserDefaults(fnd::UserDefaults::standard());
        app::CradloViewController::forgetFirstLoad();
        app::CradloChartMode::forgetRunFlags();
        app::LoadCradloScopeModels(ZENITHARA_SOURCE_DIR "/resources/CradloScopeModels.tsv");
        host = std::make_unique<QWidget>();
        host->resize(390, 844);
        // Qt reports a child widget as visible only while its ancestors are shown.
        host->show();
        statusLine = std::make_unique<QLabel>();
        preset = app::EquipmentSettings::createDefaultEquipmentSettings();
        preset->initForLumisightExplorer();
        telescope = std::make_unique<CTelescope>();
        telescope->commLogFlags = 0;
        // The lambda reads the member at each call, so a test can replace preset without
        // rebuilding the session.
        session = std::make_unique<app::TelescopeSession>(*telescope, *chart(), app::UserProfile::userProfile(),
                                                          [this] { return preset; });
        session->setAlertPresenter([](const app::SessionAlert&) {});
        app::DeviceAttitude level;
        // The identity matrix, meaning no rotation from the reference attitude.
        level.m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        motion.setAttitude(level);
        makeMode();
    }
    void TearDown() override
    {
        // The mode goes first because its services point at the session, host, status line and
        // controller released below.
        mode.reset();
        // Null when SetUp stopped at a skip. Disconnecting comes while the telescope and chart
        // still exist.
        if (session) session->disconnectScope();
        session.reset();
        host.reset();
        statusLine.reset();
        // Lets work already queued on the loop run before the base fixture takes the chart down.
        fnd::RunLoop::main().runUntilIdle();
        for (const char* key : kKeys) fnd::UserDefaults::standard().removeObjectForKey(key);
        ChartViewFixture::TearDown();
    }
    // The mode on the synthetic camera, or on the given one.
    void makeMode(app::CameraSource* source = nullptr)
    {
        app::CradloChartMode::Services s;
        s.controller = controller.get();
        s.screenHost = host.get();
        s.session = session.get();
        s.preset = [this] { return preset; };
        s.telescope = telescope.get();
        // Borrowed, not owned: a source passed in must outlive the mode.
        s.camera = source ? source : &camera;
        s.motion = &motion;
        s.fpsLabel = statusLine.get();
        s.playSound = [this](const std::string& name, float volume) { sounds.push_back({name, volume}); };
        s.showMessage = [this](const std::string& text, double) { messages.push_back(text); };
        s.launchCount = [this] { return launches; };
        s.checkForAnnouncement = [this] { ++announcementChecks; };
        // Copied here, unlike launches, which is read at each call. A test that sets recommended
        // must call makeMode again for it to count.
        s.recommendedObjects = recommended;
        // On a repeat call the new mode is constructed before the assignment destroys the old one.
        mode = std::make_unique<app::CradloChartMode>(std::move(s), fnd::UserDefaults::standard());
    }
    app::CradloViewController* screen() const { return mode->cradloViewController(); }
    // Connects the dock preset's telescope and waits for the attempt's end.
    void connectTelescope()
    {
        session->connectScope();
        // The wait ends on success, failure or the time limit, so the check below tells them
        // apart.
        fnd::RunLoop::main().runUntil([this] { return !session->connectingScope(); }, 60);
        ASSERT_TRUE(session->scopeOpen());
    }
    // The visible alert, or null.
    static kit::KVAlertController* visibleAlert()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* alert = dynamic_cast<kit::KVAlertController*>(widget); alert && alert->isVisible()) return alert;
        return nullptr;
    }
    // Chooses the visible alert's action of that title; false when there is none.
    static bool choose(const QString& title)
    {
        kit::KVAlertController* alert = visibleAlert();
        if (!alert) return false;
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == title) {
                // Returns right after the click's events are handled, without touching the alert
                // again, since its action may have closed it.
                button->click();
                QApplication::processEvents();
                return true;
            }
        return false;
    }
    static void closeAlerts()
    {
        // Searches afresh each round, because closing one alert can bring up another.
        while (kit::KVAlertController* alert = visibleAlert()) {
            alert->close();
            QApplication::processEvents();
        }
    }

    // Cleared both before and after each test; a test that writes another setting needs its key
    // added here.
    static constexpr const char* kKeys[] = {"AlwaysShowSetupAssistant", "CalibrationOffsetX", "CalibrationOffsetY",
                                            "CalibrationDate",          "CradloScopeModel",   "SaveCradloImages",
                                            "FakePlateSolve",           "NightExposure"};
    std::unique_ptr<QWidget> host;
    // The chart screen's status line, where the dock's status texts show.
    std::unique_ptr<QLabel> statusLine;
    app::EquipmentSettings::Ptr preset;
    std::unique_ptr<CTelescope> telescope;
    std::unique_ptr<app::TelescopeSession> session;
    app::SyntheticCameraSource camera{1280, 720, 20};
    app::ScriptedMotionManager motion{true, true};
    std::unique_ptr<app::CradloChartMode> mode;
    std::function<int(SkyObjectID*, int)> recommended;
    // Name and volume of each requested sound, in order; nothing is played.
    std::vector<std::pair<std::string, float>> sounds;
    std::vector<std::string> messages;
    long long launches = 10;
    int announcementChecks = 0;
};

}  // namespace docktest
