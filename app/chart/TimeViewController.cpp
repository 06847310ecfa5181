/*
 * Shows and edits the chart's date on two pages, a date picker and a set of numeric fields with a
 * Julian date. An edit is turned into a Julian date, handed to the controller through
 * setChartDate, and the displays are then read back from the chart. The picker works in the
 * device's time zone, the fields in the chart's own zone and calendar. A one-second timer moves
 * the chart with the clock while the real-time switch is on, so manual edits switch it off.
 * settingPicker_ and activeTextField_ keep these refreshes from being taken as edits or from
 * overwriting text being typed.
 */
#include "TimeViewController.h"

#include "AppTheme.h"
#include "Calendars.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "KVButton.h"
#include "KVDatePicker.h"
#include "KVLabel.h"
#include "KVSegmentedControl.h"
#include "KVSwitch.h"
#include "KVTextField.h"
#include "Localized.h"
#include "Reductions.h"
#include "RunLoop.h"
#include "Settings.h"
#include "SkyConstants.h"
#include "TimeFlowView.h"
#include "Timer.h"
#include "TimeZone.h"
#include "TimeZonePickerViewController.h"
#include "Utility.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// In days, the unit of Julian dates and of the zone offsets below.
constexpr double kHalfSecond = 0.5 / 86400.0;
// Dusk ends and dawn starts with the Sun 18 degrees below the horizon.
constexpr double kAstronomicalTwilight = -18 * kDegToRadFull;
// The picker's earliest instant.
constexpr double kPickerMinimumJD = 91.0;

struct Civil {
    int32_t year = 0;
    int16_t month = 1, hour = 0, minute = 0;
    double day = 1, second = 0;
};

// Civil date and time of jd at a zone offset (days), with seconds that would round to 60
// carried into the next minute.
Civil CivilOf(double jd, int calendar, double offset)
{
    Civil c;
    JulianDateToCalendar(&c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second, calendar, jd, offset);
    // The whole date is computed again rather than just the seconds, so the carry reaches the day
    // and year: 23:59:59.7 becomes 00:00:00.2 of the next day.
    if (c.second > 59.5)
        JulianDateToCalendar(&c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second, calendar, jd + kHalfSecond,
                             offset);
    return c;
}

// The offset of the chart's civil time from UT at its date: zone plus the daylight hour.
double ChartCivilOffset(const CSkyChart& chart)
{
    double start = 0, end = 0;
    // Only the returned flag matters here; start and end are required by the call and dropped.
    const bool daylight = DSTInterval(chart.mechanics().dstRule(), &start, &end, chart.mechanics().julianDate(),
                                      chart.mechanics().timeZone());
    // Offsets are fractions of a day, so a zone of -5/24 becomes -4/24 in daylight time.
    return chart.mechanics().timeZone() + (daylight ? 1.0 / 24 : 0);
}

// A QDate has no year 0: its year -1 is the astronomical year 0. The day is read in the chart's
// calendar (Julian before the Gregorian reform), as the engine's mixed calendar reads it.
QDate QDateFromAstronomical(int year, int month, int day)
{
    // Year 0 becomes -1 and year -43 becomes -44, while positive years pass unchanged.
    // timeChangedViaPicker undoes this shift.
    return kit::KVDatePicker::chartDate(year <= 0 ? year - 1 : year, month, day);
}

}  // namespace

