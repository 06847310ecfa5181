// The "Edit Indicator" screen: one field-of-view indicator's equipment (through the equipment
// picker) or custom size, its display name and colour, and for a rectangular indicator its field
// rotation, set live on the chart, and the frame the rotation is measured in (the "FOV
// Orientation" screen). A new indicator that is not in the user's list joins it when the editor
// goes away with a custom size or a valid combination; before that it is never saved.
//
// The live rotation runs on a copy of the chart's settings document written to the Documents
// folder ("FieldRotation.skyset"): while the slider is shown the chart is zoomed to twice the
// indicator's width and draws labelled indicators even without a telescope; when the slider goes
// the copy is read back (the document keeps its own name) and removed. A copy left behind by a
// program that ended during the adjustment is read back at the next start.
#pragma once

#include <FOVIndicator.h>
#include <SettingsSubviewController.h>

#include <memory>

namespace kit {
class KVColorWellTableViewCell;
class KVTableViewCell;
class KVTextField;
}  // namespace kit

namespace app {
class ChartModel;
class Settings;
class UserProfile;
}  // namespace app

namespace settings {
class LiveAdjustPanel;
}  // namespace settings

namespace equipment {

class FOVIndicatorEditViewController : public settings::SettingsSubviewController {
public:
    // The copy of the settings document the live rotation works on, in the Documents folder.
    static constexpr const char* kRotationBackupName = "FieldRotation.skyset";

    FOVIndicatorEditViewController(app::ChartModel& model, app::UserProfile& profile, QWidget* parent = nullptr);
    ~FOVIndicatorEditViewController() override;

    const app::FOVIndicator::Ptr& fovIndicator() const { return indicator_; }
    void setFovIndicator(app::FOVIndicator::Ptr indicator);

    // Sections: 3 with the rotation section (a rectangular indicator), else 2.
    int numberOfSections() const;
    bool fieldRotationCellEnabled() const;
    void reloadTable();

    kit::KVTextField* nameField() const { return nameField_; }
    // The size fields of the custom entry cell (the height field only for a rectangle).
    kit::KVTextField* widthField() const { return widthField_; }
    kit::KVTextField* heightField() const { return heightField_; }
    kit::KVColorWellTableViewCell* colorCell() const { return colorCell_; }
    kit::KVTableViewCell* equipmentCell() const { return equipmentCell_; }
    kit::KVTableViewCell* rotationCell() const { return rotationCell_; }
    kit::KVTableViewCell* orientationCell() const { return orientationCell_; }

    // What ending the edit of a field stores: the trimmed name; a size that is a number above 0
    // (a height of 0 makes a circle), else an alert and the old value.
    void textFieldDidEndEditing(kit::KVTextField* field);
    void indicatorColorChanged(const QColor& color);
    void saveIndicatorAndUpdateChart();
    // Opens the picker (equipment indicators) or the orientation screen.
    void openEquipmentPicker();
    void openOrientation();

    // The live rotation: starts it (pushes the slider panel), moves it, and ends it when the
    // panel goes away.
    settings::LiveAdjustPanel* liveAdjustPanel() const { return panel_; }
    void startFieldRotation();
    void fieldRotationChanged(float degrees);
    void liveAdjustViewWillDisappear();
    // Reads back a rotation copy left by a program that ended during the adjustment into the
    // settings and the current document; true when there was one.
    static bool RecoverInterruptedFieldRotation(app::Settings& settings);
    static std::string RotationBackupPath();

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    app::ChartModel& model_;
    app::UserProfile& profile_;
    class Listener;
    void applySizeField(kit::KVTextField* field);

    app::FOVIndicator::Ptr indicator_;
    kit::KVTextField* nameField_ = nullptr;
    kit::KVTextField* widthField_ = nullptr;
    kit::KVTextField* heightField_ = nullptr;
    kit::KVColorWellTableViewCell* colorCell_ = nullptr;
    kit::KVTableViewCell* equipmentCell_ = nullptr;
    kit::KVTableViewCell* rotationCell_ = nullptr;
    kit::KVTableViewCell* orientationCell_ = nullptr;
    settings::LiveAdjustPanel* panel_ = nullptr;
    std::string cachedSettingsPath_;
    double cachedChartFieldAngleRads_ = 0;
    std::shared_ptr<Listener> listener_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The "FOV Orientation" screen: the frame the indicator's rotation is measured in.
class FOVIndicatorSubOptionsViewController : public settings::SettingsSubviewController {
public:
    FOVIndicatorSubOptionsViewController(app::ChartModel& model, app::UserProfile& profile,
                                         std::weak_ptr<app::FOVIndicator> indicator, QWidget* parent = nullptr);
    // Marks row i (0 default, 1 equatorial, 2 horizon) and stores it.
    void selectRow(int row);
    int markedRow() const;

protected:
    void viewWillDisappear() override;

private:
    void reloadRows();
    app::ChartModel& model_;
    app::UserProfile& profile_;
    std::weak_ptr<app::FOVIndicator> indicator_;
};

}  // namespace equipment
