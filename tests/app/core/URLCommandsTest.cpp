// URLs, documents, web links and quick actions from outside: the command table of every scheme,
// the inline object and settings URLs (the settings viewer's temporary copy left behind nowhere,
// a document fetched from a loopback server, local files refused), the wait until launch and the
// user's data are ready, and a URL handed over by a second start reaching the first.
#include "LaunchOptions.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "SingleInstance.h"
#include "URLCommands.h"
#include "UserDefaults.h"

#include <httplib.h>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace {

// Records every call as one line.
struct RecordingTarget : app::URLCommands::Target {
    // With both flags true a command can run at once; the waiting test turns them off. While
    // takesSynScan is false the handshake declines, so a URL goes on to the command table.
    bool ready = true, dataLoaded = true, takesSynScan = false;
    std::vector<std::string> calls;
    // The recorded line for a viewed document leaves its path out, so the paths are kept here for
    // the tests that check the file is gone. open() does not clear this list.
    std::vector<std::string> viewedPaths;

    bool initialized() const override { return ready; }
    bool userDataLoaded() const override { return dataLoaded; }
    void askImportOrViewSettingsFile(const std::string& path) override { calls.push_back("import-or-view " + path); }
    void importOldStyleObservingList(const std::string& path) override { calls.push_back("import-list " + path); }
    void findAndCenterObject(const std::string& name) override { calls.push_back("find " + name); }
    // The contents are read during the call, because the file is expected to be gone once the URL
    // has been handled. A file that cannot be opened would record empty contents and fail the
    // comparison.
    void showSettingsAtPath(const std::string& path, const std::string& title) override
    {
        std::ifstream in(path, std::ios::binary);
        calls.push_back("view[" + title + "] " + std::string(std::istreambuf_iterator<char>(in), {}));
        viewedPaths.push_back(path);
    }
    // The result tells the dispatcher whether the URL was taken. A declined URL leaves no line, so
    // tests with the flag off see only the command's own call.
    bool handleSynScanAppConnectionReturn(const std::string& url) override
    {
        if (takesSynScan) calls.push_back("synscan " + url);
        return takesSynScan;
    }
    void showOnDemandData() override { calls.push_back("on-demand-data"); }
    void showAccountSettings() override { calls.push_back("account"); }
    // The brackets keep an empty id visible: a URL without one records "featured []".
    void showFeaturedEvent(const std::string& id) override { calls.push_back("featured [" + id + "]"); }
    void showCalendar() override { calls.push_back("calendar"); }
    void showEventsFinder() override { calls.push_back("events"); }
    void showEclipsePage() override { calls.push_back("eclipse"); }
    void showTonightAtAGlancePanel() override { calls.push_back("tonight"); }
    void showSearch() override { calls.push_back("search"); }
    void askToBeginFollowingObservingStatus(const std::string& user) override { calls.push_back("follow " + user); }
    void showSharedSettingsRecord(const std::string& record) override { calls.push_back("shared " + record); }
    void openURL(const std::string& url) override { calls.push_back("open " + url); }
};

class URLCommandsTest : public ::testing::Test {
protected:
    // On the virtual clock the seconds given to runFor are the loop's own time, so a ten-second
    // wait costs the test almost nothing.
    void SetUp() override { fnd::RunLoop::main().useVirtualClock(); }
    // Steps still pending run here, while target and commands exist; the fixture's members are
    // destroyed only after TearDown.
    void TearDown() override { fnd::RunLoop::main().runFor(1); }
    // The calls one URL leads to, once every delayed step has run.
    std::vector<std::string> open(const std::string& url)
    {
        // Clearing first means the result belongs to this URL alone. Tests that call commands
        // directly collect their calls across several URLs instead.
        target.calls.clear();
        commands.applicationHandleOpenURL(url);
        fnd::RunLoop::main().runFor(0.2);
        return target.calls;
    }
    // Must stay declared before commands, which is built on it: members are destroyed in reverse
    // order, so commands goes first.
    RecordingTarget target;
    app::URLCommands commands{target, fnd::UserDefaults::standard()};
};

using Calls = std::vector<std::string>;

