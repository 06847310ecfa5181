// "Choose Observing List": one of the user's lists is picked and handed to the delegate a set
// time later, the picker closing at once. With a required object the lists holding it come first
// ("Lists Containing Object"), then the others ("Lists Without Object"); when none holds it a
// footer says so. The lists are taken once, when the screen is made.
#pragma once

#include "KVViewController.h"

#include <ZNPFObject.h>

#include <memory>

class QLabel;
class QModelIndex;
class QTreeView;

namespace app {
class ObservingList;
class SkyObjectDictionary;
class UserProfile;
}  // namespace app

namespace info {

class ObservingListPickerDelegate {
public:
    virtual ~ObservingListPickerDelegate() = default;
    virtual void observingListPicked(const std::shared_ptr<app::ObservingList>& list) = 0;
    virtual void pickerDismissed() {}
};

class ObservingListPickerViewController : public kit::KVViewController {
public:
    // The delegate is held weakly: one gone before the pick is not told. The lists are the
    // profile's.
    ObservingListPickerViewController(app::UserProfile& profile, std::weak_ptr<ObservingListPickerDelegate> delegate,
                                      bool needsDone, double notificationDelay,
                                      std::shared_ptr<app::SkyObjectDictionary> requiredSkyObjectDict = nullptr,
                                      QWidget* parent = nullptr);
    ~ObservingListPickerViewController() override;

    const app::ZNPFObjectClass::List& observingLists() const { return observingLists_; }
    const app::ZNPFObjectClass::List& observingListsWithObject() const { return observingListsWithObject_; }
    QTreeView* mainTable() const { return mainTable_; }
    QLabel* noListsLabel() const { return noListsLabel_; }
    double notificationDelay() const { return notificationDelay_; }

    void refreshObservingLists();
    int numberOfSectionsInTableView() const { return requiredSkyObjectDict_ ? 2 : 1; }
    // The list of a row (section 0 or 1); none outside the sections.
    std::shared_ptr<app::ObservingList> listForIndexPath(int section, int row) const;
    void tableView_didSelectRowAtIndexPath(int section, int row);
    void doneTouched();
    void cancelTouched() { doneTouched(); }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    app::UserProfile& profile_;
    std::weak_ptr<ObservingListPickerDelegate> delegate_;
    bool needsDone_;
    double notificationDelay_;
    std::shared_ptr<app::SkyObjectDictionary> requiredSkyObjectDict_;
    app::ZNPFObjectClass::List observingLists_;
    app::ZNPFObjectClass::List observingListsWithObject_;
    QTreeView* mainTable_;
    QLabel* noListsLabel_;
    class Rows;
    Rows* rows_;
    QAction* doneAction_ = nullptr;
    bool dismissedTold_ = false;
};

}  // namespace info
