/*
 * Lists a user's observing sessions and lets them be searched, created, deleted, opened or handed
 * to a picker's callback. refreshSessions rebuilds rows_ from the profile, the stored filter and
 * sort and the search text, and the Rows model reads rows_ live through the screen, so a reload
 * must follow each rebuild. Showing the screen reads the stored choices again and registers the
 * data listener, and hiding it removes the listener. Creation and deletion finish in callbacks
 * that may outlive the screen, so these hold a QPointer to it.
 */
#include "ObservingSessionsViewController.h"

#include "SortFilterViewController.h"

#include "InfoScreens.h"
#include "KVRoundedButton.h"
#include "KVTableViewCell.h"
#include "KVTableViewCellDelegate.h"
#include "KVTextField.h"
#include "ListRows.h"
#include "NavigationController.h"
#include "ObservingSessionSummaryViewController.h"
#include "SearchableRows.h"
#include "Utility.h"

#include <ObservingSession.h>
#include <PFObjectUpdateListener.h>
#include <RunLoop.h>
#include <UserProfile.h>
#include <ZenitharaAppDelegate.h>

#include <QAction>
#include <QBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace sessions {

namespace {

// A function-local static is built on first use, so the opener can be set at any point of
// start-up. All screens share this one, and it tests false until setSessionEditorOpener fills it.
ObservingSessionsViewController::Opener& EditOpener()
{
    static ObservingSessionsViewController::Opener opener;
    return opener;
}

void ShowActivity(app::ZenitharaAppDelegate* delegate, bool shown)
{
    if (delegate) delegate->showActivity(shown);
}

// The row's count drawn at its right end in the detail colour and size.
class CountDelegate : public kit::KVTableViewCellDelegate {
public:
    using KVTableViewCellDelegate::KVTableViewCellDelegate;

protected:
    // Asks for 72 pixels, of which paintTrailing keeps 12 as a right margin, leaving 60 for the
    // text. A row with an empty count, such as one still being fetched, gives that space back to
    // its title.
    int trailingWidth(const QModelIndex& index) const override
    {
        return index.data(ObservingSessionsViewController::kCountRole).toString().isEmpty() ? 0 : 72;
    }
    void paintTrailing(QPainter* painter, const QRect& rect, const QModelIndex& index) const override
    {
        QFont font = painter->font();
        font.setPixelSize(kit::KVTableViewCell::kDetailPixelSize);
        painter->setFont(font);
        painter->setPen(kit::KVTableViewCell::detailTextColor());
        painter->drawText(rect.adjusted(0, 0, -12, 0), Qt::AlignVCenter | Qt::AlignRight,
                          index.data(ObservingSessionsViewController::kCountRole).toString());
    }
};

}  // namespace

// One row per listed session: "Fetching..." while its data is on the way.
class ObservingSessionsViewController::Rows : public info::ScreenRows {
public:
    explicit Rows(ObservingSessionsViewController* screen) : ScreenRows(screen), screen_(screen) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The list is flat: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : int(screen_->observingSessions().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // rowTitle and rowDetail index rows_ without a range check, so a stale or invalid index
        // has to be stopped here.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const app::ZNPFObject::Ptr& session = screen_->observingSessions()[size_t(index.row())];
        const bool fetched = session->isDataAvailable();
        switch (role) {
        case Qt::DisplayRole: return fetched ? screen_->rowTitle(index.row()) : QString();
        case kit::KVTableViewCellDelegate::kDetailRole:
            return fetched ? screen_->rowDetail(index.row()) : tr("Fetching...");
        // A session with 7 observations gives "7 Obs."; an unfetched one gives an empty string,
        // which makes trailingWidth return 0.
        case kCountRole: return fetched ? tr("%1 Obs.").arg(screen_->rows().countFor(session.get())) : QString();
        case kit::KVTableViewCellDelegate::kAccessoryRole:
            return int(screen_->pickerMode() ? kit::KVTableViewCell::kAccessoryNone
                                             : kit::KVTableViewCell::kDisclosureIndicator);
        default: return {};
        }
    }

private:
    // The model keeps no copy of the rows, so it must not be asked for data after the screen's
    // members are gone.
    ObservingSessionsViewController* screen_;
};

void ObservingSessionsViewController::setSessionEditorOpener(Opener opener) { EditOpener() = std::move(opener); }

QWidget* ObservingSessionsViewController::openSessionEditor(QWidget* from, const app::ZNPFObject::Ptr& session)
{
    // The result is null when no opener is set or the session is null, so callers can't count on
    // getting a widget.
    return EditOpener() && session ? EditOpener()(from, session) : nullptr;
}

