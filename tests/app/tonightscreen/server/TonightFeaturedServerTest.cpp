// The tonight screen's featured content against the object server of CTest's fixture, on Qt's
// offscreen platform: the remote configuration names the featured event, published as the maker
// publishes it (scripts/seed-sky-events), and the picture-of-the-day records are stored with the
// master key. Article pages, pictures and the weather service's documents come from a static
// host on 127.0.0.1, the light-pollution tiles from the map tests' tile service, and the main
// chart is drawn on a headless surface (the light-pollution map is centred on its site and the
// picture of the day is laid on it). What is fetched, how each cell is filled, where taps lead,
// and pictures of the screen and of each of its sections by day and in night vision
// (build/pictures/tonight/). The main loop runs on real time here, as the cloud client needs.
#include "CloudRest.h"
#include "CloudServer.h"

#include "AppCoreFixture.h"
#include "AppTheme.h"
#include "AstroWeatherClient.h"
#include "ChartModel.h"
#include "Config.h"
#include "CSkyChart.h"
#include "EventDetailViewController.h"
#include "Frame.h"
#include "KVTableView.h"
#include "KVThemeStyle.h"
#include "LightPollutionViewController.h"
#include "LoopbackHTTPServer.h"
#include "MapView.h"
#include "NavigationController.h"
#include "NightVisionPicture.h"
#include "QtTestApplication.h"
#include "RemoteConfig.h"
#include "RunLoop.h"
#include "SavedSkyEvent.h"
#include "SavedSkyEventViewController.h"
#include "SkyConstants.h"
#include "TileServer.h"
#include "TonightAtAGlanceViewController.h"
#include "TonightFeatured.h"
#include "TonightSections.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "VisibleAlert.h"
#include "WeatherFixture.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <filesystem>
#include <functional>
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

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

constexpr const char* kArticlePath = "/zenithara-feature-articles/EN/featured.html";
constexpr const char* kPictureClass = "classes/AstrobinImageOfTheDay";
constexpr const char* kFeaturedKey = "featuredStaticSkyEventID";

// Vienna, the weather documents' place.
constexpr double kSiteLatitude = 48.2, kSiteLongitude = 16.37;

class TonightFeaturedServer : public appfixture::ChartViewFixture {
protected:
    TonightFeaturedServer() : ChartViewFixture(false) {}

    void SetUp() override
    {
        PREPARE_REAL_CLOCK_CLOUD_TEST();
        appfixture::QtTestApplication();
        kit::KVThemeStyle::install(*qApp);
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        // The main chart at the site.
        ChartViewFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        chart()->setLocation(kSiteLongitude * kDegToRadFull, kSiteLatitude * kDegToRadFull, 0);
        controller->setJulianDate(2461391.25);  // 2026-12-16 18:00 UT
        model.attach(controller.get());

        fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
        nlohmann::json shown = nlohmann::json::object();
        for (const auto& info : tonightscreen::AllSections()) shown[info.visibilityKey] = true;
        defaults.registerDefaults(shown);
        defaults.setString(tonightscreen::FeaturedHosts::kArticleHostKey, host.base());
        defaults.setString(tonightscreen::FeaturedHosts::kPictureSiteKey, "https://pictures.example");
        defaults.setString(tonight::AstroWeatherClient::kHostKey, host.base());
        defaults.setString(tonight::AstroWeatherClient::kAPIKeyKey, "key");
        // The weather client reads its host and key from the store it is handed, as the program
        // hands it its own.
        tonight::AstroWeatherClient::Services weather = tonight::AstroWeatherClient::defaultServices();
        weather.defaults = &defaults;
        weather.query = [&defaults] { return tonight::AstroWeatherClient::queryForSite(defaults, nullptr); };
        tonight::AstroWeatherClient::setServices(weather);
        defaults.setString(settings::LightPollutionViewController::kTileHostKey, tiles.host());
        tonightscreen::FeaturedServices::current().openExternally = [this](const QUrl& url) {
            opened.push_back(url.toString().toStdString());
        };

        host.serve(404, "");
        host.serve(kArticlePath, {200, "text/html; charset=utf-8", ArticlePage()});
        host.serve("/pictures/story.png", {200, "image/png", PNG(QColor(40, 160, 220))});
        host.serve("/pictures/regular.png", {200, "image/png", PNG(QColor(230, 180, 40))});
        host.serve("/pictures/hd.png", {200, "image/png", PNG(QColor(90, 200, 90), 400, 300)});
        host.serve("/pictures/event.png", {200, "image/png", PNG(QColor(200, 60, 200))});
        weatherfixture::Forecast forecast;
        host.serve(tonight::AstroWeatherClient::kHourlyPath,
                   {200, "application/json", forecast.hourlyDocument().dump()});
        host.serve(tonight::AstroWeatherClient::kRecommendationsPath,
                   {200, "application/json", forecast.nightlyDocument().dump()});

        // The object server: a signed-in user, the featured event published and named by the
        // configuration, and the picture records.
        cloud::Object::forgetAllInstances();
        cloud::Client::configure(cloudtest::configuration(cloudtest::temporaryStore()));
        app::UserProfile::userProfile().setParseServerConnected(true);
        ASSERT_TRUE(cloudtest::signUp("tonight"));
        ClearPublished();
        feature(PublishEvent(false));
        // Stored newest first: the screen must order them by their date, not by when they came.
        newestPicture = PublishPicture(NewestPicture());
        PublishPicture({{"title", "An older picture"}, {"image_of_day_date", "2026-12-15"}});
        ASSERT_FALSE(newestPicture.empty());
        folder = ZENITHARA_BINARY_DIR "/pictures/tonight/";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        if (qApp) {
            kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
            tonightscreen::FeaturedServices::current() = {};
            tonight::AstroWeatherClient::setServices(tonight::AstroWeatherClient::defaultServices());
            // Windows that others own go with their owners.
            std::vector<QPointer<QWidget>> windows;
            for (QWidget* top : QApplication::topLevelWidgets()) windows.emplace_back(top);
            for (const QPointer<QWidget>& top : windows) delete top.data();
        }
        if (cloudtest::serverAvailable()) ClearPublished();
        model.attach(nullptr);
        ChartViewFixture::TearDown();
    }

