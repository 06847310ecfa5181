// The in-app browser against a web server on 127.0.0.1: pages and their links, back, next and
// home, the link policy (web and granted files only), settings documents and observing lists
// downloaded from links (the settings through the settings-document check into the user's saved
// settings, kept locally), a document the server refuses, a page given as text, and the page in
// night vision (red on black).
#include "AppTheme.h"
#include "Client.h"
#include "DocumentNesting.h"
#include "KVAlertController.h"
#include "KVNavigationController.h"
#include "NightVisionPicture.h"
#include "PageSanitiser.h"
#include "PeakMemory.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "SanitisedPage.h"
#include "SavedSettingsListEntry.h"
#include "ScreenPicture.h"
#include "User.h"
#include "UserProfile.h"
#include "VisibleAlert.h"
#include "WebBrowserViewController.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace {

using tonight::WebBrowserViewController;
using Entry = app::UserSavedSettingsListEntry;
using nestingtest::ListNesting;
using nestingtest::TableNesting;

constexpr const char* kDocument =
    "ZenitharaSettingsVersion=3.0\nSavedSettingsName=Orion\nSavedSettingsDescription=Winter sky\nStarMagLimit=7.5\n";

// Pages by path; every request's path and query are recorded.
struct PageServer {
    struct Page {
        int status = 200;
        std::string type = "text/html", body;
    };
    PageServer()
    {
        server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(request.path);
            const auto found = pages.find(request.path);
            if (found == pages.end()) {
                response.status = 404;
                return;
            }
            response.status = found->second.status;
            response.set_content(found->second.body, found->second.type);
        });
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~PageServer()
    {
        server.stop();
        thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    void add(const std::string& path, std::string body, std::string type = "text/html", int status = 200)
    {
        std::lock_guard<std::mutex> lock(mutex);
        pages[path] = Page{status, std::move(type), std::move(body)};
    }
    size_t count(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<size_t>(std::count(requests.begin(), requests.end(), path));
    }
    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::map<std::string, Page> pages;
    std::vector<std::string> requests;
    int port = 0;
};

template <typename Condition>
bool RunUntil(Condition condition)
{
    // Real waits for the server's answers, virtual time for the loop's timers. The condition is
    // asked once a round (it may take what it finds).
    for (int i = 0; i < 500; i++) {
        if (condition()) return true;
        fnd::RunLoop::main().runOnce(0.01);
        fnd::RunLoop::main().runFor(0.01);
        QApplication::processEvents();
    }
    return false;
}

// Lets the loop and Qt run a while, for things that must not happen.
void Settle()
{
    for (int i = 0; i < 30; i++) {
        fnd::RunLoop::main().runFor(0.01);
        QApplication::processEvents();
    }
}

using alerttest::TakeAlert;

class WebBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        fnd::RunLoop::main().useVirtualClock();
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        WebBrowserViewController::Services services = WebBrowserViewController::defaultServices();
        services.openExternally = [this](const QUrl& url) { external.push_back(url); };
        services.importObservingList = [this](const std::string& path) {
            std::ifstream in(path);
            lists.emplace_back(std::filesystem::path(path).filename().string(),
                               std::string(std::istreambuf_iterator<char>(in), {}));
        };
        services.showSettingsDocument = [this](const std::string& path, const std::string& name) {
            std::ifstream in(path);
            shown.emplace_back(name, std::string(std::istreambuf_iterator<char>(in), {}));
        };
        services.importSettingsDocument = [](const std::string& path, const std::string& name) {
            WebBrowserViewController::importDownloadedSettings(app::UserProfile::userProfile(), path, name);
        };
        services.confirmImport = [this](const QString& name, const QString&, std::function<void(bool)> answer) {
            prompts.push_back(name);
            answer(true);
        };
        WebBrowserViewController::setServices(services);
        // The user's records are kept locally: the backend is a closed port.
        cloud::Client::reset();
        cloud::Client::Configuration offline;
        offline.server = "http://127.0.0.1:9/1/";
        store = std::filesystem::temp_directory_path() / ("browser-store-" + std::to_string(getpid()));
        offline.localDatastorePath = store;
        cloud::Client::configure(offline);
        Entry::registerRecordClass();
        cloud::Client::shared().setCurrentUser(std::dynamic_pointer_cast<cloud::User>(
            cloud::Object::fromServer("_User", {{"objectId", "u1"}, {"username", "u1"}})));
        app::UserProfile::userProfile().settingsFiles().clear();
    }
    void TearDown() override
    {
        delete stack.data();
        app::UserProfile::userProfile().settingsFiles().clear();
        cloud::Client::shared().setCurrentUser(nullptr);
        WebBrowserViewController::setServices(WebBrowserViewController::defaultServices());
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        cloud::Client::reset();
        std::error_code error;
        std::filesystem::remove_all(store, error);
    }
    // A browser presented with the home page, once its first page has loaded.
    WebBrowserViewController& open(const std::string& home, bool homeIsText = false)
    {
        auto* made = new WebBrowserViewController;
        made->setHome(home);
        made->setHomeIsText(homeIsText);
        browser = made;
        stack = WebBrowserViewController::present(made, nullptr);
        EXPECT_TRUE(RunUntil([&] { return browser->finishedLoads() + browser->failedLoads() > 0; }));
        return *made;
    }
    static QString Text(WebBrowserViewController& page) { return page.webView()->toPlainText(); }

    PageServer server;
    std::filesystem::path store;  // the local datastore, removed after the test
    QPointer<QWidget> stack;
    QPointer<WebBrowserViewController> browser;
    std::vector<QUrl> external;
    std::vector<std::pair<std::string, std::string>> lists, shown;
    std::vector<QString> prompts;
};

TEST_F(WebBrowser, FollowsLinksAndKeepsItsHistory)
{
    server.add("/home.html", R"(<h1>Repository</h1><a href="a/one.html">one</a>)");
    server.add("/a/one.html", R"(<p>Page one</p><a href="../two.html?x=1">two</a>)");
    server.add("/two.html", "<p>Page two</p>");
    WebBrowserViewController& page = open(server.url("/home.html"));
    EXPECT_TRUE(Text(page).contains("Repository"));
    EXPECT_FALSE(page.homeButton()->isEnabled());
    EXPECT_FALSE(page.backButton()->isEnabled());
    EXPECT_FALSE(page.nextButton()->isEnabled());
    EXPECT_TRUE(RunUntil([&] { return page.blackView() == nullptr; })) << "the cover goes once a page is there";

    // Relative links resolve against the page shown.
    EXPECT_TRUE(page.webView_decidePolicyForNavigationAction(QUrl("a/one.html")));
    ASSERT_TRUE(RunUntil([&] { return Text(page).contains("Page one"); }));
    EXPECT_TRUE(page.webView_decidePolicyForNavigationAction(QUrl("../two.html?x=1")));
    ASSERT_TRUE(RunUntil([&] { return Text(page).contains("Page two"); }));
    EXPECT_EQ(page.currentURL().toString().toStdString(), server.url("/two.html?x=1"));
    EXPECT_TRUE(page.backButton()->isEnabled());
    EXPECT_TRUE(page.homeButton()->isEnabled());
    EXPECT_FALSE(page.nextButton()->isEnabled());

    page.backButton()->click();
    ASSERT_TRUE(RunUntil([&] { return Text(page).contains("Page one"); }));
    EXPECT_TRUE(page.nextButton()->isEnabled());
    page.nextButton()->click();
    ASSERT_TRUE(RunUntil([&] { return Text(page).contains("Page two"); }));

    // Home after two links: a fresh page with back, next and home disabled.
    page.homeButton()->click();
    ASSERT_TRUE(RunUntil([&] { return Text(page).contains("Repository"); }));
    EXPECT_FALSE(page.homeButton()->isEnabled());
    EXPECT_FALSE(page.backButton()->isEnabled());
    EXPECT_FALSE(page.nextButton()->isEnabled());

    // A page that fails leaves the page shown as it was, without an alert.
    const int failed = page.failedLoads();
    EXPECT_TRUE(page.webView_decidePolicyForNavigationAction(QUrl("/missing.html")));
    ASSERT_TRUE(RunUntil([&] { return page.failedLoads() == failed + 1; }));
    EXPECT_TRUE(Text(page).contains("Repository"));
    EXPECT_TRUE(TakeAlert().first.isEmpty());
}