ObservingSessionsViewController::ObservingSessionsViewController(app::UserProfile& profile, fnd::UserDefaults& defaults,
                                                                 app::ZenitharaAppDelegate* delegate, QWidget* parent)
    : KVViewController(parent),
      profile_(profile),
      defaults_(defaults),
      delegate_(delegate),
      searchField_(new kit::KVTextField(this)),
      mainTable_(new QListView(this)),
      model_(new Rows(this)),
      createSessionButton_(new kit::KVRoundedButton(tr("Create New Session"), this)),
      editButton_(new QAction(tr("Edit"), this)),
      filterButton_(new QAction(tr("Filter && Sort"), this)),
      doneAction_(nullptr)
{
    setObjectName("ObservingSessionsViewController");
    setHelpFilename("Sessions.html");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The three callbacks at the end take the new search text, the tapped row and the row to
    // delete, in that order.
    LayOutSearchableRows(
        layout, searchField_, tr("Filter by object or session name"), mainTable_, model_, new CountDelegate(mainTable_),
        [this](const QString& text) { updateSearchResults(text); },
        [this](int row) { tableView_didSelectRowAtIndexPath(row); },
        [this](int row) { tableView_commitEditingStyle_forRowAtIndexPath(row); });
    createSessionButton_->styleAsRoundedButton();
    createSessionButton_->setMinimumHeight(36);
    createSessionButton_->setObjectName("createSessionButton");
    connect(createSessionButton_, &QAbstractButton::clicked, this, [this] { createSessionTouched(); });
    layout->addWidget(createSessionButton_);
    editButton_->setObjectName("editButton");
    connect(editButton_, &QAction::triggered, this, [this] { setEditing(!editing_); });
    filterButton_->setObjectName("filterButton");
    connect(filterButton_, &QAction::triggered, this, [this] { showFiltersView(); });
    doneAction_ = info::AddDoneAction(this, [this] { doneTouched(); });
    // The listener is only created here; showEvent registers it, so no data event reaches the
    // screen before it is shown.
    listener_ = std::make_shared<info::ScreenDataListener<ObservingSessionsViewController>>(this);
    // Has to come before the first refresh: sortType_ and filters_ start at 0, and the rows would
    // otherwise be built without the stored choices.
    readStoredFilters(defaults_, sortType_, filters_);
    refreshSessions();
    updateTitle();
}

ObservingSessionsViewController::~ObservingSessionsViewController()
{
    // Needed besides hideEvent: once this destructor has finished, a hide sent by a base class no
    // longer reaches the override here.
    profile_.removeFetchedDataListener_forKeys(listener_.get(), {app::UserProfile::kObservingSessionsKey});
}

// The stored filter and sort still shape a picker's rows; just the means to change them are taken
// away.
void ObservingSessionsViewController::setPickerMode(bool picker)
{
    pickerMode_ = picker;
    // A picker neither creates, edits nor filters.
    createSessionButton_->setEnabled(!picker);
    createSessionButton_->setVisible(!picker);
    editButton_->setVisible(!picker);
    filterButton_->setVisible(!picker);
    if (picker) setHelpFilename("");
    // The disclosure arrow of each row depends on pickerMode_, so the rows are read again.
    model_->reload();
}

void ObservingSessionsViewController::setSessionsSortType(int64_t sort)
{
    // The value is not written to the defaults, so it lasts until showEvent reads the stored sort
    // over it.
    if (sort == sortType_) return;
    sortType_ = sort;
    refreshSessions();
}

void ObservingSessionsViewController::setSessionsFilters(int64_t filters)
{
    if (filters == filters_) return;
    filters_ = filters;
    refreshSessions();
}

void ObservingSessionsViewController::readStoredFilters(fnd::UserDefaults& defaults, int64_t& sort, int64_t& filters)
{
    ReadStoredChoices(defaults, kSessionsSortKey, kSessionsFilterKey, kOnlySessionsWithObservations, sort, filters);
}

void ObservingSessionsViewController::setFiltersToDefaults(fnd::UserDefaults& defaults)
{
    StoreDefaultChoices(defaults, kSessionsSortKey, kSessionsFilterKey);
}

// Replaces rows_ as a whole, so a reference into the old rows is dangling afterwards; callers that
// may trigger a refresh copy the session pointer first. Matching uses the lowered search text,
// while the cell delegate gets it as it stands.
void ObservingSessionsViewController::refreshSessions()
{
    app::UserProfile& profile = profile_;
    rows_ = GatherSessions(profile);
    FilterSessions(profile, rows_, filters_, Lowered(filteringText_));
    SortSessions(rows_, sortType_);
    if (auto* delegate = dynamic_cast<kit::KVTableViewCellDelegate*>(mainTable_->itemDelegate()))
        delegate->setSearchText(QString::fromStdString(filteringText_));
    model_->reload();
}

