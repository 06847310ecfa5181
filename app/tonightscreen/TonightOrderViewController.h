// The tonight screen's section page: one switch row per section, in the screen's order, that
// hides or shows the section (the switch writes its "Show…" key of the user defaults at once),
// and a reordering mode (the bar's "Reorder" button) in which the rows are dragged into a new
// order. Each time the page goes away the order goes back to the tonight screen, which stores it.
#pragma once

#include "SettingsSubviewController.h"

#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QListView;

namespace fnd {
class UserDefaults;
}

namespace kit {
class KVReorderListModel;
class SwitchedTableViewCell;
}  // namespace kit

namespace tonightscreen {

class TonightOrderViewController : public settings::SettingsSubviewController {
public:
    // The sections' switches write to the store.
    explicit TonightOrderViewController(fnd::UserDefaults& defaults, QWidget* parent = nullptr);

    // Identifier → title, and identifier → switch key.
    static const std::map<std::string, QString>& sectionsDescription();
    static const std::map<std::string, std::string>& sectionsHideKeys();

    const std::vector<std::string>& sortedSections() const { return sortedSections_; }
    void setSortedSections(std::vector<std::string> identifiers);
    // Receives the order when the page goes away.
    using StorageDelegate = std::function<void(const std::vector<std::string>& identifiers)>;
    void setSortingStorageDelegate(StorageDelegate delegate) { delegate_ = std::move(delegate); }

    // Hiding mode (switches) or reordering mode (drag the rows).
    bool isEditing() const { return editing_; }
    void setEditing_animated(bool editing, bool animated);
    // What a drag of the row at from to the row at to does.
    void moveRow(int from, int to);
    // A switch changed: the rows show it.
    void hiddenChanged();

    QAction* editButton() const { return edit_; }
    kit::SwitchedTableViewCell* switchCell(int row) const;
    QListView* reorderList() const { return reorderList_; }

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    void reloadData();
    void styleRows();

    fnd::UserDefaults& defaults_;
    std::vector<std::string> sortedSections_;
    StorageDelegate delegate_;
    QAction* edit_ = nullptr;
    QListView* reorderList_ = nullptr;
    kit::KVReorderListModel* reorderRows_ = nullptr;
    bool editing_ = false;
};

}  // namespace tonightscreen
