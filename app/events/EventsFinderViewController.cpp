/*
 * Lists the events between two picked dates without holding up the window. Showing the screen,
 * changing a date or Refresh leads to refreshEvents(), which cancels the running search, copies
 * the filters and the observer on the main thread and hands them to a serial worker queue. The
 * result comes back through the main queue to searchFinished(), which fills the model.
 * generation_, cancelled_ and alive_ together decide whether a result is still wanted. The range
 * goes to the user defaults when the screen is hidden or closed with Done.
 */
#include "EventsFinderViewController.h"

#include "AppTheme.h"
#include "ChartModel.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "DispatchQueue.h"
#include "EclipsePageOffer.h"
#include "EventDetailViewController.h"
#include "EventFinderRowDelegate.h"
#include "EventsFinderModel.h"
#include "EventsFinderSettingsViewController.h"
#include "KVDatePicker.h"
#include "KVNavigationController.h"
#include "KVTableView.h"
#include "NavigationController.h"
#include "ObserverState.h"
#include "UserDefaults.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <UserProfile.h>

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace events {

namespace {

constexpr QSize kStackSize(480, 720);

QString TrEventsFinderViewController(const char* text)
{
    return QCoreApplication::translate("EventsFinderViewController", text);
}

// One worker for every finder: searches run one at a time, and a cancelled one ends at its next
// category before the next search starts.
fnd::DispatchQueue& SearchQueue()
{
    // Made at the first call and shared from then on, so waitUntilSearchesEnd() waits on the same
    // queue that refreshEvents() fills.
    static std::shared_ptr<fnd::DispatchQueue> queue = fnd::DispatchQueue::serial("eventsFinderSearch");
    return *queue;
}

ui::NavigationController* StackHoldingEventsFinderViewController(QWidget* widget)
{
    // The search starts with the widget itself, so a stack passed in is its own answer; a null
    // widget gives null.
    for (QWidget* up = widget; up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<ui::NavigationController*>(up)) return stack;
    return nullptr;
}

// A funnel: the filter button's picture, in the bar's text colour.
QIcon FilterIcon(const QColor& colour)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // No brush is set, so only the outline is drawn. The corners stay between 6 and 42 of the 48
    // pixels, which leaves room for the 3.5 pixel pen.
    painter.drawPolygon(
        QPolygonF({QPointF(6, 8), QPointF(42, 8), QPointF(28, 26), QPointF(28, 40), QPointF(20, 36), QPointF(20, 26)}));
    return QIcon(QPixmap::fromImage(image));
}

QDateTime DateTimeOf(double julianDate)
{
    const std::optional<double> seconds = kit::Utility::NSDateFromJulianDate(julianDate);
    // A Julian date of today's size resolves only about 40 microseconds in a double, so a stored
    // time can come back slightly below its millisecond. Rounding restores it, where truncation
    // could lose one. A date that cannot be converted becomes the epoch, 0 seconds.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds ? *seconds : 0.0) * 1000.0)));
}

double JulianDateOf(const QDateTime& dateTime)
{
    // Milliseconds since the epoch count in UTC, so the time zone in which a picker shows its time
    // does not alter the result.
    return kit::Utility::JulianDateFromNSDate(double(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

}  // namespace

EventsFinderViewController::EventsFinderViewController(app::ChartModel* mainChart, Chart chart,
                                                       app::ZenitharaAppDelegate* delegate, app::UserProfile& profile,
                                                       QWidget* parent)
    : kit::KVViewController(parent),
      chart_(std::move(chart)),
      delegate_(delegate),
      mainChart_(mainChart),
      profile_(profile),
      alive_(std::make_shared<EventsFinderViewController*>(this))
{
    setObjectName("EventsFinderViewController");
    setWindowTitle(TrEventsFinderViewController("Events"));
    setHelpFilename("EventsFinder.html");

    auto makeBox = [this](const char* caption, const char* name, QLabel** label, kit::KVDatePicker** picker) {
        auto* box = new QFrame(this);
        // applyTheme() uses this object name as its style selector, so it has to be set and to
        // differ between the two boxes.
        box->setObjectName(QString(name) + "View");
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(8, 4, 8, 6);
        *label = new QLabel(TrEventsFinderViewController(caption), box);
        *picker = new kit::KVDatePicker(box);
        (*picker)->setObjectName(name);
        (*picker)->setDisplayFormat("yyyy-MM-dd HH:mm");
        (*picker)->setCalendarPopup(true);
        layout->addWidget(*label);
        layout->addWidget(*picker);
        // Connected while the screen is being built, yet no search can start from it:
        // datePickerFinished() does nothing until showEvent() has set onScreen_.
        connect(*picker, &QDateTimeEdit::dateTimeChanged, this, [this] { datePickerFinished(); });
        return box;
    };
    startDateView_ = makeBox("Start Date", "startDateTime", &startDateTimeLabel_, &startDateTime_);
    endDateView_ = makeBox("End Date", "endDateTime", &endDateTimeLabel_, &endDateTime_);

    refreshControl_ = new QProgressBar(this);
    refreshControl_->setObjectName("refreshControl");
    refreshControl_->setRange(0, 0);
    refreshControl_->setTextVisible(false);
    refreshControl_->setFixedHeight(6);
    refreshControl_->setRange(0, 1);
    refreshControl_->setValue(0);

    noteLabel_ = new QLabel(this);
    noteLabel_->setObjectName("noteLabel");
    noteLabel_->setWordWrap(true);
    noteLabel_->setContentsMargins(8, 4, 8, 4);
    noteLabel_->hide();

    mainTable_ = new QListView(this);
    mainTable_->setObjectName("mainTable");
    model_ = new EventsFinderModel(this);
    EventFinderRowDelegate::setUpListView(mainTable_, model_);
    connect(mainTable_, &QListView::clicked, this,
            [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    connect(mainTable_, &QListView::activated, this,
            [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    // A solar eclipse's row also opens the eclipse page, counting down to that eclipse.
    OfferEclipsePage(
        mainTable_, this, profile_, [this] { return mainChart_.data(); },
        [this](int row) -> std::shared_ptr<app::SavedSkyEvent> {
            const SkyEvent* event = model_->eventAt(row);
            if (!event || !IsSolarEclipseKind(event->type, event->subType)) return nullptr;
            return SavedSkyEventForFoundEvent(*event);
        });

    filter_ = new QAction(TrEventsFinderViewController("Filter"), this);
    filter_->setObjectName("filterButton");
    filter_->setToolTip(TrEventsFinderViewController("Filter Events"));
    connect(filter_, &QAction::triggered, this, [this] { settingsTouched(); });
    // The desktop's form of pulling the list down.
    refresh_ = new QAction(TrEventsFinderViewController("Refresh"), this);
    refresh_->setShortcut(QKeySequence::Refresh);
    connect(refresh_, &QAction::triggered, this, [this] { refreshEvents(); });
    // A QAction's shortcut works only once the action belongs to a widget; without this line the
    // refresh key would do nothing.
    addAction(refresh_);

    auto* dates = new QHBoxLayout;
    dates->addWidget(startDateView_);
    dates->addWidget(endDateView_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(refreshControl_);
    layout->addWidget(noteLabel_);
    layout->addWidget(mainTable_, 1);

    // These two calls come last because they use the pickers, labels, model and actions created
    // above. The first search waits for showEvent().
    setRangeFromDefaults();
    applyTheme();
}

EventsFinderViewController::~EventsFinderViewController()
{
    *alive_ = nullptr;
    // The child widgets are deleted later, by QWidget's destructor, so cancelSearch() can still
    // reset the progress bar here. The worker may run on for a while, but it works on its own
    // copies.
    cancelSearch();
}

EventsFinderViewController* EventsFinderViewController::showEventsFinder(QWidget* from, app::ChartModel* mainChart,
                                                                         Chart chart,
                                                                         app::ZenitharaAppDelegate* delegate,
                                                                         app::UserProfile& profile)
{
    auto* screen = new EventsFinderViewController(mainChart, std::move(chart), delegate, profile);
    if (ui::NavigationController* stack = StackHoldingEventsFinderViewController(from)) {
        stack->pushViewController(screen);
        return screen;
    }
    // A menu shown as a pop-up closes as soon as another window takes the mouse: the finder
    // goes over the window under it.
    QWidget* over = from ? from->window() : nullptr;
    // Qt::Popup includes the bit of Qt::Window, so the whole mask is compared: a mere nonzero test
    // would take an ordinary window for a pop-up. When a pop-up has no parent, the loop ends with
    // null.
    while (over && (over->windowFlags() & Qt::Popup) == Qt::Popup)
        over = over->parentWidget() ? over->parentWidget()->window() : nullptr;
    kit::KVNavigationController::presentModally(
        screen, over, "eventsFinderStack", [screen] { screen->doneTouched(); }, kStackSize);
    return screen;
}

int64_t EventsFinderViewController::findEvents_forStart_end(std::vector<SkyEvent>* events, double start, double end,
                                                            const CSkyChart* chart, fnd::UserDefaults& defaults)
{
    if (!events) return 0;
    EventSearchRequest request;
    fillSkyEventConfiguration_fromUserDefaultsWithKeySuffix(defaults, &request, std::string());
    return findEvents_forStart_end_config(events, start, end, &request, chart);
}

int64_t EventsFinderViewController::findEvents_forStart_end_config(std::vector<SkyEvent>* events, double start,
                                                                   double end, const EventSearchRequest* config,
                                                                   const CSkyChart* chart)
{
    if (!events) return 0;
    if (!chart) {
        // Emptied so that the caller does not take events left from an earlier search for results
        // of this one.
        events->clear();
        return 0;
    }
    // The call runs to its end before returning, so the temporary observer state outlives its use.
    // Unlike refreshEvents(), it passes no cancel check.
    return EventSearchConfiguration::findEvents_forStart_end_config(events, start, end, config,
                                                                    ObserverState(chart->mechanics()));
}

void EventsFinderViewController::waitUntilSearchesEnd()
{
    // The queue is serial, so this empty block runs only after the blocks queued before it have
    // ended. Results they have posted to the main queue may still be waiting there.
    SearchQueue().sync([] {});
}

const std::vector<SkyEvent>& EventsFinderViewController::events() const { return model_->events(); }

double EventsFinderViewController::startJulianDate() const { return JulianDateOf(startDateTime_->dateTime()); }

double EventsFinderViewController::endJulianDate() const { return JulianDateOf(endDateTime_->dateTime()); }

void EventsFinderViewController::setRangeFromDefaults()
{
    const fnd::UserDefaults& defaults = profile_.defaults();
    QDateTime start, end;
    // Both ends must be stored; with only one of them the range falls back to the default as a
    // whole, so a stored end is never paired with a fresh one.
    if (!defaults.objectForKey(kStartKey).is_null() && !defaults.objectForKey(kEndKey).is_null()) {
        start = DateTimeOf(defaults.doubleForKey(kStartKey));
        end = DateTimeOf(defaults.doubleForKey(kEndKey));
    } else {
        start = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(kit::Utility::currentTimeInSeconds() * 1000.0)));
        // addSecs() counts elapsed seconds, so across a daylight saving change the end shows a
        // clock time one hour off the start's.
        end = start.addSecs(qint64(kDefaultRangeSeconds));
    }
    // The two ends are set as a pair: with signals blocked, datePickerFinished() never sees the
    // new start beside the old end.
    const QSignalBlocker quietStart(startDateTime_), quietEnd(endDateTime_);
    startDateTime_->setDateTime(start);
    endDateTime_->setDateTime(end);
}

void EventsFinderViewController::storeRange() const
{
    fnd::UserDefaults& defaults = profile_.defaults();
    defaults.setDouble(kStartKey, startJulianDate());
    defaults.setDouble(kEndKey, endJulianDate());
    // The range is stored as it stands, even when the end is before the start; updateNote()
    // explains that case to the user.
    defaults.synchronize();
}

void EventsFinderViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // Pairs each appearance with one hideEvent(), so a repeated show event neither adds the filter
    // button again nor starts another search.
    if (onScreen_) return;
    onScreen_ = true;
    if (ui::NavigationController* stack = StackHoldingEventsFinderViewController(parentWidget()))
        stack->navigationBar()->addAction(filter_);
    // Must come before refreshEvents(), which reads the filter keys. Searching at each appearance
    // also picks up filters that were changed while the screen was hidden.
    initializeUserDefaults(profile_.defaults());
    mainTable_->setFocus();
    refreshEvents();
}

void EventsFinderViewController::hideEvent(QHideEvent* event)
{
    kit::KVViewController::hideEvent(event);
    if (!onScreen_) return;
    onScreen_ = false;
    if (ui::NavigationController* stack = StackHoldingEventsFinderViewController(parentWidget()))
        stack->navigationBar()->removeAction(filter_);
    storeRange();
    cancelSearch();
}

void EventsFinderViewController::datePickerFinished()
{
    if (onScreen_) refreshEvents();
}

void EventsFinderViewController::cancelSearch()
{
    // Two guards are needed. The flag stops a search that is still running, while the number stops
    // a result already posted to the main queue: a block posted under generation 5 finds 6 here
    // and drops its events.
    ++generation_;
    if (cancelled_) cancelled_->store(true);
    // Only the screen's share is released; the worker's block holds its own, so the flag lives
    // until that block is gone.
    cancelled_.reset();
    setRefreshing(false);
}

void EventsFinderViewController::updateNote()
{
    QStringList notes;
    // Equal dates get no note, as only an end strictly before the start counts as reversed.
    if (endJulianDate() < startJulianDate())
        notes << TrEventsFinderViewController("The end date is before the start date: no events are listed.");
    const fnd::UserDefaults& defaults = profile_.defaults();
    // This kind has a main switch and four switches of its own. The note appears only when the
    // main one is on and all four are off, a choice that would otherwise give no such events
    // without a word.
    if (defaults.boolForKey("ShowEventsSolsticeEquinox")) {
        bool any = false;
        for (const char* key :
             {"ShowSolsticeEquinoxEventsMarchEquinox", "ShowSolsticeEquinoxEventsJuneSolstice",
              "ShowSolsticeEquinoxEventsSeptemberEquinox", "ShowSolsticeEquinoxEventsDecemberSolstice"})
            any = any || defaults.boolForKey(key);
        if (!any)
            notes << TrEventsFinderViewController(
                "Solstice and Equinox is on, but none of its four events is chosen: choose them in Filter, "
                "Solstice and Equinox.");
    }
    noteLabel_->setText(notes.join('\n'));
    noteLabel_->setVisible(!notes.isEmpty());
}

void EventsFinderViewController::refreshEvents()
{
    cancelSearch();
    updateNote();
    CSkyChart* chart = chart_ ? chart_() : nullptr;
    if (!chart) {
        // Without a chart the list is emptied by the same path as a finished search, so no rows of
        // an earlier search remain.
        searchFinished({});
        return;
    }
    // The rows read their dates in the chart's formats.
    model_->setChart(chart ? &chart->mechanics() : nullptr);
    EventSearchRequest request;
    fillSkyEventConfiguration_fromUserDefaultsWithKeySuffix(profile_.defaults(), &request, std::string());
    // The observer as the chart stands now: the worker never reads the chart itself.
    auto observer = std::make_shared<const ObserverState>(chart->mechanics());
    const double start = startJulianDate(), end = endJulianDate();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    cancelled_ = cancelled;
    // Read after cancelSearch() has raised it, so this number belongs to the new search alone
    // until the next cancel.
    const unsigned generation = generation_;
    std::weak_ptr<EventsFinderViewController*> alive = alive_;
    setRefreshing(true);
    // The block works on copies and shared pointers and touches no member, since the screen may be
    // destroyed while it runs.
    SearchQueue().async([=, request = std::move(request)] {
        auto events = std::make_shared<std::vector<SkyEvent>>();
        EventSearchConfiguration::findEvents_forStart_end_config(events.get(), start, end, &request, *observer,
                                                                 [&cancelled] { return cancelled->load(); });
        // A cancelled search may have stopped halfway, so its partial list is dropped here instead
        // of being posted.
        if (cancelled->load()) return;
        fnd::DispatchQueue::main().async([alive, generation, events] {
            const std::shared_ptr<EventsFinderViewController*> screen = alive.lock();
            // The screen is a widget and is destroyed on the main thread, where this block also
            // runs, so it cannot vanish between this check and the call below. The generation is
            // compared again because a newer search may have begun after the post.
            if (!screen || !*screen || (*screen)->generation_ != generation) return;
            (*screen)->searchFinished(std::move(*events));
        });
    });
}

void EventsFinderViewController::searchFinished(std::vector<SkyEvent> events)
{
    // The search is over, so a later cancelSearch() has no flag left to raise.
    cancelled_.reset();
    model_->setEvents(std::move(events));
    setRefreshing(false);
}

void EventsFinderViewController::setRefreshing(bool on)
{
    searching_ = on;
    // The indicator keeps its place: showing it moves nothing else, so the list is not laid out
    // and drawn again while the worker searches. Idle, it is an empty black strip.
    if (on) {
        // A range of 0 to 0 puts a QProgressBar into its busy state, which suits a search that
        // reports no progress. The range 0 to 1 with value 0 ends it.
        refreshControl_->setRange(0, 0);
    } else {
        refreshControl_->setRange(0, 1);
        refreshControl_->setValue(0);
    }
}

void EventsFinderViewController::settingsTouched()
{
    ui::NavigationController* stack = StackHoldingEventsFinderViewController(parentWidget());
    if (!stack) return;
    stack->pushViewController(new EventsFinderSettingsViewController(profile_.defaults()));
}

void EventsFinderViewController::doneTouched()
{
    // Done before the stack closes, so neither step depends on the hide event that closing brings.
    // If hideEvent() follows, it stores the same range again.
    storeRange();
    cancelSearch();
    if (QWidget* stack = StackHoldingEventsFinderViewController(parentWidget())) stack->close();
}

void EventsFinderViewController::tableView_didSelectRowAtIndexPath(int row)
{
    const SkyEvent* event = model_->eventAt(row);
    if (!event) return;
    // The pointer comes from the model, whose events a new search replaces; the copy stays valid
    // while the detail screen opens.
    const SkyEvent copy = *event;
    mainTable_->clearSelection();
    if (delegate_)
        delegate_->showEvent_parent(copy, this);
    else
        EventDetailViewController::showEvent_parent(mainChart_, copy, this);
}

void EventsFinderViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    if (!startDateView_) return;
    const bool night = kit::AppTheme::isNightVision();
    const QColor border = night ? QColor::fromRgbF(0.6f, 0, 0) : kit::AppTheme::themeHighlight2Color();
    const QColor caption = night ? QColor::fromRgbF(0.8f, 0, 0) : QColor(Qt::white);
    for (QFrame* box : {startDateView_, endDateView_}) {
        // An eighth of the box's preferred height, but at least 4 pixels: a height of 56 gives 7,
        // and 24 gives 3, raised to 4.
        const int radius = std::max(4, box->sizeHint().height() / 8);
        // The rule names the box because QLabel is itself a QFrame: a plain QFrame rule would draw
        // a border round the caption as well.
        box->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: %3px; }")
                               .arg(box->objectName(), border.name())
                               .arg(radius));
    }
    for (QLabel* label : {startDateTimeLabel_, endDateTimeLabel_}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, caption);
        label->setPalette(palette);
    }
    for (kit::KVDatePicker* picker : {startDateTime_, endDateTime_}) picker->colorize();
    // The indicator: black, with a white (night: red) bar.
    refreshControl_->setStyleSheet(
        QStringLiteral("QProgressBar { background: black; border: none; } QProgressBar::chunk { background: %1; }")
            .arg(night ? QColor::fromRgbF(0.8f, 0, 0).name() : QStringLiteral("white")));
    filter_->setIcon(FilterIcon(night ? QColor::fromRgbF(0.8f, 0, 0) : QColor(Qt::white)));
    QPalette palette = mainTable_->palette();
    palette.setColor(QPalette::Base, kit::KVTableView::tableBackgroundColor());
    mainTable_->setPalette(palette);
    model_->refresh();
    kit::KVNavigationController::colorizeStackOf(this);
}

}  // namespace events