TEST_F(WebBrowser, FollowsOnlyWebAddressesAndGrantedFiles)
{
    // A file home grants the folder two levels above it.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("browser-files-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "site" / "pages");
    std::filesystem::create_directories(root / "secret");
    std::ofstream(root / "site" / "pages" / "index.html") << "<p>Local index</p>";
    std::ofstream(root / "site" / "other.html") << "<p>Other local page</p>";
    std::ofstream(root / "secret" / "key.html") << "<p>Not for the page</p>";
    WebBrowserViewController& page =
        open(QUrl::fromLocalFile(QString::fromStdString((root / "site" / "pages" / "index.html").string()))
                 .toString()
                 .toStdString());
    EXPECT_TRUE(Text(page).contains("Local index"));
    EXPECT_TRUE(page.webView_decidePolicyForNavigationAction(QUrl("../other.html")));
    ASSERT_TRUE(RunUntil([&] { return page.finishedLoads() == 2; }));
    EXPECT_TRUE(Text(page).contains("Other local page"));

    const char* refused[] = {"../secret/key.html", "javascript:alert(1)", "ftp://127.0.0.1/file.txt",
                             "mailto:someone@example.org", "data:text/html,<p>x</p>"};
    for (const char* link : refused) {
        EXPECT_FALSE(page.webView_decidePolicyForNavigationAction(QUrl(link))) << link;
        EXPECT_TRUE(Text(page).contains("Other local page")) << link;
    }
    EXPECT_TRUE(external.empty());
    std::filesystem::remove_all(root);
}

TEST_F(WebBrowser, PagesNestedBeyondTheLayoutsMeansAreFlattened)
{
    // 22 tables, each in a cell of the one before (753 bytes): unbounded, the layout takes about
    // twice as long for each level (95 s here); and 10,000 nested lists (15.6 s). Both show at
    // once, their text kept, the tables nested 4 deep and the lists no deeper than 32.
    std::string tables, lists;
    for (int i = 0; i < 22; i++) tables += "<table border=1><tr><td>t" + std::to_string(i);
    for (int i = 0; i < 22; i++) tables += "</td></tr></table>";
    for (int i = 0; i < 10000; i++) lists += "<ul><li>";
    lists += "bottom";
    server.add("/tables.html", tables);
    server.add("/lists.html", lists);
    WebBrowserViewController& page = open(server.url("/tables.html"));
    ASSERT_EQ(page.finishedLoads(), 1);
    EXPECT_TRUE(Text(page).contains("t0") && Text(page).contains("t21"));
    EXPECT_EQ(TableNesting(page.webView()->document()->rootFrame()), 4);

    EXPECT_TRUE(page.webView_decidePolicyForNavigationAction(QUrl("/lists.html")));
    ASSERT_TRUE(RunUntil([&] { return page.finishedLoads() == 2; }));
    EXPECT_TRUE(Text(page).contains("bottom"));
    int deepest = 0;
    for (QTextBlock b = page.webView()->document()->begin(); b.isValid(); b = b.next())
        if (b.textList()) deepest = std::max(deepest, b.textList()->format().indent());
    EXPECT_GE(deepest, 1);
    EXPECT_LE(deepest, 32);
}