TimeViewController::TimeViewController(ChartViewController* controller, QWidget* parent)
    : kit::KVViewController(parent), controller_(controller)
{
    setObjectName("TimeView");
    setWindowTitle(Localized("Date & Time"));
    setHelpFilename("Date & Time.html");
    auto* layout = new QVBoxLayout(this);
    // The picker's page and the numeric fields with the era (every year the engine takes).
    timeDateControl_ = new kit::KVSegmentedControl({Localized("Time and Date"), Localized("Advanced")}, this);
    timeDateControl_->sendsEventForTapOnSelected = true;
    timeDateControl_->setValueChangedHandler([this](int index) { segControlChanged(index); });
    layout->addWidget(timeDateControl_);
    buildPage0(layout);
    buildPage1(layout);

    auto* switches = new QGridLayout;
    realTimeSwitch_ = new kit::KVSwitch(this);
    switches->addWidget(new QLabel(Localized("Use Current Time"), this), 0, 0);
    switches->addWidget(realTimeSwitch_, 0, 1);
    // Code that moves the switch with setOn calls toggleRealtime itself afterwards.
    connect(realTimeSwitch_, &QAbstractButton::clicked, this, [this] { toggleRealtime(); });
    layout->addLayout(switches);

    auto* events = new QGridLayout;
    const char* titles[kEventCount] = {"Now", "Sunrise", "Sunset", "Moonrise", "Moonset", "Dusk End", "Dawn Start"};
    // Row and column of each button. The loop index is cast to Event, so titles and cells must
    // both keep the order of that enum.
    const int cells[kEventCount][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {0, 3}, {1, 3}};
    for (int e = 0; e < kEventCount; e++) {
        eventButtons_[e] = new kit::KVButton(Localized(titles[e]), this);
        eventButtons_[e]->setMinimumHeight(30);
        events->addWidget(eventButtons_[e], cells[e][0], cells[e][1]);
        connect(eventButtons_[e], &QAbstractButton::clicked, this, [this, e] { eventTouched(Event(e)); });
    }
    layout->addLayout(events);
    layout->addStretch();

    kit::Utility::setUILabelsOf_textColor(this, kit::AppTheme::themeLabelColor());
    adBCButton_->setTitleColor_forState(kit::KVLabel::defaultTintColor(),
                                        kit::KVThemeColorsDelegate::ControlState::Normal);
    amPMButton_->setTitleColor_forState(kit::KVLabel::defaultTintColor(),
                                        kit::KVThemeColorsDelegate::ControlState::Normal);
    lstLabel_->hide();

    setPickerFromChart();
    timeDatePicker_->setMinimumDateTime(QDateTime::fromMSecsSinceEpoch(
        qint64(*kit::Utility::NSDateFromJulianDate(kPickerMinimumJD) * 1000.0), Qt::UTC));
    // Both switches must take their state from the chart before toggleRealtime runs below, because
    // that method pushes the switch states to the controller. Called earlier, it could change the
    // chart's settings just by opening the screen.
    realTimeSwitch_->setOn(controller_ && controller_->realTime());
    const CSkyChart* c = chart();
    autoDSTSwitch_->setOn(c && c->mechanics().autoDST());
    toggleRealtime();
    updateDSTLabel();
    updateLSTLabel();
    updateAdvancedFields();
    timeUpdateTimer_ = fnd::Timer::scheduledTimer(1.0, true, [this](fnd::Timer&) { updateTime(); });
    segControlChanged(0);
    resize(420, 560);
}

TimeViewController::~TimeViewController()
{
    // The timer and the delayed requests hold this, so a tick, a button repeat or a pending
    // timeDateChanged after destruction would run on a dead object.
    if (timeUpdateTimer_) timeUpdateTimer_->invalidate();
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
}

void TimeViewController::buildPage0(QVBoxLayout* layout)
{
    pickerPage_ = new QWidget(this);
    auto* pickerLayout = new QVBoxLayout(pickerPage_);
    timeDatePicker_ = new kit::KVDatePicker(pickerPage_);
    // The picker holds the device's wall time labelled as UTC, so Qt applies no zone or daylight
    // shift of its own. The offset is added in setPickerFromChart and taken off in
    // timeChangedViaPicker.
    timeDatePicker_->setTimeSpec(Qt::UTC);
    timeDatePicker_->setDisplayFormat("yyyy-MM-dd  HH:mm");
    timeDatePicker_->setCalendarPopup(true);
    // Dates as the chart gives them: Julian before the Gregorian reform.
    timeDatePicker_->setFollowsChartCalendar(true);
    pickerLayout->addWidget(timeDatePicker_);
    connect(timeDatePicker_, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!settingPicker_) timeChangedViaPicker();
    });
    layout->addWidget(pickerPage_);

    dstView_ = new QWidget(this);
    auto* dst = new QGridLayout(dstView_);
    autoDSTSwitch_ = new kit::KVSwitch(dstView_);
    dst->addWidget(new QLabel(Localized("Automatic Daylight Saving Time"), dstView_), 0, 0);
    dst->addWidget(autoDSTSwitch_, 0, 1);
    dstLabel_ = new QLabel(dstView_);
    dst->addWidget(dstLabel_, 1, 0, 1, 2);
    zoneButton_ = new kit::KVButton(Localized("Time Zone…"), dstView_);
    zoneButton_->setMinimumHeight(30);
    dst->addWidget(zoneButton_, 2, 0, 1, 2);
    connect(autoDSTSwitch_, &QAbstractButton::clicked, this, [this] { toggleAutoDST(); });
    connect(zoneButton_, &QAbstractButton::clicked, this, [this] { showTimeZonePicker(); });
    layout->addWidget(dstView_);
}

