// The observing-conditions pages: a night page's rows, chart and verdict, the link between chart
// and table, the pager's titles, turning and documents (handed over, or fetched from a server on
// 127.0.0.1 when opened from the screen directory), the first-use hints, and pictures of a filled
// page, a page whose fetch failed and the hints in day and night vision (build/pictures/weather/).
#include "AppTheme.h"
#include "AstroWeatherClient.h"
#include "AstroWeatherHourlyModel.h"
#include "AstroWeatherMultiDayViewController.h"
#include "AstroWeatherSingleDayViewController.h"
#include "AstroWeatherTableViewCell.h"
#include "CoachMarksView.h"
#include "KVLabel.h"
#include "KVTableView.h"
#include "KVThemeStyle.h"
#include "LineChartView.h"
#include "NightVisionPicture.h"
#include "ObservingConditionsScreens.h"
#include "PageDotsView.h"
#include "Paths.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "ScreenPicture.h"
#include "UserDefaults.h"
#include "VisibleAlert.h"
#include "WeatherFixture.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using tonight::AstroWeatherClient;
using tonight::AstroWeatherMultiDayViewController;
using tonight::AstroWeatherSingleDayViewController;
using weatherfixture::RawServer;
using weatherfixture::RunUntil;
using weatherfixture::Settle;

// Drives the observing-conditions pages as real Qt widgets and reads back their labels, table
// rows, chart points and server requests. The WeatherPages fixture points AstroWeatherClient at a
// local server and a cache folder of its own, and undoes this after each test. Documents reach a
// page through its setters or through the client; either way the widgets change when the main loop
// runs, so the tests wait with RunUntil or Settle before they look. Theme, user defaults and
// client services are shared by the whole process, so a test that changes them affects the next
// unless they are set back.
const std::string kPictures = std::string(ZENITHARA_BINARY_DIR) + "/pictures/weather/";

// The hints over a page (the overlay has no meta-object of its own, so findChild cannot tell it).
app::CoachMarksView* HintsOver(QWidget* page)
{
    // Looks at direct children, not deeper ones, and returns null when there is no overlay, which
    // the last test relies on.
    for (QObject* child : page->children())
        if (auto* hints = dynamic_cast<app::CoachMarksView*>(child)) return hints;
    return nullptr;
}

// One night of nine hours, 21:00 to 05:00, cut from 20:00 to 06:00 by sunset 20:30 and sunrise
// 05:30; the 23h hour has a wind of 12.3 and a temperature of -3.
nlohmann::json NineHourDocument()
{
    nlohmann::json hours = nlohmann::json::array();
    // Eleven hours are written, 20:00 to 06:00, so that one at each end lies outside sunset and
    // sunrise. Index i = 1 becomes the first row, 21h, and i = 3 the 23h row.
    for (int i = 0; i <= 10; i++) {
        const int hour = (20 + i) % 24;
        char time[32];
        // The date moves on with midnight: hours 20 to 23 belong to the 16th, 0 to 6 to the 17th.
        std::snprintf(time, sizeof time, "2026-12-%02dT%02d:00", hour >= 20 ? 16 : 17, hour);
        // The fractions are chosen to show how a cell is written: 12.7 and 81.9 must come out as
        // 12% and 81%, cut and not rounded, and 1.24 as 1.2.
        hours.push_back({{"time", time},
                         {"sky_quality_index", 0.5 + 0.4 * i},
                         {"cloud_cover", 12.7},
                         {"seeing_index", 4},
                         {"precipitation_probability", 0},
                         {"wind_speed_180m", i == 3 ? 12.3 : 8.0},
                         {"humidity", 81.9},
                         {"temperature", i == 3 ? -3 : 1.24},
                         {"dew_point", -5.24}});
    }
    // The units are keyed by wind_speed_10m and temperature_2m although the values above are named
    // wind_speed_180m and temperature. The page has to take its unit texts from these differently
    // named keys.
    return {{"hourly", hours}, {"hourly_units", {{"wind_speed_10m", "km/h"}, {"temperature_2m", "°C"}}}};
}

