// The tonight screen's featured content on Qt's offscreen platform, fetched from peers on
// 127.0.0.1: a static host serving article pages and pictures, the weather service's two
// documents, and a stand-in of the object server's REST interface holding the remote
// configuration, the featured event's record and the picture-of-the-day records. What is fetched
// (and what is not), how each cell is filled, where a tap on the featured event leads, and
// pictures of the whole screen by day and in night vision (build/pictures/tonight/).
#include "AppTheme.h"
#include "AstroWeatherClient.h"
#include "Client.h"
#include "Config.h"
#include "CSkyChart.h"
#include "DefaultSkyDatabase.h"
#include "EventDetailViewController.h"
#include "KVTableView.h"
#include "KVThemeStyle.h"
#include "NavigationController.h"
#include "NightVisionPicture.h"
#include "QtTestApplication.h"
#include "RemoteConfig.h"
#include "RunLoop.h"
#include "SavedSkyEvent.h"
#include "SavedSkyEventViewController.h"
#include "ScreenPicture.h"
#include "TonightAtAGlanceViewController.h"
#include "TonightFeatured.h"
#include "TonightSections.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "VisibleAlert.h"
#include "WeatherFixture.h"

#include <httplib.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using tonightscreen::Section;
using tonightscreen::TonightAtAGlanceViewController;

std::string PNG(QColor colour, int width = 64, int height = 48)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Every peer of the screen on one loopback port, answering by path; the requests' targets
// (path and query) are recorded.
struct Peers {
    struct Reply {
        int status = 200;
        std::string contentType, body;
    };
    Peers()
    {
        const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            std::string target = request.path;
            if (!request.params.empty()) {
                target += "?";
                for (const auto& [key, value] : request.params) target += key + "=" + value + "&";
                target.pop_back();
            }
            targets.push_back(target);
            const auto found = replies.find(request.path);
            if (found == replies.end()) {
                response.status = 404;
                return;
            }
            response.status = found->second.status;
            response.set_content(found->second.body, found->second.contentType);
        };
        server.Get(".*", handle);
        server.Post(".*", handle);
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~Peers()
    {
        server.stop();
        thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
    void set(const std::string& path, Reply reply)
    {
        std::lock_guard<std::mutex> lock(mutex);
        replies[path] = std::move(reply);
    }
    int requestsFor(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const std::string& t : targets) n += t.substr(0, t.find('?')) == path;
        return n;
    }
    std::vector<std::string> targetsFor(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        for (const std::string& t : targets)
            if (t.substr(0, t.find('?')) == path) out.push_back(t);
        return out;
    }

    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::map<std::string, Reply> replies;
    std::vector<std::string> targets;
    int port = 0;
};

constexpr const char* kArticlePath = "/zenithara-feature-articles/EN/featured.html";
constexpr const char* kEventPath = "/1/classes/StaticSavedSkyEvent/ev2024";
constexpr const char* kPicturesPath = "/1/classes/AstrobinImageOfTheDay";

class TonightFeatured : public ::testing::Test {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        kit::KVThemeStyle::install(*qApp);
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        fnd::RunLoop::main().useVirtualClock();
        fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
        nlohmann::json shown = nlohmann::json::object();
        for (const auto& info : tonightscreen::AllSections()) shown[info.visibilityKey] = true;
        defaults.registerDefaults(shown);
        for (const auto& info : tonightscreen::AllSections()) defaults.removeObjectForKey(info.visibilityKey);
        defaults.removeObjectForKey(tonightscreen::TonightSections::kOrderingKey);
        defaults.setString(tonightscreen::FeaturedHosts::kArticleHostKey, peers.base());
        defaults.setString(tonightscreen::FeaturedHosts::kPictureSiteKey, "https://pictures.example");
        defaults.setString(tonight::AstroWeatherClient::kHostKey, peers.base());
        defaults.setString(tonight::AstroWeatherClient::kAPIKeyKey, "key");
        tonightscreen::FeaturedServices::current().openExternally = [this](const QUrl& url) {
            opened.push_back(url.toString().toStdString());
        };

        peers.set(kArticlePath, {200, "text/html; charset=utf-8", ArticlePage()});
        peers.set("/pictures/story.png", {200, "image/png", PNG(QColor(40, 160, 220))});
        peers.set("/pictures/regular.png", {200, "image/png", PNG(QColor(230, 180, 40))});
        peers.set("/pictures/event.png", {200, "image/png", PNG(QColor(200, 60, 200))});
        weatherfixture::Forecast forecast;
        peers.set(tonight::AstroWeatherClient::kHourlyPath,
                  {200, "application/json", forecast.hourlyDocument().dump()});
        peers.set(tonight::AstroWeatherClient::kRecommendationsPath,
                  {200, "application/json", forecast.nightlyDocument().dump()});
        // The object server's side: the configuration names the featured event, whose record
        // the server holds, and two picture records, newest first as the query asks.
        peers.set("/1/config", {200, "application/json", R"({"params":{"featuredStaticSkyEventID":"ev2024"}})"});
        peers.set(kEventPath, {200, "application/json", EventRecord(false).dump()});
        peers.set(kPicturesPath, {200, "application/json", nlohmann::json{{"results", PictureRecords()}}.dump()});