    // Runs the main loop and Qt until done holds; false after a minute.
    static bool runUntil(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 60000) return false;
            fnd::RunLoop::main().runOnce(0.005);
            QCoreApplication::processEvents();
        }
        return true;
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

    // The configuration names the record (empty: none is named), read again by the application.
    void feature(const std::string& objectId)
    {
        cloudtest::seedSkyEvents(std::string("config ") + kFeaturedKey + " '" + objectId + "'");
        cloud::Config::setCurrent(std::nullopt);
        app::RemoteConfig::updateCurrentConfigFromRemote(app::UserProfile::userProfile());
        ASSERT_TRUE(runUntil([] { return cloud::Config::current().has_value(); }));
        ASSERT_EQ(app::RemoteConfig::hasFeaturedSkyEvent(), !objectId.empty());
    }
    std::string PublishEvent(bool withMap)
    {
        nlohmann::json record = {{"title", "Total Solar Eclipse"},
                                 {"eventDescription", "The Moon covers the Sun over North America."},
                                 {"type", 8},
                                 {"jdStart", 2460409.2},
                                 {"jdMax", 2460409.26},
                                 {"jdEnd", 2460409.4},
                                 {"imageURL", host.base() + "/pictures/event.png"},
                                 {"kmlFilePath", withMap ? "TSE_2024_04_08" : ""}};
        return FirstLine(cloudtest::seedSkyEvents("event '" + record.dump() + "'"));
    }
    nlohmann::json NewestPicture() const
    {
        return {{"title", "NGC 7000 in Hydrogen Alpha"},
                {"license_name", "ATTRIBUTION_NON_COMMERCIAL"},
                {"user", "nightowl"},
                {"description", "<p>Ten hours <b>under</b> dark skies.</p><script>x()</script>"},
                {"image_of_day_date", "2026-12-16"},
                {"hash", "ab12"},
                {"cdn_url_regular", host.base() + "/pictures/regular.png"},
                {"cdn_url_hd", host.base() + "/pictures/hd.png"},
                {"ra", 314.75},
                {"dec", 44.33},
                {"w", 4000},
                {"h", 3000},
                {"pixscale", 1.0},
                {"orientation", 30}};
    }
    // Stores a picture record as the publisher does; its identifier.
    static std::string PublishPicture(const nlohmann::json& record)
    {
        const cloudtest::Rest::Reply reply = cloudtest::Rest().sendAsMaster("POST", kPictureClass, record);
        EXPECT_EQ(reply.status, 201) << reply.body.dump();
        return reply.body.is_object() ? reply.body.value("objectId", "") : "";
    }
    static void ClearPublished()
    {
        cloudtest::seedSkyEvents("clear");
        cloudtest::seedSkyEvents(std::string("config ") + kFeaturedKey + " ''");
        const cloudtest::Rest rest;
        const cloudtest::Rest::Reply list = rest.sendAsMaster("GET", std::string(kPictureClass) + "?limit=1000", {});
        if (list.body.is_object() && list.body.contains("results"))
            for (const auto& record : list.body["results"])
                rest.sendAsMaster("DELETE", std::string(kPictureClass) + "/" + record.value("objectId", ""), {});
    }

    std::string ArticlePage() const
    {
        return "<!doctype html><html><head><title>t</title>"
               "<meta property=\"og:title\" content=\"The Geminids Peak Tonight\">"
               "<meta property=\"og:description\" content=\"Up to 120 meteors an hour after midnight.\">"
               "<meta property=\"og:image\" content=\"" +
               host.base() +
               "/pictures/story.png\">"
               "<meta property=\"article:published_time\" content=\"2026-12-13\">"
               "</head><body><p>Story</p></body></html>";
    }

    // The screen at its full height once every section is filled.
    std::unique_ptr<TonightAtAGlanceViewController> openFilledScreen()
    {
        auto screen = std::make_unique<TonightAtAGlanceViewController>(
            info::InfoContext{model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()});
        screen->resize(420, 760);
        screen->show();
        EXPECT_TRUE(runUntil([&] {
            return screen->featuredSkyEvent() && screen->pictureOfTheDayObject() &&
                   !screen->downloadedArticleData().empty() && screen->astroWeatherTableViewCell() &&
                   screen->astroWeatherTableViewCell()->bestViewingTime->text().startsWith("Clear");
        }));
        return screen;
    }

    // Paints the map until it asks for no further tiles (their answers come meanwhile).
    void waitForTiles(QWidget& map)
    {
        for (int i = 0; i < 20; ++i) {
            const int before = tiles.requests.load();
            map.grab();
            settle();
            if (tiles.requests.load() == before) return;
        }
    }

    // A click on a part of a featured card where the table draws it.
    void clickDrawnPart(TonightAtAGlanceViewController& screen, Section section, QWidget* part)
    {
        kit::KVTableView* table = screen.mainTable();
        const QModelIndex index = table->model()->index(screen.modelRow(screen.sections().positionOf(section), 0), 0);
        ASSERT_TRUE(index.isValid());
        table->scrollTo(index);
        settle();
        const QRect row = table->visualRect(index);
        QWidget* card = part->parentWidget();
        while (card->parentWidget() != table->viewport()) card = card->parentWidget();
        ASSERT_EQ(card->size(), row.size()) << "the card is laid out at its row's size";
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          row.topLeft() + part->mapTo(card, part->rect().center()));
        settle();
    }

    // The rows of a one-row section (its header, its cell and its footer) in the screen's picture.
    static QRect sectionRect(TonightAtAGlanceViewController& screen, Section section)
    {
        const int item = screen.modelRow(screen.sections().positionOf(section), 0);
        if (item < 1) return {};
        kit::KVTableView* table = screen.mainTable();
        QRect rows;
        for (int row = item - 1; row <= item + 1; ++row) rows |= table->visualRect(table->model()->index(row, 0));
        return rows.translated(table->viewport()->mapTo(&screen, QPoint(0, 0)));
    }

    appfixture::LoopbackServer host;
    tiletest::TileServer tiles{ZENITHARA_TILE_PYRAMID};
    std::string newestPicture;
    std::vector<std::string> opened;
    std::string folder;
    // The chart's model, which the tonight screens are handed.
    app::ChartModel model;
};