// Sunset and sunrise fall on half hours, so no hour of the document coincides with a boundary. The
// observation text is the same for both flags, which lets a test tell whether the flag or the text
// decides the verdict.
nlohmann::json NineHourSummary(bool observable)
{
    return {{"date", "2026-12-16"},
            {"sunset", "2026-12-16T20:30"},
            {"sunrise_next", "2026-12-17T05:30"},
            {"is_observable", observable},
            {"observation_text", "Clear skies from 22:00; the best window is 23:00 to 03:00."}};
}

// The server member is built before SetUp runs, so its port is already known when the host key is
// written. It is also new for each test, so the list of recorded targets starts empty.
class WeatherPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's palette and style sheet, which theme the scroll bars and the selection.
        kit::KVThemeStyle::install(appfixture::QtTestApplication());
        // Timers of the main loop follow a virtual clock, which moves when a test runs the loop.
        // Delays such as the one before the hints therefore cost no real waiting.
        fnd::RunLoop::main().useVirtualClock();
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        // No hints unless a test asks for them.
        fnd::UserDefaults::standard().setBool(AstroWeatherSingleDayViewController::kCoachMarksShownKey, true);
        // The process id in the name keeps test programs running side by side from sharing cached
        // documents.
        cacheFolder = fnd::Paths::join(fnd::Paths::cachesDirectory(), "AstroWeather-pages-" + std::to_string(getpid()));
        AstroWeatherClient::Services services = AstroWeatherClient::defaultServices();
        services.defaults = &fnd::UserDefaults::standard();
        // Just the place is set and the rest of the query keeps its defaults; the test that
        // fetches from the menu finds celsius and kmh in the request.
        services.query = [] {
            AstroWeatherClient::Query query;
            query.latitude = 48.2;
            query.longitude = 16.37;
            return query;
        };
        // Reads the member at the time of the call, so a test can go offline after SetUp by
        // changing the flag.
        services.isOffline = [this] { return offline; };
        services.cacheFolder = cacheFolder;
        AstroWeatherClient::setServices(services);
        fnd::UserDefaults::standard().setString(AstroWeatherClient::kHostKey, server.base());
    }
    void TearDown() override
    {
        // Windows are closed and the loop is run while the test's services are still installed, so
        // that closing does not meet the default ones.
        for (QWidget* top : QApplication::topLevelWidgets()) top->close();
        Settle();
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        // The installed services hold a lambda that captures this fixture, so they must be
        // replaced before the fixture is destroyed.
        AstroWeatherClient::setServices(AstroWeatherClient::defaultServices());
        fnd::UserDefaults::standard().removeObjectForKey(AstroWeatherClient::kHostKey);
        std::filesystem::remove_all(cacheFolder);
    }

    // A night page on its own, shown, with the nine-hour night.
    std::unique_ptr<AstroWeatherSingleDayViewController> nightPage(bool observable)
    {
        // The page is returned to its caller, so the checks in here are EXPECT and not ASSERT: a
        // fatal gtest assertion needs a function returning void.
        auto page = std::make_unique<AstroWeatherSingleDayViewController>(fnd::UserDefaults::standard());
        page->resize(520, 720);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->setHourByHourWeather(NineHourDocument());
        page->setNightlySummary(NineHourSummary(observable));
        // The setters store the documents and leave the drawing to the main loop, so the page is
        // handed out once its nine rows exist.
        EXPECT_TRUE(RunUntil([&] { return page->model()->rowCount() == 9; }));
        return page;
    }

    weatherfixture::RawServer server;
    bool offline = false;
    std::string cacheFolder;
};

