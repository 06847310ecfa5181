// The Apollo missions page opens its configured site in the browser with the options the site
// needs, or else the missions pages the program carries, and the past articles open the index of the user's language with the theme's sheet.
#include "ArticlesListViewController.h"
#include "HelpPeers.h"
#include "KVNavigationController.h"
#include "OnDemandDataViewController.h"
#include "Paths.h"
#include "QtTestApplication.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <filesystem>

namespace {

using help::ApolloMissionsViewController;
using tonight::ArticlesListViewController;

TEST(ApolloMissions, OpensTheMissionsSiteInTheBrowser)
{
    appfixture::QtTestApplication();
    fnd::RunLoop::main().useVirtualClock();
    helptest::HttpPeer site([](const httplib::Request& request, httplib::Response& response) {
        // Every path but "/index.html" gets a 404, so the heading can appear in the browser only
        // if exactly that path was asked for.
        if (request.path != "/index.html") return void(response.status = 404);
        response.set_content("<h1>Apollo 11</h1>", "text/html");
    });
    // Stored before the screens are made, so that the address is there whenever they read it.
    fnd::UserDefaults::standard().setString(ApolloMissionsViewController::kSiteHostKey, site.base());
    auto* data = new help::OnDemandDataViewController(fnd::UserDefaults::standard());
    QPointer<QWidget> stack = kit::KVNavigationController::presentModally(data, nullptr, "apollo", {}, QSize(480, 640));
    data->showApollo();
    auto* navigation = static_cast<kit::KVNavigationController*>(stack.data());
    // The cast gives null when another kind of screen is on top, and the ASSERT then stops the
    // test before the pointer is used.
    auto* apollo = dynamic_cast<ApolloMissionsViewController*>(navigation->topViewController());
    ASSERT_NE(apollo, nullptr);
    EXPECT_TRUE(apollo->descriptionLabel()->text().startsWith("Mission data for the Apollo 11 Moon Landing"));
    EXPECT_TRUE(apollo->descriptionLabel()->text().contains("1969. With this data you follow the Apollo 11 crew"));
    apollo->actionButton()->click();
    auto* browser = dynamic_cast<tonight::WebBrowserViewController*>(navigation->topViewController());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->home(), site.base() + "/index.html");
    // The three options are checked in one expectation, so a failure here does not tell which of
    // them is missing.
    EXPECT_TRUE(browser->showSettingsFiles() && browser->hideToolbar() && browser->inSettings());
    EXPECT_EQ(browser->windowTitle(), "Apollo Missions");
    // The page is fetched over HTTP after the click, so the text has to be waited for, while the
    // home address can be checked at once.
    ASSERT_TRUE(helptest::RunUntil([&] { return browser->webView()->toPlainText().contains("Apollo 11"); }));
    // The window goes while the peer is still in scope. The key is removed because the standard
    // defaults are shared with the other tests of the process, and the address means nothing once
    // the peer has gone.
    delete stack.data();
    fnd::UserDefaults::standard().removeObjectForKey(ApolloMissionsViewController::kSiteHostKey);
}