        cloud::Client::Configuration configuration;
        configuration.server = peers.base() + "/1/";
        configuration.networkRetryAttempts = 0;
        cloud::Client::configure(configuration);
        cloud::Config::setCurrent(std::nullopt);
        app::UserProfile::userProfile().setParseServerConnected(true);
        app::RemoteConfig::updateCurrentConfigFromRemote();
        ASSERT_TRUE(runUntil([] { return cloud::Config::current().has_value(); }));
        folder = ZENITHARA_BINARY_DIR "/pictures/tonight/";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        tonightscreen::FeaturedServices::current() = {};
        fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
        for (const char* key :
             {tonightscreen::FeaturedHosts::kArticleHostKey, tonightscreen::FeaturedHosts::kPictureSiteKey,
              tonight::AstroWeatherClient::kHostKey, tonight::AstroWeatherClient::kAPIKeyKey})
            defaults.removeObjectForKey(key);
        for (const auto& info : tonightscreen::AllSections()) defaults.removeObjectForKey(info.visibilityKey);
        app::UserProfile::userProfile().setParseServerConnected(false);
        cloud::Config::setCurrent(std::nullopt);
        cloud::Client::reset();
        std::error_code error;
        std::filesystem::remove_all(TonightAtAGlanceViewController::articleCacheFolder(), error);
    }

    static bool runUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            fnd::RunLoop::main().runOnce(0.005);
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    // Lets the loop and Qt run a while, for what must not happen.
    static void settle()
    {
        for (int i = 0; i < 100; ++i) {
            fnd::RunLoop::main().runOnce(0.005);
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::string ArticlePage() const
    {
        return "<!doctype html><html><head><title>t</title>"
               "<meta property=\"og:title\" content=\"The Geminids Peak Tonight\">"
               "<meta property=\"og:description\" content=\"Up to 120 meteors an hour after midnight.\">"
               "<meta property=\"og:image\" content=\"" +
               peers.base() +
               "/pictures/story.png\">"
               "<meta property=\"article:published_time\" content=\"2026-12-13\">"
               "</head><body><p>Story</p></body></html>";
    }
    nlohmann::json EventRecord(bool withMap) const
    {
        nlohmann::json record = {{"objectId", "ev2024"},
                                 {"title", "Total Solar Eclipse"},
                                 {"eventDescription", "The Moon covers the Sun over North America."},
                                 {"type", 8},
                                 {"jdStart", 2460409.2},
                                 {"jdMax", 2460409.26},
                                 {"jdEnd", 2460409.4},
                                 {"imageURL", peers.base() + "/pictures/event.png"}};
        if (withMap) record["kmlFilePath"] = "eclipse-2024.kml";
        return record;
    }
    static nlohmann::json PictureRecords()
    {
        return nlohmann::json::array(
            {{{"objectId", "p2"},
              {"title", "NGC 7000 in Hydrogen Alpha"},
              {"license_name", "ATTRIBUTION_NON_COMMERCIAL"},
              {"real_name", nullptr},
              {"user", "nightowl"},
              {"description", "<p>Ten hours <b>under</b> dark skies.</p><script>x()</script>"},
              {"image_of_day_date", "2026-12-16"},
              {"hash", "ab12"},
              {"cdn_url_regular", "/pictures/regular.png"},
              {"ra", 314.75},
              {"dec", 44.33},
              {"w", 4000},
              {"h", 3000},
              {"pixscale", 1.0},
              {"orientation", 30}},
             {{"objectId", "p1"}, {"title", "An older picture"}, {"image_of_day_date", "2026-12-15"}}});
    }

    Peers peers;
    std::vector<std::string> opened;
    std::string folder;
};

TEST_F(TonightFeatured, EachSectionIsFetchedOnceInOrderAndFillsItsCell)
{
    // The picture records name their regular picture on this host.
    nlohmann::json records = PictureRecords();
    records[0]["cdn_url_regular"] = peers.base() + "/pictures/regular.png";
    peers.set(kPicturesPath, {200, "application/json", nlohmann::json{{"results", records}}.dump()});
    auto screen = std::make_unique<TonightAtAGlanceViewController>();
    screen->resize(420, 760);
    ASSERT_TRUE(runUntil([&] {
        return screen->featuredSkyEvent() && screen->pictureOfTheDayObject() &&
               !screen->downloadedArticleData().empty() && screen->astroWeatherTableViewCell() &&
               screen->astroWeatherTableViewCell()->bestViewingTime->text().startsWith("Clear");
    }));
    EXPECT_EQ(screen->fetchesStarted(), 4);
    // Each fetched once (they run side by side, so they may arrive in any order); the nightly
    // summaries only after the hourly forecast came.
    for (const char* path : {kArticlePath, kPicturesPath, kEventPath, tonight::AstroWeatherClient::kHourlyPath,
                             tonight::AstroWeatherClient::kRecommendationsPath})
        EXPECT_EQ(peers.requestsFor(path), 1) << path;
    const auto position = [&](const std::string& path) {
        return std::find_if(peers.targets.begin(), peers.targets.end(),
                            [&](const std::string& t) { return t.substr(0, t.find('?')) == path; }) -
               peers.targets.begin();
    };
    EXPECT_LT(position(tonight::AstroWeatherClient::kHourlyPath),
              position(tonight::AstroWeatherClient::kRecommendationsPath));
    const std::vector<std::string> query = peers.targetsFor(kPicturesPath);
    ASSERT_EQ(query.size(), 1u);
    EXPECT_NE(query[0].find("limit=100"), std::string::npos) << query[0];
    EXPECT_NE(query[0].find("order=-image_of_day_date"), std::string::npos) << query[0];

    // The story: its tags, and the picture it names.
    tonightscreen::ArticleItemTableViewCell* story = screen->articleCell();
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->title->text(), "The Geminids Peak Tonight");
    EXPECT_EQ(story->description->text(), "Up to 120 meteors an hour after midnight.");
    EXPECT_EQ(story->dates->text(), QLocale().toString(QDate(2026, 12, 13), QStringLiteral("d MMM yyyy")));
    // The picture of the day: the newest record, its author from "user", its licence badge.
    tonightscreen::PictureOfTheDayTableViewCell* picture = screen->pictureOfTheDayTableViewCell();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->title->text(), "NGC 7000 in Hydrogen Alpha");
    EXPECT_EQ(picture->author->text(), "nightowl");
    EXPECT_EQ(picture->licenceIcon(), "copyright/cc-by-nc");
    EXPECT_EQ(picture->description->text().trimmed(), "Ten hours under dark skies.");
    EXPECT_EQ(picture->dates->text(), "2026-12-16");
    // The featured event: the server's record, its picture from its address.
    tonightscreen::FeaturedEventTableViewCell* event = screen->featuredEventCell();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->title->text(), "Total Solar Eclipse");
    ASSERT_TRUE(runUntil(
        [&] { return !story->picture().isNull() && !picture->picture().isNull() && !event->picture().isNull(); }));
    EXPECT_EQ(story->picture().pixelColor(5, 5), QColor(40, 160, 220));
    EXPECT_EQ(picture->picture().pixelColor(5, 5), QColor(230, 180, 40));

    // A second record handed to the picture cell changes nothing.
    picture->setFieldsFromPFObject(PictureRecords()[1]);
    EXPECT_EQ(picture->title->text(), "NGC 7000 in Hydrogen Alpha");
    EXPECT_EQ(picture->pictureOfTheDayObject().value("objectId", ""), "p2");

    // Taps: the author's and the picture's pages with the referral item, in the desktop's browser.
    picture->openPictureOfTheDayAuthorPage();
    picture->openPictureOfTheDayPage();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://pictures.example/users/nightowl?r=VANTRO",
                                                "https://pictures.example/ab12?r=VANTRO"}));

    // Reloads fetch nothing again.
    const size_t before = peers.targets.size();
    screen->reloadTable();
    settle();
    EXPECT_EQ(peers.targets.size(), before);

    // The whole screen, by day and in night vision.
    const int height = screen->mainTable()->verticalHeader()->length();
    screen->resize(420, height);
    settle();
    const QImage day = screen->grab().toImage();
    ASSERT_FALSE(day.isNull());
    day.save(QString::fromStdString(folder + "featured-day.png"));
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    screen->applyTheme();
    settle();
    const QImage night = screen->grab().toImage();
    night.save(QString::fromStdString(folder + "featured-night.png"));
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(night));
}