// Checks the page from the cell texts to the chart, then the link in both directions: table to
// chart and chart to table. The clicks build on each other, since each starts from the row the
// previous one left selected.
TEST_F(WeatherPages, ANightsRowsChartAndTheirLink)
{
    const auto page = nightPage(true);
    tonight::AstroWeatherHourlyModel& model = *page->model();
    // Nine rows 21h … 5h; the 23h row with its wind and temperature units.
    std::vector<QString> hours;
    for (int row = 0; row < model.rowCount(); row++) hours.push_back(model.index(row, 0).data().toString());
    EXPECT_EQ(hours, (std::vector<QString>{"21h", "22h", "23h", "0h", "1h", "2h", "3h", "4h", "5h"}));
    // Columns run hour, quality, cloud, seeing, rain probability, wind, humidity, temperature, dew
    // point. Row 2 is the hour with i = 3, and row 0 has quality 0.5 + 0.4 = 0.9.
    auto text = [&](int row, int column) { return model.index(row, column).data().toString(); };
    EXPECT_EQ(text(2, 5), "12.3 km/h");
    EXPECT_EQ(text(2, 7), "-3.0°C");
    EXPECT_EQ(text(0, 7), "1.2°C");
    EXPECT_EQ(text(0, 8), "-5.2°C");
    EXPECT_EQ(text(0, 2), "12%");
    EXPECT_EQ(text(0, 6), "81%");
    EXPECT_EQ(text(0, 1), "0.9");
    EXPECT_EQ(text(0, 3), "4");

    // The chart: x 0 … 8 from base hour 21, labelled as clock hours; its first point highlighted.
    kit::LineChartView& chart = *page->lineChartView();
    // The x values count hours from the base hour, so they keep rising over midnight: 00:00 is x =
    // 3, not a jump back to 0. The range leaves one hour free on both sides of 0 to 8.
    EXPECT_EQ(page->baseHour(), 21);
    ASSERT_EQ(chart.points().size(), 9u);
    EXPECT_EQ(chart.points().back().x(), 8);
    EXPECT_EQ(chart.xRange(), std::make_pair(-1.0, 9.0));
    EXPECT_EQ(chart.xLabels(),
              (std::vector<QString>{"21:00", "22:00", "23:00", "00:00", "01:00", "02:00", "03:00", "04:00", "05:00"}));
    ASSERT_TRUE(chart.highlighted());
    EXPECT_EQ(chart.highlighted()->x(), 0);

    // A click on the 23h row highlights x = 2; a click on the point x = 5 selects its row.
    const QModelIndex row23 = model.index(2, 3);
    // The click lands in the seeing column, so a row must react wherever it is hit and not just at
    // its hour.
    QTest::mouseClick(page->mainTable()->viewport(), Qt::LeftButton, {}, page->mainTable()->visualRect(row23).center());
    ASSERT_TRUE(chart.highlighted());
    EXPECT_EQ(*chart.highlighted(), QPointF(2, chart.points()[2].y()));
    // pixelFor turns a data point into widget coordinates, so the test holds for any chart size.
    // The click must move both the table's current row and the chart's own highlight.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.pixelFor(chart.points()[5]).toPoint());
    EXPECT_EQ(page->mainTable()->currentIndex().row(), 5);
    EXPECT_EQ(chart.highlighted()->x(), 5);
    // A drag along the chart follows the pointer to the nearest point.
    const QPointF along = chart.pixelFor(chart.points()[7]);
    // The event is built by hand to carry a held left button. For a move Qt reports the button
    // itself as none and the held ones separately, hence the two different arguments.
    QMouseEvent drag(QEvent::MouseMove, along, chart.mapToGlobal(along), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &drag);
    EXPECT_EQ(page->mainTable()->currentIndex().row(), 7);
    // Going back from 7 to 2 shows that the selection also follows to an earlier hour.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.pixelFor(chart.points()[2]).toPoint());
    EXPECT_EQ(page->mainTable()->currentIndex().row(), 2);

    // A column icon explains its column.
    QHeaderView* header = page->hourByHourHeaderView();
    // Section 5 is the wind column. Its position is taken in viewport coordinates because the
    // click is sent to the header's viewport.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(5) + header->sectionSize(5) / 2, header->height() / 2));
    Settle();
    const auto [title, message] = alerttest::TakeAlert();
    EXPECT_EQ(title, "Wind Speed");
    EXPECT_EQ(message, "Wind speed at 180 meters above ground.");
}

// Shows the split between storing and drawing: the setters may be called from a worker thread,
// while the widgets are touched when the main loop next runs.
TEST_F(WeatherPages, DocumentsSetFromAnotherThreadReachTheViewOnTheMainLoop)
{
    AstroWeatherSingleDayViewController page(fnd::UserDefaults::standard());
    // Joining at once means the setters have returned before the checks, so anything still undrawn
    // is waiting for the loop and not for the thread.
    std::thread([&] {
        page.setHourByHourWeather(NineHourDocument());
        page.setNightlySummary(NineHourSummary(true));
    }).join();
    // Stored at once, drawn only when the main loop runs.
    EXPECT_TRUE(page.nightlySummary().is_object());
    // These checks must come before anything runs the loop, or the waiting state would already be
    // gone.
    EXPECT_EQ(page.model()->rowCount(), 0);
    EXPECT_EQ(page.iconName(), "");
    EXPECT_EQ(page.summaryLabel()->text(), AstroWeatherSingleDayViewController::kWaitingText);
    ASSERT_TRUE(RunUntil([&] { return page.model()->rowCount() == 9; }));
    EXPECT_EQ(page.iconName(), "v7-Telescope");
}