// Without a configured site the page opens the missions pages the program carries, and shows
// them; without those either it says the data is not installed and its button does nothing.
TEST(ApolloMissions, WithoutASiteTheBundledPagesShowTheMissions)
{
    appfixture::QtTestApplication();
    fnd::RunLoop::main().useVirtualClock();
    // The choice between site and carried pages hangs on this key, so the test clears it itself
    // and does not rely on another test having tidied up.
    fnd::UserDefaults::standard().removeObjectForKey(ApolloMissionsViewController::kSiteHostKey);
    auto* data = new help::OnDemandDataViewController(fnd::UserDefaults::standard());
    QPointer<QWidget> stack = kit::KVNavigationController::presentModally(data, nullptr, "apollo", {}, QSize(480, 640));
    auto* navigation = static_cast<kit::KVNavigationController*>(stack.data());
    data->showApollo();
    auto* apollo = dynamic_cast<ApolloMissionsViewController*>(navigation->topViewController());
    ASSERT_NE(apollo, nullptr);
    EXPECT_EQ(apollo->installedLabel()->text(), "Installed");
    ASSERT_TRUE(apollo->actionButton()->isEnabled());
    apollo->actionButton()->click();
    auto* browser = dynamic_cast<tonight::WebBrowserViewController*>(navigation->topViewController());
    ASSERT_NE(browser, nullptr);
    // The home is a file URL made from the bundle directory, a slash and kBundledPage, built here
    // through QUrl so that it is escaped in the same way as any local path.
    EXPECT_EQ(browser->home(), QUrl::fromLocalFile(QString::fromStdString(fnd::Paths::bundleDirectory()) + "/" +
                                                   ApolloMissionsViewController::kBundledPage)
                                   .toString()
                                   .toStdString());
    ASSERT_TRUE(helptest::RunUntil([&] { return browser->webView()->toPlainText().contains("Apollo 17"); }));
    const QString shown = browser->webView()->toPlainText();
    // The check is by substring, so a name that begins another one would prove nothing: "Apollo 1"
    // would be found in "Apollo 10". No name in this list begins another.
    for (const char* mission : {"Apollo 8", "Apollo 10", "Apollo 11", "Apollo 12", "Apollo 13", "Apollo 14",
                                "Apollo 15", "Apollo 16", "Apollo 17"})
        EXPECT_TRUE(shown.contains(mission)) << mission;
    EXPECT_TRUE(shown.contains("Sea of Tranquility"));
    delete stack.data();

    // A bundle without the pages: not installed, and nothing to open.
    const std::string bundle = fnd::Paths::bundleDirectory();
    // Nothing is ever written into this folder, so a page looked for in it cannot be found.
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "apollo-empty-bundle";
    std::filesystem::create_directories(empty);
    // The bundle directory is a setting of the whole process. It is switched before the page is
    // built and put back only after the block below has destroyed the page.
    fnd::Paths::setBundleDirectory(empty.string());
    {
        // Built on the stack without a navigation controller: the label and the button must
        // already be right when the constructor returns.
        ApolloMissionsViewController page(fnd::UserDefaults::standard());
        EXPECT_TRUE(page.installedLabel()->text().startsWith("Not Installed"));
        EXPECT_FALSE(page.actionButton()->isEnabled());
    }
    fnd::Paths::setBundleDirectory(bundle);
    std::filesystem::remove_all(empty);
}

// The address is checked first through the static homeURL(), which needs no window, and the
// options are then read from a controller that is built but not presented.
TEST(PastArticles, OpenTheIndexOfTheLanguageWithTheThemesSheet)
{
    struct Case {
        // Both full language names and locale codes occur: "de_DE" gives DE, "English" gives EN
        // and "fr" gives FR.
        const char* locale;
        // Together these choose the sheet: neither gives Onyx.css, and both give
        // NightVision-iPad.css.
        bool night, large;
        const char* url;
    } cases[] = {
        {"de_DE", false, false, "https://a.test/zenithara-feature-articles/DE/index.html?cssfile=Onyx.css"},
        {"English", false, false, "https://a.test/zenithara-feature-articles/EN/index.html?cssfile=Onyx.css"},
        {"fr", true, true, "https://a.test/zenithara-feature-articles/FR/index.html?cssfile=NightVision-iPad.css"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArticlesListViewController::homeURL("https://a.test", c.locale, c.night, c.large), c.url) << c.locale;
    appfixture::QtTestApplication();
    const ArticlesListViewController articles(fnd::UserDefaults::standard());
    EXPECT_EQ(articles.windowTitle(), "Past Articles");
    EXPECT_TRUE(articles.showSettingsFiles());
    EXPECT_TRUE(articles.hideToolbar());
}

}  // namespace