TEST_F(WebBrowser, APageLongToSanitiseLeavesTheWindowResponsive)
{
    // 20,000 lists hidden inside a tag (40,000 elements), the sanitiser's slowest kind of page.
    // It is sanitised on the background queue: while that runs the window's loop keeps turning,
    // so its longest pass from the link to the page shown (longest_stall_ms) stays well below
    // the time the sanitiser takes for the page, measured here first on the same machine.
    std::string hidden = "<p>top</p><p x\" >";
    for (int i = 0; i < 20000; i++) hidden += "<ul><li>";
    hidden += "\"><p>bottom</p>";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(tonight::SanitisePage(hidden).empty());
    const double sanitiseMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    server.add("/home.html", "<p>home</p>");
    server.add("/hidden.html", hidden);
    WebBrowserViewController& page = open(server.url("/home.html"));
    ASSERT_EQ(page.finishedLoads(), 1);
    ASSERT_TRUE(page.webView_decidePolicyForNavigationAction(QUrl("/hidden.html")));
    double longestMs = 0;
    auto last = std::chrono::steady_clock::now();
    const auto deadline = last + std::chrono::seconds(120);
    while (page.finishedLoads() < 2 && last < deadline) {
        fnd::RunLoop::main().runOnce(0);
        QApplication::processEvents();
        const auto now = std::chrono::steady_clock::now();
        longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    ASSERT_EQ(page.finishedLoads(), 2);
    EXPECT_TRUE(Text(page).contains("bottom"));
    RecordProperty("longest_stall_ms", std::to_string(int(longestMs)));
    std::printf("20,000 hidden lists: sanitised in %.0f ms; the window's longest pass meanwhile %.1f ms\n", sanitiseMs,
                longestMs);
    EXPECT_LT(longestMs, sanitiseMs) << "the window waited for the sanitiser";
}

TEST(PageSanitiser, KeepsOrdinaryPagesAsTheyAre)
{
    // Elements a page leaves open (list items, paragraphs, cells, rows) end where the next one
    // starts, so long lists and tables of them are not taken for nesting; scripts and comments
    // are not read as markup.
    std::string items = "<ul>", paragraphs, rows = "<table>", divs;
    for (int i = 0; i < 200; i++) items += "<li>item " + std::to_string(i);
    for (int i = 0; i < 200; i++) paragraphs += "<p>para";
    for (int i = 0; i < 200; i++) rows += "<tr><td>a<td>b";
    for (int i = 0; i < 30; i++) divs += "<div class=\"x>y\">";
    const std::string pages[] = {items + "</ul>", paragraphs, rows + "</table>", divs + "deep",
                                 "<!DOCTYPE html><!-- <table><table> --><b title='a \"b\"'>end</b><br/>"};
    for (const std::string& html : pages) EXPECT_EQ(tonight::SanitisePage(html), html) << html.substr(0, 60);
    // Nor does the check of the document Qt builds from them turn them into plain text.
    appfixture::QtTestApplication();
    for (const std::string& html : pages)
        EXPECT_EQ(tonight::SanitisedHtml(html).toStdString(), html) << html.substr(0, 60);
    // A tag with characters beyond ASCII is written again in a plain form of the same meaning.
    EXPECT_EQ(tonight::SanitisePage("<p lang=de title='\xc3\x9c"
                                    "ber&\"blick'>Sterne</p>"),
              "<p lang=\"de\" title=\"\xc3\x9c"
              "ber&amp;&quot;blick\">Sterne</p>");
    // The text of scripts and the like reaches the parser escaped, as the text it is.
    EXPECT_EQ(tonight::SanitisePage("<script>if (a<b) x='<table>';</script><b>end</b>"),
              "<script>if (a&lt;b) x='&lt;table>';</script><b>end</b>");
    // A table in a dropped table leaves no stray rows or cells behind.
    EXPECT_EQ(
        tonight::SanitisePage("<table><tr><td><table><tr><td>x</td></tr></table></td></tr></table>", {32, 1, 100}),
        "<table><tr><td>x</td></tr></table>");
    EXPECT_EQ(tonight::SanitisePage("<b>1</b><i>2</i><u>3</u>", {32, 4, 2}), "<b>1</b><i>2</i>3");
}

TEST(PageSanitiser, BoundsHoldAsTheLayoutsParserReadsThePage)
{
    // Nesting hidden from a reader that ends tags elsewhere than Qt's parser does: behind a quote
    // that opens no attribute value, inside elements whose text a browser does not read as markup,
    // after a space or a character reference in the tag's name, or past a paragraph the parser
    // does not close. Sanitised, the parser meets no more than the bounds (4 tables, 32 elements).
    appfixture::QtTestApplication();
    const auto repeat = [](const std::string& part, int times) {
        std::string text;
        for (int i = 0; i < times; i++) text += part;
        return text;
    };
    const std::string tables6 = repeat("<table><tr><td>t", 6);
    const std::string lists33 = repeat("<ol><li>l", 33);
    const std::pair<const char*, std::string> cases[] = {
        {"quote inside a value", "<p title=x\">" + tables6 + "\">"},
        {"quote after a name", "<p x\" >" + lists33 + "\">"},
        {"xmp", "<xmp>" + tables6 + "</xmp>"},
        {"textarea", "<textarea>" + tables6 + "</textarea>"},
        {"script closed by a paragraph's end", "<p><script></p>" + tables6 + "</script>"},
        {"space before the name", repeat("< table><tr><td>t", 6)},
        {"character reference in the name", repeat("<t&#97;ble><tr><td>t", 6)},
        {"cells without a table", repeat("<div><td>c<div><table><tr><td>t", 3)},
        {"cells closed by row and table ends", repeat("<td></tr><td></table>", 2) + "<td>"},
        // Qt's parser wraps cells in tables the sanitiser's reading does not foresee: the page is
        // shown as its text.
        {"cells after a table's ends", "<table>;<td></tr><td></table></table>;<td></tr><td></tr>><td><td></table><td>"},
        {"list items in bold", "<ol>" + repeat("<li><b><ol>", 33)},
        {"comment read two ways", "<!-x>" + tables6 + "-->"},
        // The sizes that held the window for minutes.
        {"22 tables behind a quote", "<p title=x\">" + repeat("<table border=1><tr><td>t", 22) + "\">"},
        {"22 tables in xmp", "<xmp>" + repeat("<table border=1><tr><td>t", 22) + "</xmp>"},
        {"10,000 lists inside a tag", "<p x\" >" + repeat("<ul><li>", 10000) + "\">"},
    };
    for (const auto& [what, html] : cases) {
        // The sanitiser runs on a background queue, the parser and the layout on the window's
        // thread: both are timed, for the figures.
        memtest::ResetPeakResident();
        const double memoryBefore = memtest::CurrentResidentMB();
        const auto start = std::chrono::steady_clock::now();
        const QString page = tonight::SanitisedHtml(html);
        const auto sanitised = std::chrono::steady_clock::now();
        QTextDocument document;
        document.setHtml(page);
        document.setTextWidth(480);
        document.size();  // lays the document out
        const auto ms = [](auto from, auto to) { return std::chrono::duration<double, std::milli>(to - from).count(); };
        EXPECT_LE(TableNesting(document.rootFrame()), 4) << what;
        EXPECT_LE(ListNesting(document), 32) << what;
        std::printf("%-36s sanitised in %.0f ms, parsed and laid out in %.0f ms, peak memory +%.0f MB\n", what,
                    ms(start, sanitised), ms(sanitised, std::chrono::steady_clock::now()),
                    memtest::PeakResidentMB() - memoryBefore);
    }
}

TEST_F(WebBrowser, SettingsDocumentsFromLinksBecomeSavedSettings)
{
    server.add("/repositories/", R"(<a href="files/Orion.skyset?rev=2">Orion</a>)");
    server.add("/repositories/files/Orion.skyset", kDocument, "application/octet-stream");
    server.add("/repositories/files/Broken.skyset", "StarMagLimit=7.5\n", "application/octet-stream");
    server.add("/repositories/files/Winter.skylist", "legacy list", "application/octet-stream");
    WebBrowserViewController& page = open(server.url("/repositories/?dir=skyset&theme=onyx"));
    const QUrl shownBefore = page.currentURL();

    // A document link is downloaded, never shown; a query does not hide its name.
    EXPECT_FALSE(page.webView_decidePolicyForNavigationAction(QUrl("files/Orion.skyset?rev=2")));
    ASSERT_TRUE(RunUntil([] { return !app::UserProfile::userProfile().settingsFiles().empty(); }));
    auto record = std::dynamic_pointer_cast<Entry>(app::UserProfile::userProfile().settingsFiles().front());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->title(), "Orion");
    EXPECT_EQ(record->skysetData(), kDocument);
    std::pair<QString, QString> alert;
    ASSERT_TRUE(RunUntil([&] { return !(alert = TakeAlert()).first.isEmpty(); }));
    EXPECT_EQ(alert.first, "Saved Settings Imported");
    EXPECT_TRUE(alert.second.contains("\"Orion\""));
    EXPECT_EQ(page.currentURL(), shownBefore);

    // A file that is not a whole settings document is refused with the reason and never stored.
    EXPECT_FALSE(page.webView_decidePolicyForNavigationAction(QUrl("files/Broken.skyset")));
    ASSERT_TRUE(RunUntil([&] { return !(alert = TakeAlert()).first.isEmpty(); }));
    EXPECT_EQ(alert.first, "Could Not Import Settings File Named Broken.skyset");
    EXPECT_EQ(alert.second, "The file is not a complete settings document");
    EXPECT_EQ(app::UserProfile::userProfile().settingsFiles().size(), 1u);

    // A document the server refuses is swallowed: no import, no alert, the page unchanged.
    EXPECT_FALSE(page.webView_decidePolicyForNavigationAction(QUrl("files/Gone.skyset")));
    ASSERT_TRUE(RunUntil([&] { return server.count("/repositories/files/Gone.skyset") == 1; }));
    Settle();
    EXPECT_TRUE(TakeAlert().first.isEmpty());
    EXPECT_EQ(app::UserProfile::userProfile().settingsFiles().size(), 1u);

    // An observing list of an earlier version goes to the list import under its own name.
    EXPECT_FALSE(page.webView_decidePolicyForNavigationAction(QUrl("files/Winter.skylist?download=1")));
    ASSERT_TRUE(RunUntil([&] { return lists.size() == 1; }));
    EXPECT_EQ(lists[0], std::make_pair(std::string("Winter.skylist"), std::string("legacy list")));
    EXPECT_EQ(page.currentURL(), shownBefore);
    EXPECT_EQ(prompts, (std::vector<QString>{"Orion.skyset", "Broken.skyset", "Winter.skylist"}))
        << "each import was asked for";
}

