// The planner's time range: tonight, any date, or a specific start and end chosen on two date
// pickers in the chart's local time. Every choice goes to the planner at once.
#pragma once

#include "KVViewController.h"

#include <QPointer>

namespace app {
class ChartModel;
}

namespace kit {
class KVDatePicker;
class KVTableView;
class RadioButtonTableViewCell;
}  // namespace kit

namespace info {

class PlannerViewController;

class PlannerTimeRangeViewController : public kit::KVViewController {
public:
    enum Row { kTonight, kAnyDate, kSpecific };

    // The dates are shown in the civil time of the model's chart.
    explicit PlannerTimeRangeViewController(const app::ChartModel& model, QWidget* parent = nullptr);

    void setPlannerView(PlannerViewController* planner) { plannerView_ = planner; }
    // Tonight's range in the pickers (without an astronomical night tonight: the chart's time and
    // a day later), chosen row tonight.
    void initToTonight();
    void initToAnyDate();
    void initToStart_endDate(double beginJD, double endJD);

    int selectedRow() const { return selectedRow_; }
    double initialStartJD() const { return initialStartJD_; }
    double initialEndJD() const { return initialEndJD_; }
    kit::KVTableView* mainTable() const { return mainTable_; }
    kit::KVDatePicker* startDatePicker() const { return startDatePicker_; }
    kit::KVDatePicker* endDatePicker() const { return endDatePicker_; }
    kit::RadioButtonTableViewCell* cellForRow(Row row) const;
    bool pickersShown() const;

    void didSelectRow(int row);
    void dateTimeDidChange();
    // The pickers' dates as Julian dates.
    double startJD() const;
    double endJD() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateControls();
    void updateRows();

    const app::ChartModel& model_;
    QPointer<PlannerViewController> plannerView_;
    int selectedRow_ = kTonight;
    double initialStartJD_ = 0;
    double initialEndJD_ = 0;
    kit::KVTableView* mainTable_;
    kit::RadioButtonTableViewCell* cells_[3];
    int pickerRow_ = -1;
    kit::KVDatePicker* startDatePicker_;
    kit::KVDatePicker* endDatePicker_;
};

}  // namespace info