// The page shows the summary's own text when is_observable is true. A false or missing flag gives
// the fixed refusal, whatever the text says, and no summary at all gives a third message without
// an icon.
TEST_F(WeatherPages, TheVerdictFollowsIsObservable)
{
    const QString notPossible = AstroWeatherSingleDayViewController::kNotPossibleText;
    struct Case {
        const char* name;
        nlohmann::json summary;
        QString text;
        QString icon;
    };
    nlohmann::json unobservable = NineHourSummary(false);
    nlohmann::json missingFlag = NineHourSummary(true);
    // The record keeps its favourable text, so a page that trusted the text without the flag would
    // fail here.
    missingFlag.erase("is_observable");
    const Case cases[] = {
        {"observable", NineHourSummary(true), "Clear skies from 22:00; the best window is 23:00 to 03:00.",
         "v7-Telescope"},
        {"not observable, with a text of its own", unobservable, notPossible, "cloud.fill"},
        {"no flag", missingFlag, notPossible, "cloud.fill"},
        {"no summary", nullptr, AstroWeatherSingleDayViewController::kNoForecastText, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AstroWeatherSingleDayViewController page(fnd::UserDefaults::standard());
        page.setHourByHourWeather(NineHourDocument());
        // Handing over null differs from handing over nothing: null means no forecast, whereas a
        // page that has had no documents shown still displays the waiting text.
        page.setNightlySummary(c.summary);
        Settle();
        EXPECT_EQ(page.summaryLabel()->text(), c.text);
        EXPECT_EQ(page.iconName(), c.icon);
    }
}

// Opens the pager with both documents in hand, checks its seven pages, then turns them by key,
// swipe and dot. Each turn starts from the page the one before it reached.
TEST_F(WeatherPages, APagerWithDocumentsFillsEveryPageWithoutAsking)
{
    weatherfixture::Forecast forecast;
    nlohmann::json nightly = forecast.nightlyDocument();
    // A date in another format shows that a later page's title is the date text as received, not a
    // date parsed and written anew.
    nightly["nightly_summaries"][2]["date"] = "Fri, 18 Dec";
    auto* pager = AstroWeatherMultiDayViewController::showObservingConditions_hourByHourWeather_nightlyWeatherSummaries(
        fnd::UserDefaults::standard(), nullptr, forecast.hourlyDocument(), nightly);
    QPointer<QWidget> window = pager->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Pages can still be null at first, so the pointer is tested before use. The last page is the
    // one waited for.
    ASSERT_TRUE(RunUntil([&] { return pager->page(6) && pager->page(6)->model()->rowCount() > 0; }));
    // In the fixture's forecast nights 1 and 4 are not observable, as day % 3 is 1 for them. Their
    // icon changes, but their hours are still listed.
    for (int i = 0; i < AstroWeatherMultiDayViewController::kNights; i++) {
        SCOPED_TRACE(i);
        const bool observable = nightly["nightly_summaries"][size_t(i)]["is_observable"];
        EXPECT_EQ(pager->page(i)->iconName(), observable ? "v7-Telescope" : "cloud.fill");
        EXPECT_GT(pager->page(i)->model()->rowCount(), 5);
    }
    // No request may have reached the server, because documents handed over make a fetch needless.
    EXPECT_TRUE(server.targets().empty());

    // Titles while turning: keys, a swipe, the dots.
    EXPECT_EQ(pager->title(), "Tonight");
    QTest::keyClick(pager, Qt::Key_Right);
    EXPECT_EQ(pager->title(), "Tomorrow Night");
    // A swipe to the left across the night's verdict text.
    QWidget* verdict = pager->page(1)->summaryLabel();
    // The press at x = 300 and release at 150 make a swipe of 150 pixels to the left with 10
    // downward, which turns to the next page. The events go to the label, so the pager must notice
    // swipes that begin on a child widget.
    QTest::mousePress(verdict, Qt::LeftButton, {}, QPoint(300, 10));
    QTest::mouseRelease(verdict, Qt::LeftButton, {}, QPoint(150, 20));
    EXPECT_EQ(pager->currentPageIndex(), 2);
    EXPECT_EQ(pager->title(), "Fri, 18 Dec");
    EXPECT_EQ(pager->pageDots()->currentPage(), 2);
    QTest::keyClick(pager, Qt::Key_Left);
    EXPECT_EQ(pager->title(), "Tomorrow Night");
    kit::PageDotsView* dots = pager->pageDots();
    // A click on a dot jumps straight to its page, here from 1 to 6, without passing through the
    // ones between.
    QTest::mouseClick(dots, Qt::LeftButton, {}, dots->dotCenter(6).toPoint());
    EXPECT_EQ(pager->currentPageIndex(), 6);
    EXPECT_EQ(pager->title(), QString::fromStdString(nightly["nightly_summaries"][6]["date"]));
    pager->setTitleForPageIndex(-1);  // "not found" changes nothing
    EXPECT_EQ(pager->currentPageIndex(), 6);
}

// Takes the whole route: the screen directory opens the pager by name, the client asks the server
// for two documents, and the pages fill from the replies.
TEST_F(WeatherPages, ThePagerFromTheMenuFetchesOnce)
{
    // The service answers in imperial units although metric ones were asked for: the rows show
    // the units of the reply.
    weatherfixture::Forecast forecast;
    forecast.metric = false;
    // Both replies are in place before the screen opens, since a path without a reply is answered
    // with 404.
    server.set("/hourly_7days", {200, forecast.hourlyDocument().dump()});
    server.set("/recommendation_7days", {200, forecast.nightlyDocument().dump()});
    tonight::JoinObservingConditions(app::ScreenDirectory::shared(), fnd::UserDefaults::standard());
    ASSERT_TRUE(app::ScreenDirectory::shared().open("observingConditions", nullptr));
    AstroWeatherMultiDayViewController* pager = nullptr;
    // The directory reports success but hands back no pager, so it is searched for among the
    // widgets on each turn of the loop until its first page has rows.
    ASSERT_TRUE(RunUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* p = dynamic_cast<AstroWeatherMultiDayViewController*>(w)) pager = p;
        return pager && pager->page(0) && pager->page(0)->model()->rowCount() > 0;
    }));
    EXPECT_EQ(pager->page(0)->iconName(), "v7-Telescope");
    const tonight::AstroWeatherHourlyModel& rows = *pager->page(0)->model();
    // The wind unit follows a space and the temperature unit does not; endsWith checks this along
    // with the unit.
    EXPECT_TRUE(rows.index(0, 5).data().toString().endsWith(" mph"));
    EXPECT_TRUE(rows.index(0, 7).data().toString().endsWith("°F"));
    const std::vector<std::string> targets = server.targets();
    // One fetch sends two requests, the hourly one first. The rfind calls with position 0 test
    // that a target begins with the given path.
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_NE(targets[0].find("&temperature_unit=celsius&wind_speed_unit=kmh&"), std::string::npos);
    EXPECT_EQ(targets[0].rfind("/hourly_7days?", 0), 0u);
    EXPECT_EQ(targets[1].rfind("/recommendation_7days?", 0), 0u);
    // Appearing again with both documents asks for nothing more.
    pager->window()->hide();
    pager->window()->show();
    Settle();
    EXPECT_EQ(server.targets().size(), 2u);
    EXPECT_EQ(pager->fetchesStarted(), 1);
}

