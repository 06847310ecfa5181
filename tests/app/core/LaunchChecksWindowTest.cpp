// The checks of a program with a window under a real window system (ctest runs this under Xvfb):
// from the second launch of a version on, the announcement of the news host (a loopback server
// named by the "AnnouncementHost" setting) is fetched after launch and shown, and fetched again on
// each return to the foreground; the first launch of a version counts one and asks nothing, and
// configures the cloud client from the settings. Skips without a display.
#include "AnnouncementChecker.h"
#include "AppGroup.h"
#include "ChartWindow.h"
#include "Client.h"
#include "KVAlertController.h"
#include "LaunchOptions.h"
#include "LoopbackHTTPServer.h"
#include "MessagePanel.h"
#include "MissingPeer.h"
#include "OrbitraUserAccount.h"
#include "RunLoop.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "WidgetData.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

namespace {

// Runs the main loop and Qt's events until the condition holds; false after ten seconds.
template <typename Condition>
bool WaitFor(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 10000) {
        fnd::RunLoop::main().runOnce(0.01);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

// The texts of the alerts on screen: title and message.
std::vector<std::string> AlertTexts()
{
    std::vector<std::string> texts;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* alert = dynamic_cast<kit::KVAlertController*>(window); alert && alert->isVisible())
            texts.push_back(alert->text().toStdString() + "\n" + alert->informativeText().toStdString());
    return texts;
}

std::vector<std::string> Requested(appfixture::LoopbackServer& server)
{
    std::lock_guard<std::mutex> lock(server.mutex);
    return server.paths;
}

bool AlertShows(const std::string& text)
{
    for (const std::string& shown : AlertTexts())
        if (shown.find(text) != std::string::npos) return true;
    return false;
}

// Why the tests cannot run here, or empty; when they can, the program's executable is named and
// the main loop runs on the virtual clock.
std::string SkipReason()
{
    std::string why = appfixture::ChartWindowSkipReason();
    if (why.empty()) appfixture::UseProgramBundle();
    return why;
}

// The news host is the loopback server, with an announcement the program has not shown yet.
void ServeAnnouncement(appfixture::LoopbackServer& server)
{
    server.serve(200, "New catalogues\nDownload them now.\n");
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    defaults.setString(app::AnnouncementChecker::kHostKey, server.base());
    defaults.removeObjectForKey(app::AnnouncementChecker::kLastAnnouncementKey);
}

TEST(LaunchChecksWindow, AnnouncementFetchedAfterLaunchAndOnReturn)
{
    std::string why = SkipReason();
    if (!why.empty()) SKIP_MISSING_PEER() << why;

    appfixture::LoopbackServer server;
    ServeAnnouncement(server);
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    // The launch below is the second of this version.
    defaults.setInteger(std::string("LaunchCount-") + app::ZenitharaAppDelegate::kShortVersion, 1);

    fnd::UserDefaults* widgetSuite = fnd::AppGroup::suite();
    ASSERT_NE(widgetSuite, nullptr);
    widgetSuite->removeObjectForKey(app::WidgetDataStorage::kWidgetDataKey);
    widgetSuite->synchronize();

    appfixture::ChartWindow shown;
    ASSERT_NO_FATAL_FAILURE(shown.open(640, 400));
    {
        ASSERT_NO_FATAL_FAILURE(shown.launch({"--time", "2026-12-14T22:00Z"}));
        app::ZenitharaAppDelegate& delegate = *shown.delegate;
        EXPECT_TRUE(Requested(server).empty()) << "the check waits for the deferred start-up tasks";
        // The widget's document is published by the launch, where the widget process reads it.
        EXPECT_TRUE(
            fnd::UserDefaults(widgetSuite->path()).stringForKey(app::WidgetDataStorage::kWidgetDataKey).has_value());

        ASSERT_TRUE(WaitFor([] { return AlertShows("Download them now."); }));
        // The title shows as written, never as markup.
        EXPECT_TRUE(AlertShows("<b>New catalogues</b>"));
        EXPECT_EQ(Requested(server), std::vector<std::string>{app::AnnouncementChecker::kPath});
        EXPECT_EQ(defaults.stringForKey(app::AnnouncementChecker::kLastAnnouncementKey),
                  "New catalogues\nDownload them now.\n");

        // A return to the foreground checks again; a changed file is shown again.
        server.serve(200, "New catalogues\nDownload them today.\n");
        delegate.applicationDidEnterBackground();
        delegate.applicationWillEnterForeground();
        ASSERT_TRUE(WaitFor([] { return AlertShows("Download them today."); }));
        EXPECT_EQ(Requested(server).size(), 2u);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (dynamic_cast<kit::KVAlertController*>(top)) top->close();
        shown.delegate.reset();
    }
    defaults.removeObjectForKey(app::AnnouncementChecker::kHostKey);
}

// The first launch of a version counts one and fetches no announcement; the return to the
// foreground counts as the second launch and fetches it. The cloud client is configured from the
// settings (its server a loopback port that answers nothing) with the built-in application keys.
TEST(LaunchChecksWindow, TheFirstLaunchOfAVersionCountsOneAndAsksNothing)
{
    std::string why = SkipReason();
    if (!why.empty()) SKIP_MISSING_PEER() << why;

    appfixture::LoopbackServer server;
    ServeAnnouncement(server);
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    defaults.removeObjectForKey(std::string("LaunchCount-") + app::ZenitharaAppDelegate::kShortVersion);
    defaults.setString(cloud::Client::kServerKey, "http://127.0.0.1:9/1/");
    defaults.setString("ZoomOutMsgDate", "2026-01-01");
    cloud::Client::reset();

    appfixture::ChartWindow shown;
    ASSERT_NO_FATAL_FAILURE(shown.open(640, 400));
    {
        shown.delegate =
            std::make_unique<app::ZenitharaAppDelegate>(app::UserProfile::userProfile(), fnd::UserDefaults::standard());
        app::ZenitharaAppDelegate& delegate = *shown.delegate;
        EXPECT_EQ(delegate.currentLaunchCount(), 0);
        shown.launch(app::LaunchOptions{});
        EXPECT_EQ(delegate.currentLaunchCount(), 1);
        EXPECT_FALSE(defaults.objectForKey("ZoomOutMsgDate").is_string()) << "forgotten at launch";
        ASSERT_TRUE(cloud::Client::isConfigured());
        EXPECT_TRUE(delegate.cloudConfigured());
        const cloud::Client::Configuration& configuration = cloud::Client::shared().configuration();
        EXPECT_EQ(configuration.server, "http://127.0.0.1:9/1/");
        EXPECT_EQ(configuration.applicationId, "Qm7RxT2vKp9LwZc4NbHf8JsYd3GtVe6AoUi1XqPk");
        EXPECT_EQ(configuration.clientKey, "Hd4WqN8sLc2ZyR6tVb0XmK3pFj7GuE1aTo9YiS5n");
        EXPECT_FALSE(configuration.localDatastorePath.empty()) << "the local store is on";
        EXPECT_EQ(configuration.networkRetryAttempts, 1);

        fnd::RunLoop::main().runFor(1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(Requested(server).empty()) << "no announcement on the first launch of a version";

        delegate.applicationDidEnterBackground();
        delegate.applicationWillEnterForeground();
        EXPECT_EQ(delegate.currentLaunchCount(), 2) << "a return counts as a launch";
        ASSERT_TRUE(WaitFor([] { return AlertShows("Download them now."); }));
        for (QWidget* top : QApplication::topLevelWidgets())
            if (dynamic_cast<kit::KVAlertController*>(top)) top->close();
        shown.delegate.reset();
    }
    defaults.removeObjectForKey(app::AnnouncementChecker::kHostKey);
    defaults.removeObjectForKey(cloud::Client::kServerKey);
    cloud::Client::reset();
}

// An object URL turns the view to the object; one under the ground (M 42 at noon in Paris in
// December) is said to be below the horizon.
TEST(LaunchChecksWindow, AnObjectOpenedBelowTheHorizonIsSaidToBe)
{
    std::string why = SkipReason();
    if (!why.empty()) SKIP_MISSING_PEER() << why;
    appfixture::ChartWindow shown;
    ASSERT_NO_FATAL_FAILURE(shown.open(640, 400));
    ASSERT_NO_FATAL_FAILURE(
        shown.launch({"--time", "2026-12-16T12:00Z", "--lat", "48.85", "--lon", "2.35", "skyobject://M%2042"}));
    // The object is looked up a moment after launch, on the loop's virtual clock.
    fnd::RunLoop::main().runFor(0.5);
    app::MessagePanel* panel = shown.delegate->messagePanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(WaitFor([panel] { return panel->isShown() && panel->titleLabel(); }));
    const std::string shownText =
        panel->titleLabel()->text().toStdString() + " " + panel->textLabel()->text().toStdString();
    EXPECT_NE(shownText.find("M 42 is below the horizon."), std::string::npos) << shownText;
    shown.delegate.reset();
}

// The account's alerts reach the window: a lost credential is an alert whose mail action opens a
// message to support; a log-in the program cannot offer yet is said in an alert too.
TEST(LaunchChecksWindow, TheAccountsAlertsShowInTheWindow)
{
    std::string why = SkipReason();
    if (!why.empty()) SKIP_MISSING_PEER() << why;
    appfixture::ChartWindow shown;
    ASSERT_NO_FATAL_FAILURE(shown.open(640, 400));
    ASSERT_NO_FATAL_FAILURE(shown.launch({"--time", "2026-12-16T12:00Z"}));
    app::OrbitraUserAccount::Hooks hooks = app::OrbitraUserAccount::hooks();
    EXPECT_TRUE(hooks.showActivity && hooks.showAlert && hooks.loginViewControllerIsActive);
    ASSERT_TRUE(hooks.openURL && hooks.showMailAlert && hooks.showModalLogIn);
    // The link is caught here rather than handed to the desktop.
    static std::vector<std::string> opened;
    opened.clear();
    hooks.openURL = [](const std::string& url) { opened.push_back(url); };
    app::OrbitraUserAccount::setHooks(hooks);

    fnd::UserDefaults::standard().setString(app::OrbitraUserAccount::kSupportAddressKey, "help@example.org");
    app::OrbitraUserAccount::showLostOpaqueCredentialsAlert(fnd::UserDefaults::standard(), "K7Q2");
    kit::KVAlertController* alert = nullptr;
    ASSERT_TRUE(WaitFor([&alert] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* shownAlert = dynamic_cast<kit::KVAlertController*>(top); shownAlert && shownAlert->isVisible())
                alert = shownAlert;
        return alert != nullptr;
    }));
    EXPECT_NE(alert->text().toStdString().find("Unable to Restore Some Data"), std::string::npos);
    EXPECT_NE(alert->informativeText().toStdString().find("K7Q2"), std::string::npos);
    ASSERT_EQ(alert->actionTitles(), QStringList({"Don't Restore Data", "Email Orbitra Support"}));
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == "Email Orbitra Support") button->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("mailto:help@example.org?subject=", 0), 0u) << opened[0];

    hooks.showModalLogIn("ada", "Please Log In");
    ASSERT_TRUE(WaitFor([] { return AlertShows("ada must log in to Orbitra again."); }));
    for (QWidget* top : QApplication::topLevelWidgets())
        if (dynamic_cast<kit::KVAlertController*>(top)) top->close();
    fnd::UserDefaults::standard().removeObjectForKey(app::OrbitraUserAccount::kSupportAddressKey);
    shown.delegate.reset();
    app::OrbitraUserAccount::setHooks({});
}

}  // namespace
