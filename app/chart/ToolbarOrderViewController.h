// The reorder screen of the chart toolbar ("Configure Toolbar"): one row per entry of the
// toolbar order with the tag's title and image (dark red in night vision), dragged into a new
// place with the mouse. Every move goes into the application delegate's order at once; the order
// is written to the user defaults when the screen goes away, and the chart screen's toolbar
// follows when it is laid out again.
#pragma once

#include "KVViewController.h"

class QListView;

namespace kit {
class KVReorderListModel;
}

namespace app {

class ZenitharaAppDelegate;

class ToolbarOrderViewController : public kit::KVViewController {
public:
    // The order is the delegate's.
    explicit ToolbarOrderViewController(ZenitharaAppDelegate& delegate, QWidget* parent = nullptr);

    QListView* table() const { return table_; }
    // Moves the entry at row from to row to (what a drag does), then tells the observer.
    void moveRow(int from, int to);
    // Told after every move (the settings root marks the toolbar order as changed).
    std::function<void()> onOrderChanged;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void reload();
    void takeOrderFromTable();

    ZenitharaAppDelegate& delegate_;
    QListView* table_;
    kit::KVReorderListModel* rows_;
};

}  // namespace app
