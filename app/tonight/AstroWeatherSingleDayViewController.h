// One night of the observing-conditions pager: the verdict (an icon and a text), the sky-quality
// chart of the night's hours and the hour table of nine weather values. The chart and the table
// are linked: a picked row highlights its point, a picked point selects its row. A click on a
// column's icon in the table's header explains the column. The first night page ever shown gives
// the first-use hints once.
#pragma once

#include "KVViewController.h"
#include "LineChartView.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <mutex>
#include <vector>

class QHeaderView;
class QLabel;

namespace app {
struct CoachMark;
class CoachMarksView;
}  // namespace app

namespace fnd {
class UserDefaults;
}

namespace kit {
class KVLabel;
class KVTableView;
}  // namespace kit

namespace tonight {

class AstroWeatherHourlyModel;

class AstroWeatherSingleDayViewController : public kit::KVViewController, public kit::LineChartViewDelegate {
public:
    // User default: the hints were shown (set at once when they are).
    static constexpr const char* kCoachMarksShownKey = "ASTRO_WEATHER_COACH_MARKS_SHOWN";
    static constexpr const char* kNotPossibleText =
        "Observing is likely not possible tonight due to unfavorable weather conditions in your area.";
    // Without a night to show: before the documents arrive, and when a reply holds no summary
    // for this night.
    static constexpr const char* kWaitingText = "Waiting for the weather service…";
    static constexpr const char* kNoForecastText = "The weather service gave no forecast for this night.";
    static constexpr const char* kObservableIcon = "v7-Telescope";
    static constexpr const char* kNotObservableIcon = "cloud.fill";

    // The page keeps its first-run hints' flag in the store.
    static AstroWeatherSingleDayViewController* controller(fnd::UserDefaults& defaults);
    explicit AstroWeatherSingleDayViewController(fnd::UserDefaults& defaults, QWidget* parent = nullptr);
    ~AstroWeatherSingleDayViewController() override;

    // The night's hour entries cut from the hourly list by the summary's sunset and next sunrise.
    static nlohmann::json hourlyEntriesFromAllData_withNightlySummary(const nlohmann::json& hourly,
                                                                      const nlohmann::json& nightlySummary);

    // The two documents. The setters may be called from any thread: each stores under the page's
    // lock and queues a refresh on the main loop.
    void setNightlySummary(nlohmann::json summary);
    void setHourByHourWeather(nlohmann::json document);
    nlohmann::json nightlySummary() const;
    nlohmann::json hourByHourWeather() const;
    long long dayNumber() const { return dayNumber_; }
    void setDayNumber(long long day) { dayNumber_ = day; }
    long baseHour() const { return baseHour_; }
    const nlohmann::json& hourByHourForToday() const { return hourByHourForToday_; }

    // The verdict, chart and table from the stored documents.
    void updateUIFromDict();
    void updateChartWithHourlyData(const nlohmann::json& night);
    // In place of the verdict, while the page has no night: why no forecast can be shown (empty:
    // the verdict again).
    void setUnavailableText(const QString& text);
    // Reloads the table.
    void reloadData();

    // The help alert of a column (0 time … 8 dew point).
    void didTapHeader(int column);
    // The hints, when they were never shown; returns the overlay (null when not shown).
    app::CoachMarksView* showCoachMarks();
    // The hint marks in the page's coordinates, in the order they are shown.
    std::vector<app::CoachMark> coachMarks() const;

    kit::LineChartView* lineChartView() const { return lineChartView_; }
    kit::KVTableView* mainTable() const { return mainTable_; }
    AstroWeatherHourlyModel* model() const { return model_; }
    kit::KVLabel* titleLabel() const { return titleLabel_; }
    kit::KVLabel* summaryLabel() const { return summaryLabel_; }
    QLabel* iconView() const { return iconView_; }
    // The image name the verdict icon shows (empty: no verdict, no icon).
    const QString& iconName() const { return iconName_; }
    QHeaderView* hourByHourHeaderView() const;

    // Picks a table row as a click does (the chart highlights its point).
    void selectRow(int row);

    void chartValueSelected(kit::LineChartView& chart, QPointF entry, int dataSetIndex) override;
    void applyTheme() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setIcon(const char* name);
    void queueUpdate();

    fnd::UserDefaults& defaults_;
    mutable std::mutex mutex_;
    nlohmann::json nightlySummary_;
    nlohmann::json hourByHourWeather_;
    nlohmann::json hourByHourForToday_ = nlohmann::json::array();
    long long dayNumber_ = 0;
    long baseHour_ = 0;
    QString iconName_;
    QString unavailableText_;

    kit::KVLabel* titleLabel_;
    kit::KVLabel* summaryLabel_;
    QLabel* iconView_;
    kit::LineChartView* lineChartView_;
    kit::KVTableView* mainTable_;
    AstroWeatherHourlyModel* model_;
};

}  // namespace tonight
