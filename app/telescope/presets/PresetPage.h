// The base of the preset wizard's pages in this folder: the preset being made or edited (one
// object handed from page to page), whether it is new, the step numbers and the "Step n of m"
// title, the device cell (title, type and mount, address and port), the check-now cell with its
// button, activity line and descriptive text, the "Next…" action of the navigation bar, checks
// that run on a background queue, and the save that ends the wizard at the preset list.
//
// Checks never run on the main thread: the page copies what a check needs, runs it on the
// shared background queue (bounded by the device link's and the discovery's time-outs) and
// applies the outcome on the main loop. While a check runs the back action is off and the
// check-now button reads "Cancel": cancelling drops the outcome when it arrives.
#pragma once

#include "PresetScreenHooks.h"

#include <SettingsSubviewTableController.h>

#include <QColor>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;

namespace kit {
class KVButton;
class KVLabel;
class KVTableViewCell;
class KVTextField;
}  // namespace kit

namespace ui {
class NavigationController;
}

namespace app {

class PresetPage : public kit::SettingsSubviewTableController {
public:
    PresetPage(EquipmentSettings::Ptr preset, PresetScreenHooks hooks, QWidget* parent = nullptr);
    ~PresetPage() override;

    const EquipmentSettings::Ptr& equipmentSettings() const { return preset_; }
    const PresetScreenHooks& hooks() const { return hooks_; }
    bool creatingNewSettings() const { return creatingNewSettings_; }
    void setCreatingNewSettings(bool creating) { creatingNewSettings_ = creating; }
    uint64_t wizardStepNumber() const { return wizardStepNumber_; }
    void setWizardStepNumber(uint64_t step) { wizardStepNumber_ = step; }
    uint64_t wizardStepNumberMax() const { return wizardStepNumberMax_; }
    void setWizardStepNumberMax(uint64_t steps) { wizardStepNumberMax_ = steps; }
    bool wantsNextButton() const { return wantsNextButton_; }
    void setWantsNextButton(bool wants) { wantsNextButton_ = wants; }
    // The "Next…" action, made on each appearance when the page wants it (else null).
    QAction* toolbarNextButton() const { return next_; }

    // The device cell and the check-now cell.
    kit::KVTableViewCell* deviceStatusCell() const { return deviceStatusCell_; }
    kit::KVLabel* deviceTitleLabel() const { return deviceTitle_; }
    kit::KVLabel* scopeTypeLabel() const { return typeLabel_; }
    kit::KVLabel* scopeTypeValue() const { return typeValue_; }
    kit::KVLabel* scopeMountLabel() const { return mountLabel_; }
    kit::KVLabel* scopeMountValue() const { return mountValue_; }
    kit::KVLabel* ipAddressValue() const { return ipValue_; }
    kit::KVLabel* portNumberValue() const { return portValue_; }
    kit::KVLabel* activityView() const { return activity_; }
    kit::KVTableViewCell* checkNowCell() const { return checkNowCell_; }
    kit::KVButton* checkNowButton() const { return checkNowButton_; }
    kit::KVLabel* descriptiveTextLabel() const { return descriptiveText_; }
    kit::KVLabel* headerLabel() const { return headerLabel_; }
    const QString& checkNowButtonTitle() const { return checkNowButtonTitle_; }
    void setCheckNowButtonTitle(const QString& title);

    // "Step n", with " of m" when the count is known; only while creating and from step 1.
    void updateViewTitle();
    virtual void nextButtonTapped() {}
    // Clears the editing mark, saves a preset the profile has or adds a new one ("Could Not Save
    // %@" / "Could Not Add %@" on failure), then, when asked, returns to the preset list.
    void saveEquipmentAndPopBackToListView(bool pop);
    // Pops to the nearest preset list on the navigation stack, else one page.
    void popBackToEquipmentSettingsListView();
    // Puts a page on this page's navigation stack; false when the page is on none.
    bool pushPage(QWidget* page);
    ui::NavigationController* navigationStack() const { return navigationStackOf(this); }
    // The navigation stack a screen is on (null when none).
    static ui::NavigationController* navigationStackOf(const QWidget* screen);

    // Paints a row's gradient (the kit's gradient cell style) over the row's full height, in
    // place of the one painted before (a theme change paints it again).
    static void styleGradientCell(kit::KVTableViewCell* cell, const QColor& from, const QColor& to, int width);
    // The end colour of the device cell's gradient for the preset's kind.
    QColor gradientColor() const;
    // A text-field cell: the field (of the given width) as the accessory, "Done" ends editing.
    kit::KVTableViewCell* makeTFCell(const QString& label, int width, kit::KVTextField** field);
    // An empty row of a fixed height for widgets of a page's own.
    static kit::KVTableViewCell* makeFixedCell(int height);

    // Checks: whether one runs, and cancelling it (its outcome is then dropped).
    bool checking() const { return checking_; }
    void cancelCheck();
    // The most a check may take (seconds of real time, 30 by default; the links' own time-outs
    // are shorter): a check still running then ends as timed out and its outcome is dropped.
    double checkTimeout() const { return checkTimeout_; }
    void setCheckTimeout(double seconds) { checkTimeout_ = seconds; }

    // Appearing and going away (also run by showing and hiding the page).
    virtual void viewWillAppear();
    virtual void viewWillDisappear();
    // Paints a label of the page's own cells in the cells' text colour (applyTheme repaints every
    // kit label of the page).
    static void paintLabel(QLabel* label);
    // Re-applies the theme to the page's own cells.
    void applyTheme() override;

protected:
    // Runs work on the background queue; the function it returns runs on the main loop unless
    // the check was cancelled or the page went away. setChecking(true) comes first.
    void runCheck(std::function<std::function<void()>()> work);
    // The busy state: back action and navigation off, activity shown, the button cancels.
    virtual void setChecking(bool checking);
    // Called when the user cancels a running check (after the state went back to idle).
    virtual void checkCancelled() {}
    // Called when a check ran out of time: as a cancel, with the time-out's text.
    virtual void checkTimedOut();
    virtual void checkNowTapped() {}
    // Rebuilds the table's rows; pages add theirs after the two cells of section 0.
    virtual void reloadData() = 0;
    void addStatusRows();
    // The device cell's fields shown as caption and value.
    void setDeviceValues(const QString& type, const QString& mount);
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    EquipmentSettings::Ptr preset_;
    PresetScreenHooks hooks_;

private:
    void styleStatusCell();

    bool creatingNewSettings_ = false;
    bool wantsNextButton_ = false;
    uint64_t wizardStepNumber_ = 0;
    uint64_t wizardStepNumberMax_ = 0;
    QAction* next_ = nullptr;
    kit::KVTableViewCell* deviceStatusCell_;
    kit::KVLabel* deviceTitle_;
    kit::KVLabel* typeLabel_;
    kit::KVLabel* typeValue_;
    kit::KVLabel* mountLabel_;
    kit::KVLabel* mountValue_;
    kit::KVLabel* ipLabel_;
    kit::KVLabel* ipValue_;
    kit::KVLabel* portLabel_;
    kit::KVLabel* portValue_;
    kit::KVLabel* activity_;
    kit::KVTableViewCell* checkNowCell_;
    kit::KVButton* checkNowButton_;
    kit::KVLabel* descriptiveText_;
    kit::KVLabel* headerLabel_;
    QString checkNowButtonTitle_;
    bool checking_ = false;
    bool onScreen_ = false;
    double checkTimeout_ = 30;
    struct CheckState {
        bool alive = true;
        uint64_t generation = 0;
    };
    std::shared_ptr<CheckState> checkState_;
};

}  // namespace app