TEST_F(TonightFeaturedServer, EachSectionIsFetchedOnceFillsItsCellAndIsPictured)
{
    auto screen = openFilledScreen();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(screen->fetchesStarted(), 4);
    // Each fetched once (side by side, so in any order); the nightly summaries only after the
    // hourly forecast came.
    for (const char* path :
         {kArticlePath, tonight::AstroWeatherClient::kHourlyPath, tonight::AstroWeatherClient::kRecommendationsPath})
        EXPECT_EQ(host.requestsFor(path), 1) << path;
    EXPECT_LT(host.positionOf(tonight::AstroWeatherClient::kHourlyPath),
              host.positionOf(tonight::AstroWeatherClient::kRecommendationsPath));

    // The story: its tags, and the picture it names.
    tonightscreen::ArticleItemTableViewCell* story = screen->articleCell();
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->title->text(), "The Geminids Peak Tonight");
    EXPECT_EQ(story->description->text(), "Up to 120 meteors an hour after midnight.");
    EXPECT_EQ(story->dates->text(), QLocale().toString(QDate(2026, 12, 13), QStringLiteral("d MMM yyyy")));
    // The picture of the day: the record of the latest date, its author from "user", its badge.
    tonightscreen::PictureOfTheDayTableViewCell* picture = screen->pictureOfTheDayTableViewCell();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pictureOfTheDayObject().value("objectId", ""), newestPicture);
    EXPECT_EQ(picture->title->text(), "NGC 7000 in Hydrogen Alpha");
    EXPECT_EQ(picture->author->text(), "nightowl");
    EXPECT_EQ(picture->licenceIcon(), "copyright/cc-by-nc");
    EXPECT_EQ(picture->description->text().trimmed(), "Ten hours under dark skies.");
    EXPECT_EQ(picture->dates->text(), "2026-12-16");
    // The featured event: the published record the configuration names, its picture from its address.
    tonightscreen::FeaturedEventTableViewCell* event = screen->featuredEventCell();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->title->text(), "Total Solar Eclipse");
    EXPECT_EQ(event->description->text(), "The Moon covers the Sun over North America.");
    ASSERT_TRUE(runUntil(
        [&] { return !story->picture().isNull() && !picture->picture().isNull() && !event->picture().isNull(); }));
    EXPECT_EQ(story->picture().pixelColor(5, 5), QColor(40, 160, 220));
    EXPECT_EQ(picture->picture().pixelColor(5, 5), QColor(230, 180, 40));
    EXPECT_EQ(event->picture().pixelColor(5, 5), QColor(200, 60, 200));
    // The light-pollution map: centred on the chart's site, its tiles from the tile service.
    tonightscreen::LightPollutionTableViewCell* map = screen->lightPollutionCell();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(runUntil([&] { return !map->mapView()->isAnimating(); }));
    EXPECT_TRUE(runUntil([&] {
        map->grab();
        return tiles.requests.load() > 0;
    }));
    ASSERT_NE(map->tileOverlay(), nullptr);
    EXPECT_TRUE(map->tileOverlay()->urlTemplate().startsWith(QString::fromStdString(tiles.host()) +
                                                             "/tiles/global_light_pollution_images/"));
    EXPECT_NEAR(map->mapView()->centerCoordinate().latitude, kSiteLatitude, 1e-3);
    EXPECT_NEAR(map->mapView()->centerCoordinate().longitude, kSiteLongitude, 1e-3);
    // Half a degree across at the size the table gave the cell (the cell was made before it).
    const ui::GeoSpan span = map->mapView()->region().span;
    EXPECT_LT(std::min(std::abs(span.latitudeDelta - 0.5), std::abs(span.longitudeDelta - 0.5)), 0.01)
        << span.latitudeDelta << " x " << span.longitudeDelta;

    // A second record handed to the picture cell changes nothing.
    picture->setFieldsFromPFObject({{"objectId", "other"}, {"title", "Another"}});
    EXPECT_EQ(picture->title->text(), "NGC 7000 in Hydrogen Alpha");
    EXPECT_EQ(picture->pictureOfTheDayObject().value("objectId", ""), newestPicture);
    // Taps where the table draws the card (its row holds no widget): the author's and the
    // picture's pages with the referral item, in the desktop's browser.
    EXPECT_FALSE(picture->isVisible());
    const int pictureRow = screen->modelRow(screen->sections().positionOf(Section::PictureOfTheDay), 0);
    EXPECT_EQ(screen->mainTable()->model()->index(pictureRow, 0).data(Qt::AccessibleTextRole).toString(),
              "NGC 7000 in Hydrogen Alpha");
    clickDrawnPart(*screen, Section::PictureOfTheDay, picture->author);
    clickDrawnPart(*screen, Section::PictureOfTheDay, picture->dates);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://pictures.example/users/nightowl?r=VANTRO",
                                                "https://pictures.example/ab12?r=VANTRO"}));

    // Reloads fetch nothing again.
    const size_t before = host.requestCount();
    screen->reloadTable();
    settle();
    EXPECT_EQ(host.requestCount(), before);

    // The whole screen and each featured section, by day and in night vision.
    screen->resize(420, screen->mainTable()->verticalHeader()->length());
    settle();
    waitForTiles(*map);
    const std::pair<Section, const char*> sections[] = {{Section::FeaturedEvent, "featured-event"},
                                                        {Section::Article, "featured-story"},
                                                        {Section::LightPollution, "light-pollution"},
                                                        {Section::PictureOfTheDay, "picture-of-the-day"},
                                                        {Section::AstroWeather, "observing-conditions"}};
    for (const bool night : {false, true}) {
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        screen->applyTheme();
        settle();
        const QImage whole = screen->grab().toImage();
        ASSERT_FALSE(whole.isNull());
        const QString suffix = night ? "-night.png" : "-day.png";
        whole.save(QString::fromStdString(folder) + "featured" + suffix);
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(whole));
        }
        for (const auto& [section, name] : sections) {
            const QRect place = sectionRect(*screen, section);
            ASSERT_FALSE(place.isEmpty()) << name;
            whole.copy(place).save(QString::fromStdString(folder) + "section-" + name + suffix);
        }
    }
}