TEST_F(URLCommandsTest, CommandTableOfEveryScheme)
{
    // An empty list means the URL is ignored. A second word chooses under tonight, and one it does
    // not know falls back: tonight/calendar gives "calendar", tonight/anything gives "tonight".
    // Elsewhere an extra word refuses the URL, as in eclipse/2024 and settings/orbitra/more. A
    // broken escape such as %zz also leads to nothing.
    const std::pair<const char*, Calls> cases[] = {
        {"zenithara://tonight", {"tonight"}},
        {"zenithara://tonight/anything", {"tonight"}},
        {"zenitharabasic://tonight/calendar", {"calendar"}},
        {"zenitharaplus://tonight/events", {"events"}},
        {"zenitharapro://tonight/event", {"events"}},
        {"zenithara7://tonight/Calendar", {"tonight"}},  // words are compared with case
        {"zenitharabasic7://settings/iap", {"on-demand-data"}},
        {"zenitharaplus7://settings/orbitra", {"account"}},
        {"zenithara://settings/orbitra/more", {}},
        {"zenithara://settings", {}},
        {"zenithara://settings/help", {}},
        {"zenitharapro7://featuredevent", {"featured []"}},
        {"zenithara://featuredevent/ev%2042", {"featured [ev 42]"}},
        {"zenitharaplus://eclipse", {"eclipse"}},
        {"zenithara://eclipse/2024", {}},
        {"zenithara://Tonight", {}},
        {"zenithara://unknown/tonight", {}},
        {"zenithara://", {}},
        {"zenithara://%zz", {}},
        {"zenitharax://tonight", {}},
        {"ZENITHARA://tonight", {}},
        {"https://example.com/tonight", {}},
        {"", {}},
    };
    // The URL is added to the message so that a failure names its row, and EXPECT lets the
    // remaining rows run.
    for (const auto& [url, expected] : cases) EXPECT_EQ(open(url), expected) << url;
}

