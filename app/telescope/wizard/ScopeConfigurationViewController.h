// The first step of the wizard that creates a telescope preset: six connection types (ASCOM
// Alpaca, INDI, the phone dock, the maker's scopes, the Wirlo adapter and any other). Choosing one
// turns the preset into that type's starting preset and opens the step that continues the wizard
// for it (the phone dock's own page is the last step of its preset). Cancel reverts the preset and
// returns to the preset list.
#pragma once

#include "EquipmentSettingsEditViewController.h"

#include <array>

class QAction;

namespace app {

class ScopeConfigurationViewController : public EquipmentSettingsEditViewController {
public:
    static constexpr int kRowCount = 6;
    // The preset list hands over a fresh default preset that carries its editing mark.
    explicit ScopeConfigurationViewController(EquipmentSettings::Ptr preset = nullptr, QWidget* parent = nullptr);

    void viewWillAppear() override;
    void viewWillDisappear() override;
    void cancelButtonTapped();
    QAction* cancelButton() const { return cancelButton_; }
    void tableView_didSelectRowAtIndexPath(int section, int row) override;
    kit::KVTableViewCell* cellForSection(int section) const { return cells_[section]; }

protected:
    void viewDidLoad() override;

private:
    std::array<kit::KVTableViewCell*, kRowCount> cells_{};
    QAction* cancelButton_ = nullptr;
};

}  // namespace app