TEST_F(TonightFeaturedServer, ARefusedOrFailedArticleChangesNothing)
{
    for (const int status : {404, 500, 204}) {
        SCOPED_TRACE(status);
        host.serve(kArticlePath, {status, "text/html", status == 204 ? "" : ArticlePage()});
        const int asked = host.requestsFor(kArticlePath);
        auto screen = std::make_unique<TonightAtAGlanceViewController>(
            info::InfoContext{model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()});
        ASSERT_TRUE(
            runUntil([&] { return host.requestsFor(kArticlePath) > asked && screen->pictureOfTheDayObject(); }));
        settle();
        EXPECT_TRUE(screen->downloadedArticleData().empty());
        EXPECT_EQ(screen->numberOfRowsInSection(screen->sections().positionOf(Section::Article)), 0);
    }
}

// A 20 MB page is refused as it arrives; a deeply nested page with scripts, style sheets, pictures
// and script and local-file links is read for its tags alone, and nothing it names is fetched.
TEST_F(TonightFeaturedServer, HostileArticlePagesAreBoundedAndNothingInThemIsFollowed)
{
    std::string huge = ArticlePage();
    huge.resize(20u << 20, ' ');
    std::string nested =
        "<html><head><meta property=\"og:title\" content=\"Nested\">"
        "<meta property=\"og:image\" content=\"file:///etc/passwd\"><script src=\"" +
        host.base() + "/evil.js\"></script><link rel=\"stylesheet\" href=\"" + host.base() +
        "/style.css\"><script>document.write('<meta property=\"og:title\" content=\"written\">')"
        "</script></head><body><a href=\"javascript:alert(1)\">x</a><img src=\"" +
        host.base() + "/pixel.png\"><iframe src=\"file:///etc/passwd\"></iframe>";
    for (int i = 0; i < 100000; ++i) nested += "<div>";
    nested += "<meta property=\"og:image\" content=\"" + host.base() + "/deep.png\"></body></html>";
    const struct {
        const std::string& page;
        const char* title;  // null: no story
    } cases[] = {{huge, nullptr}, {nested, "Nested"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.size());
        host.serve(kArticlePath, {200, "text/html; charset=utf-8", c.page});
        const int asked = host.requestsFor(kArticlePath);
        auto screen = std::make_unique<TonightAtAGlanceViewController>(
            info::InfoContext{model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()});
        ASSERT_TRUE(
            runUntil([&] { return host.requestsFor(kArticlePath) > asked && screen->pictureOfTheDayObject(); }));
        if (c.title) {
            ASSERT_TRUE(runUntil([&] { return screen->articleCell() != nullptr; }));
            EXPECT_EQ(screen->articleCell()->title->text(), c.title);
        }
        settle();
        if (!c.title) {
            EXPECT_TRUE(screen->downloadedArticleData().empty());
        }
        for (const char* named : {"/evil.js", "/style.css", "/pixel.png", "/deep.png"})
            EXPECT_EQ(host.requestsFor(named), 0) << named;
    }
}

