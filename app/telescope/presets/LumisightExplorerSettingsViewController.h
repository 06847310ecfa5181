// The page that edits a phone-dock telescope preset: the dock telescope model it stands for (the
// preset's name, which the phone-dock alignment takes as the model in use) and "Save Preset",
// which saves it and returns to the preset list. Leaving the page keeps the typed name in the
// unsaved preset.
#pragma once

#include "PresetPage.h"

namespace app {

class LumisightExplorerSettingsViewController : public PresetPage {
public:
    LumisightExplorerSettingsViewController(EquipmentSettings::Ptr preset, PresetScreenHooks hooks,
                                            QWidget* parent = nullptr);

    kit::KVTextField* scopeModelField() const { return modelField_; }
    void saveClicked();

    void viewWillAppear() override;
    void viewWillDisappear() override;

protected:
    void checkNowTapped() override { saveClicked(); }
    void reloadData() override;

private:
    void storeModelName();

    kit::KVTableViewCell* modelCell_;
    kit::KVTextField* modelField_;
};

}  // namespace app