void TimeViewController::buildPage1(QVBoxLayout* layout)
{
    advancedPicker_ = new QWidget(this);
    auto* grid = new QGridLayout(advancedPicker_);
    const char* names[kFieldCount] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};
    for (int f = 0; f < kFieldCount; f++) {
        // The date fields fill rows 0 to 2 and the time fields rows 4 to 6, each with its up
        // button above and down button below. Minute, f = 4, gets column 1 with its text field in
        // row 5.
        const int column = f < 3 ? f : f - 3, row = f < 3 ? 0 : 4;
        upButtons_[f] = new kit::KVButton("▲", advancedPicker_);
        fields_[f] = new kit::KVTextField(advancedPicker_);
        fields_[f]->setAlignment(Qt::AlignCenter);
        fields_[f]->setAccessibleName(Localized(names[f]));
        downButtons_[f] = new kit::KVButton("▼", advancedPicker_);
        grid->addWidget(upButtons_[f], row, column);
        grid->addWidget(fields_[f], row + 1, column);
        grid->addWidget(downButtons_[f], row + 2, column);
        for (auto [button, sign] : {std::pair{upButtons_[f], 1}, {downButtons_[f], -1}}) {
            button->setMinimumHeight(26);
            // Pressed and released are used instead of clicked because a held button repeats its
            // step until it is let go.
            connect(button, &QAbstractButton::pressed, this,
                    [this, f, sign = sign] { unitUpDownTouchDown(Field(f), sign); });
            connect(button, &QAbstractButton::released, this, [this] { unitUpDownTouchUp(); });
        }
        watchEditing(fields_[f]);
        connect(fields_[f], &QLineEdit::editingFinished, this, [this] {
            // Cleared first, so that the refresh at the end of the edit may rewrite this field too
            // with the value the chart now has.
            activeTextField_ = nullptr;
            timeChangedViaAdvancedFields();
        });
    }
    adBCButton_ = new kit::KVButton(Localized("CE"), advancedPicker_);
    connect(adBCButton_, &QAbstractButton::clicked, this, [this] { adBCTapped(); });
    amPMButton_ = new kit::KVButton(Localized("AM"), advancedPicker_);
    connect(amPMButton_, &QAbstractButton::clicked, this, [this] { amPMTapped(); });
    adBCButton_->setMinimumSize(48, 28);
    amPMButton_->setMinimumSize(48, 28);
    grid->addWidget(adBCButton_, 1, 3);
    grid->addWidget(amPMButton_, 5, 3);
    layout->addWidget(advancedPicker_);

    advancedView_ = new QWidget(this);
    auto* view = new QGridLayout(advancedView_);
    julianDateLabel_ = new QLabel(Localized("%@:").replace("%@", Localized("Julian Date")), advancedView_);
    julianDateTF_ = new kit::KVTextField(advancedView_);
    watchEditing(julianDateTF_);
    connect(julianDateTF_, &QLineEdit::editingFinished, this, [this] {
        activeTextField_ = nullptr;
        julianDateEdited();
    });
    utcLabel_ = new QLabel(advancedView_);
    lstLabel_ = new QLabel(advancedView_);
    view->addWidget(julianDateLabel_, 0, 0);
    view->addWidget(julianDateTF_, 0, 1);
    view->addWidget(utcLabel_, 1, 0, 1, 2);
    view->addWidget(lstLabel_, 2, 0, 1, 2);
    layout->addWidget(advancedView_);
}

// Editing is noticed in two ways. Focus covers the usual start, but after Return the field keeps
// its focus while activeTextField_ is already null, so the next typed character has to mark it
// again.
void TimeViewController::watchEditing(QLineEdit* field)
{
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, [this, field] { textFieldDidBeginEditing(field); });
}