TEST_F(WebBrowser, ALinkedDocumentIsImportedOnlyWhenTheUserAgrees)
{
    // The program's own question, answered in its alert.
    WebBrowserViewController::Services services = WebBrowserViewController::defaultServices();
    services.importObservingList = [this](const std::string& path) {
        std::ifstream in(path);
        lists.emplace_back(std::filesystem::path(path).filename().string(),
                           std::string(std::istreambuf_iterator<char>(in), {}));
    };
    WebBrowserViewController::setServices(services);
    server.add("/lists.html", R"(<a href="M.skylist?id=4">M</a>)");
    server.add("/M.skylist", "legacy list M", "application/octet-stream");
    server.add("/Quiet.skyset", kDocument, "application/octet-stream");
    WebBrowserViewController& page = open(server.url("/lists.html"));
    const auto answer = [](const QString& choice) {
        for (QWidget* top : QApplication::allWidgets())
            if (auto* alert = dynamic_cast<kit::KVAlertController*>(top); alert && alert->isVisible())
                for (QAbstractButton* button : alert->buttons())
                    if (button->text() == choice) {
                        button->click();
                        return true;
                    }
        return false;
    };
    EXPECT_FALSE(page.webView_decidePolicyForNavigationAction(QUrl("M.skylist?id=4")));
    ASSERT_TRUE(RunUntil([&] { return answer("Cancel"); }));
    Settle();
    EXPECT_TRUE(lists.empty()) << "refused: nothing imported";
    EXPECT_FALSE(page.webView_decidePolicyForNavigationAction(QUrl("M.skylist?id=4")));
    ASSERT_TRUE(RunUntil([&] { return answer("Import"); }));
    ASSERT_TRUE(RunUntil([&] { return lists.size() == 1; }));
    EXPECT_EQ(lists[0], std::make_pair(std::string("M.skylist"), std::string("legacy list M")));
    // A settings document that the server refuses asks nothing and shows nothing.
    EXPECT_FALSE(page.webView_decidePolicyForNavigationAction(QUrl("/Missing.skyset")));
    ASSERT_TRUE(RunUntil([&] { return server.count("/Missing.skyset") == 1; }));
    Settle();
    EXPECT_TRUE(TakeAlert().first.isEmpty());
    EXPECT_TRUE(app::UserProfile::userProfile().settingsFiles().empty());
}

