// Observing conditions: seven night pages from tonight on, turned with the arrow keys, a swipe or
// the page dots, under the title of the page shown ("Tonight", "Tomorrow Night", then the night's
// date as the service writes it). Opened with both documents (the tonight screen hands over what
// it fetched) it shows them at once; opened empty (the Observe menu) it fetches them each time it
// is about to appear until it has them, the hourly forecast first and the nightly summaries after
// it. A failed fetch leaves the pages in their "not possible" state; an unconfigured service says
// so on every page.
#pragma once

#include "AstroWeatherClient.h"
#include "MultiPageViewController.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <mutex>
#include <optional>

class QLabel;

namespace tonight {

class AstroWeatherSingleDayViewController;
}  // namespace tonight

namespace fnd {
class UserDefaults;
}

namespace kit {
class PageDotsView;
}  // namespace kit

namespace tonight {

class AstroWeatherMultiDayViewController : public kit::MultiPageViewController {
public:
    static constexpr int kNights = 7;
    static constexpr const char* kScreenKey = "observingConditions";

    // The pages keep their first-run hints' flag in the store.
    static AstroWeatherMultiDayViewController* controller(fnd::UserDefaults& defaults);
    explicit AstroWeatherMultiDayViewController(fnd::UserDefaults& defaults, QWidget* parent = nullptr);
    ~AstroWeatherMultiDayViewController() override;

    // Shows a pager over the given screen (pushed when it lies in a navigation stack, else in a
    // window of its own): empty, so that it fetches, or with the two documents already fetched.
    static AstroWeatherMultiDayViewController* showObservingConditions(fnd::UserDefaults& defaults, QWidget* from);
    static AstroWeatherMultiDayViewController* showObservingConditions_hourByHourWeather_nightlyWeatherSummaries(
        fnd::UserDefaults& defaults, QWidget* from, nlohmann::json hourByHourWeather,
        nlohmann::json nightlyWeatherSummaries);

    // The client's requests (see AstroWeatherClient).
    static std::string hourlyWeatherAstroWeatherURL() { return AstroWeatherClient::hourlyWeatherAstroWeatherURL(); }
    static std::string nightlyRecommendationsAstroWeatherURL()
    {
        return AstroWeatherClient::nightlyRecommendationsAstroWeatherURL();
    }
    static void fetchHourlyWeatherWithCompletion(AstroWeatherClient::Completion completion)
    {
        AstroWeatherClient::fetchHourlyWeatherWithCompletion(std::move(completion));
    }
    static void fetchObservingRecommendationsWithCompletion(AstroWeatherClient::Completion completion)
    {
        AstroWeatherClient::fetchObservingRecommendationsWithCompletion(std::move(completion));
    }

    // The documents (null: none yet); safe from any thread.
    nlohmann::json hourByHourWeather() const;
    void setHourByHourWeather(nlohmann::json document);
    nlohmann::json nightlyWeatherSummaries() const;
    void setNightlyWeatherSummaries(nlohmann::json document);

    void buildViewControllers() override;
    AstroWeatherSingleDayViewController* page(int index) const;
    // Gives every page its night: day number, the hourly document and summary i.
    void setDailyViewControllerData();
    void setTitleForPageIndex(long long index);
    QString title() const;
    // The index of the page shown.
    int currentPageIndex() const;
    void showPage(int index);
    void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(bool finished,
                                                                                           QWidget* previous,
                                                                                           bool completed) override;

    // Fetches the documents unless both are stored: the hourly forecast first (unless it is
    // stored), then the nightly summaries.
    void downloadWeatherDataIfNone();
    // Fetches started so far.
    int fetchesStarted() const { return fetchesStarted_; }

    kit::PageDotsView* pageDots() const { return dots_; }
    // The theme's colours, the navigation bar's included.
    void applyTheme() override;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static AstroWeatherMultiDayViewController* present(AstroWeatherMultiDayViewController* pager, QWidget* from);
    void fetchSummaries();
    void showUnavailable(const QString& text);

    fnd::UserDefaults& defaults_;
    mutable std::mutex mutex_;
    nlohmann::json hourByHourWeather_;
    nlohmann::json nightlyWeatherSummaries_;
    QLabel* titleLabel_;
    kit::PageDotsView* dots_;
    std::optional<QPointF> pressAt_;
    int fetchesStarted_ = 0;
    bool fetching_ = false;
};

}  // namespace tonight
