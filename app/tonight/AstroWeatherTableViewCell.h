// The sky-quality chart of a night, as the weather pages and the tonight screen's weather cell
// draw it: one series of the night's sky quality index (0 to 5) against hours counted from the
// night's first hour, labelled as clock hours.
#pragma once

#include <nlohmann/json.hpp>

#include <QPointF>
#include <QString>

#include <vector>

namespace fnd {
struct Error;
}

namespace kit {
class LineChartView;
}

namespace tonight {

class AstroWeatherTableViewCell {
public:
    AstroWeatherTableViewCell() = delete;

    // Styles the chart (the theme's highlight colour for line and circles of radius 4, axis and
    // labels in the label colour at 10 points, left axis 0 to 5 in whole steps) with no series:
    // until a night arrives only the axes are drawn.
    static void configureSkyQualityChart(kit::LineChartView* chart);
    // Draws the night's entries that have a readable "time" and a "sky_quality_index": x is the
    // entry's hour minus the first such entry's hour (plus 24 past midnight). The x range becomes
    // first − 1 to last + 1 when there is a point and stays as it was otherwise. Returns the first
    // hour (the base hour), or −1 when no entry counted.
    static long updateSkyQualityChart_withHourlyData(kit::LineChartView* chart, const nlohmann::json& night);
    // What a page says in place of a forecast when a fetch failed: the service is not configured,
    // or the error's own message (an unreachable service, a reply that is not JSON).
    static QString failureText(const fnd::Error& error);
    // What it says when a reply arrived but holds no night to show.
    static QString unreadableReplyText();

    // "%02ld:00" of (x + baseHour) modulo 24.
    static QString getHourLabelForHour_andBaseHour(double x, long baseHour);
};

}  // namespace tonight