TEST_F(TonightFeatured, ARefusedOrFailedArticleChangesNothing)
{
    for (const int status : {404, 500, 204}) {
        SCOPED_TRACE(status);
        peers.set(kArticlePath, {status, "text/html", status == 204 ? "" : ArticlePage()});
        auto screen = std::make_unique<TonightAtAGlanceViewController>();
        ASSERT_TRUE(runUntil([&] { return peers.requestsFor(kArticlePath) > 0 && screen->pictureOfTheDayObject(); }));
        settle();
        EXPECT_TRUE(screen->downloadedArticleData().empty());
        EXPECT_EQ(screen->numberOfRowsInSection(screen->sections().positionOf(Section::Article)), 0);
    }
}

TEST_F(TonightFeatured, HidingTheFeaturedEventBeforeLoadFetchesNothing)
{
    ASSERT_TRUE(app::RemoteConfig::hasFeaturedSkyEvent());
    fnd::UserDefaults::standard().setBool("ShowFeaturedEventSection", false);
    auto screen = std::make_unique<TonightAtAGlanceViewController>();
    ASSERT_TRUE(runUntil([&] { return screen->pictureOfTheDayObject() != nullptr; }));
    settle();
    EXPECT_EQ(peers.requestsFor(kEventPath), 0);
    EXPECT_EQ(screen->featuredSkyEvent(), nullptr);
    EXPECT_EQ(screen->fetchesStarted(), 3);
}

