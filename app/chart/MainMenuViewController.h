// The main menu: a rounded panel of large buttons that slides up from below the chart to stand
// above the toolbar (ChartScreen::showMainMenu places it). Every button but night vision first
// slides the menu out, then acts on the chart screen; buttons whose screen is not available yet
// are disabled with a tooltip saying so.
#pragma once

#include "KVViewController.h"

#include <QPushButton>

namespace app {

class ChartScreen;

class MainMenuViewController : public kit::KVViewController {
public:
    explicit MainMenuViewController(ChartScreen* screen, QWidget* parent = nullptr);

    // Run at every showing: the changing titles and the availability of the buttons.
    void mainMenuShown() { updateLabelsAndIcons(); }
    void updateLabelsAndIcons();

    QPushButton* nightVisionButton() const { return nightVisionButton_; }
    QPushButton* notificationsButton() const { return notificationsButton_; }
    QPushButton* helpButton() const { return helpButton_; }
    QPushButton* settingsButton() const { return settingsButton_; }
    QPushButton* imagingListsButton() const { return imagingListsButton_; }
    QPushButton* tonightsListButton() const { return tonightsListButton_; }
    QPushButton* scopeControlsButton() const { return scopeControlsButton_; }
    QPushButton* reCenterScopeButton() const { return reCenterScopeButton_; }
    QPushButton* shareAndSpecialEventsButton() const { return shareAndSpecialEventsButton_; }
    QPushButton* relayoButton() const { return relayoButton_; }
    QPushButton* coviewButton() const { return coviewButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* addButton(const char* title, int row, int column);
    // Slides the menu out, then opens the directory's entry over the chart screen.
    void openAfterHiding(const char* key);

    ChartScreen* screen_;
    QPushButton *nightVisionButton_, *notificationsButton_, *helpButton_, *settingsButton_, *imagingListsButton_,
        *tonightsListButton_, *scopeControlsButton_, *reCenterScopeButton_, *shareAndSpecialEventsButton_,
        *relayoButton_, *coviewButton_;
};

}  // namespace app
