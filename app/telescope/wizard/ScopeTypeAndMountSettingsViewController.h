// The wizard step that picks the telescope's scope type (the preset's protocol) and its mount
// type. It lists only the scope types that fit the preset's connection (the maker's own types for
// the maker's scopes), sorted by name, and then opens the step that continues the wizard for the
// chosen type. The preset list opens it as well to edit an existing preset, which it then leaves
// as it is until the user picks something.
#pragma once

#include "EquipmentSettingsEditViewController.h"

#include <ScopeData.h>

#include <vector>

namespace kit {
class RadioButtonTableViewCell;
}

namespace app {

class ScopeTypeAndMountSettingsViewController : public EquipmentSettingsEditViewController {
public:
    enum Section { kHeaderSection = 0, kMountSection = 1, kScopeSection = 2 };

    explicit ScopeTypeAndMountSettingsViewController(QWidget* parent = nullptr);

    const std::vector<_ScopeType>& scopeTypes() const { return scopeTypes_; }
    void loadScopesAndMountsForConnectionType();
    QString selectedScopeName() const;
    QString selectedMountName() const;
    void updateForSelectedScopeAndMount();
    void updateConfiguration();
    // Opens the next step; returns it (none when the preset needs none).
    QWidget* showNextView();
    void nextButtonTapped() override { showNextView(); }
    void viewWillAppear() override;
    void tableView_didSelectRowAtIndexPath(int section, int row) override;
    kit::RadioButtonTableViewCell* mountCell(int row) const { return mountCells_.at(row); }
    kit::RadioButtonTableViewCell* scopeCell(int row) const { return scopeCells_.at(row); }

protected:
    void viewDidLoad() override;

private:
    void refreshChecks();

    std::vector<_ScopeType> scopeTypes_;
    std::vector<kit::RadioButtonTableViewCell*> mountCells_;
    std::vector<kit::RadioButtonTableViewCell*> scopeCells_;
};

}  // namespace app
