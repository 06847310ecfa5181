// The events finder: the sky events between a start and an end date, under the filters of the
// filter pages, one row each in time order; a row opens the event detail screen. The range is
// kept in the user defaults between openings ("EventsFinderStartJulianDate",
// "EventsFinderEndJulianDate"); the first opening shows the next seven days.
//
// The search never holds the window: the screen takes a snapshot of the main chart's observer
// on the main thread and runs the search on a worker queue of its own, showing its refresh
// indicator meanwhile. A newer search or leaving the screen cancels an older one; only the newest
// search's events reach the list, on the main thread. No search moves the chart.
#pragma once

#include "EventSearchConfiguration.h"
#include "EventsFinder.h"
#include "KVViewController.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CSkyChart;
class QAction;
class QLabel;
class QListView;
class QProgressBar;
class QFrame;

namespace app {
class ChartModel;
class UserProfile;
class ZenitharaAppDelegate;
}  // namespace app

namespace kit {
class KVDatePicker;
}

namespace events {

class EventsFinderModel;

class EventsFinderViewController : public kit::KVViewController, public EventSearchConfiguration {
public:
    static constexpr const char* kStartKey = "EventsFinderStartJulianDate";
    static constexpr const char* kEndKey = "EventsFinderEndJulianDate";
    // The range of a first opening: seven days from now.
    static constexpr double kDefaultRangeSeconds = 604800.0;

    // The finder of the events of the chart the function gives (null: none, nothing is found); a
    // picked event opens through the delegate (null: the event screen opens on its own, on the
    // main chart's model, borrowed, as the eclipse page does).
    using Chart = std::function<CSkyChart*()>;
    // The range and the filters are kept in the settings store of the given profile (borrowed),
    // on which the eclipse page opens too.
    EventsFinderViewController(app::ChartModel* mainChart, Chart chart, app::ZenitharaAppDelegate* delegate,
                               app::UserProfile& profile, QWidget* parent = nullptr);
    ~EventsFinderViewController() override;

    // Opens the finder: pushed on the navigation stack that holds from, else as the root of a
    // new stack presented over from's window (over the chart screen when from is a menu that
    // closes by itself).
    static EventsFinderViewController* showEventsFinder(QWidget* from, app::ChartModel* mainChart, Chart chart,
                                                        app::ZenitharaAppDelegate* delegate, app::UserProfile& profile);

    // The searches of the chart's observer (none without a chart), run at once on the calling
    // (main) thread: the events finder's own filters in the settings store, or the given request.
    using EventSearchConfiguration::findEvents_forStart_end_config;
    static int64_t findEvents_forStart_end(std::vector<SkyEvent>* events, double start, double end,
                                           const CSkyChart* chart, fnd::UserDefaults& defaults);
    static int64_t findEvents_forStart_end_config(std::vector<SkyEvent>* events, double start, double end,
                                                  const EventSearchRequest* config, const CSkyChart* chart);
    // Waits until no search of any finder runs (a finder's search outlives its screen until it
    // notices that it was cancelled). For the program's exit and for tests.
    static void waitUntilSearchesEnd();

    // Starts a search of the pickers' range under the current filters.
    void refreshEvents();
    void datePickerFinished();
    // Pushes the main filter page.
    void settingsTouched();
    void doneTouched();
    // Opens the row's event in the event detail screen.
    void tableView_didSelectRowAtIndexPath(int row);

    // The screen's parts, for its owners and tests.
    QListView* mainTable() const { return mainTable_; }
    EventsFinderModel* model() const { return model_; }
    kit::KVDatePicker* startDateTime() const { return startDateTime_; }
    kit::KVDatePicker* endDateTime() const { return endDateTime_; }
    QProgressBar* refreshControl() const { return refreshControl_; }
    // Says why the list may miss what the user expects (a range that ends before it starts, a
    // kind of event switched on with none of its events chosen); hidden when there is nothing to say.
    QLabel* noteLabel() const { return noteLabel_; }
    QAction* filterAction() const { return filter_; }
    const std::vector<SkyEvent>& events() const;
    // The pickers' range as Julian dates (UT).
    double startJulianDate() const;
    double endJulianDate() const;
    // True from the start of a search until its events are listed.
    bool searching() const { return searching_; }

    void applyTheme() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setRangeFromDefaults();
    void storeRange() const;
    void cancelSearch();
    void searchFinished(std::vector<SkyEvent> events);
    void setRefreshing(bool on);
    void updateNote();

    Chart chart_;
    app::ZenitharaAppDelegate* delegate_;
    QPointer<app::ChartModel> mainChart_;
    app::UserProfile& profile_;
    QListView* mainTable_ = nullptr;
    EventsFinderModel* model_ = nullptr;
    kit::KVDatePicker *startDateTime_ = nullptr, *endDateTime_ = nullptr;
    QLabel *startDateTimeLabel_ = nullptr, *endDateTimeLabel_ = nullptr;
    QFrame *startDateView_ = nullptr, *endDateView_ = nullptr;
    QProgressBar* refreshControl_ = nullptr;
    QLabel* noteLabel_ = nullptr;
    QAction* filter_ = nullptr;
    QAction* refresh_ = nullptr;
    bool onScreen_ = false;
    bool searching_ = false;
    unsigned generation_ = 0;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    // Lets a finished search find out on the main thread whether the screen still exists.
    std::shared_ptr<EventsFinderViewController*> alive_;
};

}  // namespace events