TEST_F(TonightFeaturedServer, OfflineTheKeptArticleIsShownWithoutAsking)
{
    bool offline = false;
    tonightscreen::FeaturedServices::current().isOffline = [&offline] { return offline; };
    {
        auto screen = std::make_unique<TonightAtAGlanceViewController>(
            info::InfoContext{model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()});
        ASSERT_TRUE(runUntil([&] { return !screen->downloadedArticleData().empty(); }));
    }
    // The site fails now; offline, the page kept from the last visit fills the story unasked.
    host.serve(kArticlePath, {500, "text/html", ""});
    offline = true;
    auto screen = std::make_unique<TonightAtAGlanceViewController>(
        info::InfoContext{model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()});
    ASSERT_TRUE(runUntil(
        [&] { return screen->articleCell() && screen->articleCell()->title->text() == "The Geminids Peak Tonight"; }));
    EXPECT_EQ(host.requestsFor(kArticlePath), 1);
}

TEST_F(TonightFeaturedServer, HidingTheFeaturedEventBeforeLoadFetchesNothing)
{
    fnd::UserDefaults::standard().setBool("ShowFeaturedEventSection", false);
    auto screen = std::make_unique<TonightAtAGlanceViewController>(
        info::InfoContext{model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()});
    ASSERT_TRUE(runUntil([&] { return screen->pictureOfTheDayObject() != nullptr; }));
    settle();
    EXPECT_EQ(screen->fetchesStarted(), 3);
    EXPECT_EQ(screen->featuredSkyEvent(), nullptr);
    EXPECT_EQ(host.requestsFor("/pictures/event.png"), 0);
    EXPECT_EQ(screen->numberOfRowsInSection(screen->sections().positionOf(Section::FeaturedEvent)), 0);
}

