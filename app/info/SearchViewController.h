// Finding an object by name, designation or number, and reaching the built-in object lists. The
// matches show below the search field as the user types; the Return key searches: one match
// opens the object information screen, several the results screen, none says so. With an empty
// field the table lists the built-in lists ("Tonight's Best", "Messier Objects" and the others),
// each of which opens its objects.
#pragma once

#include "InfoScreens.h"
#include "KVViewController.h"
#include "SkyObjectID.h"

#include <memory>
#include <string>
#include <vector>

namespace app {
class ObservingList;
}
class QListView;
class QStackedWidget;

namespace kit {
class KVSearchBar;
class KVTableView;
}  // namespace kit

namespace info {

class SkyObjectResultsModel;

class SearchViewController : public kit::KVViewController {
public:
    // Room of the shared ID list that a search fills.
    static constexpr int kSearchRoom = 10000;
    // Matches listed while the user types (Return lists them all): a short beginning such as
    // "NGC" or "1" would otherwise match thousands on every keystroke.
    static constexpr int kLiveRoom = 500;
    // Sort of the matches: by catalogue number, then by name.
    static constexpr int kNumberThenNameSort = 3;
    // The search runs this long after the Return key, so the busy indicator shows first.
    static constexpr double kSearchDelay = 0.02;

    explicit SearchViewController(const InfoContext& context, QWidget* parent = nullptr);
    ~SearchViewController() override;

    void setObservingListToEdit(const std::shared_ptr<app::ObservingList>& list) { observingListToEdit_ = list; }
    void setChoosingObjectForNewObservation(bool on) { choosingObjectForNewObservation_ = on; }

    kit::KVSearchBar* searchBar() const { return searchBar_; }
    kit::KVTableView* mainTable() const { return mainTable_; }
    // The matches of the text being typed (empty field: none).
    QListView* liveResultsView() const { return liveResults_; }
    SkyObjectResultsModel* liveResultsModel() const { return liveModel_; }
    const std::vector<std::string>& listList() const { return listList_; }

    // Searches the text into the shared list (at most room matches), sorted; the number of matches.
    // The objects a text finds (at most room), sorted by number then name with a chart.
    static std::vector<SkyObjectID> searchText(CSkyChart* chart, const std::string& text, int room = kSearchRoom);
    // The matches of the text now in the field, shown below it (the lists when it is empty).
    void updateLiveResults();
    // The Return key's search (after kSearchDelay).
    void searchBarSearchButtonClicked();
    void doSearch();
    void showObjectInfo(const SkyObjectID& id);
    // A built-in list row: its objects on the results screen, titled with the list's name.
    void tableView_didSelectRowAtIndexPath(int row);
    // The icon of a list title (none for a title not in the table).
    static QImage findSearchIconImageForRow(const std::string& title);
    static std::string findSearchIconNameForTitle(const std::string& title);
    // The text kept between search screens, and the lists' scroll position.
    static const std::string& lastSearchText();
    void doneTouched();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    InfoContext context_;

    void fillListTable();

    kit::KVSearchBar* searchBar_;
    QStackedWidget* pages_;
    kit::KVTableView* mainTable_;
    QListView* liveResults_;
    SkyObjectResultsModel* liveModel_;
    std::vector<std::string> listList_;
    // The objects of the last text search, which the live results show.
    std::vector<SkyObjectID> results_;
    bool choosingObjectForNewObservation_ = false;
    std::weak_ptr<app::ObservingList> observingListToEdit_;
};

}  // namespace info