// Counts the profile's sessions, not the listed rows: with 5 sessions, one of them deleted and two
// hidden by the filter, the count is 4. A missing collection counts as 0.
void ObservingSessionsViewController::updateTitle()
{
    long long count = 0;
    if (app::UserProfile::List* all = profile_.existingCollectionForKey(app::UserProfile::kObservingSessionsKey))
        for (const app::ZNPFObject::Ptr& session : *all) count += session && !session->isDeleted();
    setWindowTitle(info::CountedText(count, "%@ Session", "%@ Sessions"));
    if (ui::NavigationController* stack = info::NavigationControllerOf(this))
        if (stack->topViewController() == this) stack->window()->setWindowTitle(windowTitle());
}

// The row must be within rows_. A name that is missing or not a string counts as empty, and the
// row's date text is passed along for SessionRowTitle to use. The search text is lowered just as
// in refreshSessions, so that title and filter work on the same text.
QString ObservingSessionsViewController::rowTitle(int row) const
{
    const app::ZNPFObject::Ptr& session = rows_.sessions[size_t(row)];
    const nlohmann::json name = session->objectForKey("name");
    const std::string text = name.is_string() ? name.get<std::string>() : std::string();
    const auto names = rows_.names.find(session.get());
    // Being static, the empty list outlives the call, and both branches of the conditional can
    // pass a reference without a copy.
    static const std::vector<std::string> none;
    return QString::fromStdString(SessionRowTitle(text, rowDetail(row).toStdString(),
                                                  names == rows_.names.end() ? none : names->second,
                                                  Lowered(filteringText_)));
}

QString ObservingSessionsViewController::rowDetail(int row) const
{
    const app::ZNPFObject::Ptr& session = rows_.sessions[size_t(row)];
    const auto known = rows_.dates.find(session.get());
    // The date text gathered with the rows is used when there is one; otherwise it is worked out
    // for this call.
    return QString::fromStdString(known != rows_.dates.end() ? known->second : SessionDateText(profile_, *session));
}

void ObservingSessionsViewController::updateSearchResults(const QString& text)
{
    TakeSearchText(filteringText_, text);
    refreshSessions();
}

void ObservingSessionsViewController::createSessionTouched()
{
    if (pickerMode_) return;
    // Leaving the edit first brings the rows and title up to date and shows the create button
    // again.
    if (editing_) setEditing(false);
    app::UserProfile& profile = profile_;
    const std::string name = tr("Untitled Session").toStdString();
    const std::shared_ptr<app::ObservingSession> session =
        app::ObservingSession::createObservingSessionNamed(name, profile);
    // Returns before the activity indicator is turned on, since no callback would come to turn it
    // off.
    if (!session) return;
    app::ZenitharaAppDelegate* delegate = delegate_;
    ShowActivity(delegate, true);
    QPointer<ObservingSessionsViewController> self(this);
    profile.addObservingSession_withBlock(session, [self, session, name, delegate](bool ok, const fnd::Error* error) {
        // Comes before the check of self, so the indicator goes off even when the screen was
        // closed meanwhile. The delegate is a plain pointer and must outlive the request.
        ShowActivity(delegate, false);
        if (ok) {
            if (!self) return;
            self->updateTitle();
            self->refreshSessions();
            // The new session opens so that the user can name it.
            fnd::RunLoop::main().performAfter(kOpenNewSessionDelay, self.data(), "openNewSession", [self, session] {
                // Checked again because the screen can be closed during the half-second delay.
                if (self) self->editSession(session);
            });
        } else if (error) {
            kit::Utility::showAlertWithTitle_message(
                tr("Could Not Create Session with Name %1").arg(QString::fromStdString(name)),
                QString::fromStdString(error->message));
        }
    });
}

QWidget* ObservingSessionsViewController::showFiltersView()
{
    // No callback is passed: the choices come back through defaults_, which showEvent reads when
    // this screen returns.
    auto* filters = new SortFilterViewController(SortFilterViewController::sessionKeys(), defaults_);
    PushOrPresent(this, filters);
    return filters;
}

QWidget* ObservingSessionsViewController::editSession(const app::ZNPFObject::Ptr& session)
{
    return openSessionEditor(this, session);
}

void ObservingSessionsViewController::tableView_didSelectRowAtIndexPath(int row)
{
    // Taps do nothing during an edit, and the range check covers a row number that no longer fits
    // the list.
    if (editing_ || row < 0 || row >= int(rows_.sessions.size())) return;
    // A copy, not a reference, keeps the session alive if the picker's callback leads to a refresh
    // that replaces rows_.
    const app::ZNPFObject::Ptr session = rows_.sessions[size_t(row)];
    if (pickerMode_) {
        // A picker hands over the session even if its data has not arrived, whereas the summary
        // below opens only for a fetched one.
        if (sessionPicked_) sessionPicked_(session);
        info::DismissScreen(this);
        return;
    }
    ui::NavigationController* stack = info::NavigationControllerOf(this);
    if (session->isDataAvailable() && stack)
        stack->pushViewController(new ObservingSessionSummaryViewController(profile_, session));
}

