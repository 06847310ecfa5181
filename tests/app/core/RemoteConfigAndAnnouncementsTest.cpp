// The remote configuration's answers and fallbacks, fetched from a loopback server that speaks
// the backend's config endpoint; and announcements downloaded from a loopback news host: shown
// once, with or without a link, never for damaged or failed replies.
#include "AnnouncementChecker.h"
#include "Client.h"
#include "Config.h"
#include "LoopbackHTTPServer.h"
#include "RemoteConfig.h"
#include "RunLoop.h"
#include "URLCommands.h"
#include "User.h"
#include "UserDefaults.h"
#include "UserProfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Turns the main run loop until the condition holds, giving up after 1000 turns. The condition is
// tested before each turn and once more for the result, so it must have no side effects; false
// means the wait ran out.
template <typename Condition>
bool RunUntil(Condition condition)
{
    for (int i = 0; i < 1000 && !condition(); i++) fnd::RunLoop::main().runOnce(0.01);
    return condition();
}

TEST(RemoteConfig, AnswersAndFallbacks)
{
    fnd::UserDefaults::standard().setString("AccountWebHost", "https://orbitra.example.org");
    // With no configuration at all, the addresses are built from AccountWebHost, the level reads
    // as 0 and there is no featured event.
    cloud::Config::setCurrent(std::nullopt);
    EXPECT_EQ(app::RemoteConfig::getPrivacyPolicyURL(fnd::UserDefaults::standard()),
              "https://orbitra.example.org/privacy.html");
    EXPECT_EQ(app::RemoteConfig::getWebPortalURLwithCurrentUsername(fnd::UserDefaults::standard(), true),
              "https://orbitra.example.org/");
    EXPECT_EQ(app::RemoteConfig::getObservingStatusLevel(), 0);
    EXPECT_FALSE(app::RemoteConfig::hasFeaturedSkyEvent());
    EXPECT_FALSE(app::RemoteConfig::isFeaturedSkyEvent(""));

    // Entries of mixed quality: privacyPolicyURL is present, yet the host's own page is still
    // expected; the level is text and is ignored; the interval is a real number and arrives as
    // 2.5.
    cloud::Config::setCurrent(nlohmann::json{{"privacyPolicyURL", ""},
                                             {"portalURL", "https://portal.example.org/app?a=1&user=old&b=2"},
                                             {"observingStatusLevel", "3"},
                                             {"observingStatusInterval", 2.5},
                                             {"featuredStaticSkyEventID", "ev42"}});
    EXPECT_EQ(app::RemoteConfig::getPrivacyPolicyURL(fnd::UserDefaults::standard()),
              "https://orbitra.example.org/privacy.html");
    EXPECT_EQ(app::RemoteConfig::getObservingStatusLevel(), 0);  // a text where a number belongs
    EXPECT_FLOAT_EQ(app::RemoteConfig::getObservingStatusInterval(), 2.5f);
    EXPECT_TRUE(app::RemoteConfig::hasFeaturedSkyEvent());
    EXPECT_TRUE(app::RemoteConfig::isFeaturedSkyEvent("ev42"));
    EXPECT_FALSE(app::RemoteConfig::isFeaturedSkyEvent("ev43"));

    // Without a signed-in user the portal is the base; with one, "user" names the address, last.
    cloud::Client::configure(cloud::Client::Configuration{});
    EXPECT_EQ(app::RemoteConfig::getWebPortalURLwithCurrentUsername(fnd::UserDefaults::standard(), true),
              "https://portal.example.org/app?a=1&user=old&b=2");
    auto user = std::make_shared<cloud::User>();
    user->setEmail("ann+sky@example.org");
    cloud::Client::shared().setCurrentUser(user);
    // The old "user" is dropped, "a" and "b" keep their order and the new one goes last. The plus
    // is escaped as %2B, because a bare plus in a query is commonly read as a space.
    EXPECT_EQ(app::RemoteConfig::getWebPortalURLwithCurrentUsername(fnd::UserDefaults::standard(), true),
              "https://portal.example.org/app?a=1&b=2&user=ann%2Bsky@example.org");
    // With false the signed-in user is left out and the portal's address comes back untouched, its
    // own "user=old" included.
    EXPECT_EQ(app::RemoteConfig::getWebPortalURLwithCurrentUsername(fnd::UserDefaults::standard(), false),
              "https://portal.example.org/app?a=1&user=old&b=2");
    cloud::Client::reset();
}

