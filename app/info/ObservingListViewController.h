// One of the user's observing lists as a table: a header with the list's name, its notes, the
// switch that highlights the list on the chart and the filter in force, then one row per entry in
// the list's order and filter: the object's name and summary (dimmed below the horizon), a check
// mark when the list holds an observation of it, and the selection mark on the chart's selected
// object. An entry whose object no longer resolves reads "[Unrecognized] <name>" with its stored
// position. A row selects its object and opens its information screen; its menu also centres the
// object on the chart and sends a connected telescope to it.
//
// In edit mode the name and notes are edited and rows are deleted and moved; those row changes
// stay on the screen until it goes away, when they are written to the list (only while every
// entry is shown). The More menu fetches the entries' survey photographs into their cache, mails
// the list as a ".skylist" document that the object server writes, and deletes it.
#pragma once

#include "InfoScreens.h"
#include "KVViewController.h"
#include "ListSettingsViewController.h"
#include "MailComposer.h"
#include "ObservingListBase.h"
#include "SkyObjectID.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace app {
class ObservingList;
class PFObjectUpdateListener;
}  // namespace app
namespace net {
class URLSession;
}  // namespace net
namespace kit {
class KVAlertController;
class KVSwitch;
}  // namespace kit

namespace info {

class SkySurveyBatchDownload;

class ObservingListViewController : public kit::KVViewController, public ListSettingsDelegate {
public:
    explicit ObservingListViewController(const InfoContext& context, QWidget* parent = nullptr);
    ~ObservingListViewController() override;

    const std::shared_ptr<app::ObservingList>& observingList() const { return observingList_; }
    void setObservingList(std::shared_ptr<app::ObservingList> list);
    bool needsDone() const { return needsDone_; }
    void setNeedsDone(bool on);
    // The list's position among the user's lists (the key of its remembered scroll position).
    int searchRow() const { return searchRow_; }
    void setSearchRow(int row) { searchRow_ = row; }

    // The entries shown: the list's sorted and filtered objects, with the deletions and moves of
    // edit mode not yet written back.
    const app::ObservingListBase::Entries& sortedSkyObjects() const { return sortedSkyObjects_; }
    bool listChanged() const { return listChanged_; }
    QListView* mainTable() const { return mainTable_; }
    kit::KVSwitch* highlightObjectsSwitch() const { return highlightObjectsSwitch_; }
    QLabel* observingListNameLabel() const { return observingListNameLabel_; }
    QLineEdit* observingListNameTF() const { return observingListNameTF_; }
    QPlainTextEdit* observingListDescriptionTV() const { return observingListDescriptionTV_; }
    QLabel* filterTypeLabel() const { return filterTypeLabel_; }
    QPushButton* moreButton() const { return moreButton_; }
    QPushButton* addObjectButton() const { return addObjectButton_; }
    QAction* editButton() const { return editButton_; }
    // The instructions shown under an empty, unfiltered list.
    QLabel* emptyFooterView() const { return emptyFooterView_; }

    // Reads the list's entries and observations again and reloads the rows.
    void refreshObjects();
    void updateHighlightSwitchState();
    void highlightSwitchChanged(bool on);

    // Edit mode: refused with the "Edit List" alert while a filter is on.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing);
    void showEditAlert();
    // The name and notes as the fields hold them become the list's, which is saved.
    void textFieldDidEndEditing();
    void textViewDidEndEditing();
    // A row deleted in edit mode; a row moved (the list then keeps its own order).
    void tableView_commitEditingStyle_forRowAtIndexPath(int row);
    void tableView_moveRowAtIndexPath_toIndexPath(int from, int to);
    // The rows become the list's entries when they changed and every entry is shown.
    void writeBackChanges();

    // Row operations.
    void tableView_didSelectRowAtIndexPath(int row);
    void selectObjectForIndexPath(int row);
    void showInfoForObjectAtIndexPath(int row);
    // A new observation of the row's object in this list, stored, then its editor; the row's
    // observation's editor, or the list of its observations when there are several.
    void createObservationForObjectAtIndexPath(int row);
    void editObservationForObjectAtIndexPath(int row);
    void centerObjectAtIndexPath(int row);
    // Sends a connected telescope to the row's object once the screen has gone: the object chosen
    // now, whatever is selected by then.
    void goToObjectAtIndexPath(int row);
    // A telescope is connected that is not the phone dock.
    bool wantsGoToItem() const;
    // The titles of the row's menu, in order; empty for an entry that does not resolve. Actions
    // whose screens this version lacks are disabled, their reason as tooltip.
    QStringList rowMenuTitles(int row);
    QMenu* rowMenu(int row);
    static constexpr double kGoToDelay = 1.0;