// Goes through unreadable replies, an unreachable service and a missing host. A failure has to
// look different from a bad night, and it must reach all pages, not just the one in view.
TEST_F(WeatherPages, AFailedFetchIsShownAsAFailureWithoutAChart)
{
    // Each page of the pager says why there is no forecast, draws no curve and lists no hour.
    auto expectFailure = [](AstroWeatherMultiDayViewController& pager, const QString& text) {
        for (int i = 0; i < AstroWeatherMultiDayViewController::kNights; i++) {
            AstroWeatherSingleDayViewController* page = pager.page(i);
            EXPECT_EQ(page->summaryLabel()->text(), text) << i;
            // A failed fetch must not pass for a verdict on the weather, so the refusal text is
            // ruled out explicitly.
            EXPECT_NE(page->summaryLabel()->text(), AstroWeatherSingleDayViewController::kNotPossibleText);
            EXPECT_EQ(page->iconName(), "") << i;
            EXPECT_TRUE(page->lineChartView()->points().empty()) << i;
            EXPECT_EQ(page->model()->rowCount(), 0) << i;
        }
    };
    const QString failed = "Observing conditions could not be loaded. ";
    // In the last two cases the hourly reply is good and the nightly one is not. The pages still
    // list no hours, so one bad document fails the whole forecast.
    const struct {
        const char* name;
        RawServer::Reply hourly, nightly;
        QString text;
    } cases[] = {
        {"hourly reply not JSON",
         {200, "<html>Service Unavailable</html>"},
         {200, "{}"},
         failed + "The weather service's reply is not JSON."},
        {"nightly reply not JSON",
         {200, NineHourDocument().dump()},
         {200, "<html>Service Unavailable</html>"},
         failed + "The weather service's reply is not JSON."},
        {"nightly reply without nights",
         {200, NineHourDocument().dump()},
         {200, R"({"status":"ok"})"},
         tonight::AstroWeatherTableViewCell::unreadableReplyText()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set(AstroWeatherClient::kHourlyPath, c.hourly);
        server.set(AstroWeatherClient::kRecommendationsPath, c.nightly);
        auto* pager =
            AstroWeatherMultiDayViewController::showObservingConditions(fnd::UserDefaults::standard(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pager->window()));
        ASSERT_TRUE(RunUntil([&] { return pager->page(0) && pager->page(0)->summaryLabel()->text() == c.text; }));
        // The first page has its text by now; the extra run lets the others settle before all of
        // them are checked.
        Settle();
        expectFailure(*pager, c.text);
        pager->window()->close();
        Settle();
        // Removing the folder keeps a reply stored in one case from answering the next.
        std::filesystem::remove_all(cacheFolder);
    }

    // Offline, nothing cached, and the service unreachable (a closed port).
    offline = true;
    fnd::UserDefaults::standard().setString(AstroWeatherClient::kHostKey, "http://127.0.0.1:9");
    auto* pager = AstroWeatherMultiDayViewController::showObservingConditions(fnd::UserDefaults::standard(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pager->window()));
    // The end of this message depends on how the connection fails, so the prefix alone is fixed.
    // The full text is then read from the first page and expected on the rest.
    ASSERT_TRUE(RunUntil([&] { return pager->page(0) && pager->page(0)->summaryLabel()->text().startsWith(failed); }));
    Settle();
    expectFailure(*pager, pager->page(0)->summaryLabel()->text());
    ASSERT_TRUE(ui::ScreenPicture::write(*pager->window(), kPictures + "failed-day.png"));
    // The theme changes while the window is open, so widgets already drawn must repaint in red on
    // black.
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    Settle();
    ASSERT_TRUE(ui::ScreenPicture::write(*pager->window(), kPictures + "failed-night.png"));
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(*pager->window())));
    pager->window()->close();
    Settle();

    // No host at all: nothing is sent and the pages say the service is not configured.
    const size_t asked = server.targets().size();
    fnd::UserDefaults::standard().setString(AstroWeatherClient::kHostKey, "");
    auto* unconfigured =
        AstroWeatherMultiDayViewController::showObservingConditions(fnd::UserDefaults::standard(), nullptr);
    ASSERT_TRUE(RunUntil([&] {
        return unconfigured->page(3) && unconfigured->page(3)->summaryLabel()->text().contains("not configured");
    }));
    expectFailure(*unconfigured, unconfigured->page(3)->summaryLabel()->text());
    EXPECT_EQ(server.targets().size(), asked);
}

