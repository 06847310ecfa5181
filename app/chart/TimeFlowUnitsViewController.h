// The short list of flow units that opens above the time-flow bar: seconds to years. A click on a
// row makes its unit the flow unit with a multiplier of 1; Done closes the panel.
#pragma once

#include "KVViewController.h"

#include <QPoint>

class QListView;
class QPushButton;

namespace app {

class ChartViewController;

class TimeFlowUnitsViewController : public kit::KVViewController {
public:
    explicit TimeFlowUnitsViewController(QWidget* parent = nullptr);

    ChartViewController* chartViewController() const { return chartViewController_; }
    void setChartViewController(ChartViewController* controller);

    // The row of a flow unit index, or -1 (units 6 to 12 and 100 have none).
    static int rowForTimeFlowIndex(int index);
    // The row label of a unit that has a row ("Seconds" ... "Years").
    static QString unitLabelForTimeFlowIndex(int index);
    static constexpr int kRowCount = 6;

    // Placed at the point in the parent (a negative y puts it at 0 and shortens it by the
    // overflow), then fades in.
    void showViewAt(QPoint point, QWidget* parent);
    void hideTimeFlowUnitsView();
    // Selects the current unit's row again.
    void reload();
    // Called when Done is clicked (the chart screen closes the panel).
    std::function<void()> onDone;

    QListView* list() const { return list_; }
    QPushButton* doneButton() const { return done_; }

private:
    void colorize();

    ChartViewController* chartViewController_ = nullptr;
    QListView* list_;
    QPushButton* done_;
};

}  // namespace app