    // The More menu and what it runs.
    kit::KVAlertController* moreTapped();
    // Fetches the survey photograph of every entry that has none in the cache yet, one after
    // another, until the cache reaches its limit; a panel under the list shows the progress and
    // cancels. The button cancels a running download and closes the panel after it.
    void downloadDSSImages();
    void downloadActionButtonTouched();
    bool downloading() const { return downloading_; }
    bool downloadCancelled() const { return downloadCancelled_; }
    bool downloadOverflowed() const { return downloadOverflowed_; }
    QWidget* downloadPanel() const { return downloadPanel_; }
    QLabel* downloadProgressLabel() const { return downloadProgressLabel_; }
    QPushButton* downloadActionButton() const { return downloadActionButton_; }
    // The session the survey fetches use (the shared one unless set).
    static void setSkySurveySession(net::URLSession* session);
    void emailActionButtonTouched();
    // "Save List…": the server's .skylist of the list, saved as a file the user picks.
    void saveListTouched();
    void deleteListTouched();
    void showFiltersView();
    void addObjectTouched();
    void doneTouched();
    // The pull-to-refresh of the lists screen: false when no load could start.
    bool refreshData();
    void dataUpdatedWithEventKey(const std::string& key);

    // The filter and sort screen's presenter.
    void sortBy(int sortType) override;
    void highlightList(bool on) override;
    bool isObservingList() override { return true; }
    std::shared_ptr<app::ObservingList> getObservingList() override { return observingList_; }

    // How a list goes out by mail: the object server writes the document, the desktop's mail
    // program sends it (xdg-email by default; tests set their own).
    using MailMessage = app::MailComposer::Message;
    using MailServices = app::MailComposer::Services;
    static void setMailServices(MailServices services);
    static MailServices defaultMailServices(const app::ZenitharaAppDelegate* delegate = nullptr)
    {
        return app::MailComposer::defaultServices(delegate);
    }
    // The attachment's file name: the title and ".skylist", made a plain file name.
    static std::string attachmentName(const std::string& title);
    // The list's .skylist from the server as a message, handed to then; an alert titled
    // failureTitle when the list is not on the server or the export fails.
    void exportList(const QString& failureTitle, std::function<void(const MailMessage&)> then);
    // The body's HTML with the portal's address as link target and its host as text (the account
    // web host of the store when the address has none), escaped.
    static std::string mailBody(const std::string& portalURL, const fnd::UserDefaults& defaults);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    InfoContext context_;

    bool entryID(int row, SkyObjectID* id) const;
    void reloadRows();
    void updateEditControls();

    std::shared_ptr<app::ObservingList> observingList_;
    app::ObservingListBase::Entries sortedSkyObjects_;
    app::ZNPFObjectClass::List observations_;
    bool needsDone_ = false;
    int searchRow_ = -1;
    bool listChanged_ = false;
    bool editing_ = false;
    bool updateWaiting_ = false;
    QLabel* observingListNameLabel_;
    QLineEdit* observingListNameTF_;
    QLabel* descriptionNotesLabel_;
    QPlainTextEdit* observingListDescriptionTV_;
    kit::KVSwitch* highlightObjectsSwitch_;
    QLabel* filterTypeLabel_;
    QLabel* emptyFooterView_;
    QListView* mainTable_;
    QPushButton* moreButton_;
    QPushButton* addObjectButton_;
    class Rows;
    Rows* rows_;
    QAction* doneAction_ = nullptr;
    QAction* editButton_ = nullptr;
    QAction* filterButton_ = nullptr;
    std::shared_ptr<app::PFObjectUpdateListener> listener_;
    QWidget* downloadPanel_ = nullptr;
    QLabel* downloadProgressLabel_ = nullptr;
    QPushButton* downloadActionButton_ = nullptr;
    std::unique_ptr<SkySurveyBatchDownload> batchDownload_;
    bool downloading_ = false;
    bool downloadCancelled_ = false;
    bool downloadOverflowed_ = false;
};

}  // namespace info
