// The chart screen's date editor: an overlay above the toolbar holding a date-and-time picker for
// the chart's own place. "Set Time" stops time flow and real time and sets the chart to the
// chosen date; "Cancel" leaves the date as it was. Either way the time-flow bar comes back.
#pragma once

#include "KVViewController.h"
#include "TimeDatePickerViewController.h"

#include <QPoint>

#include <functional>

namespace kit {
class KVButton;
}

namespace app {

class ChartViewController;

class TimeDateEditViewController : public kit::KVViewController, public TimeDatePickerDelegate {
public:
    static constexpr double kFadeSeconds = 0.3;

    explicit TimeDateEditViewController(ChartViewController* controller, QWidget* parent = nullptr);
    ~TimeDateEditViewController() override;

    ChartViewController* chartViewController() const { return chartViewController_; }
    TimeDatePickerViewController* dateTimePickerController() const { return picker_; }
    kit::KVButton* doneButton() const { return doneButton_; }
    kit::KVButton* cancelButton() const { return cancelButton_; }
    double tempJD() const { return tempJD_; }

    // Placed at the point in the parent (a negative y puts it at 0, shortened by the overflow),
    // set up from the chart, then faded in.
    void showViewAt(QPoint point, QWidget* parent);
    // The picker shows the chart's place ("Current Location") and date.
    void setDateTimeLocationFromSkyChart();
    void doneTouched();
    void cancelTouched();
    // Called after "Set Time" or "Cancel" (the chart screen shows the time-flow bar again).
    std::function<void()> onClosed;

    // TimeDatePickerDelegate.
    void timeDatePicked(double julianDate) override { tempJD_ = julianDate; }
    void timeDateChanged(double julianDate) override { tempJD_ = julianDate; }

private:
    void fadeOut();

    ChartViewController* chartViewController_;
    TimeDatePickerViewController* picker_;
    kit::KVButton *doneButton_, *cancelButton_;
    double tempJD_ = 0;
};

}  // namespace app
