// "Filter & Sort": one filter check box and a choice of sorts, both kept in the user defaults
// under the list's keys, with Reset putting back the defaults (no filter, sort 0). The list
// screen reads the keys again when it shows after this screen.
#pragma once

#include "SettingsSubviewController.h"

#include <QStringList>

#include <string>

class QAction;

namespace fnd {
class UserDefaults;
}

namespace kit {
class CheckboxTableViewCell;
class RadioButtonTableViewCell;
}  // namespace kit

namespace sessions {

class SortFilterViewController : public settings::SettingsSubviewController {
public:
    struct Keys {
        QString title;
        QString filterText;
        std::string filterKey;
        std::string sortKey;
        QStringList sortTitles;
    };
    // The two lists' screens.
    static Keys sessionKeys();
    static Keys observationKeys();

    // The marks are the store's choices under the keys.
    SortFilterViewController(Keys keys, fnd::UserDefaults& defaults, QWidget* parent = nullptr);

    kit::CheckboxTableViewCell* filterCell() const { return filterCell_; }
    kit::RadioButtonTableViewCell* sortCell(int row) const;
    QAction* resetButton() const { return reset_; }

    void sortRowTapped(int row);
    void resetFiltersTouched();
    // The marks from the stored values.
    void reloadData();

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    Keys keys_;
    fnd::UserDefaults& defaults_;
    kit::CheckboxTableViewCell* filterCell_ = nullptr;
    QList<kit::RadioButtonTableViewCell*> sortCells_;
    QAction* reset_;
};

}  // namespace sessions
