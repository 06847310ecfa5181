// A date and time picker (a date-time field with a calendar pop-up) in the kit's colours: black
// background, the theme highlight colour as tint, the system text colour; in night vision pure
// red text under a translucent dark red overlay that lets every click through. It takes the
// theme when made or when colorize runs.
#pragma once

#include <QCalendar>
#include <QColor>
#include <QDateTimeEdit>

#include <optional>

namespace kit {

class KVDatePicker : public QDateTimeEdit {
public:
    explicit KVDatePicker(QWidget* parent = nullptr);
    explicit KVDatePicker(const QDateTime& dateTime, QWidget* parent = nullptr);

    // The chart's calendar: Julian before the Gregorian reform (Julian 4 October 1582 is followed
    // by Gregorian 15 October 1582), Gregorian from it.
    static constexpr qint64 kReformDay = 2299161;  // QDate's Julian day of 15 October 1582
    static QCalendar chartCalendarFor(const QDate& date);
    // The date of a year, month and day of the chart's calendar (Qt's years: -1 is 1 BCE).
    static QDate chartDate(int year, int month, int day);
    // A date's year, month and day in the chart's calendar.
    static QCalendar::YearMonthDay chartParts(const QDate& date);
    // Shows and takes dates in the chart's calendar: the display follows the date across the
    // reform, and typed or stepped fields are read in the calendar of the date they give (the ten
    // days the reform dropped step over it). Off (the default): Qt's Gregorian calendar.
    void setFollowsChartCalendar(bool on);
    bool followsChartCalendar() const { return followsChartCalendar_; }

    void stepBy(int steps) override;

    void colorize();
    // The overlay, present only while the picker was last coloured in night vision.
    QWidget* redOverlayView() const { return redOverlayView_; }
    const QColor& tintColor() const { return tint_; }
    // None: the system's text colour on a dark appearance (white).
    const std::optional<QColor>& textColor() const { return textColor_; }
    const QColor& backgroundColor() const { return background_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    QDateTime dateTimeFromText(const QString& text) const override;

private:
    void applyColors();

    QWidget* redOverlayView_ = nullptr;
    QColor tint_;
    std::optional<QColor> textColor_;
    QColor background_ = Qt::black;
    bool followsChartCalendar_ = false;
};

}  // namespace kit
