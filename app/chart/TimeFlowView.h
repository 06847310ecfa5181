// The time-flow bar that floats above the chart screen's toolbar: five segments (run backward,
// step backward, now, step forward, run forward), the units button that shows the multiplier and
// unit and opens the units panel, the tappable date and time text, and the button that opens the
// date editor. It is the widget side of the time flow kept by ChartViewController.
#pragma once

#include "KVView.h"
#include "TimeDateEditViewController.h"
#include "TimeFlowUnitsViewController.h"

#include <QLocale>
#include <QPointer>

#include <functional>

namespace kit {
class KVButton;
class KVSegmentedControl;
class UnderlinedButton;
}  // namespace kit

namespace app {

class ChartScreen;
class ChartViewController;
class SelectableTimeLabel;

class TimeFlowView : public kit::KVView {
public:
    enum Segment { kFlowBackward = 0, kStepBackward = 1, kNow = 2, kStepForward = 3, kFlowForward = 4 };
    // Before 1 January of year 1 AD (Julian calendar) the date editor cannot show the date.
    static constexpr double kFirstEditableJD = 1721423.5;

    explicit TimeFlowView(ChartScreen* screen);
    ~TimeFlowView() override;

    ChartViewController* controller() const;

    kit::KVSegmentedControl* segmentedControl() const { return segments_; }
    kit::UnderlinedButton* unitsButton() const { return unitsButton_; }
    SelectableTimeLabel* timeLabel() const { return timeLabel_; }
    kit::KVButton* editButton() const { return editButton_; }
    TimeFlowUnitsViewController* unitsPanel() const { return unitsPanel_; }
    TimeDateEditViewController* timeDateEditor() const { return timeDateEdit_; }

    // The segmented control's action: closes the units panel and runs the segment's control.
    void timeFlowControlChanged(int segment);
    // Segment selection from the state; the step segments only for units other than real time.
    void adjustTimeFlowBtns();
    // Everything that follows a change of the flow state.
    void timeFlowChanged();

    // The units button's title for a unit and multiplier: "%@ X Real Time" for real time, the
    // number and the panel's row label when the number has a fraction, else the singular or
    // plural form by the locale's plural rule.
    static QString UnitsButtonTitle(int index, float multiplier, const QLocale& locale = QLocale());
    void updateTimeFlowUnitsBtn();
    void updateTimeFlowTimeStr();

    // Shown above the toolbar (fading over 0.5 s) or hidden; toggle is the time button's action.
    void showTimeFlow(bool show);
    void toggleTimeFlowView();
    bool isShown() const { return shown_; }
    void positionTimeFlowView();

    // The units panel.
    void showTimeFlowUnitsView();
    void hideTimeFlowUnitsView();
    void toggleTimeFlowUnitsView();

    // The date editor, or for dates before 1 AD an offer of the advanced time controls.
    void editTimeButtonTapped();
    void dismissTimeDateEdit();
    // Opens the advanced time controls (the time panel); set by the chart screen.
    std::function<void()> showAdvancedTimeControls;
    // Hides the telescope control panel when it is on screen (and records it hidden); the bar
    // takes its place above the toolbar. Set by the program.
    std::function<void()> hideScopeControl;

    void timeFlowColorize();

private:
    ChartScreen* screen_;
    kit::KVSegmentedControl* segments_;
    kit::UnderlinedButton* unitsButton_;
    SelectableTimeLabel* timeLabel_;
    kit::KVButton* editButton_;
    QPointer<TimeFlowUnitsViewController> unitsPanel_;
    QPointer<TimeDateEditViewController> timeDateEdit_;
    bool shown_ = false;
};

}  // namespace app
