/*
 * Shows one level of the observing lists at a time and passes picks and the back action on to the
 * repository, which alone holds the current level. The table model keeps no rows of its own, so
 * each change of level or finished query has to be followed by a reload of the model, and a change
 * of level by an update of the title and back button as well. Showing the screen starts the first
 * query. Queries and picks finish in callbacks that may come after the screen has been closed.
 */
#include "StaticObservingListsViewController.h"

#include "InfoScreens.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTableViewCellDelegate.h"
#include "ListRows.h"
#include "NavigationController.h"
#include "ObservingListRepository.h"
#include "Utility.h"

#include <ZenitharaAppDelegate.h>

#include <QAbstractListModel>
#include <QAction>
#include <QBoxLayout>
#include <QListView>
#include <QPointer>

namespace info {

// Reads straight through to the repository's current lists on each call. It gets no signal when
// they change, so the controller calls reload() after every step that may have replaced them.
class StaticObservingListsViewController::Rows : public QAbstractListModel {
public:
    Rows(app::ObservingListRepository& repository, QObject* parent)
        : QAbstractListModel(parent), repository_(repository)
    {}
    void reload()
    {
        // Nothing stands between the two calls because the repository already holds the new lists.
        // The pair only makes the attached views drop their old indexes and read the rows again.
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat list: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : int(repository_.currentLists().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // An index beyond the current level gets an empty answer instead of reading past the end
        // of the vector. With 3 lists, row 2 is the last one answered.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const app::StaticObservingList& record = *repository_.currentLists()[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(app::ObservingListRepository::rowTitle(record));
        case kit::KVTableViewCellDelegate::kDetailRole:
            return QString::fromStdString(app::ObservingListRepository::rowSubtitle(record));
        case Qt::DecorationRole:
            // Availability is tested before the group flag, so a record whose data is not there
            // yet shows the list icon even if it is a folder.
            return record.isDataAvailable() && record.isAGroup() ? ListIcons::folder() : ListIcons::list(false);
        case Qt::SizeHintRole: return QSize(0, kRowHeight);
        default: return {};
        }
    }

private:
    app::ObservingListRepository& repository_;
};

// Members are initialised in the order the header declares them. repository_ has to stay before
// rows_, because the model is built on *repository_. When no repository is passed, one is made
// from the context's profile.
StaticObservingListsViewController::StaticObservingListsViewController(
    const InfoContext& context, std::shared_ptr<app::ObservingListRepository> repository, QWidget* parent)
    : KVViewController(parent),
      context_(context),
      repository_(repository ? std::move(repository) : std::make_shared<app::ObservingListRepository>(context.profile)),
      mainTable_(new QListView(this)),
      rows_(new Rows(*repository_, this)),
      backButton_(new QAction(this)),
      doneAction_(nullptr)
{
    setObjectName("StaticObservingListsViewController");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mainTable_->setObjectName("mainTable");
    mainTable_->setModel(rows_);
    auto* delegate = new kit::KVTableViewCellDelegate(mainTable_);
    delegate->setSubtitleStyle(true);
    mainTable_->setItemDelegate(delegate);
    mainTable_->setWordWrap(true);
    SetUpRowList(mainTable_, [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    layout->addWidget(mainTable_);

    backButton_->setObjectName("backButton");
    backButton_->setText(QStringLiteral("‹"));
    connect(backButton_, &QAction::triggered, this, [this] { backTouched(); });
    doneAction_ = AddDoneAction(this, [this] { doneTouched(); });
    // The handler captures nothing of the screen, so the repository can still raise an alert after
    // the screen is gone.
    repository_->setAlert([](const std::string& title, const std::string& message) {
        kit::Utility::showAlertWithTitle_message(QString::fromStdString(title), QString::fromStdString(message));
    });
    // Sets the top-level title and hides the back button before the first show.
    updateBackButton();
}

StaticObservingListsViewController::~StaticObservingListsViewController() = default;

void StaticObservingListsViewController::refreshLists()
{
    app::ZenitharaAppDelegate* delegate = context_.delegate;
    // Passed on again before each query, since the connection may have changed. With no delegate
    // the repository is told it is online.
    repository_->setOffline(delegate && delegate->isOffline());
    querying_ = true;
    QPointer<StaticObservingListsViewController> self(this);
    // The repository outlives a screen closed while its query runs.
    std::shared_ptr<app::ObservingListRepository> keep = repository_;
    repository_->refreshLists([self, keep] {
        // The guarded pointer turns null when the screen is destroyed, and then there is no flag
        // or table left to update.
        if (!self) return;
        self->querying_ = false;
        self->rows_->reload();
    });
}

void StaticObservingListsViewController::tableView_didSelectRowAtIndexPath(int row)
{
    const auto& rows = repository_->currentLists();
    // Rows whose data is not available cannot be picked, and an out-of-range row is ignored.
    if (row < 0 || row >= int(rows.size()) || !rows[size_t(row)]->isDataAvailable()) return;
    // Read before selectRow, because opening a folder replaces the current lists and the same row
    // number may then mean another record.
    const bool folder = rows[size_t(row)]->isAGroup();
    app::ZenitharaAppDelegate* delegate = context_.delegate;
    // Only copying a list shows the activity sign. The callback clears it under the same
    // condition, so each show is matched by one hide.
    if (!folder && delegate) delegate->showActivity(true);
    QPointer<StaticObservingListsViewController> self(this);
    std::shared_ptr<app::ObservingListRepository> keep = repository_;
    repository_->selectRow(size_t(row), [self, keep, folder, delegate](bool) {
        // Done before the check on self, using the captured delegate, so the sign also goes away
        // if the screen was closed during the copy.
        if (!folder && delegate) delegate->showActivity(false);
        if (!self) return;
        self->mainTable_->clearSelection();
        // Picking a list leaves the level as it was, so only a folder needs its rows, title and
        // back button renewed. The result passed to the callback is not looked at.
        if (folder) {
            self->rows_->reload();
            self->updateBackButton();
        }
    });
}

void StaticObservingListsViewController::backTouched()
{
    // The repository has to leave the folder first, since the two calls below read its new state.
    repository_->backTouched();
    rows_->reload();
    updateBackButton();
}

void StaticObservingListsViewController::updateBackButton()
{
    // A directory name is present only inside a folder, so it decides both the title and whether
    // there is a way back.
    const bool inFolder = repository_->directoryName().has_value();
    setWindowTitle(inFolder ? QString::fromStdString(repository_->navigationTitle()) : tr("Observing List Repository"));
    backButton_->setVisible(inFolder);
    backButton_->setEnabled(inFolder);
    // This also runs from the constructor and from callbacks while the screen may be hidden.
    // Passing isVisible() keeps the button off the bar until the screen shows.
    if (inFolder)
        ShowBarAction(this, backButton_, isVisible());
    else
        ShowBarAction(this, backButton_, false);
}

void StaticObservingListsViewController::doneTouched() { DismissScreen(this); }

void StaticObservingListsViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    ShowBarAction(this, doneAction_, true);
    // Puts the back button on the bar again if the screen was hidden with a folder open. Qt
    // already reports the widget as visible inside showEvent.
    updateBackButton();
    // The query runs once, when the screen first shows.
    if (!queried_) {
        queried_ = true;
        refreshLists();
    }
}

void StaticObservingListsViewController::hideEvent(QHideEvent* event)
{
    // Both actions leave the bar with the screen, and showEvent brings them back.
    ShowBarAction(this, doneAction_, false);
    ShowBarAction(this, backButton_, false);
    KVViewController::hideEvent(event);
}

}  // namespace info