TEST(RemoteConfig, FetchedFromTheServerAndAFailedFetchKeepsTheOldOne)
{
    fnd::RunLoop::main().useVirtualClock();
    appfixture::LoopbackServer server;
    cloud::Client::Configuration configuration;
    configuration.server = server.base() + "/1/";
    // Without retries the failing fetch below makes a single request, so the server has seen
    // exactly two paths after both fetches.
    configuration.networkRetryAttempts = 0;
    cloud::Client::configure(configuration);
    // Starts from no configuration, so that has_value() turns true only through the fetch.
    cloud::Config::setCurrent(std::nullopt);
    app::UserProfile::userProfile().setParseServerConnected(true);

    server.serve(200, R"({"params":{"featuredStaticSkyEventID":"ev7","observingStatusLevel":2}})");
    app::RemoteConfig::updateCurrentConfigFromRemote(app::UserProfile::userProfile());
    ASSERT_TRUE(RunUntil([] { return cloud::Config::current().has_value(); }));
    EXPECT_EQ(app::RemoteConfig::getObservingStatusLevel(), 2);
    EXPECT_EQ(server.paths.back(), "/1/config");

    server.serve(500, R"({"code":1,"error":"internal"})");
    app::RemoteConfig::updateCurrentConfigFromRemote(app::UserProfile::userProfile());
    // The second path shows only that the request arrived. The twenty turns after it let the
    // client handle the reply, so that the old level is checked after the failure and not before
    // it.
    RunUntil([&] { return server.paths.size() == 2; });
    for (int i = 0; i < 20; i++) fnd::RunLoop::main().runOnce(0.01);
    EXPECT_EQ(app::RemoteConfig::getObservingStatusLevel(), 2);

    // The featured event's record, then nothing while the server is unreachable.
    server.serve(200, R"({"objectId":"ev7","title":"Eclipse"})");
    nlohmann::json event;
    int calls = 0;
    app::RemoteConfig::getFeaturedSkyEventWithBlock(app::UserProfile::userProfile(),
                                                    [&](const nlohmann::json& record, const fnd::Error* error) {
                                                        calls++;
                                                        EXPECT_EQ(error, nullptr);
                                                        event = record;
                                                    });
    ASSERT_TRUE(RunUntil([&] { return calls == 1; }));
    EXPECT_EQ(event.value("title", ""), "Eclipse");
    EXPECT_EQ(server.paths.back(), "/1/classes/StaticSavedSkyEvent/ev7");
    app::UserProfile::userProfile().setParseServerConnected(false);
    app::RemoteConfig::getFeaturedSkyEventWithBlock(app::UserProfile::userProfile(),
                                                    [&](const nlohmann::json& record, const fnd::Error*) {
                                                        calls++;
                                                        EXPECT_TRUE(record.is_null());
                                                    });
    // No turn of the loop comes between the call and this check, so with the connection marked
    // down the callback must run before the method returns.
    EXPECT_EQ(calls, 2);
    cloud::Config::setCurrent(std::nullopt);
    cloud::Client::reset();
}

TEST(Announcements, FileParsing)
{
    using A = app::AnnouncementChecker;
    // An announcement needs a second line, and bytes that are not valid UTF-8, such as ff fe,
    // reject the whole file.
    EXPECT_FALSE(A::parse("Only a title"));
    EXPECT_FALSE(A::parse(""));
    EXPECT_FALSE(A::parse("Title\n\xff\xfe"));
    const auto crlf = A::parse("Title\r\nText\r\nhttps://example.org/a\r\nmore\r\n");
    const auto lf = A::parse("Title\nText\nhttps://example.org/a\nmore\n");
    ASSERT_TRUE(crlf && lf);
    // Both line endings must give the same whole, or an announcement sent again with the other
    // ending would count as new in the test below.
    EXPECT_EQ(crlf->whole, lf->whole);
    EXPECT_EQ(crlf->url, "https://example.org/a");
    // A third line without an accepted scheme costs only the link: title and text still parse.
    // https and zenithara pass, a bare host and javascript do not.
    EXPECT_EQ(A::parse("T\nX\nexample.org/news")->url, "");
    EXPECT_EQ(A::parse("T\nX\nzenithara://tonight")->url, "zenithara://tonight");
    EXPECT_EQ(A::parse("T\nX\njavascript:alert(1)")->url, "");
    // Shown as the characters sent, never as markup.
    EXPECT_EQ(A::displayText("<b>Clear</b> & \"dark\""), "<qt>&lt;b&gt;Clear&lt;/b&gt; &amp; &quot;dark&quot;</qt>");
}

struct RecordingDelegate : app::AnnouncementChecker::Delegate {
    int none = 0;
    std::vector<std::string> shown;
    void noAnnouncement() override { none++; }
    void showAnnouncementWithTitle_text_url(const std::string& title, const std::string& text,
                                            const std::string& url) override
    {
        shown.push_back(title + "|" + text + "|" + url);
    }
};

TEST(Announcements, ShownOnceFromTheNewsHost)
{
    fnd::RunLoop::main().useVirtualClock();
    appfixture::LoopbackServer server;
    fnd::UserDefaults::standard().setString("AnnouncementHost", server.base());
    // An announcement remembered from an earlier run could keep the first one below from being
    // shown.
    fnd::UserDefaults::standard().removeObjectForKey("LastAnnouncement");
    RecordingDelegate delegate;
    // Each check makes a new checker, so what was already shown has to be remembered outside it,
    // in the user defaults. Either outcome raises the sum of both counts, which ends the wait.
    auto check = [&](int status, const std::string& body) {
        server.serve(status, body);
        const int before = delegate.none + int(delegate.shown.size());
        app::AnnouncementChecker checker(delegate, fnd::UserDefaults::standard());
        checker.checkForAnnouncement();
        EXPECT_TRUE(RunUntil([&] { return delegate.none + int(delegate.shown.size()) > before; })) << body;
    };
    // The first reply is shown; the second differs only in its line endings and is not. The third
    // has the same title, text and link, but its fourth line makes it a new announcement. The 304,
    // the 500 and the one-line body end in noAnnouncement: two shown, four not.
    check(200, "New catalogues\nDownload them now.\nzenithara://settings/iap\n");
    check(200, "New catalogues\r\nDownload them now.\r\nzenithara://settings/iap\r\n");
    check(200, "New catalogues\nDownload them now.\nzenithara://settings/iap\nsecond edition\n");
    check(304, "");
    check(500, "Title\nText\n");
    check(200, "Just a title");
    EXPECT_EQ(delegate.shown, (std::vector<std::string>{"New catalogues|Download them now.|zenithara://settings/iap",
                                                        "New catalogues|Download them now.|zenithara://settings/iap"}));
    EXPECT_EQ(delegate.none, 4);
    EXPECT_EQ(server.paths.back(), "/announcements/zenithara7/iOS/announcement.txt");
}

}  // namespace
