// The altitude graph: the live chart widget is borrowed into the screen's holder and the chart
// draws the altitude graph in place of the sky (the Sun's altitude as a band, hour ticks and a
// curve for each graphed object). Dragging across it shifts the chart's time; the clock keeps
// running. Three switches choose the selected object's, the Sun's and the Moon's curves and are
// kept in the user defaults. The chart goes back to the chart screen with its frame, offsets,
// zoom and lock however the screen closes (Done, the window's close button, or its deletion).
#pragma once

#include "KVViewController.h"

#include <QPointer>

class QCheckBox;
class QLabel;

namespace fnd {
class UserDefaults;
}

namespace app {

class ChartScreen;

class GraphViewController : public kit::KVViewController {
public:
    static constexpr const char* kGraphSunKey = "GraphSun";
    static constexpr const char* kGraphMoonKey = "GraphMoon";
    static constexpr const char* kGraphSelectedObjectKey = "GraphSelectedObject";

    GraphViewController(ChartScreen* screen, fnd::UserDefaults& defaults, QWidget* parent = nullptr);
    ~GraphViewController() override;

    // Fills the chart's ten graphed-object slots from the switches: the selected object, the
    // Sun and the Moon, packed from slot 0 in that order; the rest empty.
    void updateGraphedObjects();
    void installChartView();
    // Gives the chart back when the holder still has it.
    void restoreChartView();
    void switchChanged();
    void doneTouched();

    QWidget* chartHolderView() const { return chartHolderView_; }
    QCheckBox* sunSwitch() const { return sunSwitch_; }
    QCheckBox* moonSwitch() const { return moonSwitch_; }
    QCheckBox* selectedObjectSwitch() const { return selectedObjectSwitch_; }
    QLabel* selectedObjectLabel() const { return selectedObjectLabel_; }
    bool chartInstalled() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void applyTheme() override;

private:
    void updateGraphRect();

    QPointer<ChartScreen> screen_;
    fnd::UserDefaults& defaults_;
    QWidget* chartHolderView_;
    QWidget* dividerView_;
    QCheckBox* sunSwitch_;
    QCheckBox* moonSwitch_;
    QCheckBox* selectedObjectSwitch_;
    QLabel* selectedObjectLabel_;
    QAction* doneAction_ = nullptr;
    QRect oldChartFrame_;
    float oldChartXOffset_ = 0;
    float oldChartYOffset_ = 0;
    bool selectedObjectWasLocked_ = false;
};

// Opens the graph over the window of from, in a window-modal dialog that deletes itself when it
// closes (the chart goes back first).
GraphViewController* ShowGraphView(ChartScreen* screen, QWidget* from);

}  // namespace app
