// The telescope session as the program makes it: the application delegate, launched on a headless
// window with the session's maker, owns a session on its own telescope and chart that connects to
// the selected preset of the user's equipment presets (here the scripted LX200 mount on
// loopback), after which the chart draws the reticle where the mount points; and the mount
// maker's app's answer, opened as a URL of the application, reaches the session's hand-off.
#include "MissingPeer.h"
#include "SessionFixture.h"

#include <AudioPlayer.h>
#include <CloudServer.h>
#include <EquipmentPresets.h>
#include <EquipmentScreens.h>
#include <EquipmentSettingsListViewController.h>
#include <KVAlertController.h>
#include <LaunchOptions.h>
#include <QtTestApplication.h>
#include <ScreenDirectory.h>
#include <SynScanHandOff.h>
#include <TelescopeResults.h>
#include <User.h>
#include <UserProfile.h>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace sessiontest;
using app::EquipmentSettings;
using app::TelescopeSession;

namespace {

// Berlin on a December evening: M31 stands high in a dark sky.
constexpr const char* kEvening = "2026-12-15T19:00Z";

class ApplicationSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/SolarSystem.skydat"))
            SKIP_MISSING_PEER() << "no built catalogues";
        fnd::RunLoop::main().useVirtualClock();
        app::SetExecutablePath(ZENITHARA_BINARY_DIR "/zenithara");
        window = ui::Window::createHeadless(400, 300);
        if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";

        // The user's presets in a local store, signed out and without a server.
        cloud::Client::Configuration c;
        c.server = "http://127.0.0.1:9/1/";
        c.localDatastorePath = cloudtest::temporaryStore();
        cloud::Client::configure(c);
        // An account not yet known to the server, as on a first launch: presets need one.
        cloud::Client::shared().setCurrentUser(cloud::User::create());
        auto& profile = app::UserProfile::userProfile();
        profile.setParseServerConnected(false);
        app::presets::EquipmentSettingsList(profile).clear();
        preset = EquipmentSettings::createDefaultEquipmentSettings();
        UseLx200(*preset, mount);
        preset->setName("Scripted LX200");
        preset->setScopeTimeoutSecs(0.5);
        bool saved = false;
        app::presets::AddEquipmentSettings(profile, preset, [&](bool, const fnd::Error*) { saved = true; });
        ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return saved; }, 30));
        app::presets::SetSelectedScopeSettings(app::UserProfile::userProfile(), preset);

        char center[64];
        std::snprintf(center, sizeof center, "%.7f,%.7f", kM31Ra / kDegree, kM31Dec / kDegree);
        const char* argv[] = {"zenithara", "--headless", "--time", kEvening, "--lat",    "52.5",
                              "--lon",     "13.4",       "--fov",  "30",     "--center", center};
        app::LaunchOptions options;
        std::string error;
        ASSERT_TRUE(app::LaunchOptions::Parse(static_cast<int>(std::size(argv)), argv, &options, &error)) << error;
        delegate.setTelescopeSessionMaker(
            [](app::ZenitharaAppDelegate& d) { TelescopeSession::installInApplication(d); });
        delegate.launch(*window, options);
        session = delegate.telescopeSession();
        ASSERT_NE(session, nullptr);
        session->setAlertPresenter([this](const app::SessionAlert& a) { alerts.push_back(a); });
    }
    void TearDown() override
    {
        if (session) session->disconnectScope();
        if (window) window->setRootView(nullptr);
    }
    int reticlePixelsNear(double ra, double dec, const char* picture)
    {
        return ReticlePixelsNear(*window, *delegate.chartView(), delegate.skyData(), ra, dec, picture);
    }

    Lx200Mount mount;
    std::unique_ptr<ui::Window> window;
    app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
    EquipmentSettings::Ptr preset;
    TelescopeSession* session = nullptr;
    std::vector<app::SessionAlert> alerts;
};

TEST_F(ApplicationSession, ConnectsToTheSelectedPresetAndShowsTheReticle)
{
    CSkyChart* chart = delegate.chartView()->chart();
    EXPECT_EQ(chart->telescopeState().device, delegate.telescope()) << "the session drives the chart's telescope";
    double ra = 0, dec = 0;
    ErfaOfDate(chart->mechanics().julianDate(), kM31Ra, kM31Dec, &ra, &dec);
    mount.setPosition(ra, dec);
    EXPECT_EQ(reticlePixelsNear(kM31Ra, kM31Dec, "application-telescope-closed.png"), 0);

    session->connectScope();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([this] { return !session->connectingScope(); }, 60));
    ASSERT_EQ(session->telError(), ScopeSuccess);
    EXPECT_TRUE(delegate.telescope()->connected);
    EXPECT_TRUE(session->pollTimerRunning());
    EXPECT_TRUE(alerts.empty());

    session->updateScope();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([this] { return !session->pollPending(); }, 30));
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_LT(eraSeps(chart->telescopeState().ra, chart->telescopeState().dec, kM31Ra, kM31Dec), 1 * kArcminute);
    EXPECT_GT(reticlePixelsNear(kM31Ra, kM31Dec, "application-telescope-reticle.png"), 20);
}