bool TimeViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed; it still goes on to the base class and the field.
    if (event->type() == QEvent::FocusIn)
        if (auto* field = qobject_cast<QLineEdit*>(watched)) textFieldDidBeginEditing(field);
    return kit::KVViewController::eventFilter(watched, event);
}

void TimeViewController::textFieldDidBeginEditing(QLineEdit* field)
{
    if (activeTextField_ == field) return;
    // The field must be marked before real time is switched off: that refreshes the fields, and an
    // unmarked one would lose the character just typed.
    activeTextField_ = field;
    turnRealTimeOff();
}

// Null without a controller, so callers check the result before using it.
CSkyChart* TimeViewController::chart() const { return controller_ ? controller_->pSkyChart() : nullptr; }

// With real time left on, the next timer tick would replace the user's date with the current one.
// When the switch is already off this does nothing, which spares a refresh on each edit.
void TimeViewController::turnRealTimeOff()
{
    if (!realTimeSwitch_->isOn()) return;
    realTimeSwitch_->setOn(false);
    toggleRealtime();
}

void TimeViewController::setChartDate(double julianDate)
{
    if (controller_) controller_->setJulianDate(julianDate);
}

// Seconds to add to UTC to get the device's wall time at the given instant, itself in seconds
// since 1970.
int TimeViewController::deviceOffset(double seconds) { return fnd::TimeZone::local().offsetAt(seconds); }

// --- Pages ------------------------------------------------------------------------------------

void TimeViewController::segControlChanged(int index)
{
    if (index != 0 && index != 1) return;
    page_ = index;
    // This method is also called from code, as by showEvent and eventTouched, so the control may
    // still show the other page.
    if (timeDateControl_->selectedSegmentIndex() != index) timeDateControl_->setSelectedSegmentIndex(index);
    pickerPage_->setVisible(index == 0);
    dstView_->setVisible(index == 0);
    advancedPicker_->setVisible(index == 1);
    advancedView_->setVisible(index == 1);
    showHideAdvancedFields();
}

void TimeViewController::showHideAdvancedFields()
{
    const bool advanced = page_ == 1;
    // The constructor hides lstLabel_ by itself, and a child hidden that way stays hidden when its
    // parent is shown. It therefore has to be shown explicitly here.
    for (QWidget* w : std::initializer_list<QWidget*>{lstLabel_, utcLabel_, julianDateTF_, julianDateLabel_})
        w->setVisible(advanced);
}

void TimeViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    const CSkyChart* c = chart();
    // Dates this early open on the page of fields, which has an era button.
    if (c && c->mechanics().julianDate() < TimeFlowView::kFirstEditableJD) segControlChanged(1);
    // hideEvent drops the timer, so a screen shown again needs a new one. On the first showing the
    // constructor's timer is still there and is kept.
    if (!timeUpdateTimer_)
        timeUpdateTimer_ = fnd::Timer::scheduledTimer(1.0, true, [this](fnd::Timer&) { updateTime(); });
}

void TimeViewController::hideEvent(QHideEvent* event)
{
    kit::KVViewController::hideEvent(event);
    // The request goes with this screen (see the destructor).
    if (controller_ && !controller_->viewSettingsMode())
        fnd::RunLoop::main().performAfter(0.5, this, "timeDateChanged", [this] { controller_->timeDateChanged(); });
    if (timeUpdateTimer_) timeUpdateTimer_->invalidate();
    timeUpdateTimer_.reset();
}

// --- The picker (page 0) ----------------------------------------------------------------------