TEST_F(TonightFeatured, TheFeaturedEventOpensTheSavedEventScreenOnlyWithAMap)
{
    for (const bool withMap : {true, false}) {
        SCOPED_TRACE(withMap);
        peers.set(kEventPath, {200, "application/json", EventRecord(withMap).dump()});
        auto* screen = new TonightAtAGlanceViewController;
        ui::NavigationController stack(screen);
        stack.resize(420, 760);
        ASSERT_TRUE(runUntil([&] { return screen->featuredSkyEvent() != nullptr; }));
        screen->openFeaturedSkyEvent();
        settle();
        QWidget* top = stack.topViewController();
        if (withMap)
            EXPECT_NE(dynamic_cast<events::SavedSkyEventViewController*>(top), nullptr);
        else
            EXPECT_NE(dynamic_cast<events::EventDetailViewController*>(top), nullptr);
    }
}

TEST_F(TonightFeatured, APictureWithoutPlateSolutionIsNotLaidAndTheUserIsTold)
{
    nlohmann::json records = PictureRecords();
    records[0].erase("pixscale");
    peers.set(kPicturesPath, {200, "application/json", nlohmann::json{{"results", records}}.dump()});
    auto screen = std::make_unique<TonightAtAGlanceViewController>();
    screen->show();
    ASSERT_TRUE(runUntil([&] { return screen->pictureOfTheDayTableViewCell() != nullptr; }));
    EXPECT_FALSE(screen->pictureOfTheDayTableViewCell()->canDisplayPictureOfTheDayInChartView());
    screen->displayPictureOfTheDayInChart();
    std::pair<QString, QString> alert;
    ASSERT_TRUE(runUntil([&] {
        alert = alerttest::TakeAlert();
        return !alert.first.isEmpty() || !alert.second.isEmpty();
    }));
    EXPECT_TRUE((alert.first + alert.second)
                    .contains("This image cannot be displayed directly in Zenithara because it has no position "
                              "information associated with it."));
    EXPECT_EQ(peers.requestsFor("/pictures/hd.png"), 0);
    EXPECT_TRUE(screen->isVisible()) << "the screen stays";
}

TEST(TonightFeaturedCell, TheEventDateIsItsMaximumOrItsStartInLocalTime)
{
    appfixture::QtTestApplication();
    std::unique_ptr<CSkyDatabase> database = OpenDefaultSkyDatabase();
    if (!database) GTEST_SKIP() << "no built catalogues";
    CSkyChart chart(database.get(), "");
    chart.setDateFormat("%Y-%m-%d");
    chart.setDSTRule(0);
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // 2024-04-09 02:24 UT starts the event; its maximum is a day later.
    const struct {
        double jdMax, zoneHours;
        const char* shown;
    } cases[] = {{kInfinity, 0, "2024-04-09"},
                 {kInfinity, -5, "2024-04-08"},
                 {2460410.6, 0, "2024-04-10"},
                 {2460410.6, -5, "2024-04-09"}};
    for (const auto& c : cases) {
        chart.setTimeZone(c.zoneHours / 24);
        auto record = app::StaticSavedSkyEvent::create();
        record->setObject("title", "Eclipse");
        record->setObject("jdStart", 2460409.6);
        record->setObject("jdMax", c.jdMax);
        tonightscreen::FeaturedEventTableViewCell cell;
        cell.setFieldsFromSavedSkyEvent(record, &chart);
        EXPECT_EQ(cell.dates->text().toStdString(), c.shown) << c.jdMax << " " << c.zoneHours;
        EXPECT_EQ(cell.title->text(), "Eclipse");
    }
}

}  // namespace
