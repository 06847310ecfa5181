/*
 * Turns one night's hourly records into a line chart, and words the messages shown when there is
 * nothing to draw. configureSkyQualityChart prepares style and empty axes, then
 * updateSkyQualityChart_withHourlyData replaces the points and returns the base hour. No state is
 * kept here, so the caller must hand that base hour to getHourLabelForHour_andBaseHour for the
 * labels to match the points.
 */
#include "AstroWeatherTableViewCell.h"

#include "AppTheme.h"
#include "AstroWeatherClient.h"
#include "AstroWeatherNight.h"
#include "Error.h"
#include "LineChartView.h"
#include "Localized.h"
#include "OutsideJSON.h"

#include <cmath>

namespace tonight {

void AstroWeatherTableViewCell::configureSkyQualityChart(kit::LineChartView* chart)
{
    if (!chart) return;
    kit::LineChartView::Style& style = chart->style();
    // Colours are set as functions, so the chart can ask the theme again instead of keeping a
    // fixed value.
    style.lineColor = [] { return kit::AppTheme::themeHighlightColor(); };
    style.circleColor = style.lineColor;
    style.axisColor = [] { return kit::AppTheme::themeLabelColor(); };
    style.labelColor = style.axisColor;
    style.circleRadius = 4;
    style.font.setPointSizeF(10);
    style.font.setWeight(QFont::Normal);
    chart->setLeftAxis(0, 5, 1);
    chart->setPoints({});
    // A margin of one hour on each side, as for a night.
    chart->setXRange(-1, 8);
}

long AstroWeatherTableViewCell::updateSkyQualityChart_withHourlyData(kit::LineChartView* chart,
                                                                     const nlohmann::json& night)
{
    long base = -1;
    std::vector<QPointF> points;
    if (night.is_array()) {
        for (const nlohmann::json& entry : night) {
            const auto time =
                entry.is_object() && entry.contains("time") ? WeatherTime::parse(entry["time"]) : std::nullopt;
            const std::optional<double> quality = fnd::jsonMember<double>(entry, "sky_quality_index");
            if (!time || !quality) continue;
            const long hour = time->hour;
            if (base < 0) base = hour;
            // An hour below the base lies past midnight: with base 22, hour 1 gets x = 1 - 22 + 24
            // = 3.
            points.emplace_back(double(hour - base + (hour < base ? 24 : 0)), *quality);
        }
    }
    if (!chart) return base;
    const bool any = !points.empty();
    // Both ends are read here because the next statement moves the points away.
    const double first = any ? points.front().x() : 0, last = any ? points.back().x() : 0;
    chart->setPoints(std::move(points));
    if (any) chart->setXRange(first - 1, last + 1);
    chart->notifyDataSetChanged();
    return base;
}

QString AstroWeatherTableViewCell::failureText(const fnd::Error& error)
{
    if (error.is(AstroWeatherClient::kErrorDomain, AstroWeatherClient::kNotConfigured))
        return app::Localized("Observing conditions are not available: the weather service is not configured.");
    return app::Localized("Observing conditions could not be loaded. %1")
        .arg(QString::fromStdString(AstroWeatherClient::redactedKey(error.message)));
}

QString AstroWeatherTableViewCell::unreadableReplyText()
{
    return app::Localized("Observing conditions could not be loaded. The weather service's reply holds no night.");
}

QString AstroWeatherTableViewCell::getHourLabelForHour_andBaseHour(double x, long baseHour)
{
    // The second modulo keeps negative positions in range: x = -1 with base 0 gives -1, then 23,
    // shown as "23:00".
    const long hour = ((static_cast<long>(x) + baseHour) % 24 + 24) % 24;
    return QString::asprintf("%02ld:00", hour);
}

}  // namespace tonight