void TimeViewController::setPickerFromChart(bool /*animated*/)
{
    const CSkyChart* c = chart();
    QDateTime wall;
    std::optional<double> seconds = c ? kit::Utility::NSDateFromJulianDate(c->mechanics().julianDate()) : std::nullopt;
    if (seconds && std::isfinite(*seconds)) {
        const int offset = deviceOffset(*seconds);
        // For JD 2451545.0, which is noon UT on 1 January 2000, a device offset of -18000 s gives
        // 07:00 on the same day.
        const Civil civil = CivilOf(c->mechanics().julianDate(), kCalendarMixed, offset / 86400.0);
        const QDate date = QDateFromAstronomical(civil.year, civil.month, int(civil.day));
        wall = QDateTime(date, QTime(civil.hour, civil.minute, 0, 100), Qt::UTC);
    }
    if (!wall.isValid()) {
        const double now = kit::Utility::currentTimeInSeconds();
        wall = QDateTime::fromMSecsSinceEpoch(qint64((now + deviceOffset(now)) * 1000.0), Qt::UTC);
    }
    // Setting the picker emits dateTimeChanged. Without this flag timeChangedViaPicker would run,
    // switch real time off and cut the chart's date to a whole minute.
    settingPicker_ = true;
    timeDatePicker_->setDateTime(wall);
    settingPicker_ = false;
}

void TimeViewController::timeChangedViaPicker()
{
    turnRealTimeOff();
    CSkyChart* c = chart();
    if (!c) return;
    const QDateTime wall = timeDatePicker_->dateTime();
    const QCalendar::YearMonthDay date = kit::KVDatePicker::chartParts(wall.date());
    const QTime time = wall.time();
    // The wall time read at the device zone's offset of that moment.
    const double approx = double(wall.toMSecsSinceEpoch()) / 1000.0;
    // The zone's offset depends on UTC, which isn't known yet, so the wall time is first read as
    // UTC and corrected once. In New York at 05:00 on 10 March 2024, the first guess of 05:00 UTC
    // still gives -5 h, before the change at 07:00 UTC. The corrected 10:00 UTC gives -4 h, the
    // right offset.
    const double offset = deviceOffset(approx - deviceOffset(approx)) / 86400.0;
    const bool dstBefore = c->mechanics().dstInEffect();
    // QDate's year -1 goes back to astronomical year 0, and -44 to -43. Seconds are set to 0, as
    // the picker shows none.
    setChartDate(CalendarToJulianDate(date.year < 0 ? date.year + 1 : date.year, date.month, date.day, time.hour(),
                                      time.minute(), 0, kCalendarMixed, offset));
    // The state is compared across setChartDate because the new date can fall on the other side of
    // a daylight time change, which makes the label out of date.
    if (c->mechanics().dstInEffect() != dstBefore) {
        updateDSTLabel();
        setPickerFromChart();
    }
    updateLSTLabel();
    updateAdvancedFields();
}

// --- The fields (page 1) ----------------------------------------------------------------------

TimeViewController::Fields TimeViewController::FieldsForChart(const CSkyChart& chart)
{
    const Civil civil = CivilOf(chart.mechanics().julianDate(), chart.mechanics().calendar(), ChartCivilOffset(chart));
    Fields f;
    // Astronomical year 0 is 1 BCE and -43 is 44 BCE. A calendar without eras keeps its zero or
    // negative year as it is.
    f.bce = EraApplies(chart.mechanics().calendar()) && civil.year <= 0;
    f.year = f.bce ? 1 - civil.year : civil.year;
    f.month = civil.month;
    f.day = int(civil.day);
    f.pm = civil.hour >= 12;
    // Hour 0 shows as 12 AM, 12 as 12 PM and 13 as 1 PM.
    f.hour = civil.hour == 0 ? 12 : civil.hour > 12 ? civil.hour - 12 : civil.hour;
    f.minute = civil.minute;
    f.second = int(std::lround(civil.second));
    return f;
}

// The inverse of FieldsForChart. It doesn't limit the fields: a step up from December arrives as
// month 13 and is passed on to CalendarToJulianDate as it stands.
double TimeViewController::JulianDateForFields(const CSkyChart& chart, const Fields& f)
{
    const int year = f.bce ? 1 - f.year : f.year;
    // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
    int hour = f.hour;
    if (hour == 12 && !f.pm)
        hour = 0;
    else if (f.pm && hour != 12)
        hour += 12;
    const double offset = chart.mechanics().timeZone() + (chart.mechanics().dstInEffect() ? 1.0 / 24 : 0);
    return CalendarToJulianDate(year, f.month, f.day, hour, f.minute, f.second, chart.mechanics().calendar(), offset);
}

