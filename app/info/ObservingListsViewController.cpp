/*
 * Shows the profile's observing lists as a table and opens, creates, moves and removes them. The
 * rows are a snapshot: loadObservingLists() filters the profile's "observingLists" collection into
 * observingLists_, and Rows reads that vector directly, so a change to the vector must be followed
 * by a notice to the model. Moves and removals go to the profile or the record store first, and
 * the snapshot is then rebuilt or trimmed to match. The data listener is registered from
 * showEvent() to hideEvent(); its event rebuilds the rows except in edit mode, where
 * setEditing(false) does so later. A required object narrows the rows and makes the creating and
 * editing methods return early.
 */
#include "ObservingListsViewController.h"

#include "ChartViewController.h"
#include "InfoScreens.h"
#include "KVAlertController.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTableViewCellDelegate.h"
#include "ListRows.h"
#include "NavigationController.h"
#include "ObservingList.h"
#include "ObservingListViewController.h"
#include "SkyObjectDictionary.h"
#include "StaticObservingListsViewController.h"
#include "Utility.h"

#include <PFObjectUpdateListener.h>
#include <ProfileCollections.h>
#include <RunLoop.h>
#include <UserProfile.h>
#include <ZenitharaAppDelegate.h>

#include <QAction>
#include <QBoxLayout>
#include <QListView>
#include <QPointer>
#include <QPushButton>

