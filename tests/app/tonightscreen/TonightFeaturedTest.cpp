// The featured event's cell: the date it shows from the record's maximum, or from its start when
// the maximum is unknown, in the chart's local time. The observing-conditions cell: tonight's
// text from the first nightly summary, and its introduction kept without one. The screen's featured content against its
// peers (the object server among them) is tested in server/TonightFeaturedServerTest.cpp.
#include "AstroWeatherSingleDayViewController.h"
#include "CSkyChart.h"
#include "DefaultSkyDatabase.h"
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

TEST(TonightFeaturedCell, TheWeatherCellTakesTonightsTextFromTheFirstSummary)
{
    appfixture::QtTestApplication();
    using tonight::AstroWeatherSingleDayViewController;
    const nlohmann::json hourly = {{"hourly", nlohmann::json::array()}};
    const struct {
        nlohmann::json nightly;
        const char* shown;
    } cases[] = {
        {{{"nightly_summaries", nlohmann::json::array()}}, tonightscreen::AstroWeatherTonightCell::kIntroduction},
        {{{"nightly_summaries", {{{"is_observable", true}, {"observation_text", "Clear from 21:00"}}}}},
         "Clear from 21:00"},
        {{{"nightly_summaries",
           {{{"is_observable", false}, {"observation_text", "Clear from 21:00"}},
            {{"is_observable", true}, {"observation_text", "Tomorrow"}}}}},
         AstroWeatherSingleDayViewController::kNotPossibleText},
        {{{"nightly_summaries", {{{"is_observable", true}}}}}, AstroWeatherSingleDayViewController::kNotPossibleText},
        {nlohmann::json::array(), tonightscreen::AstroWeatherTonightCell::kIntroduction},
    };
    for (const auto& c : cases) {
        tonightscreen::AstroWeatherTonightCell cell;
        cell.fillTonight(hourly, c.nightly);
        EXPECT_EQ(cell.bestViewingTime->text().toStdString(), c.shown) << c.nightly.dump();
    }
}

}  // namespace
