// URL commands and quick actions reaching the screens of the directory through the navigator:
// each command opens its entry over the chart screen, a screen not joined opens nothing, and the
// commands that carry an argument reach the screen joined for them.
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "ScreenNavigator.h"
#include "URLCommands.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Replaces the openers of the shared screen directory with recorders, so a test can compare the
// keys a command opened with the keys it expects. A command goes through the navigator to a
// directory entry, whose recorder appends the key to the opened list. The directory outlives each
// test, so the original openers are kept before the test and put back after it.
class ScreenNavigatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fnd::RunLoop::main().useVirtualClock();
        for (const char* key : kKeys) {
            // Kept in the order of kKeys, since TearDown pairs the two by index; a key without an
            // entry keeps a null opener, so the indexes still match.
            kept_.push_back(directory().entry(key) ? directory().entry(key)->opener : nullptr);
            directory().setOpener(key, [this, key](QWidget* from) {
                // A parent other than the chart screen adds a suffix, so the comparison with the
                // bare key fails.
                opened.push_back(std::string(key) + (from == &chartScreen ? "" : " (elsewhere)"));
            });
        }
    }
    void TearDown() override
    {
        // This also drops the recorders, which capture this fixture and must not be called once it
        // is gone.
        for (size_t i = 0; i < std::size(kKeys); i++) directory().setOpener(kKeys[i], kept_[i]);
    }
    static app::ScreenDirectory& directory() { return app::ScreenDirectory::shared(); }
    std::vector<std::string> open(const std::string& url)
    {
        // Clearing first makes the result belong to this URL alone; the loop then runs 0.2 s of
        // virtual time for work the command may have put off.
        opened.clear();
        commands.applicationHandleOpenURL(url);
        fnd::RunLoop::main().runFor(0.2);
        return opened;
    }

    static constexpr const char* kKeys[] = {"search",       "calendar",        "eventsFinder",          "tonight",
                                            "onDemandData", "accountSettings", "notificationsSettings", "eclipse"};
    // Qt's application comes before the first widget.
    ui::Application& application_ = appfixture::QtTestApplication();
    QWidget chartScreen;
    app::ScreenNavigator navigator{directory(), [this] { return &chartScreen; }};
    // Built from the navigator, so it must be declared after it.
    app::URLCommands commands{navigator, fnd::UserDefaults::standard()};
    std::vector<std::string> opened;
    std::vector<app::ScreenDirectory::Opener> kept_;
};

using Opened = std::vector<std::string>;

TEST_F(ScreenNavigatorTest, URLCommandsOpenTheirScreensOverTheChartScreen)
{
    // The scheme varies between cases while the path picks the screen; one component too many, as
    // in settings/orbitra/more, opens nothing.
    const std::pair<const char*, Opened> cases[] = {
        {"zenithara://tonight", {"tonight"}},
        {"zenitharapro7://tonight/calendar", {"calendar"}},
        {"zenithara://tonight/event", {"eventsFinder"}},
        {"zenithara://eclipse", {"eclipse"}},
        {"zenithara://settings/iap", {"onDemandData"}},
        {"zenitharaplus://settings/orbitra", {"accountSettings"}},
        {"zenithara://settings/orbitra/more", {}},
        {"zenithara://nosuchcommand", {}},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(open(url), expected) << url;
}

TEST_F(ScreenNavigatorTest, QuickActionsAndNotificationSettingsOpenTheirScreens)
{
    for (const auto& [type, key] :
         {std::pair{"Search", "search"}, {"Calendar", "calendar"}, {"Events", "eventsFinder"}}) {
        opened.clear();
        bool completed = false;
        commands.performActionForShortcutItem(type, [&](bool ok) { completed = ok; });
        // Checked without running the loop, so the screen must open within the call itself.
        EXPECT_EQ(opened, Opened{key}) << type;
        EXPECT_TRUE(completed);
    }
    opened.clear();
    navigator.showNotificationsSettings();
    EXPECT_EQ(opened, Opened{"notificationsSettings"});
}

TEST_F(ScreenNavigatorTest, ScreensNotJoinedOpenNothing)
{
    directory().setOpener("tonight", nullptr);
    EXPECT_TRUE(open("zenithara://tonight").empty());
    // The featured event and the settings viewer take their argument; without a screen joined
    // for them the command does nothing.
    EXPECT_TRUE(open("zenithara://featuredevent/e1").empty());
    std::vector<std::string> shown;
    navigator.setFeaturedEventOpener(
        [&](QWidget* parent, const std::string& id) { shown.push_back((parent == &chartScreen ? "" : "?") + id); });
    navigator.setSettingsViewer(
        [&](QWidget*, const std::string&, const std::string& title) { shown.push_back(title); });
    open("zenitharapro7://featuredevent");
    // A featured event without an identifier passes an empty string, and %20 arrives decoded,
    // giving "e 1".
    open("zenithara://featuredevent/e%201");
    navigator.showSettingsAtPath("/tmp/x.skyset", "Moon");
    EXPECT_EQ(shown, (std::vector<std::string>{"", "e 1", "Moon"}));
}

}  // namespace
