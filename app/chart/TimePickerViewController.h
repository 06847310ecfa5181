// A plain time wheel that reports every change of its value to a target. In night vision the
// view behind the wheel is dark red.
#pragma once

#include "KVViewController.h"

#include <QDateTime>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace kit {
class KVDatePicker;
}

namespace app {

class TimePickerViewController : public kit::KVViewController {
public:
    // The wheel shows the instant, in the zone when one is given (else the system's), and calls
    // changed with each new value.
    TimePickerViewController(const QDateTime& initialDate, std::optional<QTimeZone> initialTimeZone,
                             std::function<void(const QDateTime&)> changed, QWidget* parent = nullptr);

    kit::KVDatePicker* timePicker() const { return timePicker_; }
    QWidget* timePickerBkg() const { return timePickerBkg_; }
    void doneTouched() { close(); }

private:
    kit::KVDatePicker* timePicker_;
    QWidget* timePickerBkg_;
};

}  // namespace app