TEST_F(TonightFeaturedServer, TheFeaturedEventOpensTheSavedEventScreenOnlyWithAMapAndFallsBackToTheEclipse)
{
    const struct {
        std::string featured;
        const char* title;
        bool savedEventScreen;
    } cases[] = {{PublishEvent(true), "Total Solar Eclipse", true},
                 {PublishEvent(false), "Total Solar Eclipse", false},
                 // Named by the configuration but not on the server: the latest eclipse stands in.
                 {"NoSuchRecord", "2024 Total Eclipse", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.featured);
        feature(c.featured);
        auto* screen = new TonightAtAGlanceViewController(
            info::InfoContext{model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()});
        ui::NavigationController stack(screen);
        stack.resize(420, 760);
        ASSERT_TRUE(runUntil([&] { return screen->featuredSkyEvent() != nullptr; }));
        EXPECT_EQ(screen->featuredSkyEvent()->title(), c.title);
        screen->openFeaturedSkyEvent();
        settle();
        QWidget* top = stack.topViewController();
        if (c.savedEventScreen)
            EXPECT_NE(dynamic_cast<events::SavedSkyEventViewController*>(top), nullptr);
        else
            EXPECT_NE(dynamic_cast<events::EventDetailViewController*>(top), nullptr);
    }
}