TimeViewController::Fields TimeViewController::fieldsFromUI() const
{
    Fields f;
    // This order must match the Field enum, by which the text fields are indexed. Text that isn't
    // a whole number reads as 0.
    int* values[kFieldCount] = {&f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second};
    for (int i = 0; i < kFieldCount; i++) *values[i] = fields_[i]->text().trimmed().toInt();
    // The selected state of the two buttons is what holds the era and the half of the day; their
    // titles are display only.
    f.bce = adBCButton_->isSelected();
    f.pm = amPMButton_->isSelected();
    return f;
}

void TimeViewController::updateAdvancedFields()
{
    const CSkyChart* c = chart();
    if (!c) return;
    const Fields f = FieldsForChart(*c);
    const int values[kFieldCount] = {f.year, f.month, f.day, f.hour, f.minute, f.second};
    // The field being typed in keeps its text.
    for (int i = 0; i < kFieldCount; i++)
        if (fields_[i] != activeTextField_) fields_[i]->setText(QString::number(values[i]));
    adBCButton_->setSelected(f.bce);
    adBCButton_->setText(f.bce ? Localized("BCE") : Localized("CE"));
    adBCButton_->setEnabled(EraApplies(c->mechanics().calendar()));
    amPMButton_->setSelected(f.pm);
    amPMButton_->setText(f.pm ? Localized("PM") : Localized("AM"));
    // Six decimals of a day are steps of about 0.09 s, finer than the whole seconds in the fields.
    if (julianDateTF_ != activeTextField_)
        julianDateTF_->setText(QString::asprintf("%.6f", c->mechanics().julianDate()));
    char utc[256] = "";
    c->mechanics().formatCurrentUTDateAndTime(utc, sizeof utc);
    utcLabel_->setText(Localized("UTC: ") + QString::fromUtf8(utc));
}

// Reads the six fields together, since a change to one can carry into the others. Reading
// everything back from the chart afterwards shows the date that the entry really produced.
void TimeViewController::timeChangedViaAdvancedFields()
{
    turnRealTimeOff();
    CSkyChart* c = chart();
    if (!c) return;
    const bool dstBefore = c->mechanics().dstInEffect();
    setChartDate(JulianDateForFields(*c, fieldsFromUI()));
    if (c->mechanics().dstInEffect() != dstBefore) updateDSTLabel();
    setPickerFromChart();
    updateLSTLabel();
    updateAdvancedFields();
}

void TimeViewController::julianDateEdited()
{
    // The number is taken directly, with no calendar, era or zone offset applied, unlike the
    // fields above.
    setChartDate(julianDateTF_->text().trimmed().toDouble());
    setPickerFromChart();
    updateLSTLabel();
    updateAdvancedFields();
}

void TimeViewController::adBCTapped()
{
    adBCButton_->setSelected(!adBCButton_->isSelected());
    timeChangedViaAdvancedFields();
}

void TimeViewController::amPMTapped()
{
    amPMButton_->setSelected(!amPMButton_->isSelected());
    timeChangedViaAdvancedFields();
}

// Takes the first step at once and starts the repeats. A request left over from an earlier press
// is cancelled first, or two chains of steps would run side by side.
void TimeViewController::unitUpDownTouchDown(Field field, int sign)
{
    repeatingField_ = field;
    repeatingSign_ = sign;
    repeatDelay_ = kRepeatFirstDelay;
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, "handleButtonRepeat");
    handleButtonRepeat();
}

void TimeViewController::unitUpDownTouchUp()
{
    repeatingSign_ = 0;
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, "handleButtonRepeat");
}

