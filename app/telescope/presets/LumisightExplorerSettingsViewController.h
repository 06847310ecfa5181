// The page that edits a phone-dock telescope preset, and the last step of the wizard that creates
// one: the dock telescope model it stands for (the preset's name, which the phone-dock alignment
// takes as the model in use), whether the dock can connect on this computer (or why not), and
// "Save Preset", which saves it and returns to the preset list. Leaving the page keeps the typed
// name in the unsaved preset.
#pragma once

#include "PresetPage.h"

namespace app {

class LumisightExplorerSettingsViewController : public PresetPage {
public:
    LumisightExplorerSettingsViewController(EquipmentSettings::Ptr preset, PresetScreenHooks hooks,
                                            QWidget* parent = nullptr);

    kit::KVTextField* scopeModelField() const { return modelField_; }
    // The connection row: enabled when the dock can connect, else disabled with the reason.
    kit::KVTableViewCell* connectCell() const { return connectCell_; }
    void saveClicked();

    void viewWillAppear() override;
    void viewWillDisappear() override;

protected:
    void checkNowTapped() override { saveClicked(); }
    void reloadData() override;

private:
    void storeModelName();
    void showConnectAvailability();

    kit::KVTableViewCell* modelCell_;
    kit::KVTextField* modelField_;
    kit::KVTableViewCell* connectCell_;
};

}  // namespace app
