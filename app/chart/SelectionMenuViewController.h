// The selection panel: a small rounded panel that slides up from below the chart to stand above
// the toolbar, with the selected object's name (a button that closes the panel), "Object Info",
// "Center Object" (the telescope's GoTo of the selection, or the cancel of one in progress; while
// disabled its tooltip says why) and "Add To Tonight's Schedule" (disabled with its reason while
// the program has no tonight's schedule). ChartScreen::showSelectionMenu places it.
#pragma once

#include "KVViewController.h"

#include <QPushButton>

namespace app {

class ChartScreen;

class SelectionMenuViewController : public kit::KVViewController {
public:
    explicit SelectionMenuViewController(ChartScreen* screen, QWidget* parent = nullptr);

    // Run at every showing: the name and the centre button's title and state.
    void selectionMenuShown() { updateLabelsAndIcons(); }
    void updateLabelsAndIcons();

    QPushButton* closeButton() const { return closeButton_; }
    QPushButton* objectInfoButton() const { return objectInfoButton_; }
    QPushButton* centerObjectButton() const { return centerObjectButton_; }
    QPushButton* addToScheduleButton() const { return addToScheduleButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void closeButtonTapped();
    void objectInfoButtonTapped();
    void centerObjectButtonTapped();
    void addToScheduleButtonTapped();

    ChartScreen* screen_;
    QWidget* mainButtonsView_;
    QPushButton *closeButton_, *objectInfoButton_, *centerObjectButton_, *addToScheduleButton_;
};

}  // namespace app