// One step of a held button, which then schedules the next. A sign of 0 means the button was
// released and ends the chain.
void TimeViewController::handleButtonRepeat()
{
    if (repeatingSign_ == 0) return;
    // Must come before the fields are read: if real time was on, this refreshes them from the
    // chart, so the step starts from the date the chart has now.
    turnRealTimeOff();
    CSkyChart* c = chart();
    if (!c) return;
    Fields f = fieldsFromUI();
    // The year steps in astronomical numbering, so 1 BCE steps down to 2 BCE and up to 1 CE.
    if (repeatingField_ == kYear) {
        const int year = (f.bce ? 1 - f.year : f.year) + repeatingSign_;
        // With the era flag cleared, JulianDateForFields takes the year as astronomical. Down from
        // 1 BCE gives 0 - 1 = -1, which the refresh below shows as 2 BCE.
        f.bce = false;
        f.year = year;
    } else if (repeatingField_ == kHour) {
        // On the 12-hour clock: step the 24-hour value and carry across midnight.
        int hour = f.hour % 12 + (f.pm ? 12 : 0) + repeatingSign_;
        f.pm = false;
        f.hour = hour;
        if (hour == 0) f.hour = 12;  // 12 AM is midnight
        // Down from 12 AM gives 0 - 1 = -1, which is 11 PM of the day before. On the 1st this
        // leaves day 0, passed on unchanged.
        if (hour < 0) {
            f.hour = 11;
            f.pm = true;
            f.day -= 1;
        } else if (hour >= 12) {
            f.hour = hour == 12 ? 12 : hour - 12;
            f.pm = true;
            // Up from 11 PM gives 11 + 12 + 1 = 24, which is 12 AM of the next day. Up from 11 AM
            // gives 12 and stays 12 PM of the same day.
            if (hour >= 24) {
                f.hour = 12;
                f.pm = false;
                f.day += 1;
            }
        }
    } else {
        int* values[kFieldCount] = {&f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second};
        *values[repeatingField_] += repeatingSign_;
    }
    setChartDate(JulianDateForFields(*c, f));
    setPickerFromChart();
    updateDSTLabel();
    updateLSTLabel();
    updateAdvancedFields();
    fnd::RunLoop::main().performAfter(repeatDelay_, this, "handleButtonRepeat", [this] { handleButtonRepeat(); });
    // The press set the first wait to kRepeatFirstDelay; from the second repeat on, kRepeatDelay
    // applies.
    repeatDelay_ = kRepeatDelay;
}

// --- Switches and displays --------------------------------------------------------------------

void TimeViewController::toggleRealtime()
{
    if (!controller_) return;
    const bool on = realTimeSwitch_->isOn();
    if (controller_->realTime() != on) controller_->settings()->setRealTime(on);
    if (on) setPickerFromChart(!kit::AppTheme::isNightVision());
    CSkyChart* c = chart();
    if (c && c->mechanics().autoDST() != autoDSTSwitch_->isOn()) controller_->setAutoDST(autoDSTSwitch_->isOn());
    updateDSTLabel();
    updateLSTLabel();
    updateAdvancedFields();
}

void TimeViewController::toggleAutoDST()
{
    if (controller_) controller_->setAutoDST(autoDSTSwitch_->isOn());
    setPickerFromChart();
    updateDSTLabel();
}

// Called by the timer each second, and directly for the Now button so that the chart doesn't wait
// for the next tick. With the switch off the chart's date is left alone.
void TimeViewController::updateTime()
{
    if (!realTimeSwitch_->isOn() || !controller_) return;
    setChartDate(CurrentJulianDate());
    setPickerFromChart();
    updateLSTLabel();
    updateAdvancedFields();
}

void TimeViewController::updateDSTLabel()
{
    const CSkyChart* c = chart();
    // Without automatic daylight time the label is hidden, though its text is still kept current.
    dstLabel_->setVisible(c && c->mechanics().autoDST());
    if (!c) return;
    dstLabel_->setText(c->mechanics().dstInEffect() ? Localized("(Currently Daylight Saving Time)")
                                                    : Localized("(Currently Standard Time)"));
}

void TimeViewController::updateLSTLabel()
{
    const CSkyChart* c = chart();
    if (!c) return;
    // From radians to hours, a half circle being 12 h. An angle of 1 radian is 3.8197 h, shown as
    // 3h 49m 11s.
    const double hours = c->mechanics().localSiderealTime() * 12.0 / kPiFull;
    const int h = int(hours);
    const double restMinutes = (hours - h) * 60;
    const int m = int(restMinutes);
    const double s = (restMinutes - m) * 60;
    // The translated text is itself the format, so each translation must keep two integer
    // conversions and then one floating-point conversion, in this order.
    lstLabel_->setText(
        QString::asprintf(Localized("Local Sidereal Time: %dh %dm %.0fs").toUtf8().constData(), h, m, s));
}

// --- Event jumps ------------------------------------------------------------------------------