TEST_F(URLCommandsTest, ObjectNamesAndDocuments)
{
    // Names are unescaped as UTF-8: M%2031 becomes "M 31", and %C3%A9 becomes the two bytes of é.
    // A cut-off escape (bad%2) yields no call. Files are chosen by extension, so a file named just
    // "skyset", without a dot, is refused.
    const std::pair<const char*, Calls> cases[] = {
        {"skyobject://M%2031", {"find M 31"}},
        {"skyobject://Alpha%20Centauri%20%C3%A9", {"find Alpha Centauri \xC3\xA9"}},
        {"skyobject://", {}},
        {"skyobject://bad%2", {}},
        {"file:///home/u/My%20Sky.skyset", {"import-or-view /home/u/My Sky.skyset"}},
        {"file:///home/u/Messier.skylist", {"import-list /home/u/Messier.skylist"}},
        {"file:///home/u/notes.txt", {}},
        {"file:///home/u/skyset", {}},
        // Only documents from the web: a local file or another program's scheme is refused.
        {"skyset://file%3A%2F%2F%2Fetc%2Fpasswd", {}},
        {"skyset://ftp%3A%2F%2Fexample.com%2Fa.skyset", {}},
        {"skyset://", {}},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(open(url), expected) << url;
}

TEST_F(URLCommandsTest, InlineSettingsDocumentIsViewedAsLatin1WithoutLeavingAFile)
{
    // The escaped é arrives as the UTF-8 bytes C3 A9 and must reach the viewer's file as the
    // single Latin-1 byte E9. The title is empty, hence "view[]".
    EXPECT_EQ(open("skyset://ZenitharaSettingsVersion%3D3%0ASavedSettingsName%3DCaf%C3%A9"),
              Calls{"view[] ZenitharaSettingsVersion=3\nSavedSettingsName=Caf\xE9"});
    // An ASSERT, because the next line reads the first element. It stands before the second open()
    // since viewedPaths keeps growing.
    ASSERT_EQ(target.viewedPaths.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(target.viewedPaths[0]));
    // A character beyond Latin-1 cannot be in such a document.
    EXPECT_EQ(open("skyset://ZenitharaSettingsVersion%3D3%0AName%3D%E2%82%AC"), Calls{});
}

TEST_F(URLCommandsTest, OwnSchemesAreOfferedToTheTelescopeHandshakeFirst)
{
    target.takesSynScan = true;
    EXPECT_EQ(open("zenithara://local/synscan-connect-return/app"),
              Calls{"synscan zenithara://local/synscan-connect-return/app"});
    // A taken URL stops there: "tonight" would be in the table, yet no second call follows.
    EXPECT_EQ(open("zenithara://tonight"), Calls{"synscan zenithara://tonight"});
    // The flag is still on, but object URLs are not offered to the handshake.
    EXPECT_EQ(open("skyobject://Mars"), Calls{"find Mars"});
}

TEST_F(URLCommandsTest, WaitsForLaunchAndDocumentsForTheUsersData)
{
    // The two conditions are lifted one after the other to show which URL waits for which: the
    // command needs only the launch, the document needs the user's data as well.
    target.ready = false;
    target.dataLoaded = false;
    commands.applicationHandleOpenURL("zenithara://tonight/calendar");
    commands.applicationHandleOpenURL("file:///home/u/A.skyset");
    // Ten seconds without readiness must neither run the URLs nor drop them; both are still
    // expected further down.
    fnd::RunLoop::main().runFor(10);
    EXPECT_TRUE(target.calls.empty());
    target.ready = true;
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_EQ(target.calls, Calls{"calendar"});
    // The launch alone does not release the document, however long the loop goes on.
    fnd::RunLoop::main().runFor(5);
    EXPECT_EQ(target.calls, Calls{"calendar"});
    target.dataLoaded = true;
    fnd::RunLoop::main().runFor(0.5);
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // macro arguments.
    EXPECT_EQ(target.calls, (Calls{"calendar", "import-or-view /home/u/A.skyset"}));
    // More time after both have run shows that neither is repeated.
    fnd::RunLoop::main().runFor(5);
    EXPECT_EQ(target.calls.size(), 2u);
}

// Runs the main loop (real waits for the server's thread) until the condition holds.
template <typename Condition>
bool RunUntil(Condition condition)
{
    // The limit is 1000 passes, so a condition that never holds ends in false instead of a hang.
    // The condition is asked again after the loop, so one met in the last pass counts; it must
    // bear being called repeatedly.
    for (int i = 0; i < 1000 && !condition(); i++) fnd::RunLoop::main().runOnce(0.01);
    return condition();
}

TEST_F(URLCommandsTest, SettingsDocumentFetchedByAddress)
{
    httplib::Server server;
    // Atomic because the handler sets it on a server thread while the test's thread reads it.
    std::atomic<bool> missingAsked{false};
    server.Get("/shared/dark-sky.skyset", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("ZenitharaSettingsVersion=3\nSavedSettingsName=Dark sky\n", "text/plain");
    });
    // The body is a well-formed settings document on purpose: only the 404 status tells that it
    // must not be shown.
    server.Get("/shared/none.skyset", [&](const httplib::Request&, httplib::Response& r) {
        r.status = 404;
        r.set_content("ZenitharaSettingsVersion=3\n", "text/plain");
        missingAsked = true;
    });
    server.set_keep_alive_max_count(1);  // no idle connection holds up stop()
    // The system picks a free port, so parallel runs do not collide. Binding happens before the
    // thread starts because the port is needed for the URLs below.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::string base = "http%3A%2F%2F127.0.0.1%3A" + std::to_string(port);

    commands.applicationHandleOpenURL("skyset://" + base + "%2Fshared%2Fdark-sky.skyset");
    EXPECT_TRUE(RunUntil([&] { return !target.calls.empty(); }));
    EXPECT_EQ(target.calls, Calls{"view[] ZenitharaSettingsVersion=3\nSavedSettingsName=Dark sky\n"});
    EXPECT_FALSE(std::filesystem::exists(target.viewedPaths.at(0)));

    // A missing document shows nothing.
    target.calls.clear();
    commands.applicationHandleOpenURL("skyset://" + base + "%2Fshared%2Fnone.skyset");
    EXPECT_TRUE(RunUntil([&] { return missingAsked.load(); }));
    // missingAsked is set inside the handler, before the response has travelled back, so the loop
    // gets more passes in which a wrong call could still appear.
    for (int i = 0; i < 20; i++) fnd::RunLoop::main().runOnce(0.01);
    EXPECT_TRUE(target.calls.empty());
    // stop() has to come before join(), since the thread stays in listen_after_bind until then.
    // The checks above are EXPECTs: an ASSERT returning early would destroy a joinable thread,
    // which ends the process.
    server.stop();
    thread.join();
}

