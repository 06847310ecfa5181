/*
 * Builds a wheel of hours and minutes over a backing widget and passes each change of its value to
 * a callback. The wheel gets its first value before the signal is connected, so opening it reports
 * nothing.
 */
#include "TimePickerViewController.h"

#include "AppTheme.h"
#include "KVDatePicker.h"

#include <QVBoxLayout>

namespace app {

TimePickerViewController::TimePickerViewController(const QDateTime& initialDate,
                                                   std::optional<QTimeZone> initialTimeZone,
                                                   std::function<void(const QDateTime&)> changed, QWidget* parent)
    : kit::KVViewController(parent)
{
    setObjectName("TimePickerView");
    auto* layout = new QVBoxLayout(this);
    timePickerBkg_ = new QWidget(this);
    timePickerBkg_->setAutoFillBackground(true);
    if (kit::AppTheme::isNightVision()) {
        QPalette p = timePickerBkg_->palette();
        p.setColor(QPalette::Window, QColor::fromRgbF(0.5f, 0, 0, 1));
        timePickerBkg_->setPalette(p);
    }
    auto* inner = new QVBoxLayout(timePickerBkg_);
    timePicker_ = new kit::KVDatePicker(timePickerBkg_);
    timePicker_->setDisplayFormat("HH:mm");
    if (initialTimeZone) {
        // The wheel runs in UTC but holds the zone's wall time, shifted by the offset at
        // initialDate. At an offset of 7200 s, 10:00 UTC shows as 12:00, and a turn to 13:00 is
        // reported as 11:00 UTC.
        timePicker_->setTimeSpec(Qt::UTC);
        const int offset = initialTimeZone->offsetFromUtc(initialDate);
        timePicker_->setDateTime(initialDate.toUTC().addSecs(offset));
        connect(timePicker_, &QDateTimeEdit::dateTimeChanged, this, [changed, offset](const QDateTime& wall) {
            if (changed) changed(wall.addSecs(-offset));
        });
    } else {
        timePicker_->setDateTime(initialDate);
        connect(timePicker_, &QDateTimeEdit::dateTimeChanged, this, [changed](const QDateTime& value) {
            if (changed) changed(value);
        });
    }
    inner->addWidget(timePicker_);
    layout->addWidget(timePickerBkg_);
}

}  // namespace app
