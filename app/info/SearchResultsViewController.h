// The objects a search found (or a built-in list holds): one row each with its name, summary,
// rise and set line and icon, dimmed while the object is below the horizon. A row opens the
// object information screen; a voice command waiting for a choice gets the row's object instead.
#pragma once

#include "InfoScreens.h"
#include "KVViewController.h"
#include "SkyObjectID.h"

#include <functional>
#include <memory>
#include <vector>

namespace app {
class ObservingList;
}
class QListView;

namespace info {

class SkyObjectResultsModel;

class SearchResultsViewController : public kit::KVViewController {
public:
    explicit SearchResultsViewController(const InfoContext& context, QWidget* parent = nullptr);

    // The list (not copied: the shared buffer stays valid until the next search) and its length;
    // sets the title "%d Objects Found" and reloads the rows.
    void setObjectIDs_count(SkyObjectID* ids, int count);
    // Takes the IDs: the screen shows its own copy.
    void setObjectIDs(std::vector<SkyObjectID> ids);
    // A title of its own instead of the count (a built-in list shows its name).
    void setListTitle(const QString& title);
    int numObjects() const { return numObjects_; }
    QListView* resultsTableView() const { return resultsTableView_; }
    SkyObjectResultsModel* model() const { return model_; }

    bool needsDone() const { return needsDone_; }
    void setNeedsDone(bool on);
    void setObservingListToEdit(const std::shared_ptr<app::ObservingList>& list) { observingListToEdit_ = list; }
    void setChoosingObjectForNewObservation(bool on) { choosingObjectForNewObservation_ = on; }
    // The voice command handler waiting for the user's choice: it is called 1 s after the chosen
    // object was copied into entry 0 of the list and this screen closed.
    void setSpeechDelegate(std::function<void()> handleSingleSkyObjectID)
    {
        speechDelegate_ = std::move(handleSingleSkyObjectID);
    }

    // A row was chosen.
    void tableView_didSelectRowAtIndexPath(int row);
    void showObjectInfo(const SkyObjectID& id);
    void doneTouched();

protected:
    void showEvent(QShowEvent* event) override;

private:
    InfoContext context_;

    SkyObjectID* objectIDs_ = nullptr;
    std::vector<SkyObjectID> ownedIDs_;
    int numObjects_ = 0;
    bool needsDone_ = false;
    bool choosingObjectForNewObservation_ = false;
    std::weak_ptr<app::ObservingList> observingListToEdit_;
    std::function<void()> speechDelegate_;
    QListView* resultsTableView_;
    SkyObjectResultsModel* model_;
    QAction* doneAction_ = nullptr;
};

}  // namespace info
