// The user's observing lists, one row per list (its title, its number of objects and whether the
// chart highlights it): lists are created (an "Untitled List" at the end, opened half a second
// later), imported from the shared repository, opened, reordered and deleted. With a required
// object the screen shows only the lists holding that object and changes none of them.
#pragma once

#include "InfoScreens.h"
#include "KVViewController.h"

#include <ZNPFObject.h>

#include <memory>
#include <optional>

class QListView;
class QPushButton;

namespace app {
class ObservingList;
class PFObjectUpdateListener;
class SkyObjectDictionary;
}  // namespace app
namespace kit {
class KVAlertController;
}

namespace info {

class ObservingListViewController;

class ObservingListsViewController : public kit::KVViewController {
public:
    static constexpr double kOpenNewListDelay = 0.5;

    explicit ObservingListsViewController(const InfoContext& context, QWidget* parent = nullptr);
    ~ObservingListsViewController() override;

    const std::shared_ptr<app::SkyObjectDictionary>& requiredObject() const { return requiredObject_; }
    void setRequiredObject(std::shared_ptr<app::SkyObjectDictionary> object);
    // The rows: the profile's lists in its order (those holding the required object when one is
    // set); lists marked deleted are not shown.
    const app::ZNPFObjectClass::List& observingLists() const { return observingLists_; }
    QListView* mainTable() const { return mainTable_; }
    QPushButton* createListButton() const { return createListButton_; }
    QAction* editButton() const { return editButton_; }

    void loadObservingLists();
    void updateTitle();
    // The name of the window the screen opens in: "Observing Lists", or the required object's title.
    QString windowName() const;
    kit::KVAlertController* addListButtonTapped();
    void createListTouched();
    void browseRepository();
    ObservingListViewController* editObservingListAtIndexPath(int row);
    // Asks for a full load; false (the refresh ends at once) when none could start.
    bool refreshData();
    bool isRefreshing() const { return refreshing_; }
    void dataUpdatedWithEventKey(const std::string& key);
    void doneTouched();

    bool isEditing() const { return editing_; }
    void setEditing(bool editing);
    bool tableView_canEditRowAtIndexPath(int row) const;
    void tableView_commitEditingStyle_forRowAtIndexPath(int row);
    void tableView_moveRowAtIndexPath_toIndexPath(int from, int to);
    void tableView_didSelectRowAtIndexPath(int row);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    InfoContext context_;

    // Refused with a required object: the log line names the operation.
    bool refusedForRequiredObject(const char* operation) const;

    std::shared_ptr<app::SkyObjectDictionary> requiredObject_;
    app::ZNPFObjectClass::List observingLists_;
    QListView* mainTable_;
    QPushButton* createListButton_;
    class Rows;
    Rows* rows_;
    QAction* editButton_;
    QAction* refreshButton_;
    QAction* doneAction_;
    bool editing_ = false;
    bool refreshing_ = false;
    std::shared_ptr<app::PFObjectUpdateListener> listener_;
};

}  // namespace info