// The kit's alert on screen with that title; null when none is shown.
kit::KVAlertController* ShownAlert(const QString& title)
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* alert = dynamic_cast<kit::KVAlertController*>(widget);
            alert && alert->isVisible() && !alert->answered() && alert->windowTitle() == title)
            return alert;
    return nullptr;
}

bool Choose(kit::KVAlertController* alert, const QString& action)
{
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == action) {
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return true;
        }
    return false;
}

// The preset list as the program opens it, with the mount connected: "Use This Preset" on another
// preset asks to disconnect; "Disconnect" closes the connection and switches the preset.
TEST_F(ApplicationSession, UseThisPresetWhileConnectedAsksToDisconnectThenSwitches)
{
    appfixture::QtTestApplication();
    EquipmentSettings::Ptr other = EquipmentSettings::createDefaultEquipmentSettings();
    other->initForOther();
    other->setName("Second mount");
    bool saved = false;
    app::presets::AddEquipmentSettings(app::UserProfile::userProfile(), other,
                                       [&](bool, const fnd::Error*) { saved = true; });
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return saved; }, 30));
    session->connectScope();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([this] { return !session->connectingScope(); }, 60));
    ASSERT_TRUE(session->scopeOpen());

    app::ScreenDirectory& screens = app::ScreenDirectory::shared();
    app::JoinEquipmentScreens(delegate, screens);
    QWidget chartWindow;
    chartWindow.resize(400, 300);
    chartWindow.show();
    ASSERT_TRUE(screens.open("telescopeMountConfiguration", &chartWindow));
    app::EquipmentSettingsListViewController* list = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* found = dynamic_cast<app::EquipmentSettingsListViewController*>(widget)) list = found;
    ASSERT_NE(list, nullptr);
    QApplication::setActiveWindow(list->window());

    list->tappedRowWithSettings(other);
    kit::KVAlertController* sheet = ShownAlert("Second mount");
    ASSERT_NE(sheet, nullptr);
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(Choose(sheet, "Use This Preset"));
    QPointer<kit::KVAlertController> question = ShownAlert("Disconnect the Telescope?");
    ASSERT_FALSE(question.isNull()) << "the user is told why nothing switches yet";
    EXPECT_EQ(question->informativeText(), "The telescope must disconnect before switching presets.");
    EXPECT_EQ(app::presets::SelectedScopeSettings(app::UserProfile::userProfile()), preset);
    ASSERT_TRUE(Choose(question, "Disconnect"));
    EXPECT_FALSE(session->scopeOpen());
    EXPECT_EQ(app::presets::SelectedScopeSettings(app::UserProfile::userProfile()), other);

    list->window()->close();
    app::LeaveEquipmentScreens(screens);
}

// The answer of the mount maker's app arrives as a URL of the application: the URL handler offers
// it to the session's hand-off, which refuses data that is not Base64 (telling the user) and
// starts the connection with good data.
TEST_F(ApplicationSession, TheURLHandlerHandsTheAppsAnswerToTheSession)
{
    preset->setDeviceProtocolType(EquipmentSettings::kSynScanLink);
    const std::string answer = app::SynScanHandOff::returnURL();

    delegate.applicationHandleOpenURL(answer + "?connectionData=%3Cnot%20base64%3E&result=ok");
    EXPECT_EQ(session->telError(), -213);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message,
              "Zenithara 7 can't connect to the mount.  Please check the SynScan or SynScanPro app.");

    delegate.applicationHandleOpenURL("zenithara://local/another/path?result=ok");
    EXPECT_EQ(session->telError(), -213) << "another URL of the application is not the hand-off's";

    delegate.applicationHandleOpenURL(answer + "?connectionData=AAEC&result=ok");
    EXPECT_TRUE(session->connectingScope());
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([this] { return !session->connectingScope(); }, 60));
}

// The telescope's sounds are the application's interface sounds: the session plays them through
// the delegate, which finds them among the bundle's sounds.
TEST_F(ApplicationSession, TheSessionsSoundsPlayThroughTheDelegate)
{
    dev::AudioPlayer::setOutput("fakesink sync=true");
    std::vector<std::string> started;
    dev::AudioPlayer::setPlayLog([&started](const dev::AudioPlayer::PlayEvent& e) {
        if (e.kind == dev::AudioPlayer::PlayEvent::kStarted) started.push_back(e.path);
    });
    session->playSound("ScopeError.mp3");
    dev::AudioPlayer::setPlayLog(nullptr);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(std::filesystem::path(started[0]).filename(), "ScopeError.mp3");
}

}  // namespace