bool ObservingSessionsViewController::refreshData()
{
    // The flag stays set until dataUpdatedWithEventKey clears it; when the load call returns
    // false, the title is updated at once instead.
    refreshing_ = app::UserProfile::loadCurrentUserDataForcingFullRefresh(true);
    if (!refreshing_) updateTitle();
    return refreshing_;
}

void ObservingSessionsViewController::dataUpdatedWithEventKey(const std::string&)
{
    // Cleared before the edit check, so an event that arrives during an edit still ends the
    // refreshing state. The rows and title it leaves alone are caught up by setEditing(false).
    refreshing_ = false;
    // Rows are never rebuilt under an edit: the table and its rows stay one.
    if (editing_) return;
    refreshSessions();
    updateTitle();
}

void ObservingSessionsViewController::doneTouched() { info::DismissScreen(this); }

void ObservingSessionsViewController::setEditing(bool editing)
{
    // A picker can't enter an edit, and repeating the current state does nothing, so a second
    // setEditing(false) costs no rebuild.
    if (pickerMode_ || editing == editing_) return;
    editing_ = editing;
    editButton_->setText(editing ? tr("End Edit") : tr("Edit"));
    if (editing && !rows_.sessions.empty()) {
        mainTable_->scrollToTop();
        mainTable_->setCurrentIndex(model_->index(0));
    }
    createSessionButton_->setEnabled(!editing);
    createSessionButton_->setVisible(!editing);
    // Data events during the edit left the rows and title untouched, so both are rebuilt now.
    if (!editing) {
        refreshSessions();
        updateTitle();
    }
}

bool ObservingSessionsViewController::tableView_canEditRowAtIndexPath(int row) const
{
    // The range checks come first and short-circuit, so rows_ is never indexed with a bad row.
    return !pickerMode_ && row >= 0 && row < int(rows_.sessions.size()) &&
           rows_.sessions[size_t(row)]->isDataAvailable();
}

void ObservingSessionsViewController::tableView_commitEditingStyle_forRowAtIndexPath(int row)
{
    if (!tableView_canEditRowAtIndexPath(row)) return;
    const app::ZNPFObject::Ptr session = rows_.sessions[size_t(row)];
    // A session already marked as deleted gets no second removal request.
    if (session->isDeleted()) return;
    app::ZenitharaAppDelegate* delegate = delegate_;
    ShowActivity(delegate, true);
    QPointer<ObservingSessionsViewController> self(this);
    profile_.removeObservingSession_withBlock(session, [self, delegate](bool ok, const fnd::Error* error) {
        // As in creation, the indicator is turned off before self is checked, whatever the
        // outcome.
        ShowActivity(delegate, false);
        if (ok) {
            if (!self) return;
            self->updateTitle();
            // Runs during an edit too, unlike a refresh from a data event, because the deleted
            // session's row has to go.
            self->refreshSessions();
            return;
        }
        // A refusal without an error object still tells the user that nothing was deleted.
        kit::Utility::showAlertWithTitle_message(
            tr("Could Not Delete %1").arg(tr("Observing Session")),
            error ? QString::fromStdString(error->message) : tr("The session could not be deleted."));
    });
}

void ObservingSessionsViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    if (!pickerMode_) {
        info::ShowBarAction(this, editButton_, true);
        info::ShowBarAction(this, filterButton_, true);
    }
    info::ShowBarAction(this, doneAction_, true);
    // Picks up choices stored while another screen was in front, replacing the sort and filter
    // held here; the search text is kept.
    readStoredFilters(defaults_, sortType_, filters_);
    // Registered before the refresh below, which also covers changes made while the screen was
    // hidden and had no listener.
    profile_.addFetchedDataListener_forKeys(listener_, {app::UserProfile::kObservingSessionsKey});
    refreshSessions();
    updateTitle();
}

void ObservingSessionsViewController::hideEvent(QHideEvent* event)
{
    // Stops data events from rebuilding a hidden screen; the next showEvent registers the listener
    // again.
    profile_.removeFetchedDataListener_forKeys(listener_.get(), {app::UserProfile::kObservingSessionsKey});
    info::ShowBarAction(this, editButton_, false);
    info::ShowBarAction(this, filterButton_, false);
    info::ShowBarAction(this, doneAction_, false);
    KVViewController::hideEvent(event);
}

}  // namespace sessions