TEST_F(WeatherPages, AFilledNightInPictures)
{
    weatherfixture::Forecast forecast;
    auto* pager = AstroWeatherMultiDayViewController::showObservingConditions_hourByHourWeather_nightlyWeatherSummaries(
        fnd::UserDefaults::standard(), nullptr, forecast.hourlyDocument(), forecast.nightlyDocument());
    QWidget* window = pager->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(RunUntil([&] { return pager->page(0) && pager->page(0)->model()->rowCount() > 0; }));
    // Selecting row 3 moves the highlight away from point 1, whose pixel is sampled below for the
    // colour of the line.
    pager->page(0)->selectRow(3);
    Settle();
    // The day image is kept in memory because the colour check reads it directly.
    const QImage day = ui::ScreenPicture::grab(*window);
    ASSERT_TRUE(ui::ScreenPicture::write(*window, kPictures + "night-day.png"));
    // The chart's line is drawn in the theme's highlight colour at its points.
    kit::LineChartView* chart = pager->page(0)->lineChartView();
    // The point goes from chart to window coordinates, since the image shows the whole window. It
    // then serves as a pixel position, which needs one image pixel per widget unit.
    const QPoint at = chart->mapTo(window, chart->pixelFor(chart->points()[1]).toPoint());
    EXPECT_EQ(QColor(day.pixel(at)).name(), kit::AppTheme::themeHighlightColor().name());
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    Settle();
    ASSERT_TRUE(ui::ScreenPicture::write(*window, kPictures + "night-night.png"));
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(*window)));
}