TEST_F(URLCommandsTest, UniversalLinksMatchWithoutCaseOrEscapes)
{
    const std::string host = "https://orbitra.example.org";
    struct Case {
        const char* link;
        bool relayo, shared;
    };
    // Scheme, host, path and fragment match in either case and with escapes such as %2E for a dot.
    // The host must be the address's own: .com instead of .org fails, and so does the right
    // address placed in another one's query. An observing-lists fragment is not a settings link.
    const Case cases[] = {
        {"https://orbitra.example.org/relayo/#observing-status/u42", true, false},
        {"HTTPS://Orbitra.Example.ORG/Relayo/#Observing-Status/u42", true, false},
        {"https://orbitra%2Eexample.org/relayo%2F#observing-status%2Fu42", true, false},
        {"https://orbitra.example.org/shared.html#/saved-settings/abc", false, true},
        {"https://orbitra.example.org/shared.html#SavedSettings/abc", false, true},
        {"https://orbitra.example.org/shared.html#/observing-lists/abc", false, false},
        {"https://orbitra.example.com/relayo/#observing-status/u42", false, false},
        {"https://evil.example/?https://orbitra.example.org/relayo/#observing-status/u42", false, false},
    };
    for (const Case& c : cases) {
        // Both questions are put to each link, so a link of one kind is also shown not to pass for
        // the other.
        EXPECT_EQ(app::URLCommands::isRelayoLink(c.link, host), c.relayo) << c.link;
        EXPECT_EQ(app::URLCommands::isSharedSettingsLink(c.link, host), c.shared) << c.link;
    }
}

TEST_F(URLCommandsTest, ContinuedWebLinks)
{
    // Taken from the same defaults that commands was built with, so the links match the host it
    // compares against.
    const std::string host = app::URLCommands::accountWebHost(fnd::UserDefaults::standard());
    EXPECT_TRUE(commands.continueUserActivity(host + "/relayo/#observing-status/u42"));
    EXPECT_TRUE(commands.continueUserActivity(host + "/shared.html#/saved-settings/rec7"));
    // A link without a record is still claimed as the program's own, but adds no call to the list
    // below.
    EXPECT_TRUE(commands.continueUserActivity(host + "/shared.html#/saved-settings/"));
    EXPECT_FALSE(commands.continueUserActivity("https://example.com/page"));
    fnd::RunLoop::main().runUntilIdle();
    // The order is that of running, not of arrival: "follow u42" was continued first and is
    // recorded last. The foreign address returned false and was passed on to openURL.
    EXPECT_EQ(target.calls, (Calls{"shared rec7", "open https://example.com/page", "follow u42"}));
}

// A live-sharing link handed to the program (on its command line, or by a second start) starts
// following, in its web form and in the program's own scheme; a shared-settings link opens its
// record; another web address is not the program's.
TEST_F(URLCommandsTest, HandedSharingLinksStartFollowing)
{
    const std::string host = app::URLCommands::accountWebHost(fnd::UserDefaults::standard());
    EXPECT_EQ(open(host + "/relayo/#observing-status/u42"), (Calls{"follow u42"}));
    // The path's capital and the escaped slash are both accepted, and the user's id comes out as
    // plain u43.
    EXPECT_EQ(open(host + "/Relayo/#observing-status%2Fu43"), (Calls{"follow u43"}));
    EXPECT_EQ(open("zenithara://relayo/u44"), (Calls{"follow u44"}));
    EXPECT_EQ(open("zenitharapro://relayo/u45"), (Calls{"follow u45"}));
    // Exactly one part must follow relayo: with none, or with a further one, nobody is followed.
    EXPECT_EQ(open("zenithara://relayo"), Calls{});
    EXPECT_EQ(open("zenithara://relayo/u46/more"), Calls{});
    EXPECT_EQ(open(host + "/shared.html#/saved-settings/rec7"), (Calls{"shared rec7"}));
    // Unlike in continueUserActivity, a foreign address is ignored here and not passed to openURL.
    EXPECT_EQ(open("https://example.com/relayo/#observing-status/u47"), Calls{});
}

TEST_F(URLCommandsTest, QuickActionsInTheirOrderAndAnUnknownOne)
{
    std::vector<std::string> types;
    for (const auto& action : app::URLCommands::quickActions()) types.push_back(action.type);
    EXPECT_EQ(types, (std::vector<std::string>{"Calendar", "Events", "Tonight", "Search"}));
    int completions = 0;
    // "Settings" is not a quick action, yet its completion is also called with true: the sum is 5
    // while only four calls are recorded.
    for (const char* type : {"Calendar", "Events", "Tonight", "Search", "Settings"})
        commands.performActionForShortcutItem(type, [&](bool ok) { completions += ok; });
    EXPECT_EQ(completions, 5);
    EXPECT_EQ(target.calls, (Calls{"calendar", "events", "tonight", "search"}));
}

