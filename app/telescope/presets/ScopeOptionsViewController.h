// The last page of the preset wizard, and the page that saves a preset: the preset's name, its
// link time-out, its position readout rate, whether the device gets the date, time and place on
// connecting, and for encoder boxes the ticks per revolution of each axis (or reading them from
// the box). "Save Preset" stores the preset in the profile and returns to the preset list.
// Values typed are stored in the preset when a field ends editing, and at the latest when the
// page goes away.
#pragma once

#include "PresetPage.h"

#include <RadioButtonTableViewController.h>

#include <QPointer>

namespace kit {
class KVSwitch;
class SwitchedTableViewCell;
}  // namespace kit

namespace app {

class ScopeOptionsViewController : public PresetPage, public kit::RadioButtonTableDelegate {
public:
    ScopeOptionsViewController(EquipmentSettings::Ptr preset, PresetScreenHooks hooks, QWidget* parent = nullptr);

    // Encoder boxes (50-59) and SiTech (80) hold the encoder resolution.
    bool isEncoder() const;
    // The label of the first readout-rate row of the preset's rate; "" when none has it.
    QString readoutRateStr() const;

    void saveClicked() { savePresetAndReturnToList(); }
    void connectToTelescope() { saveClicked(); }
    void itemPicked_fromTable(int row, kit::KVTableView* table) override;
    void queryEncodersToggled();
    void queryEncodersUpdateTextFields();
    // Opens the readout-rate list (the row's action).
    void showReadoutRates();
    // What ending the edit of each field stores.
    void textFieldDidEndEditing(kit::KVTextField* field);

    kit::KVTextField* presetsNameField() const { return nameField_; }
    kit::KVTextField* timeoutSecsField() const { return timeoutField_; }
    kit::KVTableViewCell* readoutRateCell() const { return readoutRateCell_; }
    kit::SwitchedTableViewCell* sendTimeLocationCell() const { return sendTimeLocationCell_; }
    // Null when the preset's kind has no such row (the camera preset).
    bool hasSendTimeLocationRow() const;
    kit::KVTableViewCell* encoderSettingsCell() const { return encoderSettingsCell_; }
    kit::KVTextField* raAzmTextField() const { return raField_; }
    kit::KVTextField* decAltTextField() const { return decField_; }
    kit::KVSwitch* queryEncodersSwitch() const { return querySwitch_; }
    kit::RadioButtonTableViewController* readoutRateVC() const { return readoutRateVC_; }

    void viewWillAppear() override;
    void viewWillDisappear() override;

protected:
    void checkNowTapped() override { saveClicked(); }
    void reloadData() override;

private:
    void storeTimeout();

    kit::KVTableViewCell* nameCell_;
    kit::KVTextField* nameField_;
    kit::KVTableViewCell* timeoutCell_;
    kit::KVTextField* timeoutField_;
    kit::KVTableViewCell* readoutRateCell_;
    kit::SwitchedTableViewCell* sendTimeLocationCell_;
    kit::KVTableViewCell* encoderSettingsCell_;
    kit::KVTextField* raField_;
    kit::KVTextField* decField_;
    kit::KVSwitch* querySwitch_;
    // Null once the list is gone (also while this screen's children go with it).
    QPointer<kit::RadioButtonTableViewController> readoutRateVC_;
};

}  // namespace app