TEST_F(WebBrowser, ViewingSettingsDocumentsClosesTheBrowserFirst)
{
    server.add("/guide.html", R"(<a href="/docs/Eclipse.skyset">settings</a>)");
    server.add("/docs/Eclipse.skyset", kDocument, "application/octet-stream");
    WebBrowserViewController& page = open(server.url("/guide.html"));
    page.setShowSettingsFiles(true);
    EXPECT_FALSE(page.webView_decidePolicyForNavigationAction(QUrl("/docs/Eclipse.skyset")));
    ASSERT_TRUE(RunUntil([&] { return shown.size() == 1; }));
    EXPECT_EQ(shown[0], std::make_pair(std::string("Eclipse"), std::string(kDocument)));
    EXPECT_TRUE(RunUntil([&] { return stack.isNull(); })) << "the browser closed";
    EXPECT_TRUE(app::UserProfile::userProfile().settingsFiles().empty()) << "viewed, not imported";
}

TEST_F(WebBrowser, APageGivenAsTextSendsWebLinksToTheDesktop)
{
    WebBrowserViewController& page =
        open(R"(<p>Article</p><a href="https://example.org/more">more</a>)", /*homeIsText=*/true);
    EXPECT_TRUE(Text(page).contains("Article"));
    EXPECT_TRUE(page.toolbar()->isHidden());
    EXPECT_FALSE(page.webView_decidePolicyForNavigationAction(QUrl("https://example.org/more")));
    ASSERT_EQ(external.size(), 1u);
    EXPECT_EQ(external[0], QUrl("https://example.org/more"));
    EXPECT_TRUE(Text(page).contains("Article"));
}

TEST_F(WebBrowser, NightVisionShowsRedOnBlack)
{
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    server.add("/night.html", R"(<h1>Saved Settings Repository</h1><p>Settings to <a href="a.skyset">share</a>.</p>)");
    WebBrowserViewController& page = open(server.url("/night.html"));
    ASSERT_TRUE(RunUntil([&] { return page.blackView() == nullptr; }));
    QWidget& shownWindow = *page.window();
    std::string error;
    EXPECT_TRUE(ui::ScreenPicture::write(shownWindow, ZENITHARA_BINARY_DIR "/pictures/web-browser/night.png", &error))
        << error;
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(shownWindow)));
}

}  // namespace
