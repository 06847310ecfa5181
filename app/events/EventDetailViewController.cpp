/*
 * Shows one sky event with its start and end, a small preview chart that can be played through the
 * event, and ways on to the main chart, an orbit view, a guide and sharing. The preview lives as
 * long as the page is visible: showEvent builds it from a temporary copy of the main chart's
 * settings, and hiding, closing or destruction removes both. The chart itself appears later, so
 * the event is applied from a ready callback, and again after a return from orbit. The handlers of
 * the buttons therefore ask chartViewController() first and cope with null. An event's own
 * settings document must be set before the page is shown.
 */
#include "EventDetailViewController.h"
#include "EventScreens.h"

#include "AppTheme.h"
#include "Calendars.h"
#include "ChartModel.h"
#include "ChartState.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "EventMapPath.h"
#include "KMLReader.h"
#include "KVColor.h"
#include "KVLabel.h"
#include "KVNavigationController.h"
#include "KVRoundedButton.h"
#include "KVSegmentedControl.h"
#include "KVView.h"
#include "MailComposer.h"
#include "SavedSkyEvent.h"
#include "Settings.h"
#include "UserProfile.h"
#include "Utility.h"
#include "ViewSettingsChartScreen.h"
#include "WebBrowserViewController.h"
#include "ZenitharaAppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

