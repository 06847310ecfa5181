// The "Scope Display" screen: the reflex-sight indicators (crosshairs and Telrad circles) and the
// user's field-of-view indicators in list order, each with an on/off switch for the chart. It
// creates indicators ("Create FOV": from equipment, circular or rectangular), opens one in the
// indicator editor, deletes and reorders them while edited, and leads to the scope display
// options. The crosshairs and Telrad switches and the scope frame reach the settings when the
// screen goes away; an indicator's switch reaches the chart at once.
#pragma once

#include "SectionedListPage.h"

#include <FOVIndicator.h>

namespace kit {
class KVRoundedButton;
}  // namespace kit

namespace equipment {

class FOVIndicatorsViewController : public SectionedListPage {
public:
    FOVIndicatorsViewController(app::ChartModel& model, app::UserProfile& profile, QWidget* parent = nullptr);

    bool crosshairsOn() const { return crosshairs_; }
    bool telradOn() const { return telrad_; }
    kit::KVRoundedButton* createFOVButton() const { return createButton_; }
    QAction* settingsButton() const { return settingsAction_; }

    void settingsTouched();
    // The "Choose FOV Type" sheet, and its three choices.
    void createButtonTapped();
    void createFromEquipmentTouched();
    void createCircularFOVTouched();
    void createRectangularFOVTouched();
    // The switch of a row of section 0 (0 crosshairs, 1 Telrad) or of an indicator (section 1).
    void fieldOnOffToggled(int section, int row, bool on);
    // Opens the indicator editor for the indicator of section 1's row.
    void openIndicator(int row);
    // Where a row dragged from (fromSection, fromRow) to (toSection, toRow) lands: the target
    // within the source's section, else the source itself.
    static std::pair<int, int> targetForMove(int fromSection, int fromRow, int toSection, int toRow);
    // Moves an indicator within section 1 (the profile renumbers and saves the order).
    bool moveIndicator(int from, int to);
    void deleteIndicator(int row);
    void setEditing(bool editing) override;

protected:
    std::vector<ListRow> buildRows() override;
    void rowPicked(const ListRow& row) override;
    void controlPressed(const ListRow& row, SectionedRowDelegate::Control control) override;
    void rowsRebuilt() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    app::FOVIndicator::Ptr indicatorAt(int row) const;
    void addCustom(float width, float height);
    void pushEditor(const app::FOVIndicator::Ptr& indicator);

    bool crosshairs_ = true;
    bool telrad_ = false;
    // The scope frame the hidden Horizon/Equatorial choice keeps: 1 equatorial, else horizon.
    int coordSegment_ = 1;
    kit::KVRoundedButton* createButton_;
    QWidget* createRow_;
    QAction* settingsAction_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace equipment
