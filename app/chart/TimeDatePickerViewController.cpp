/*
 * Turns a Julian date into the wall-clock time of an observing site and back. The field holds the
 * instant plus offsetSeconds_, so setWheelJulianDate and wheelJulianDate undo each other only
 * while they share that offset. The maker fills in the public properties first and then calls
 * updateDateTimeUI. Edits by the user go through valueChanged to the delegate, while settingWheel_
 * silences the field when code moves it. Only a picker that is its own window sets itself up on
 * showing and reports a final date on hiding.
 */
#include "TimeDatePickerViewController.h"

#include "Calendars.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "KVButton.h"
#include "KVDatePicker.h"
#include "KVLabel.h"
#include "Localized.h"
#include "LocationDatabase.h"
#include "SkyConstants.h"
#include "Utility.h"

#include <QLabel>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// Rounded to the nearest millisecond, since a plain cast would cut the fraction and could lose
// one.
QDateTime WheelDateTime(double seconds, int offset)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + offset) * 1000.0)), Qt::UTC);
}

}  // namespace

TimeDatePickerViewController::TimeDatePickerViewController(QWidget* parent) : kit::KVViewController(parent)
{
    setObjectName("TimeDatePickerView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    datePicker_ = new kit::KVDatePicker(this);
    // With UTC as the field's zone, Qt adds no shift for the computer's own zone to the site
    // offset already in the value.
    datePicker_->setTimeSpec(Qt::UTC);
    datePicker_->setDisplayFormat("yyyy-MM-dd  HH:mm");
    datePicker_->setCalendarPopup(true);
    // Dates as the chart gives them: Julian before the Gregorian reform.
    datePicker_->setFollowsChartCalendar(true);
    layout->addWidget(datePicker_);
    nowBtn_ = new kit::KVButton(Localized("Now"), this);
    nowBtn_->setMinimumHeight(30);
    layout->addWidget(nowBtn_);
    connect(datePicker_, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!settingWheel_) valueChanged();
    });
    connect(nowBtn_, &QAbstractButton::clicked, this, [this] { nowTouched(); });
    setWindowTitle(Localized("Date and Time"));
    colorize();
}

int TimeDatePickerViewController::siteOffsetSeconds(const PickerSite& site, double julianDate,
                                                    bool automaticDaylightSaving)
{
    // With automatic daylight saving the chart takes the rule of the place it is moved to; this
    // asks for the same rule without moving the chart.
    const int rule =
        automaticDaylightSaving ? DSTRuleForLocation(site.longitude * kDegToRadFull, site.latitude * kDegToRadFull) : 0;
    double start = 0, end = 0;
    const bool daylight = DSTInterval(rule, &start, &end, julianDate, site.timeZone / 24.0);
    // A zone of -5 hours in daylight saving gives -4 * 3600 = -14400. Rounding turns a zone of
    // 5.4999999, left by arithmetic on fractions of a day, into 19800 rather than 19799.
    return int(std::lround((site.timeZone + (daylight ? 1 : 0)) * 3600.0));
}

double TimeDatePickerViewController::wheelJulianDate() const
{
    const double seconds = double(datePicker_->dateTime().toMSecsSinceEpoch()) / 1000.0 - offsetSeconds_;
    return kit::Utility::JulianDateFromNSDate(seconds);
}

void TimeDatePickerViewController::setWheelJulianDate(double julianDate)
{
    // A date that cannot be converted falls back to the present. The offset below is looked up
    // from the resulting seconds, so it fits the fallback too; without a site it stays as it is.
    std::optional<double> seconds = kit::Utility::NSDateFromJulianDate(julianDate);
    if (!seconds) seconds = kit::Utility::currentTimeInSeconds();
    if (observingSite)
        offsetSeconds_ =
            siteOffsetSeconds(*observingSite, kit::Utility::JulianDateFromNSDate(*seconds), automaticDaylightSaving);
    // setDateTime emits dateTimeChanged at once. Without the flag that would run valueChanged,
    // which reports to the delegate and calls this method again.
    settingWheel_ = true;
    datePicker_->setDateTime(WheelDateTime(*seconds, offsetSeconds_));
    settingWheel_ = false;
}

void TimeDatePickerViewController::updateDateTimeUI()
{
    setWheelJulianDate(initialJD);
    // The limits come after the wheel because they are shifted by the offset it has just fixed.
    // Setting one can move the field's value, and the flag keeps that from the delegate.
    settingWheel_ = true;
    if (minimumJD != 0)
        if (auto s = kit::Utility::NSDateFromJulianDate(minimumJD))
            datePicker_->setMinimumDateTime(WheelDateTime(*s, offsetSeconds_));
    if (maximumJD != 0)
        if (auto s = kit::Utility::NSDateFromJulianDate(maximumJD))
            datePicker_->setMaximumDateTime(WheelDateTime(*s, offsetSeconds_));
    settingWheel_ = false;
    datePicker_->setDisplayFormat(dateOnly ? "yyyy-MM-dd" : "yyyy-MM-dd  HH:mm");
    nowBtn_->setHidden(dateOnly);
}

void TimeDatePickerViewController::valueChanged()
{
    // Read with the old offset, before the wheel moves. In a zone of +1 with summer daylight
    // saving, turning January to July at 12:00 is read as 11:00 UTC; the offset then grows from
    // 3600 to 7200 and the field shows 13:00.
    const double jd = wheelJulianDate();
    // Across a daylight-saving switch the wheel takes the new offset and shows the same instant.
    if (observingSite) setWheelJulianDate(jd);
    if (timeDatePickerDelegate) timeDatePickerDelegate->timeDateChanged(jd);
}

void TimeDatePickerViewController::nowTouched()
{
    setWheelJulianDate(kit::Utility::JulianDateFromNSDate(kit::Utility::currentTimeInSeconds()));
    // Setting the wheel is silent, so this call is what tells the delegate about Now.
    valueChanged();
}

void TimeDatePickerViewController::colorize()
{
    kit::Utility::setUILabelsOf_textColor(this, kit::KVLabel::defaultTintColor());
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    datePicker_->colorize();
}

void TimeDatePickerViewController::setErrorTitle(const QString& text)
{
    // Only the first error saves the title; a second one in a row would otherwise save the first
    // error's text as the regular title.
    if (regularTitleText_.isEmpty()) regularTitleText_ = windowTitle();
    setWindowTitle(text);
}

void TimeDatePickerViewController::clearErrorTitle()
{
    if (regularTitleText_.isEmpty()) return;
    setWindowTitle(regularTitleText_);
    regularTitleText_.clear();
}

void TimeDatePickerViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // Embedded in another screen the picker is set up by that screen.
    if (!isWindow()) return;
    colorize();
    updateDateTimeUI();
}

void TimeDatePickerViewController::hideEvent(QHideEvent* event)
{
    kit::KVViewController::hideEvent(event);
    if (!isWindow() || !timeDatePickerDelegate) return;
    // The date goes out before the dismissal, so the delegate already has it when pickerDismissed
    // runs.
    timeDatePickerDelegate->timeDatePicked(wheelJulianDate());
    timeDatePickerDelegate->pickerDismissed();
}

}  // namespace app
