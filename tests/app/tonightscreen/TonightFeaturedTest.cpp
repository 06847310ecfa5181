// The featured event's cell: the date it shows from the record's maximum, or from its start when
// the maximum is unknown, in the chart's local time. The observing-conditions cell: tonight's
// text from the first nightly summary, and a failed fetch or a reply without a night said as
// such over an empty chart. The screen's featured content against its
// peers (the object server among them) is tested in server/TonightFeaturedServerTest.cpp.
#include "AstroWeatherClient.h"
#include "AstroWeatherSingleDayViewController.h"
#include "AstroWeatherTableViewCell.h"
#include "CSkyChart.h"
#include "DefaultSkyDatabase.h"
#include "Error.h"
#include "LineChartView.h"
#include "MissingPeer.h"
#include "QtTestApplication.h"
#include "SavedSkyEvent.h"
#include "TonightFeatured.h"

#include <gtest/gtest.h>
#include <QLabel>

#include <nlohmann/json.hpp>

#include <limits>
#include <memory>

namespace {

TEST(TonightFeaturedCell, TheEventDateIsItsMaximumOrItsStartInLocalTime)
{
    appfixture::QtTestApplication();
    std::unique_ptr<CSkyDatabase> database = OpenDefaultSkyDatabase();
    if (!database) SKIP_MISSING_PEER() << "no built catalogues";
    CSkyChart chart(database.get(), "");
    chart.editableMechanics().setDateFormat("%Y-%m-%d");
    chart.editableMechanics().setDSTRule(0);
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

TEST(TonightFeaturedCell, TheWeatherCellTakesTonightsTextFromTheFirstSummary)
{
    appfixture::QtTestApplication();
    using tonight::AstroWeatherSingleDayViewController;
    const nlohmann::json hourly = {{"hourly", nlohmann::json::array()}};
    const QString unreadable = tonight::AstroWeatherTableViewCell::unreadableReplyText();
    const struct {
        nlohmann::json nightly;
        QString shown;
    } cases[] = {
        {{{"nightly_summaries", nlohmann::json::array()}}, AstroWeatherSingleDayViewController::kNoForecastText},
        {{{"nightly_summaries", {{{"is_observable", true}, {"observation_text", "Clear from 21:00"}}}}},
         "Clear from 21:00"},
        {{{"nightly_summaries",
           {{{"is_observable", false}, {"observation_text", "Clear from 21:00"}},
            {{"is_observable", true}, {"observation_text", "Tomorrow"}}}}},
         AstroWeatherSingleDayViewController::kNotPossibleText},
        {{{"nightly_summaries", {{{"is_observable", true}}}}}, AstroWeatherSingleDayViewController::kNotPossibleText},
        {nlohmann::json::array(), unreadable},
        {{{"status", "ok"}}, unreadable},
    };
    for (const auto& c : cases) {
        tonightscreen::AstroWeatherTonightCell cell;
        // Before anything arrives: the introduction over empty axes, no made-up curve.
        EXPECT_EQ(cell.bestViewingTime->text(), tonightscreen::AstroWeatherTonightCell::kIntroduction);
        EXPECT_TRUE(cell.lineChartView->points().empty());
        cell.fillTonight(hourly, c.nightly);
        EXPECT_EQ(cell.bestViewingTime->text(), c.shown) << c.nightly.dump();
    }
}

TEST(TonightFeaturedCell, AFailedWeatherFetchLeavesTheChartEmptyAndSaysWhy)
{
    appfixture::QtTestApplication();
    tonightscreen::AstroWeatherTonightCell cell;
    nlohmann::json night = nlohmann::json::array();
    for (int hour = 21; hour < 24; hour++)
        night.push_back({{"time", "2026-12-16T" + std::to_string(hour) + ":00"}, {"sky_quality_index", 3.5}});
    cell.updateChartWithHourlyData(night);
    ASSERT_EQ(cell.lineChartView->points().size(), 3u);
    fnd::Error error;
    error.domain = tonight::AstroWeatherClient::kJSONErrorDomain;
    error.message = "The weather service's reply is not JSON.";
    cell.showUnavailable(tonight::AstroWeatherTableViewCell::failureText(error));
    EXPECT_TRUE(cell.lineChartView->points().empty());
    EXPECT_EQ(cell.bestViewingTime->text(),
              "Observing conditions could not be loaded. The weather service's reply is not JSON.");
    error = {tonight::AstroWeatherClient::kErrorDomain, tonight::AstroWeatherClient::kNotConfigured, "x"};
    EXPECT_TRUE(tonight::AstroWeatherTableViewCell::failureText(error).contains("not configured"));
}

}  // namespace