namespace info {

namespace {

// The collection holds records of the base type; one of another class gives null, so callers test
// the result before using it.
std::shared_ptr<app::ObservingList> AsListObservingListsViewController(const app::ZNPFObject::Ptr& record)
{
    return std::dynamic_pointer_cast<app::ObservingList>(record);
}

}  // namespace

// One row per list: its title, its number of objects ("Fetching..." while its data is on the
// way) and its icon, highlighted while the chart shows the list.
class ObservingListsViewController::Rows : public ScreenRows {
public:
    explicit Rows(ObservingListsViewController* screen) : ScreenRows(screen), screen_(screen) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The table is flat: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : int(screen_->observingLists().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The row is checked against the vector's present size, because an index kept from before
        // a reload can lie past its end.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const std::shared_ptr<app::ObservingList> list =
            AsListObservingListsViewController(screen_->observingLists()[size_t(index.row())]);
        if (!list) return {};
        // Title, count and list name are read only once the list's data has arrived. Until then
        // the title is blank and the icon is not highlighted, while the disclosure mark shows
        // either way.
        const bool available = list->isDataAvailable();
        switch (role) {
        case Qt::DisplayRole: return available ? QString::fromStdString(list->title()) : QString();
        case kit::KVTableViewCellDelegate::kDetailRole:
            return available ? CountedText(list->count(), "%@ Object", "%@ Objects") : tr("Fetching...");
        case kit::KVTableViewCellDelegate::kAccessoryRole: return int(kit::KVTableViewCell::kDisclosureIndicator);
        case Qt::DecorationRole: {
            app::ChartViewController* controller = screen_->context_.model.controller();
            // The test stops at the first false part, so listName() is not called for a list still
            // being fetched, nor isListHighlighted() without a chart.
            return ListIcons::list(available && controller && controller->isListHighlighted(list->listName()));
        }
        default: return {};
        }
    }

private:
    ObservingListsViewController* screen_;
};

ObservingListsViewController::ObservingListsViewController(const InfoContext& context, QWidget* parent)
    : KVViewController(parent),
      context_(context),
      mainTable_(new QListView(this)),
      createListButton_(new QPushButton(tr("Create List"), this)),
      rows_(new Rows(this)),
      editButton_(new QAction(tr("Edit"), this)),
      refreshButton_(new QAction(tr("Refresh"), this)),
      doneAction_(nullptr)
{
    setObjectName("ObservingListsViewController");
    setHelpFilename("Observing Lists.html");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mainTable_->setObjectName("mainTable");
    mainTable_->setModel(rows_);
    mainTable_->setItemDelegate(new kit::KVTableViewCellDelegate(mainTable_));
    SetUpRowList(mainTable_, [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    // In edit mode Delete removes the current list, Alt+Up and Alt+Down move it.
    const auto editShortcut = [this](const QKeySequence& keys, std::function<void(int)> run) {
        auto* action = new QAction(mainTable_);
        action->setShortcut(keys);
        // The shortcut works only while the table itself has the focus, so these keys keep their
        // usual meaning in other widgets of the window.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, [this, run] {
            // The current row is read when the key is pressed, not when the shortcut is set up.
            // Outside edit mode, or with no current row, the key does nothing.
            if (editing_ && mainTable_->currentIndex().isValid()) run(mainTable_->currentIndex().row());
        });
        mainTable_->addAction(action);
    };
    editShortcut(QKeySequence::Delete, [this](int row) { tableView_commitEditingStyle_forRowAtIndexPath(row); });
    // No range check is needed here: Alt+Up on row 0 asks for a move to -1, and Alt+Down on the
    // last row for a move to the row count, and the move method refuses both.
    editShortcut(QKeySequence(Qt::ALT | Qt::Key_Up),
                 [this](int row) { tableView_moveRowAtIndexPath_toIndexPath(row, row - 1); });
    editShortcut(QKeySequence(Qt::ALT | Qt::Key_Down),
                 [this](int row) { tableView_moveRowAtIndexPath_toIndexPath(row, row + 1); });
    layout->addWidget(mainTable_, 1);
    createListButton_->setObjectName("createListButton");
    connect(createListButton_, &QPushButton::clicked, this, [this] { addListButtonTapped(); });
    layout->addWidget(createListButton_);

    editButton_->setObjectName("editButton");
    connect(editButton_, &QAction::triggered, this, [this] { setEditing(!editing_); });
    refreshButton_->setObjectName("refreshButton");
    refreshButton_->setShortcut(QKeySequence::Refresh);
    connect(refreshButton_, &QAction::triggered, this, [this] { refreshData(); });
    // A shortcut works only when its action belongs to a widget, so the action is added to the
    // screen itself.
    addAction(refreshButton_);
    doneAction_ = AddDoneAction(this, [this] { doneTouched(); });
    listener_ = std::make_shared<ScreenDataListener<ObservingListsViewController>>(this);
    loadObservingLists();
    updateTitle();
}

ObservingListsViewController::~ObservingListsViewController()
{
    // The profile was given the shared listener, which was made with a pointer to this screen, so
    // it has to be taken back before the screen is gone. hideEvent() cannot be relied on for this:
    // once the base destructors run, this class's override is no longer called.
    context_.profile.removeFetchedDataListener_forKeys(listener_.get(), {"observingListsComplete"});
}

// Null lifts the restriction and brings all the lists back.
void ObservingListsViewController::setRequiredObject(std::shared_ptr<app::SkyObjectDictionary> object)
{
    requiredObject_ = std::move(object);
    loadObservingLists();
    updateTitle();
}

// Takes a new snapshot in the profile's order. A row number kept from before the call may name
// another list afterwards, and callers for whom the number of lists may have changed call
// updateTitle() next.
void ObservingListsViewController::loadObservingLists()
{
    observingLists_.clear();
    for (const app::ZNPFObject::Ptr& record : context_.profile.collectionForKey("observingLists")) {
        const std::shared_ptr<app::ObservingList> list = AsListObservingListsViewController(record);
        if (!list || list->isDeleted()) continue;
        if (requiredObject_) {
            // A list still being fetched cannot be searched, so it is left out until a later
            // reload finds its data. After the first match the remaining entries are no longer
            // compared.
            bool holds = false;
            if (list->isDataAvailable())
                for (const app::SkyObjectDictionary::Ptr& entry : list->skyObjectsList())
                    holds = holds || (entry && entry->isEqualToSkyObject(requiredObject_.get()));
            if (!holds) continue;
        }
        observingLists_.push_back(record);
    }
    rows_->reload();
}

void ObservingListsViewController::updateTitle()
{
    if (requiredObject_) {
        // An object that does not resolve to an ID is titled with the name it carries for that
        // case.
        SkyObjectID id{};
        const std::string name = requiredObject_->getSkyObjectID(&id) ? kit::Utility::nameForObject_style(id, 1)
                                                                      : requiredObject_->getNameForInvalidObject();
        setWindowTitle(tr("Lists containing %1").arg(QString::fromStdString(name)));
    } else {
        setWindowTitle(CountedText(static_cast<long long>(observingLists_.size()), "%@ List", "%@ Lists"));
    }
    // The window takes the name only while this screen is on top of its stack; otherwise a reload
    // in the background would rename the window under the screen the user is looking at.
    if (ui::NavigationController* stack = NavigationControllerOf(this))
        if (stack->topViewController() == this) stack->window()->setWindowTitle(windowName());
}

QString ObservingListsViewController::windowName() const
{
    // The window is named for what it shows; the count stays the screen's own title.
    return requiredObject_ ? windowTitle() : tr("Observing Lists");
}

bool ObservingListsViewController::refusedForRequiredObject(const char* operation) const
{
    if (!requiredObject_) return false;
    qInfo("ObservingListsViewController: Calling %s when requiredObject != nil", operation);
    return true;
}

kit::KVAlertController* ObservingListsViewController::addListButtonTapped()
{
    kit::KVAlertController* sheet = kit::Utility::makeActionSheetWithTitle_message(tr("Observing Lists"), QString());
    kit::Utility::addCancelAlertAction_toAlert_handler(tr("Cancel"), sheet, nullptr);
    // The sheet's actions run later, when the screen may have been deleted; the QPointer is then
    // null and the choice does nothing.
    QPointer<ObservingListsViewController> self(this);
    kit::Utility::addAlertAction_toAlert_handler(tr("Create New List"), sheet, [self] {
        if (self) self->createListTouched();
    });
    kit::Utility::addAlertAction_toAlert_handler(tr("Import List"), sheet, [self] {
        if (self) self->browseRepository();
    });
    kit::Utility::showAlert(sheet);
    return sheet;
}

void ObservingListsViewController::createListTouched()
{
    // Nothing has been created or shown at this point, so a refusal leaves no trace but the log
    // line.
    if (refusedForRequiredObject("createListTouched")) return;
    const std::shared_ptr<app::ObservingList> list = app::ObservingList::create();
    const QString title = tr("Untitled List");
    list->setTitle(title.toStdString());
    app::ZenitharaAppDelegate* delegate = context_.delegate;
    if (delegate) delegate->showActivity(true);
    QPointer<ObservingListsViewController> self(this);
    app::records::AddObservingList(context_.profile, list, [self, title, delegate](bool ok, const fnd::Error* error) {
        // The activity display is ended before self is tested, so that it also stops when the
        // screen was closed during the save.
        if (delegate) delegate->showActivity(false);
        if (ok) {
            if (!self) return;
            self->loadObservingLists();
            self->updateTitle();
            // The new list comes last; it opens so that the user can name it.
            fnd::RunLoop::main().performAfter(kOpenNewListDelay, self.data(), "openNewList", [self] {
                // The screen and its rows are tested again because both can change during the
                // delay. The row is worked out when the timer fires: with four lists then, row 3
                // opens.
                if (self && !self->observingLists_.empty())
                    self->editObservingListAtIndexPath(int(self->observingLists_.size()) - 1);
            });
        } else if (error) {
            // This branch does not use self, so the failure is reported even when the screen is
            // gone.
            kit::Utility::showAlertWithTitle_message(tr("Could Not Create List with Name %1").arg(title),
                                                     QString::fromStdString(error->message));
        }
    });
}

void ObservingListsViewController::browseRepository()
{
    ui::NavigationController* stack = NavigationControllerOf(this);
    if (!stack) return;
    auto* repository = new StaticObservingListsViewController(context_);
    stack->pushViewController(repository);
}

// Returns null and opens nothing when the row is out of range, the list's data has not arrived or
// the screen is in no navigation stack. The new screen gets its list and row before it is pushed,
// so it is complete when first shown.
ObservingListViewController* ObservingListsViewController::editObservingListAtIndexPath(int row)
{
    if (row < 0 || row >= int(observingLists_.size())) return nullptr;
    const std::shared_ptr<app::ObservingList> list = AsListObservingListsViewController(observingLists_[size_t(row)]);
    ui::NavigationController* stack = NavigationControllerOf(this);
    if (!list || !list->isDataAvailable() || !stack) return nullptr;
    auto* screen = new ObservingListViewController(context_);
    screen->setObservingList(list);
    screen->setSearchRow(row);
    screen->setNeedsDone(true);
    stack->pushViewController(screen);
    return screen;
}

void ObservingListsViewController::tableView_didSelectRowAtIndexPath(int row)
{
    // In edit mode a chosen row does not open; the edit shortcuts act on the current row instead.
    if (editing_) return;
    editObservingListAtIndexPath(row);
}

bool ObservingListsViewController::refreshData()
{
    refreshing_ = app::UserProfile::loadCurrentUserDataForcingFullRefresh(true);
    // A load that has started keeps the action disabled until dataUpdatedWithEventKey() enables it
    // again. When none could start, it stays enabled for another try.
    refreshButton_->setEnabled(!refreshing_);
    return refreshing_;
}

// The key is ignored because the listener is registered for "observingListsComplete" alone. The
// refresh state is reset before the edit test, so a refresh that finishes during an edit still
// ends.
void ObservingListsViewController::dataUpdatedWithEventKey(const std::string&)
{
    refreshing_ = false;
    refreshButton_->setEnabled(true);
    // Rows are never rebuilt under an edit; leaving edit mode reads them again.
    if (editing_) return;
    loadObservingLists();
    updateTitle();
}

void ObservingListsViewController::doneTouched() { DismissScreen(this); }

void ObservingListsViewController::setEditing(bool editing)
{
    if (refusedForRequiredObject("setEditing")) return;
    if (editing == editing_) return;
    editing_ = editing;
    editButton_->setText(editing ? tr("End Edit") : tr("Edit"));
    // The first row is made current so that the edit shortcuts have a row to act on at once. An
    // empty table has no row 0 to select.
    if (editing && !observingLists_.empty()) {
        mainTable_->scrollToTop();
        mainTable_->setCurrentIndex(rows_->index(0));
    }
    // Creating a list ends in loadObservingLists(), which would rebuild the rows under the edit,
    // so the button is out of reach until the mode ends.
    createListButton_->setEnabled(!editing);
    createListButton_->setVisible(!editing);
    if (!editing) {
        loadObservingLists();
        updateTitle();
    }
}

bool ObservingListsViewController::tableView_canEditRowAtIndexPath(int row) const
{
    if (requiredObject_ || row < 0 || row >= int(observingLists_.size())) return false;
    // The record can be used without a null test: loadObservingLists() stores only records that
    // passed the cast to a list.
    return observingLists_[size_t(row)]->isDataAvailable();
}

void ObservingListsViewController::tableView_commitEditingStyle_forRowAtIndexPath(int row)
{
    if (refusedForRequiredObject("commitEditingStyle")) return;
    if (!tableView_canEditRowAtIndexPath(row)) return;
    const std::shared_ptr<app::ObservingList> list = AsListObservingListsViewController(observingLists_[size_t(row)]);
    if (!list || list->isDeleted()) return;
    QPointer<ObservingListsViewController> self(this);
    // The answer may come after the rows were rebuilt or the screen was closed. It therefore holds
    // the list itself and looks up its place again instead of trusting the row number.
    app::records::removeObservingList_withBlock(
        context_.profile, list, [self, list, model = &context_.model](bool ok, const fnd::Error* error) {
            // The answer is handed on before the tests below, so this also happens on failure and
            // without the screen.
            AnswerListRemoval(*model, list, ok, error);
            if (!ok || !self) return;
            for (size_t i = 0; i < self->observingLists_.size(); ++i)
                if (self->observingLists_[i] == list) {
                    // The vector is shortened first and the model told afterwards, with the row's
                    // old number: for row 2 of five, the vector holds four lists when removed(2)
                    // is called. If a reload has already dropped the list, the loop finds nothing
                    // and only the title is renewed.
                    self->observingLists_.erase(self->observingLists_.begin() + long(i));
                    self->rows_->removed(int(i));
                    break;
                }
            self->updateTitle();
        });
}

void ObservingListsViewController::tableView_moveRowAtIndexPath_toIndexPath(int from, int to)
{
    if (refusedForRequiredObject("moveRowAtIndex")) return;
    const int n = int(observingLists_.size());
    // Both rows must exist, but only the moved list needs its data; the row it moves to may still
    // be fetching.
    if (from == to || from < 0 || to < 0 || from >= n || to >= n || !tableView_canEditRowAtIndexPath(from)) return;
    // The rows are the profile's lists less those marked deleted: the move is made in the
    // profile's own collection, between the two lists' places there.
    app::UserProfile& profile = context_.profile;
    app::ZNPFObjectClass::List& all = profile.collectionForKey("observingLists");
    const auto place = [&all](const app::ZNPFObject::Ptr& record) {
        // A record that is not in the collection gives the collection's size, which the test below
        // turns into a refusal.
        return long(std::find(all.begin(), all.end(), record) - all.begin());
    };
    // With A, B (deleted), C and D in the profile, the rows are A, C and D. Moving row 2 to row 1
    // thus means place 3 to place 2 in the collection.
    const long source = place(observingLists_[size_t(from)]), target = place(observingLists_[size_t(to)]);
    if (source >= long(all.size()) || target >= long(all.size())) return;
    if (!profile.moveOrderedObjectFromIndex_toIndex_inArray(source, target, &all)) return;
    loadObservingLists();
    // The moved list becomes current again after the reload, so pressing the shortcut repeatedly
    // carries the same list on. The number of lists is unchanged, so the title needs no update.
    mainTable_->setCurrentIndex(rows_->index(to));
}

void ObservingListsViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    ShowBarAction(this, editButton_, true);
    ShowBarAction(this, doneAction_, true);
    // The listener is registered before the reload. The reload is needed because updates that
    // arrived while the screen was hidden were not heard.
    context_.profile.addFetchedDataListener_forKeys(listener_, {"observingListsComplete"});
    loadObservingLists();
    updateTitle();
}

void ObservingListsViewController::hideEvent(QHideEvent* event)
{
    // Undoes what showEvent() set up, so a hidden screen neither rebuilds its rows nor leaves its
    // actions in the bar.
    context_.profile.removeFetchedDataListener_forKeys(listener_.get(), {"observingListsComplete"});
    ShowBarAction(this, editButton_, false);
    ShowBarAction(this, doneAction_, false);
    KVViewController::hideEvent(event);
}

}  // namespace info