// Once shown, the hints stay away from later pagers and from the other pages, because the record
// of it lies in the user defaults and not in a page.
TEST_F(WeatherPages, TheHintsShowOnceAcrossPagers)
{
    // SetUp marks the hints as already shown, so the mark is cleared before a pager opens.
    fnd::UserDefaults::standard().setBool(AstroWeatherSingleDayViewController::kCoachMarksShownKey, false);
    weatherfixture::Forecast forecast;
    auto open = [&] {
        auto* pager =
            AstroWeatherMultiDayViewController::showObservingConditions_hourByHourWeather_nightlyWeatherSummaries(
                fnd::UserDefaults::standard(), nullptr, forecast.hourlyDocument(), forecast.nightlyDocument());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pager->window()));
        EXPECT_TRUE(RunUntil([&] { return pager->page(0) && pager->page(0)->model()->rowCount() > 0; }));
        // The hints appear after a delay on the loop's clock; 1.2 virtual seconds cover it, and
        // Qt's events are then run so that the overlay is laid out.
        fnd::RunLoop::main().runFor(1.2);
        QApplication::processEvents();
        return pager;
    };
    AstroWeatherMultiDayViewController* first = open();
    auto* hints = HintsOver(first->page(0));
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->isVisible());
    // Marks 5 to 13 explain the nine table columns in order, so a column's mark is its number plus
    // 5: Local Time is column 0, Dew Point column 8. The last mark shows the swipe between nights.
    ASSERT_EQ(hints->marks().size(), 16u);
    EXPECT_EQ(hints->marks()[5].caption, "Local Time");
    EXPECT_EQ(hints->marks()[13].caption, "Dew Point");
    EXPECT_TRUE(hints->marks()[15].swipeRightToLeft);
    // The column marks lie on the header row, left to right.
    EXPECT_LT(hints->marks()[5].rect.left(), hints->marks()[13].rect.left());
    EXPECT_EQ(hints->marks()[5].rect.top(), hints->marks()[14].rect.top());
    // The hints are still on screen here, so the flag is written when they appear, not when the
    // user has gone through them.
    EXPECT_TRUE(fnd::UserDefaults::standard().boolForKey(AstroWeatherSingleDayViewController::kCoachMarksShownKey));
    ASSERT_TRUE(ui::ScreenPicture::write(*first->window(), kPictures + "hints-day.png"));
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    // Moves on to the next hint, so the night picture shows a different step from the day picture.
    hints->next();
    Settle();
    ASSERT_TRUE(ui::ScreenPicture::write(*first->window(), kPictures + "hints-night.png"));
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(*first->window())));
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    first->window()->close();
    Settle();

    // Neither another pager nor another page shows them again.
    AstroWeatherMultiDayViewController* second = open();
    QTest::keyClick(second, Qt::Key_Right);
    fnd::RunLoop::main().runFor(1.2);
    QApplication::processEvents();
    // Both pages have been in view for longer than the delay by now, so a missing overlay means it
    // was withheld and not merely late.
    for (int i = 0; i < 2; i++) EXPECT_EQ(HintsOver(second->page(i)), nullptr);
}

}  // namespace
