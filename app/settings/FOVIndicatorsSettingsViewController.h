// The page of how the telescope's field-of-view indicators are drawn on the chart: the cardinal
// directions, labels, and whether they show while no telescope is connected. The last takes
// effect at once; the others when the page goes away, when the indicators are rebuilt and the
// chart drawn anew. It is pushed from the indicator list and has no Done button of its own.
#pragma once

#include "KVViewController.h"

namespace app {
class ChartModel;
}

namespace kit {
class CheckboxTableViewCell;
class KVTableView;
}  // namespace kit

namespace settings {

class FOVIndicatorsSettingsViewController : public kit::KVViewController {
public:
    explicit FOVIndicatorsSettingsViewController(app::ChartModel& model, QWidget* parent = nullptr);

    kit::KVTableView* tableView() const { return table_; }
    kit::CheckboxTableViewCell* cardinalDirectionsCell() const { return cardinal_; }
    kit::CheckboxTableViewCell* labelsCell() const { return labels_; }
    kit::CheckboxTableViewCell* whenDisconnectedCell() const { return disconnected_; }
    // The action of the third row's check box.
    void fieldOnOffToggled();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reloadTable();

    app::ChartModel& model_;
    kit::KVTableView* table_;
    kit::CheckboxTableViewCell* cardinal_ = nullptr;
    kit::CheckboxTableViewCell* labels_ = nullptr;
    kit::CheckboxTableViewCell* disconnected_ = nullptr;
};

}  // namespace settings