// The desktop entry registers every scheme the dispatcher takes, both document types, and the
// quick actions in their order, each starting the program with its type.
TEST(DesktopEntry, RegistersTheSchemesDocumentsAndQuickActions)
{
    std::ifstream in(ZENITHARA_BINARY_DIR "/zenithara.desktop");
    const std::string entry{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(entry.empty());
    // Returns the value of the first line starting with the key, or an empty string. The newline
    // in the search keeps a key from matching inside a line. In "\nExec=x\n", found at 0, the
    // value starts at 0 + 4 + 2 = 6 and the line ends at 7, so its length is 7 - 0 - 4 - 2 = 1.
    const auto line = [&](const std::string& key) {
        const size_t at = entry.find("\n" + key + "=");
        return at == std::string::npos
                   ? std::string()
                   : entry.substr(at + key.size() + 2, entry.find('\n', at + 1) - at - key.size() - 2);
    };
    const std::string mimeTypes = line("MimeType");
    // The closing semicolon matters: without it "zenithara" would also be found inside
    // "zenitharabasic".
    for (const std::string& scheme : app::URLCommands::schemes())
        EXPECT_NE(mimeTypes.find("x-scheme-handler/" + scheme + ";"), std::string::npos) << scheme;
    for (const char* type : {"x-scheme-handler/skyobject;", "x-scheme-handler/skyset;",
                             "application/x-zenithara-skyset;", "application/x-zenithara-skylist;"})
        EXPECT_NE(mimeTypes.find(type), std::string::npos) << type;
    std::string actions;
    for (const auto& action : app::URLCommands::quickActions()) {
        actions += action.type + ";";
        // Header, Name and Exec are searched as one run of text, so they must follow each other
        // directly and in this order.
        EXPECT_NE(entry.find("[Desktop Action " + action.type + "]\nName=" + action.title +
                             "\nExec=" ZENITHARA_BINARY_DIR "/zenithara --action " + action.type + "\n"),
                  std::string::npos)
            << action.type;
    }
    EXPECT_EQ(line("Actions"), actions);
    EXPECT_EQ(line("Exec"), ZENITHARA_BINARY_DIR "/zenithara %U");
}

// A second start hands its URLs and documents (made absolute in its own working folder) to the
// running program, which opens them.
TEST_F(URLCommandsTest, SecondStartHandsItsURLsToTheFirst)
{
    appfixture::QtTestApplication();
    // The process id keeps test runs going on at the same time from reaching each other's socket.
    const std::string name = ui::SingleInstance::socketName("url-test-" + std::to_string(getpid()));
    auto first = ui::SingleInstance::listen(name);
    ASSERT_TRUE(first);
    // The handed arguments go through the same parser as a command line. URLs are opened before
    // quick actions, whatever their order in the arguments.
    first->onArguments = [this](const std::vector<std::string>& handed) {
        app::LaunchOptions options;
        std::string error;
        ASSERT_TRUE(app::LaunchOptions::Parse(handed, &options, &error)) << error;
        for (const std::string& url : options.urls) commands.applicationHandleOpenURL(url);
        for (const std::string& type : options.quickActions) commands.performActionForShortcutItem(type, {});
    };

    const char* argv[] = {"zenithara", "zenithara://tonight/calendar", "--action", "Search", "lists/Messier.skylist"};
    app::LaunchOptions second;
    std::string error;
    ASSERT_TRUE(app::LaunchOptions::Parse(5, argv, &second, &error)) << error;
    // The expected path is absolute although the argument was relative, because the second start's
    // working folder is applied before the hand-over.
    const std::string list = (std::filesystem::current_path() / "lists/Messier.skylist").string();
    bool handed = false;
    // The hand-over runs on its own thread while this one turns the event loop that serves the
    // first program's side.
    std::thread secondStart([&] { handed = ui::SingleInstance::handOff(name, second.arguments); });
    QElapsedTimer clock;
    clock.start();
    // The limit is ten real seconds, measured by Qt's timer because the run loop's clock is
    // virtual. Each pass lets Qt deliver the socket's events, then runs the dispatcher's delayed
    // steps.
    while (target.calls.size() < 3 && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        fnd::RunLoop::main().runFor(0.1);
    }
    // handed is written by the other thread, so it may be read only after the join.
    secondStart.join();
    EXPECT_TRUE(handed);
    // "search" comes last although --action stood before the list on the command line.
    EXPECT_EQ(target.calls, (Calls{"calendar", "import-list " + list, "search"}));
}

}  // namespace