double TimeViewController::eventDate(Event event) const
{
    CSkyChart* c = chart();
    if (!c) return NAN;
    CSkyDatabase* database = controller_->chartView() ? controller_->chartView()->database() : nullptr;
    if (event == kNowEvent) return CurrentJulianDate();
    if (!database) return NAN;
    const bool moon = event == kMoonrise || event == kMoonset;
    CSkyObject* body = nullptr;
    bool resident = true;
    if (moon) {
        SkyObjectID id{};
        // getSkyObject reports through resident whether the database keeps the object. If not, it
        // belongs to this method and is deleted below, after the search. The Sun leaves the flag
        // true and is not deleted.
        if (database->getPlanetSkyObjectID(301, &id)) body = database->getSkyObject(&id, &resident);
    } else {
        body = database->getSun();
    }
    if (!body) return NAN;
    // Twilight is searched as a crossing by the Sun: dawn starts when it rises through -18
    // degrees, dusk ends when it sets through it.
    const int kind = event == kSunrise || event == kMoonrise || event == kDawnStart ? kEventRise : kEventSet;
    double h = kAstronomicalTwilight;
    if (event != kDuskEnd && event != kDawnStart) {
        // The standard altitude: the horizon, less refraction there, less the body's semidiameter.
        h = c->horizonAltitude();
        // For a horizon at 0, refraction of about 34 arcminutes and the Sun's radius of about 16
        // put its center near -50 arcminutes when the upper edge touches the horizon.
        if (c->mechanics().refractionOn()) h -= Refraction(0, h, 1010, 10);
        if (auto* planet = dynamic_cast<CPlanet*>(body)) h -= planet->getAngularRadius();
    }
    // Searching from the start of the local day rather than from the current time also finds an
    // event that has already passed today.
    const double jd = c->editableMechanics().findRiseSetTime(body, kind, h, c->mechanics().localDayStart());
    if (!resident) delete body;
    return jd;
}

void TimeViewController::eventTouched(Event event)
{
    segControlChanged(1);
    // Now is real time again: the chart follows the clock rather than stopping at this minute.
    if (event == kNowEvent) {
        // The switch goes on first, because toggleRealtime and updateTime both read their state
        // from it.
        realTimeSwitch_->setOn(true);
        toggleRealtime();
        updateTime();
        return;
    }
    const double jd = eventDate(event);
    // A result of 0 is treated like NAN: the user gets the alert and the chart keeps its date.
    if (!std::isfinite(jd) || jd == 0) {
        kit::Utility::showAlertWithTitle_message(
            Localized("Event Does Not Occur"),
            Localized("The event you selected does not occur on the current date, as seen from your current "
                      "location."));
        return;
    }
    // The picker moves to the event and the chart follows it, to the minute.
    const double seconds = *kit::Utility::NSDateFromJulianDate(jd);
    // The picker's own signal is held back and the handler called once by hand. Qt emits no change
    // when the picker already shows this value, yet the chart must still move. An event at
    // 18:42:37 sets the chart to 18:42:00.
    settingPicker_ = true;
    timeDatePicker_->setDateTime(
        QDateTime::fromMSecsSinceEpoch(qint64(std::floor(seconds + deviceOffset(seconds)) * 1000.0), Qt::UTC));
    settingPicker_ = false;
    timeChangedViaPicker();
}

void TimeViewController::showTimeZonePicker()
{
    // Created at the first use and then kept as a child of this screen, so later calls show the
    // same picker again.
    if (!zonePicker_) {
        zonePicker_ = new TimeZonePickerViewController(this);
        zonePicker_->setWindowFlag(Qt::Dialog);
        zonePicker_->timeZonePicked = [this](const QByteArray& id) {
            const QTimeZone zone(id);
            if (!zone.isValid() || !controller_) return;
            // The standard offset leaves out daylight time, which the chart adds by its own rule;
            // including it here would count the hour twice. Seconds become hours, so -18000 gives
            // -5.
            controller_->setTimeZone(zone.standardTimeOffset(QDateTime::currentDateTimeUtc()) / 3600.0);
            setPickerFromChart();
            updateDSTLabel();
            updateAdvancedFields();
        };
    }
    zonePicker_->show();
    zonePicker_->raise();
}

}  // namespace app