namespace events {

namespace {

constexpr double kSecondsPerDay = 86400;

QString Tr(const char* text) { return QCoreApplication::translate("EventDetailViewController", text); }

// One replaceable function for the whole program, created on first use with the built-in sheet as
// its default. setLinkSharer swaps it and shareTouched calls it.
EventDetailViewController::LinkSharer& Sharer()
{
    static EventDetailViewController::LinkSharer sharer = &EventDetailViewController::showShareSheet;
    return sharer;
}

// Prefers the error's message and falls back to its description; a null error gives an empty text,
// so callers can pass on whatever they received.
QString ErrorText(const fnd::Error* error)
{
    return error ? QString::fromStdString(error->message.empty() ? error->description() : error->message) : QString();
}

// The search begins at the screen's parent, and a null result means the page stands in a window of
// its own.
ui::NavigationController* StackOf(QWidget* screen) { return screen ? StackHolding(screen->parentWidget()) : nullptr; }

// An event without a maximum carries kInfinity there, and its start takes over. This value serves
// as the preview's first date and as the date handed to the main chart.
double MaximumOrStart(const SkyEvent& event) { return event.jdMax == kInfinity ? event.jdStart : event.jdMax; }

kit::KVLabel* MakeLabel(QWidget* parent, const char* name)
{
    auto* label = new kit::KVLabel({}, parent);
    label->setObjectName(name);
    return label;
}

// A box of a caption over a date and a time.
kit::KVView* DateBox(QWidget* parent, kit::KVLabel* caption, kit::KVLabel* date, kit::KVLabel* time)
{
    auto* box = new kit::KVView(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 6, 10, 6);
    for (kit::KVLabel* label : {caption, date, time}) {
        // The labels were created as children of the page; moving them into the box makes them
        // hide and show with it, which setDateBoxesShown relies on.
        label->setParent(box);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    return box;
}

}  // namespace

// Opens at the maximum, or at the start when there is none; the other constructor lets the caller
// pick the date.
EventDetailViewController::EventDetailViewController(app::ChartModel* mainChart, const SkyEvent& event, QWidget* parent)
    : EventDetailViewController(mainChart, event, MaximumOrStart(event), parent)
{}

EventDetailViewController::EventDetailViewController(app::ChartModel* mainChart, const SkyEvent& event,
                                                     double julianDate, QWidget* parent)
    : kit::KVViewController(parent),
      event_(event),
      mainChart_(mainChart),
      initialJD_(julianDate),
      skyViewContainer_(new QWidget(this)),
      startLabel_(MakeLabel(this, "startLabel")),
      startDateLabel_(MakeLabel(this, "startDateLabel")),
      startTimeLabel_(MakeLabel(this, "startTimeLabel")),
      endLabel_(MakeLabel(this, "endLabel")),
      endDateLabel_(MakeLabel(this, "endDateLabel")),
      endTimeLabel_(MakeLabel(this, "endTimeLabel")),
      currentDateTimeLabel_(MakeLabel(this, "currentDateTimeLabel")),
      viewInSkyChartButton_(new kit::KVRoundedButton(Tr("View in SkyChart"), this)),
      timeStepSizeButton_(new kit::KVRoundedButton({}, this)),
      viewFromOrbitButton_(new kit::KVRoundedButton({}, this)),
      viewEventDescriptiveHTMLButton_(new kit::KVRoundedButton(Tr("Viewing Guide"), this)),
      share_(new QAction(Tr("Share"), this)),
      playbackControls_(new kit::KVSegmentedControl({"|◀", "◀", "■", "▶", "▶|"}, this))
{
    setObjectName("eventDetail");
    skyViewContainer_->setObjectName("skyViewContainer");
    skyViewContainer_->setMinimumSize(320, 200);
    auto* skyLayout = new QVBoxLayout(skyViewContainer_);
    skyLayout->setContentsMargins(0, 0, 0, 0);

    beginDateContainer_ = DateBox(this, startLabel_, startDateLabel_, startTimeLabel_);
    endDateContainer_ = DateBox(this, endLabel_, endDateLabel_, endTimeLabel_);
    viewInSkyChartButton_->setObjectName("viewInSkyChartButton");
    timeStepSizeButton_->setObjectName("timeStepSizeButton");
    playbackControls_->setObjectName("playbackControls");
    playbackControls_->sendsEventForTapOnSelected = true;
    playbackControls_->setValueChangedHandler([this](int segment) { timeFlowValueChanged(segment); });
    connect(viewInSkyChartButton_, &QAbstractButton::clicked, this, [this] { viewInSkyChart(); });
    viewFromOrbitButton_->setObjectName("viewFromOrbitButton");
    viewEventDescriptiveHTMLButton_->setObjectName("viewEventDescriptiveHTMLButton");
    setOrbitButtonImage("857-rocket");
    // Both buttons begin hidden because their data is set after construction; buildPreview decides
    // whether they appear.
    viewFromOrbitButton_->hide();
    viewEventDescriptiveHTMLButton_->hide();
    connect(viewFromOrbitButton_, &QAbstractButton::clicked, this, [this] { viewFromOrbitTouched(); });
    connect(viewEventDescriptiveHTMLButton_, &QAbstractButton::clicked, this, [this] { showViewingGuideTapped(); });
    share_->setObjectName("shareButton");
    connect(share_, &QAction::triggered, this, [this] { shareTouched(); });
    connect(timeStepSizeButton_, &QAbstractButton::clicked, this, [this] { showTimeStepMenu(); });
    QFont monospaced = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    monospaced.setPointSize(16);
    monospaced.setBold(true);
    // With a fixed-width font the date text does not jitter as its digits change during playback.
    currentDateTimeLabel_->setFont(monospaced);
    currentDateTimeLabel_->setAlignment(Qt::AlignCenter);

    auto* dates = new QHBoxLayout;
    dates->addWidget(beginDateContainer_);
    dates->addWidget(endDateContainer_);
    auto* playback = new QHBoxLayout;
    playback->addWidget(playbackControls_, 1);
    playback->addWidget(timeStepSizeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(skyViewContainer_, 1);
    layout->addWidget(currentDateTimeLabel_);
    layout->addLayout(playback);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(viewInSkyChartButton_, 1);
    buttons->addWidget(viewFromOrbitButton_);
    buttons->addWidget(viewEventDescriptiveHTMLButton_);
    layout->addLayout(buttons);
    applyTheme();
}

// A page can be destroyed without a hide event, so the preview and its temporary file are cleared
// here too. A second call does nothing.
EventDetailViewController::~EventDetailViewController() { tearDownPreview(); }

EventDetailViewController* EventDetailViewController::initWithSavedSkyEvent(
    app::ChartModel* mainChart, const std::shared_ptr<app::SavedSkyEvent>& record, QWidget* parent)
{
    SkyEvent event;
    if (!record) {
        // With no record, times and place are zeroed. Start equals end, so the duration is 0 and
        // readFromEvent hides the playback controls.
        event.jdStart = event.jdEnd = event.jdMax = event.jdStartTotal = event.jdEndTotal = 0;
        event.jdStartPartial = event.jdEndPartial = 0;
        event.lonMax = event.latMax = event.elevationMax = 0;
        return new EventDetailViewController(mainChart, event, 0.0, parent);
    }
    // The main chart's date is the reference when there is a chart, otherwise the present; the
    // record's conversion receives it.
    const double now = mainChart && mainChart->chart() ? mainChart->julianDate() : CurrentJulianDate();
    event = record->getNativeSkyEvent(true, now);
    auto* screen = new EventDetailViewController(mainChart, event, event.jdMax, parent);
    // These three are set before the page is returned, since buildPreview looks at the settings
    // document to decide on the orbit button.
    screen->setEventSkySetData(record->skysetData());
    screen->setEventKMLFilePath(record->kmlFilePath());
    screen->setEventDescriptiveHTMLURL(record->descriptiveHTMLURL());
    return screen;
}

EventDetailViewController* EventDetailViewController::showEvent_parent(app::ChartModel* mainChart,
                                                                       const SkyEvent& event, QWidget* parent)
{
    auto* screen = new EventDetailViewController(mainChart, event);
    // A parent already inside a navigation stack gets the page pushed there. Otherwise the page is
    // presented in a new stack whose Done runs doneTouched, so the preview is torn down on that
    // route as well.
    if (ui::NavigationController* stack = StackHolding(parent)) {
        stack->pushViewController(screen);
        return screen;
    }
    kit::KVNavigationController::presentModally(
        screen, parent, "eventDetailStack", [screen] { screen->doneTouched(); }, QSize(480, 720));
    return screen;
}

bool EventDetailViewController::isSolarEclipse() const
{
    // The same test as IsSolarEclipseKind, on the page's own event. It governs daylight in the
    // preview, the orbit button and what is kept when orbit begins.
    return event_.type == kEventEclipse && (event_.subType & kSolarEclipseKinds) != 0;
}

bool EventDetailViewController::hasPlace() const
{
    // Both coordinates must be finite; one alone does not make a place.
    return std::isfinite(event_.lonMax) && std::isfinite(event_.latMax);
}

// Julian dates count days, hence the factor: 0.25 of a day is 21600 seconds. An unknown, infinite
// end gives an infinite duration, which counts as greater than 0.
double EventDetailViewController::durationSeconds() const { return (event_.jdEnd - event_.jdStart) * kSecondsPerDay; }

// Null before the preview is built and after it is torn down. Between building it and the first
// paint there may be no chart yet either, so callers check the result.
app::ChartViewController* EventDetailViewController::chartViewController() const
{
    return preview_ ? preview_->chartViewController() : nullptr;
}

void EventDetailViewController::setJulianDate(double jd)
{
    if (app::ChartViewController* preview = chartViewController()) preview->setJulianDate(jd);
}

void EventDetailViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    // Theme colours of the standard themes: in night vision the boxes and captions take the
    // night painting of their kind (red on black) instead, whenever the page is made.
    for (kit::KVView* box : {beginDateContainer_, endDateContainer_})
        if (box) box->colors()->setThemeBackgroundColor(kit::KVColor::white8());
    for (kit::KVLabel* caption : {startLabel_, endLabel_})
        if (caption) caption->colors()->setThemeTextColor(kit::KVColor::white50());
    for (kit::KVRoundedButton* button : {viewInSkyChartButton_, viewFromOrbitButton_, viewEventDescriptiveHTMLButton_})
        if (button) button->colors()->setThemeBackgroundColor(kit::AppTheme::themeTintColor());
    if (timeStepSizeButton_) timeStepSizeButton_->colors()->setThemeBackgroundColor(kit::KVColor::white8());
    kit::KVNavigationController::colorizeStackOf(this);
}

void EventDetailViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // The share button on the right of the bar, after Done, while this screen is shown.
    if (ui::NavigationController* stack = StackOf(this)) stack->navigationBar()->addAction(share_);
    // Repeated show events keep the existing preview; after a hide there is none and a new one is
    // built.
    if (!preview_) buildPreview();
}

void EventDetailViewController::hideEvent(QHideEvent* event)
{
    if (ui::NavigationController* stack = StackOf(this)) stack->navigationBar()->removeAction(share_);
    // The stack's bar is shared with other screens, so the share action is taken off it, and the
    // chart is released while the page is out of sight.
    tearDownPreview();
    kit::KVViewController::hideEvent(event);
}

// Prepares texts and buttons first, which works without a main chart, and then the preview, which
// needs one. If the main chart is missing or its settings cannot be saved, the page stays usable
// without a preview.
void EventDetailViewController::buildPreview()
{
    const QString title = QString::fromStdString(event_.title.empty() ? event_.description : event_.title);
    setWindowTitle(title);
    // The page may have been hidden while in orbit, so the button and the date boxes are put back
    // to their ground state.
    setOrbitButtonImage("857-rocket");
    setDateBoxesShown(true);
    // Orbit is offered for a solar eclipse, or for another event that brings its own settings
    // document.
    viewFromOrbitButton_->setVisible(isSolarEclipse() || !eventSkySetData_.empty());
    viewEventDescriptiveHTMLButton_->setVisible(hasViewingGuide());
    app::ChartViewController* main = mainChart_ ? mainChart_->controller() : nullptr;
    if (!main || !main->settings() || !main->chartView()) return;

    // The main chart's settings, saved under the name "Event" with the title as description; the
    // main chart's own name and description stay as they were.
    app::Settings& mainSettings = *main->settings();
    // The names are changed on the main chart's live settings just for the save, so the old ones
    // are kept to be put back.
    const std::string keptName = mainSettings.savedSettingsName;
    const std::string keptDescription = mainSettings.savedSettingsDescription;
    mainSettings.savedSettingsName = "Event";
    mainSettings.savedSettingsDescription = title.toStdString();
    const std::string path = kit::Utility::temporaryFilePath() + ".skyset";
    const bool saved = mainSettings.saveToPath(path);
    // Restoring comes before the check of the result, so a failed save does not leave the main
    // chart named "Event".
    mainSettings.savedSettingsName = keptName;
    mainSettings.savedSettingsDescription = keptDescription;
    if (!saved) return;
    // The path is remembered because the file is read when the chart is ready and once more by
    // returnToGround; tearDownPreview deletes it.
    savedInitialSettingsPath_ = path;

    // The preview works on the main chart's database, profile and defaults, not on copies. That is
    // why tearDownPreview resets the database's search filter.
    preview_ = new app::ViewSettingsChartScreen(main->chartView()->database(), main->profile(), main->defaults(),
                                                skyViewContainer_);
    preview_->setWindowTitle(title);
    // The preview's chart exists once its GL context does (its first paint).
    preview_->onChartReady = [this] {
        app::ChartViewController* preview = preview_->chartViewController();
        // The second argument is true just for an event without a place. returnToGround passes the
        // same value, so both readings treat the file alike.
        preview->settings()->readFromPath(savedInitialSettingsPath_, !hasPlace());
        // The copied settings may be following the present time; that is turned off so the chart
        // can stand at the event's date.
        preview->setRealTime(false);
        preview->chartView()->setChartXOffset(0);
        preview->chartView()->setChartYOffset(0);
        preview->setDoingLiveAdjust(true);
        // The connection is stored so that tearDownPreview can cut it before the chart goes away.
        timeConnection_ =
            connect(preview->chartState(), &app::ChartState::timeChanged, this, [this] { updateCurrentDateTime(); });
        // The event is applied after the settings are read; the other way round, the main chart's
        // date and view would overwrite it.
        readEventAndUpdateUI();
    };
    // The ready callback is in place before the preview enters the layout, because the chart is
    // created on the first paint.
    skyViewContainer_->layout()->addWidget(preview_);
}

void EventDetailViewController::tearDownPreview()
{
    if (!preview_) return;
    // Cut first, so that stopping the flow below cannot call back into a label update on a preview
    // that is being dismantled.
    disconnect(timeConnection_);
    if (app::ChartViewController* preview = chartViewController()) {
        if (!eventKMLFilePath_.empty() && preview->pSkyChart()) preview->pSkyChart()->kmlOverlay().clear();
        preview->timeFlowStopTapped();
        // A filter left behind by the preview would otherwise go on affecting the main chart,
        // which shares this database.
        if (CSkyDatabase* database = preview->chartView()->database()) database->resetSearchFilter();
    }
    delete preview_;
    // The null pointer is what tells showEvent to build again and makes a further call here
    // harmless.
    preview_ = nullptr;
    // The document of this appearance served the preview and its way back from orbit; the next
    // appearance writes a new one.
    if (!savedInitialSettingsPath_.empty()) {
        // With an error code the removal reports failure instead of throwing, which matters
        // because the destructor runs this code.
        std::error_code error;
        std::filesystem::remove(savedInitialSettingsPath_, error);
        savedInitialSettingsPath_.clear();
    }
}

// Runs when the chart becomes ready and again after landing from orbit, so its steps have to
// tolerate repetition. The time step comes last and sets the flow rate on the chart that the event
// has just configured.
void EventDetailViewController::readEventAndUpdateUI()
{
    if (!chartViewController()) return;
    setupChartUIForEventPreview();
    setupSkyChartForEventPreview();
    readFromEvent();
    initTimeStepButton();
}

void EventDetailViewController::setupChartUIForEventPreview() { updateCurrentDateTime(); }

void EventDetailViewController::setupSkyChartForEventPreview()
{
    const bool daylight = isSolarEclipse();
    chartViewController()->pSkyChart()->changeDocument([daylight](ChartDocument& document) {
        // Daylight is drawn for solar eclipses and left out for other events; the horizon and its
        // glow are switched off in both cases.
        document.showDaylight = daylight;
        document.showHorizonGlow = false;
        document.showHorizon = false;
    });
}

void EventDetailViewController::readFromEvent()
{
    app::ChartViewController* preview = chartViewController();
    // The event goes into the chart before the labels are written, and the texts are then
    // formatted by that chart's own mechanics and patterns.
    preview->readFromEvent(event_, initialJD_);
    preview->setTimeFlowTimeLabelDisplayUTC(false);
    const CSkyChart& chart = *preview->pSkyChart();
    const auto format = [&chart](const char* pattern, double jd) {
        // The buffer starts as an empty string, so a formatter that writes nothing yields an empty
        // label. Its 32 bytes limit the length of one date or time.
        char text[32] = "";
        chart.mechanics().formatDateTime(text, sizeof text, pattern, jd);
        return QString::fromUtf8(text);
    };
    startDateLabel_->setText(format(chart.mechanics().dateFormat(), event_.jdStart));
    startTimeLabel_->setText(format(chart.mechanics().timeFormat(), event_.jdStart));
    if (std::isfinite(event_.jdEnd)) {
        endDateLabel_->setText(format(chart.mechanics().dateFormat(), event_.jdEnd));
        endTimeLabel_->setText(format(chart.mechanics().timeFormat(), event_.jdEnd));
    } else {
        endDateLabel_->setText("-");
        endTimeLabel_->setText("-");
    }
    // A start that is not known: the best time (the maximum) in its place.
    if (!std::isfinite(event_.jdStart)) {
        startLabel_->setText(Tr("Best Time (%1)").arg(Tr("Local")));
        // This replaces the text written from the unknown start above; the caption changes with
        // it, so the box does not claim to show a start.
        startDateLabel_->setText(format(chart.mechanics().dateFormat(), MaximumOrStart(event_)));
        startTimeLabel_->setText(format(chart.mechanics().timeFormat(), MaximumOrStart(event_)));
    } else {
        startLabel_->setText(Tr("Start Time (%1)").arg(Tr("Local")));
    }
    endLabel_->setText(Tr("End Time (%1)").arg(Tr("Local")));
    // The control shows "stop" to begin with, also after a return from orbit, whatever was
    // selected before.
    playbackControls_->setSelectedSegmentIndex(kStop);
    updateCurrentDateTime();
    // An event with no extent has nothing to play, so the controls and the running clock
    // disappear. With a finite start and an infinite end the comparison holds and they stay.
    const bool lasts = durationSeconds() > 0;
    for (QWidget* control : {static_cast<QWidget*>(timeStepSizeButton_), static_cast<QWidget*>(playbackControls_)}) {
        control->setEnabled(lasts);
        control->setVisible(lasts);
    }
    currentDateTimeLabel_->setVisible(lasts);
}

void EventDetailViewController::initTimeStepButton()
{
    if (durationSeconds() <= 0) return;
    // The old menu is deleted together with its actions and their connections, so repeated calls
    // do not gather duplicates.
    delete timeStepMenu_;
    timeStepMenu_ = new QMenu(timeStepSizeButton_);
    timeStepMenu_->setObjectName("timeStepMenu");
    const double duration = durationSeconds();
    struct Item {
        const char* title;
        int code;
        bool present;
    };
    QAction* tenSeconds = nullptr;
    // Longer steps are offered when the event lasts more than ten of them: over 600 seconds for a
    // minute, over 36000 for an hour. An eclipse of 0.2118 days, about 18300 seconds, gets the
    // minute but not the hour.
    for (const Item& item :
         {Item{"1 Second", kOneSecond, true}, Item{"10 Seconds", kTenSeconds, true},
          Item{"1 Hour", kOneHour, duration > 36000}, Item{"1 Minute", kOneMinute, duration > 600}}) {
        if (!item.present) continue;
        QAction* action = timeStepMenu_->addAction(Tr(item.title));
        // The code travels in the action's data; timeStepChanged reads it back to set the rate.
        action->setData(item.code);
        action->setObjectName(QString::number(item.code));
        connect(action, &QAction::triggered, this, [this, action] { timeStepChanged(action); });
        if (item.code == kTenSeconds) tenSeconds = action;
    }
    // Ten seconds is the initial step. Going through timeStepChanged sets the button's text and
    // the chart's rate together.
    if (tenSeconds) timeStepChanged(tenSeconds);
}

QStringList EventDetailViewController::timeStepTitles() const
{
    QStringList titles;
    // No menu exists for an event without duration, and the list is then empty.
    if (timeStepMenu_)
        for (const QAction* action : timeStepMenu_->actions()) titles << action->text();
    return titles;
}

void EventDetailViewController::showTimeStepMenu()
{
    // The point (0, height) is the button's lower left corner, so the menu opens directly below
    // it.
    if (timeStepMenu_) timeStepMenu_->popup(timeStepSizeButton_->mapToGlobal(QPoint(0, timeStepSizeButton_->height())));
}

void EventDetailViewController::timeStepChanged(QAction* item)
{
    if (!item) return;
    timeStepSizeButton_->setText(item->text());
    QFont underlined = timeStepSizeButton_->font();
    underlined.setUnderline(true);
    timeStepSizeButton_->setFont(underlined);
    setTimeFlowRate(item->data().toInt());
}

void EventDetailViewController::setTimeFlowRate(int code)
{
    app::ChartViewController* preview = chartViewController();
    if (!preview) return;
    // The multiplier is reset first because the ten-second step leaves it at 10. Without this,
    // changing from ten seconds to one minute would advance ten minutes at a time.
    preview->setTimeFlowMultiplier(1);
    switch (code) {
    case kOneHour: preview->timeFlowUnitsChanged(3); break;
    case kOneMinute: preview->timeFlowUnitsChanged(4); break;
    case kOneSecond: preview->timeFlowUnitsChanged(5); break;
    case kTenSeconds:
        // There is no unit of ten seconds: the step is the seconds unit times 10, and the
        // multiplier is set after the unit.
        preview->timeFlowUnitsChanged(5);
        preview->setTimeFlowMultiplier(10);
        break;
    default: break;
    }
}

void EventDetailViewController::timeFlowValueChanged(int segment)
{
    app::ChartViewController* preview = chartViewController();
    if (!preview) return;
    switch (segment) {
    case kStepBackward: preview->timeStepBackwardTapped(); break;
    case kRunBackward: preview->timeFlowBackwardTapped(); break;
    case kStop: preview->timeFlowStopTapped(); break;
    case kRunForward: preview->timeFlowForwardTapped(); break;
    case kStepForward: preview->timeStepForwardTapped(); break;
    default: return;
    }
    // A step is over at once, unlike running or stopping, so no segment stays selected after it.
    if (segment == kStepBackward || segment == kStepForward) playbackControls_->setSelectedSegmentIndex(-1);
}

void EventDetailViewController::updateCurrentDateTime()
{
    if (app::ChartViewController* preview = chartViewController())
        currentDateTimeLabel_->setText(QString::fromStdString(preview->timeFlowTimeString()));
}

// Carries the preview's selection and the event's date over to the main chart, then closes the
// page. Without a main chart or a preview it just closes.
void EventDetailViewController::viewInSkyChart()
{
    app::ChartViewController* main = mainChart_ ? mainChart_->controller() : nullptr;
    app::ChartViewController* preview = chartViewController();
    if (main && preview && main->pSkyChart()) {
        // The selection is copied out before the page closes, since doneTouched destroys the
        // preview and its chart.
        const SkyObjectID selected = preview->pSkyChart()->selectedObjectID();
        main->centerObject_withAnimation(selected, false);
        // Real time is switched off before the date is set, so the main chart stays at the event
        // and does not run on with the clock.
        main->settings()->setRealTime(false);
        main->setJulianDate(MaximumOrStart(event_));
        if (!IsSkyObjectIDEmpty(&selected))
            if (CSkyDatabase* database = main->chartView()->database()) {
                // The database reports through this flag who owns the object. One that is not
                // resident belongs to the caller and is deleted after use; a resident one must be
                // left alone.
                bool resident = true;
                if (CSkyObject* object = database->getSkyObject(&selected, &resident)) {
                    // Twice the framing field leaves room around the object: a framing value of
                    // 0.6 becomes 1.2. It is worked out by the preview's chart but applied to the
                    // main one.
                    main->setDisplayFOV(2.0 * preview->pSkyChart()->framingFOVForObject(object));
                    if (!resident) delete object;
                }
            }
    }
    doneTouched();
}

void EventDetailViewController::doneTouched()
{
    // The preview goes first, while the page is still whole; the hide event that may follow finds
    // nothing left to remove.
    tearDownPreview();
    if (ui::NavigationController* stack = StackOf(this)) {
        // As the root, the page closes the entire stack; on top of other screens it is popped.
        // Covered by another screen it stays where it is. Outside a stack, its own window is
        // closed below.
        if (stack->rootViewController() == this)
            stack->close();
        else if (stack->topViewController() == this)
            stack->popViewController();
        return;
    }
    close();
}

void EventDetailViewController::setOrbitButtonImage(const char* name)
{
    orbitImageName_ = QString::fromLatin1(name);
    // The image name doubles as the button's state: the rocket means the view is on the ground,
    // and a different name gives the caption for going back.
    const bool ground = orbitImageName_ == "857-rocket";
    viewFromOrbitButton_->setText(ground ? Tr("View from Orbit") : Tr("Back to Ground"));
    viewFromOrbitButton_->setToolTip(viewFromOrbitButton_->text());
}

void EventDetailViewController::setDateBoxesShown(bool shown)
{
    beginDateContainer_->setVisible(shown);
    endDateContainer_->setVisible(shown);
}

void EventDetailViewController::viewFromOrbitTouched()
{
    app::ChartViewController* preview = chartViewController();
    // The two methods below use the chart without checking it again, so this test protects them.
    if (!preview || !preview->pSkyChart()) return;
    // The chart itself decides the direction, not the button's image, so the two cannot disagree
    // about where the view is.
    if (preview->pSkyChart()->isInOrbitMode())
        returnToGround();
    else
        enterOrbitView();
}

// Undoes the orbit view in order: page controls, flight, selection and vantage point, then the
// saved settings and the event. Reading the settings first would let the landing change them
// again.
void EventDetailViewController::returnToGround()
{
    app::ChartViewController* preview = chartViewController();
    CSkyChart& sky = *preview->pSkyChart();
    setOrbitButtonImage("857-rocket");
    setDateBoxesShown(true);
    preview->setTimeFlowTimeLabelDisplayUTC(false);
    // The chart screen's own landing, so that its orbit state ends with the flight.
    if (preview->orbitMode()) preview->transitionOrbitMode(false);
    SkyObjectID sun;
    MakeSunSkyObjectID(&sun);
    sky.setSelectedObject(&sun);
    sky.setSelectedObjectLocked(true);
    // Clears the object that the view was based on, which an orbit document may have set.
    sky.editableMechanics().setHomeObjectID(nullptr);
    // The file written by buildPreview is read again, which brings back the view from before the
    // orbit.
    preview->settings()->readFromPath(savedInitialSettingsPath_, !hasPlace());
    preview->setRealTime(false);
    // The file holds the main chart's state and not the event's, so the event's date, labels and
    // time step are applied anew.
    readEventAndUpdateUI();
}

// Enters orbit by one of two routes. An event with its own settings document loads that document
// as the view; otherwise the chart's orbit command is used with the Earth selected.
void EventDetailViewController::enterOrbitView()
{
    app::ChartViewController* preview = chartViewController();
    CSkyChart& sky = *preview->pSkyChart();
    // From orbit the time is labelled in UTC instead of local time, and the boxes with local start
    // and end times are hidden to match.
    preview->setTimeFlowTimeLabelDisplayUTC(true);
    setDateBoxesShown(false);
    setOrbitButtonImage("CloseIcon");
    SkyObjectID earth;
    MakeEarthSkyObjectID(&earth);
    if (!eventSkySetData_.empty()) {
        // The event's own settings document: its vantage point, with the preview's date and pace
        // kept for an eclipse.
        const double jd = sky.mechanics().julianDate();
        const int flowIndex = preview->currentTimeFlowIndex();
        const float multiplier = preview->currentTimeFlowMultiplier();
        const std::string path = kit::Utility::temporaryFilePath() + ".skyset";
        // The settings are read from a path, so the text passes through a temporary file that is
        // removed right after reading. If writing fails, the steps below still run on the current
        // settings.
        if (kit::Utility::writeString_toPath(eventSkySetData_, path)) {
            preview->settings()->readFromPath(path);
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        // The map overlay: the event map of that name in the bundle, for a plain name only.
        if (const std::string file = EventMapFilePath(eventKMLFilePath_); !file.empty()) {
            KMLReader reader;
            importKML(&reader, file.c_str(), &sky.kmlOverlay());
            // The imported map is an overlay on a planet's surface, so that layer is switched on
            // too.
            sky.changeDocument([](ChartDocument& d) { d.showPlanetSurfaceOverlays = true; });
        }
        if (isSolarEclipse()) {
            sky.setSelectedObject(&earth);
            sky.setSelectedObjectLocked(true);
            sky.changeDocument([](ChartDocument& d) {
                d.showPlanetOrbits = false;
                d.showPlanetAtmospheres = false;
            });
            // An eclipse goes on from the moment and pace the user had on the ground; other events
            // keep what their document says. The unit is restored before the multiplier, as in
            // setTimeFlowRate.
            preview->setJulianDate(jd);
            preview->timeFlowUnitsChanged(flowIndex);
            preview->setTimeFlowMultiplier(multiplier);
        }
        preview->chartView()->drawImmediately(true);
        return;
    }
    sky.setSelectedObject(&earth);
    sky.setSelectedObjectLocked(true);
    sky.changeDocument([](ChartDocument& d) { d.showPlanetOrbits = false; });
    // The chart screen's own orbit command, without the flight's animation.
    app::Settings& settings = *preview->settings();
    const bool animation = settings.showAnimation;
    // The animation setting is off just for this command and gets its previous value back
    // afterwards, so the user's choice survives.
    settings.showAnimation = false;
    preview->orbitModeTapped();
    settings.showAnimation = animation;
    // Entering orbit brings the chart's own orbit-view switches back; the Earth stays alone.
    sky.changeDocument([](ChartDocument& d) { d.showPlanetOrbits = false; });
}

void EventDetailViewController::showViewingGuideTapped()
{
    if (!hasViewingGuide()) return;
    auto* browser = new tonight::WebBrowserViewController;
    // The guide takes over the page's title. It is pushed onto the stack that holds the page, or
    // presented by itself when there is none.
    browser->setWindowTitle(windowTitle());
    browser->setHome(eventDescriptiveHTMLURL_);
    browser->setShowSettingsFiles(true);
    browser->setHideToolbar(true);
    if (ui::NavigationController* stack = StackOf(this))
        stack->pushViewController(browser);
    else
        tonight::WebBrowserViewController::present(browser, this);
}

void EventDetailViewController::setLinkSharer(LinkSharer sharer)
{
    // An empty function brings back the built-in sheet, so shareTouched has something to call
    // either way.
    Sharer() = sharer ? std::move(sharer) : LinkSharer(&EventDetailViewController::showShareSheet);
}

// Saves the preview's current settings as a record, adds it to the profile, asks for a link and
// passes that to the sharer. The stages run through callbacks, so the later ones may happen after
// the page has closed.
void EventDetailViewController::shareTouched()
{
    app::ChartViewController* preview = chartViewController();
    if (!preview || !preview->settings()) return;
    // The record, the sheet and the mail's subject are named after the event's title, or its
    // description when it has none.
    const std::string name = event_.title.empty() ? event_.description : event_.title;
    auto record = app::ZenitharaAppDelegate::createSavedSettingsWithSettings_andName(*preview->settings(), name);
    if (!record) return;
    // Turns null when the page is destroyed, unlike a captured this pointer.
    QPointer<EventDetailViewController> self(this);
    // The preview works on the main chart's profile.
    app::UserProfile& profile = preview->profile();
    // The record and the name are captured by value and stay valid until the answer comes; the
    // profile is captured by reference and has to outlive the request.
    profile.addSettingsFile_withBlock(record, [self, record, name, &profile](bool success, const fnd::Error* error) {
        if (!success) {
            // A failure without an error object ends quietly, with no alert.
            if (error) kit::Utility::showAlertWithTitle_message(Tr("Could Not Create Settings File"), ErrorText(error));
            return;
        }
        profile.shareSettingsFile_withBlock(
            record, [self, name](const std::optional<std::string>& link, const fnd::Error* error) {
                // A missing link counts as a failure even without an error; the alert then has a
                // title and an empty text.
                if (!link || error) {
                    kit::Utility::showAlertWithTitle_message(
                        Tr("Could Not Share File Named %1").arg(QString::fromStdString(name)), ErrorText(error));
                    return;
                }
                // The sheet needs the page as its parent, so nothing is shown if the page has
                // gone. The alerts above do not depend on it.
                if (self) Sharer()(QString::fromStdString(*link), QString::fromStdString(name), self.data());
            });
    });
}

void EventDetailViewController::showShareSheet(const QString& link, const QString& name, QWidget* parent)
{
    // The desktop's ways to pass a link on: the clipboard and the mail program.
    auto* sheet = new QDialog(parent);
    sheet->setObjectName("shareSheet");
    // The sheet is not kept anywhere, so closing it, by whichever button, also deletes it.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(name);
    auto* layout = new QVBoxLayout(sheet);
    auto* shown = new QLineEdit(link, sheet);
    shown->setReadOnly(true);
    layout->addWidget(shown);
    auto* row = new QHBoxLayout;
    auto* copy = new QPushButton(Tr("Copy Link"), sheet);
    copy->setObjectName("copyLinkButton");
    auto* mail = new QPushButton(Tr("Email Link"), sheet);
    mail->setObjectName("emailLinkButton");
    // Mail is handed to the desktop's xdg-email program; without it on the search path the button
    // is disabled and copying remains.
    mail->setEnabled(!QStandardPaths::findExecutable("xdg-email").isEmpty());
    auto* cancel = new QPushButton(Tr("Cancel"), sheet);
    for (QPushButton* button : {copy, mail, cancel}) row->addWidget(button);
    layout->addLayout(row);
    // The link is captured by value because the sheet is still in use after this function has
    // returned.
    QObject::connect(copy, &QPushButton::clicked, sheet, [sheet, link] {
        QApplication::clipboard()->setText(link);
        sheet->close();
    });
    QObject::connect(mail, &QPushButton::clicked, sheet, [sheet, link, name] {
        // A mail program that cannot take the link is reported.
        app::MailComposer::mailLink(name, link);
        sheet->close();
    });
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::close);
    // open() returns at once and blocks just the parent window, so the network callback that led
    // here is not held up.
    sheet->open();
}

}  // namespace events
