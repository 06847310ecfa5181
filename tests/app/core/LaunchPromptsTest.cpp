// The per-version counters and prompts of start-up: the rating prompt's threshold, the sign-up
// invitation's three answers, the review form on the store, and the orbital elements' freshness
// check choosing between a download and the notification set-up.
#include "ElementsDownloader.h"
#include "LaunchPrompts.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These tests drive app::LaunchPrompts against services that do nothing but write a line of text
// to calls, so a case checks which prompts came up, and in what order, by comparing strings. The
// counters and thresholds live in the standard UserDefaults under keys ending in version(), which
// lets a case read or set them directly between calls. An alert is not answered when it is shown:
// its handler is kept in alertHandler, and the case calls it with a button's title. SetUp must run
// before a LaunchPrompts is built, because the services are handed to its constructor.
class LaunchPromptsTest : public ::testing::Test {
protected:
    // Keys of a version of this test's own, so that other cases and processes share nothing.
    std::string version()
    {
        return std::string("test-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void SetUp() override
    {
        services.requestReview = [this] { calls.push_back("review"); };
        services.openURL = [this](const std::string& url) { calls.push_back("open " + url); };
        services.showAlert = [this](const std::string& title, const std::string&,
                                    const std::vector<std::string>& actions,
                                    std::function<void(const std::string&)> handler) {
            std::string line = "alert " + title + ":";
            for (const std::string& a : actions) line += " [" + a + "]";
            calls.push_back(line);
            // Kept past the call, so a case picks the answer later and can give the same alert
            // several answers.
            alertHandler = std::move(handler);
        };
        services.showModalSignUp = [this] { calls.push_back("sign-up form"); };
        // This and the next service read the fixture's fields when called, so a case may change
        // updating after SetUp.
        services.currentJulianDate = [this] { return now; };
        services.updatingOrbitData = [this] { return updating; };
        services.startOrbitDataUpdate = [this] { calls.push_back("download"); };
        services.setUpLocalNotificationsLater = [this] { calls.push_back("notifications"); };
        // Counters left by an earlier run would shift the launch at which a prompt is due.
        for (const char* prefix : {"LaunchCount-", "AskToRateLaunchCount-", "LoginCount-", "AskToSignUpLaunchCount-"})
            defaults.removeObjectForKey(std::string(prefix) + version());
    }
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    app::LaunchPrompts::Services services;
    std::vector<std::string> calls;
    std::function<void(const std::string&)> alertHandler;
    double now = 2461000.5;
    bool updating = false;
};

TEST_F(LaunchPromptsTest, RatingPromptOnTheFifthLaunchThenEveryFifth)
{
    app::LaunchPrompts prompts(version(), fnd::UserDefaults::standard(), services);
    EXPECT_EQ(prompts.launchCountKey(), "LaunchCount-" + version());
    // The check follows the count, so the fifth pass compares 5 and prompts, and the tenth prompts
    // again. Each prompt moves the stored threshold five launches on, which leaves it at 15 after
    // the loop.
    for (int launch = 1; launch <= 10; launch++) {
        prompts.incrementLaunchCount();
        prompts.doRatingCheck();
        EXPECT_EQ(calls.size(), launch >= 10 ? 2u : launch >= 5 ? 1u : 0u) << launch;
    }
    EXPECT_EQ(defaults.integerForKey(prompts.askToRateLaunchCountKey()), 15);
    // The rating row: the review form when a store page is set, and never the prompt again.
    defaults.setString("StorePageURL", "https://store.test/zenithara");
    calls.clear();
    prompts.doRatingOnStore();
    defaults.removeObjectForKey("StorePageURL");
    EXPECT_EQ(calls, std::vector<std::string>{"open https://store.test/zenithara?action=write-review"});
    EXPECT_EQ(defaults.integerForKey(prompts.askToRateLaunchCountKey()), app::LaunchPrompts::kNever);
    prompts.incrementLaunchCount();
    calls.clear();
    prompts.doRatingCheck();
    EXPECT_TRUE(calls.empty());
}

TEST_F(LaunchPromptsTest, SignUpInvitationFromTheSeventhLoginAndItsAnswers)
{
    app::LaunchPrompts prompts(version(), fnd::UserDefaults::standard(), services);
    // The count is compared before it is raised: these seven calls see 0 to 6 and stay silent, and
    // the next one sees 7.
    for (int login = 0; login < 7; login++) prompts.doSignUpAlert();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(defaults.integerForKey(prompts.loginCountKey()), 7);

    const std::string alert = "alert Sign Up For Orbitra: [Don't Ask Again] [Sign Up Now] [Ask Me Later]";
    prompts.doSignUpAlert();  // login count 7 reaches the threshold
    ASSERT_EQ(calls, std::vector<std::string>{alert});
    EXPECT_EQ(defaults.integerForKey(prompts.loginCountKey()), 8);
    alertHandler("Ask Me Later");
    EXPECT_EQ(defaults.integerForKey(prompts.askToSignUpCountKey()), 14);

    // Jumps to the threshold that "Ask Me Later" has just stored, 7 + 7 = 14.
    defaults.setInteger(prompts.loginCountKey(), 14);
    calls.clear();
    prompts.doSignUpAlert();
    alertHandler("Sign Up Now");
    EXPECT_EQ(calls, (std::vector<std::string>{alert, "sign-up form"}));
    EXPECT_EQ(defaults.integerForKey(prompts.askToSignUpCountKey()), 14);
    // A second answer to the same alert. The login count is now 15, beyond the old threshold of
    // 14, so the silence checked below can come only from kNever.
    alertHandler("Don't Ask Again");
    EXPECT_EQ(defaults.integerForKey(prompts.askToSignUpCountKey()), app::LaunchPrompts::kNever);
    calls.clear();
    prompts.doSignUpAlert();
    EXPECT_TRUE(calls.empty());
}

TEST_F(LaunchPromptsTest, OrbitalElementsOlderThanAWeekAreDownloaded)
{
    const std::string key = app::ElementsDownloader::lastUpdateKey();
    // This key does not carry the test's version, so its value is put back at the end.
    const double kept = defaults.doubleForKey(key);
    struct Case {
        double ageDays;
        bool running, canDownload;
        const char* expected;
    };
    // Only an age above seven days, with no update running and a download service present, leads
    // to a download.
    for (const Case& c : {Case{7.5, false, true, "download"}, Case{6, false, true, "notifications"},
                          Case{7.5, true, true, "notifications"}, Case{30, false, false, "notifications"}}) {
        defaults.setObject(key, now - c.ageDays);
        updating = c.running;
        app::LaunchPrompts::Services s = services;
        // The service is removed from a copy, so the other cases keep theirs.
        if (!c.canDownload) s.startOrbitDataUpdate = nullptr;
        calls.clear();
        app::LaunchPrompts(version(), fnd::UserDefaults::standard(), s).doOrbitalElementCheck();
        EXPECT_EQ(calls, std::vector<std::string>{c.expected}) << c.ageDays << " days, running " << c.running;
    }
    defaults.setObject(key, kept);
}

}  // namespace
