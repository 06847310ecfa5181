// The first page of the wizard that makes a camera or imager preset: the device types that can be
// set up (the Glimmera camera and astrometry device). Choosing it turns the new preset into a
// Glimmera preset and goes on to the Wi-Fi device page (step 2 of 3); "Cancel" drops the preset
// and returns to the preset list.
#pragma once

#include "PresetPage.h"

namespace app {

class ImagerConfigurationViewController : public PresetPage {
public:
    ImagerConfigurationViewController(EquipmentSettings::Ptr preset, PresetScreenHooks hooks,
                                      QWidget* parent = nullptr);

    kit::KVTableViewCell* glimmeraCell() const { return glimmeraCell_; }
    QAction* cancelButton() const { return cancel_; }
    void cancelButtonTapped();
    // The Glimmera row's action.
    void didSelectGlimmera();

    void viewWillAppear() override;
    void viewWillDisappear() override;
    void applyTheme() override;

protected:
    void reloadData() override;

private:
    void showGlimmeraImage();

    kit::KVTableViewCell* glimmeraCell_;
    QAction* cancel_;
};

}  // namespace app