// The picture's action "Display in": without a plate solution the user is told why not; with one
// the high-resolution picture is laid on the chart at a field of 1.5 x its width, centred on it,
// and a centre below an opaque horizon makes the horizon transparent with one alert.
TEST_F(TonightFeaturedServer, ThePictureIsLaidOnTheChartOrTheUserIsToldWhyNot)
{
    chart()->changeDocument([](ChartDocument& d) { d.horizonStyle = 2; });
    // Below the horizon at the chart's time and place.
    double ra = 0, dec = 0;
    chart()->mechanics().convertLonLat(kCoordHorizon, kCoordFundamental, &ra, &dec, 1.0, -40 * kDegToRadFull);
    nlohmann::json below = NewestPicture();
    below["ra"] = ra * kRadToDegFull;
    below["dec"] = dec * kRadToDegFull;
    below["image_of_day_date"] = "2026-12-17";
    nlohmann::json unsolved = NewestPicture();
    unsolved.erase("pixscale");
    unsolved["image_of_day_date"] = "2026-12-18";

    // The newest record is the one without a solution; then it is withdrawn.
    PublishPicture(below);
    const std::string unsolvedId = PublishPicture(unsolved);
    for (const bool solved : {false, true}) {
        SCOPED_TRACE(solved);
        if (solved) cloudtest::Rest().sendAsMaster("DELETE", std::string(kPictureClass) + "/" + unsolvedId, {});
        auto screen = std::make_unique<TonightAtAGlanceViewController>(
            info::InfoContext{model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()});
        screen->show();
        ASSERT_TRUE(runUntil([&] { return screen->pictureOfTheDayTableViewCell() != nullptr; }));
        EXPECT_EQ(screen->pictureOfTheDayTableViewCell()->canDisplayPictureOfTheDayInChartView(), solved);
        screen->displayPictureOfTheDayInChart();
        std::pair<QString, QString> alert;
        ASSERT_TRUE(runUntil([&] {
            alert = alerttest::TakeAlert();
            return !alert.first.isEmpty() || !alert.second.isEmpty();
        }));
        if (!solved) {
            EXPECT_TRUE((alert.first + alert.second)
                            .contains("This image cannot be displayed directly in Zenithara because it has no "
                                      "position information associated with it."));
            EXPECT_EQ(host.requestsFor("/pictures/hd.png"), 0);
            EXPECT_TRUE(screen->isVisible()) << "the screen stays";
            continue;
        }
        EXPECT_TRUE(alert.first.contains("Picture Below Horizon")) << alert.first.toStdString();
        EXPECT_TRUE((alert.first + alert.second)
                        .contains("The horizon has been set to transparent so you can view this image."));
        EXPECT_EQ(host.requestsFor("/pictures/hd.png"), 1);
        EXPECT_EQ(chart()->document().horizonStyle, 1);
        EXPECT_NEAR(chart()->mechanics().getDisplayFOV() * kRadToDegFull, 1.667, 1e-3);
        // Centred on the picture (the view's directions are J2000 ones).
        view->layoutSubviews();
        double lon = 0, lat = 0;
        ASSERT_TRUE(chart()->mechanics().screenToLonLat(&lon, &lat, 200, 150));
        EXPECT_NEAR(lon, ra, 0.01 * kDegToRadFull / std::cos(dec));
        EXPECT_NEAR(lat, dec, 0.01 * kDegToRadFull);
        // The picture from the server's record, drawn on the chart (the first frame makes its texture).
        view->drawImmediately(true);
        view->drawImmediately(true);
        ASSERT_TRUE(window->surface().makeCurrent());
        const pgl::Frame frame = pgl::ReadFrame(window->surface());
        ASSERT_FALSE(frame.empty());
        const uint8_t* middle = frame.pixel(frame.width / 2, frame.height / 2);
        EXPECT_TRUE(middle[1] > 150 && middle[0] < 130 && middle[2] < 130)
            << int(middle[0]) << " " << int(middle[1]) << " " << int(middle[2]);
        std::string error;
        EXPECT_TRUE(app::WriteFramePNG(frame, folder + "picture-of-the-day-on-chart.png", &error)) << error;
        settle();
        EXPECT_TRUE(alerttest::TakeAlert().first.isEmpty()) << "one alert";
    }
}

// The published picture records are read by every client, signed in or not, and changed by none.
TEST_F(TonightFeaturedServer, PictureRecordsAreReadByEverybodyAndWrittenByNobody)
{
    const cloudtest::Rest rest;
    const cloudtest::Rest::Reply read = rest.send("GET", kPictureClass, nullptr);
    ASSERT_EQ(read.status, 200) << read.body.dump();
    EXPECT_EQ(read.body["results"].size(), 2u);
    const std::string session = rest.signUpAnonymously();
    for (const std::string& who : {std::string(), session}) {
        SCOPED_TRACE(who.empty() ? "signed out" : "signed in");
        EXPECT_GE(rest.send("POST", kPictureClass, {{"title", "Mine"}}, who).status, 400);
        EXPECT_GE(
            rest.send("PUT", std::string(kPictureClass) + "/" + newestPicture, {{"title", "Changed"}}, who).status,
            400);
        EXPECT_GE(rest.send("DELETE", std::string(kPictureClass) + "/" + newestPicture, nullptr, who).status, 400);
    }
    EXPECT_EQ(rest.send("GET", std::string(kPictureClass) + "/" + newestPicture, nullptr).body.value("title", ""),
              "NGC 7000 in Hydrogen Alpha");
}

}  // namespace
