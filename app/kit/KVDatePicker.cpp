#include "KVDatePicker.h"

#include "AppTheme.h"
#include "KVThemeStyle.h"

#include <QCalendarWidget>
#include <QResizeEvent>

namespace kit {

KVDatePicker::KVDatePicker(QWidget* parent) : KVDatePicker(QDateTime::currentDateTime(), parent) {}

KVDatePicker::KVDatePicker(const QDateTime& dateTime, QWidget* parent) : QDateTimeEdit(dateTime, parent)
{
    setCalendarPopup(true);
    // Qt's own floor (the first day of the year 100) rather than its default of 14 September 1752:
    // every year the picker can show is enterable. Earlier years (and those before the common era)
    // are entered in the numeric fields of the advanced time controls.
    setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0), dateTime.timeSpec()));
    setAccessibleName(QStringLiteral("Date and time"));
    setDisplayFormat(QStringLiteral("yyyy-MM-dd  HH:mm"));
    // Following the chart's calendar, the display changes calendar with the date.
    connect(this, &QDateTimeEdit::dateChanged, this, [this] {
        if (!followsChartCalendar_) return;
        const QCalendar wanted = chartCalendarFor(date());
        if (wanted.isGregorian() != calendar().isGregorian()) setCalendar(wanted);
    });
    colorize();
}

namespace {

// Fields read in the calendar they were shown in, taken as the chart's calendar reads them. The
// ten days the reform dropped (5 to 14 October 1582, which only a step reaches) keep the day
// Qt gave.
QDate ReadInChartCalendar(const QDate& date, const QCalendar& shownIn)
{
    const QCalendar::YearMonthDay parts = shownIn.partsFromDate(date);
    if (!parts.isValid()) return date;
    if (parts.year == 1582 && parts.month == 10 && parts.day >= 5 && parts.day <= 14) return date;
    const QDate read = KVDatePicker::chartDate(parts.year, parts.month, parts.day);
    return read.isValid() ? read : date;
}

}  // namespace

QCalendar KVDatePicker::chartCalendarFor(const QDate& date)
{
    return QCalendar(date.toJulianDay() < kReformDay ? QCalendar::System::Julian : QCalendar::System::Gregorian);
}

QDate KVDatePicker::chartDate(int year, int month, int day)
{
    // As the engine's mixed calendar: 5 to 14 October 1582, which neither calendar has, read as
    // Gregorian.
    const bool julian = year < 1582 || (year == 1582 && (month < 10 || (month == 10 && day < 5)));
    return QDate(year, month, day, QCalendar(julian ? QCalendar::System::Julian : QCalendar::System::Gregorian));
}

QCalendar::YearMonthDay KVDatePicker::chartParts(const QDate& date)
{
    return chartCalendarFor(date).partsFromDate(date);
}

void KVDatePicker::setFollowsChartCalendar(bool on)
{
    if (on == followsChartCalendar_) return;
    followsChartCalendar_ = on;
    setCalendar(on ? chartCalendarFor(date()) : QCalendar());
}

void KVDatePicker::stepBy(int steps)
{
    const QCalendar shownIn = calendar();
    QDateTimeEdit::stepBy(steps);
    if (followsChartCalendar_) setDate(ReadInChartCalendar(date(), shownIn));
}

QDateTime KVDatePicker::dateTimeFromText(const QString& text) const
{
    QDateTime read = QDateTimeEdit::dateTimeFromText(text);
    if (followsChartCalendar_ && read.isValid()) read.setDate(ReadInChartCalendar(read.date(), calendar()));
    return read;
}

void KVDatePicker::colorize()
{
    if (AppTheme::isNightVision()) {
        if (!redOverlayView_) {
            redOverlayView_ = new QWidget(this);
            redOverlayView_->setAttribute(Qt::WA_TransparentForMouseEvents);
            redOverlayView_->setAttribute(Qt::WA_StyledBackground);
            redOverlayView_->setStyleSheet(QStringLiteral("background-color: %1;")
                                               .arg(KVThemeStyle::cssColor(QColor::fromRgbF(0.3f, 0, 0, 0.6f))));
            redOverlayView_->setGeometry(rect());
            redOverlayView_->show();
            redOverlayView_->raise();
        }
        textColor_ = QColor(255, 0, 0);
        tint_ = QColor(255, 0, 0);
    } else {
        tint_ = AppTheme::themeHighlightColor();
        textColor_.reset();
        delete redOverlayView_;
        redOverlayView_ = nullptr;
    }
    background_ = QColor(Qt::black);
    applyColors();
}

void KVDatePicker::resizeEvent(QResizeEvent* event)
{
    QDateTimeEdit::resizeEvent(event);
    // The overlay stretches with the picker.
    if (redOverlayView_) redOverlayView_->setGeometry(rect());
}

void KVDatePicker::applyColors()
{
    // The picker is always drawn on black, so "the system's text colour" is that of a dark
    // appearance: white, whatever the desktop's own palette says.
    const QColor text = textColor_.value_or(QColor(Qt::white));
    const QString sheet =
        QStringLiteral(
            "QDateTimeEdit { color: %1; background-color: %2; border: 1px solid %3;"
            " border-radius: 4px; padding: 2px 6px; selection-background-color: %3; }")
            .arg(KVThemeStyle::cssColor(text), KVThemeStyle::cssColor(background_), KVThemeStyle::cssColor(tint_));
    setStyleSheet(sheet);
    if (QCalendarWidget* calendar = calendarWidget()) {
        QPalette palette = calendar->palette();
        palette.setColor(QPalette::Base, background_);
        palette.setColor(QPalette::Window, background_);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Highlight, AppTheme::isNightVision() ? QColor::fromRgbF(0.3f, 0, 0) : tint_);
        palette.setColor(QPalette::HighlightedText, AppTheme::isNightVision() ? QColor(255, 0, 0) : QColor(Qt::white));
        calendar->setPalette(palette);
    }
}

}  // namespace kit
