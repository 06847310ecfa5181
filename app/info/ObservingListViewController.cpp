/*
 * Shows one observing list as a table with its name, notes, filter line and highlight switch, and
 * lets the user reorder, delete, observe, export and download its objects. refreshObjects reads
 * the sorted, filtered entries and their observations; reloadRows turns them into display rows,
 * row n of the model being entry n of sortedSkyObjects_. Deletions and moves change these copies
 * and set listChanged_; writeBackChanges, run from hideEvent, passes them to the list. While
 * editing_ or listChanged_ is set, profile updates do not replace the rows. Server calls and
 * delayed work capture a QPointer or plain values, not this.
 */
#include "ObservingListViewController.h"
#include "ChartModel.h"

#include "AppTheme.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "DSSViewerViewController.h"
#include "InfoScreens.h"
#include "KVLabel.h"
#include "KVSwitch.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "ObservingList.h"
#include "SkyObjectDictionary.h"
#include "SkyObjectObservation.h"
#include "SkyObjectResultDelegate.h"
#include "SkyObjectResultsModel.h"
#include "Utility.h"

#include <CloudFunction.h>
#include <PFObjectUpdateListener.h>
#include <ProfileCollections.h>
#include <RemoteConfig.h>
#include <RunLoop.h>
#include <URLCommands.h>
#include <URLSession.h>
#include <UserProfile.h>
#include <ZenitharaAppDelegate.h>

#include "CTelescope.h"
#include "KVAlertController.h"
#include "KVNavigationController.h"
#include "ListRows.h"
#include "SearchViewController.h"

#include <QAbstractListModel>
#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <cmath>

namespace info {

namespace {

QString EmptyListInstructions()
{
    return QObject::tr(
        "To add an object to an observing list:\n\n1) Select that object.\n2) Go to the Object "
        "Information screen.\n3) Add it to a list.\n\n\nAlternatively, you can quickly add an object "
        "to this list by tapping on the \"Add Object\" button below to search.");
}

// An unknown filter type gets the same text as type 0, no filter.
QString FilterText(int filterType)
{
    switch (filterType) {
    case 1: return QObject::tr("Showing objects observed in this list only");
    case 2: return QObject::tr("Objects not observed in this list");
    case 3: return QObject::tr("Objects not observed in any list");
    default: return QObject::tr("Showing all objects in this list");
    }
}

// Actions of the row menu whose screens this version does not have yet.
QString ObservationsUnavailable() { return QObject::tr("Observations are not available in this version yet."); }

// Decides only the wording of the row menu, "Push To Object" or "GoTo Object"; the action behind
// both is the same.
bool IsPushToMountObservingListViewController(int mountType)
{
    return mountType == 0 || mountType == 3 || mountType == 4;
}

// One set of services for the whole process, made from the defaults at first use and returned by
// reference so that setMailServices can replace it. A service may be an empty function, so the
// callers test it before calling.
ObservingListViewController::MailServices& Mail()
{
    static ObservingListViewController::MailServices services = ObservingListViewController::defaultMailServices();
    return services;
}

// Gives a reference to the pointer so that setSkySurveySession can write it. Null, the starting
// value, makes downloadDSSImages use the shared session.
net::URLSession*& SurveySession()
{
    static net::URLSession* session = nullptr;
    return session;
}

}  // namespace

// The rows, computed when the entries are read: texts, dimming, icon and accessory.
class ObservingListViewController::Rows : public QAbstractListModel {
public:
    // Holds finished values, so painting a row reads no entry and asks the chart nothing. A change
    // on the chart is seen here only after reloadRows has built the rows again.
    struct Row {
        QString name, detail;
        QImage icon;
        QColor colour;  // none: the theme's
        bool aboveHorizon = true;
        int accessory = SkyObjectResultDelegate::kDisclosure;
    };
    explicit Rows(QObject* parent) : QAbstractListModel(parent) {}
    // A reset makes the view forget its current row, which is why dataUpdatedWithEventKey looks it
    // up again afterwards.
    void reset(std::vector<Row> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    // Edit mode's changes, told to the view row by row (the view is never reset under an edit).
    void removeRowAt(int row)
    {
        // The erase has to stand between the begin and end calls, from which the view corrects its
        // current row and layout. The row must exist; the caller has checked it.
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
    }
    // The row ends up at index to. Moving 1 to 3 announces place 4; the erase then shifts rows 2
    // and 3 down by one, so inserting at 3 needs no correction. Moving 3 to 1 announces place 1.
    // from and to must differ, because Qt refuses to move a row onto itself.
    void moveRowTo(int from, int to)
    {
        // Qt names the place before which the row goes, in the rows as they are before the move.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        Row moved = std::move(rows_[size_t(from)]);
        rows_.erase(rows_.begin() + from);
        rows_.insert(rows_.begin() + to, std::move(moved));
        endMoveRows();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(rows_.size())) return {};
        const Row& r = rows_[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole: return r.name;
        case SkyObjectResultsModel::kDetailRole: return r.detail;
        case SkyObjectResultsModel::kAboveHorizonRole: return r.aboveHorizon;
        case SkyObjectResultsModel::kIconRole: return r.icon;
        case SkyObjectResultDelegate::kAccessoryRole: return r.accessory;
        case SkyObjectResultDelegate::kTextColorRole: return r.colour.isValid() ? QVariant(r.colour) : QVariant();
        default: return {};
        }
    }

private:
    std::vector<Row> rows_;
};

// Builds the widgets and connections only and reads no list. The rows come with showEvent or, on a
// visible screen, with setObservingList.
ObservingListViewController::ObservingListViewController(const InfoContext& context, QWidget* parent)
    : KVViewController(parent),
      context_(context),
      observingListNameLabel_(new kit::ElidingLabel(this)),
      observingListNameTF_(new QLineEdit(this)),
      descriptionNotesLabel_(new QLabel(tr("Description / Notes"), this)),
      observingListDescriptionTV_(new QPlainTextEdit(this)),
      highlightObjectsSwitch_(new kit::KVSwitch(this)),
      filterTypeLabel_(new QLabel(this)),
      emptyFooterView_(new QLabel(this)),
      mainTable_(new QListView(this)),
      moreButton_(new QPushButton(tr("More"), this)),
      addObjectButton_(new QPushButton(tr("Add Object"), this)),
      rows_(new Rows(this))
{
    setObjectName("ObservingListViewController");
    setWindowTitle(tr("Observing List"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName("genericHeaderView");
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 16, 8);
    auto* nameRow = new QHBoxLayout;
    observingListNameLabel_->setObjectName("observingListNameLabel");
    QFont nameFont = observingListNameLabel_->font();
    nameFont.setBold(true);
    nameFont.setPixelSize(kit::KVTableViewCell::kTextPixelSize + 2);
    observingListNameLabel_->setFont(nameFont);
    nameRow->addWidget(observingListNameLabel_, 1);
    observingListNameTF_->setObjectName("observingListNameTF");
    observingListNameTF_->setPlaceholderText(tr("Observing List Name"));
    kit::KVTextField::limitLength(observingListNameTF_);
    observingListNameTF_->hide();
    // editingFinished comes on Enter and again on loss of focus. textFieldDidEndEditing compares
    // with the stored title, so one edit is saved once.
    connect(observingListNameTF_, &QLineEdit::editingFinished, this, [this] { textFieldDidEndEditing(); });
    nameRow->addWidget(observingListNameTF_, 1);
    moreButton_->setObjectName("moreButton");
    connect(moreButton_, &QPushButton::clicked, this, [this] { moreTapped(); });
    nameRow->addWidget(moreButton_);
    headerLayout->addLayout(nameRow);
    descriptionNotesLabel_->setObjectName("descriptionNotesLabel");
    descriptionNotesLabel_->hide();
    headerLayout->addWidget(descriptionNotesLabel_);
    observingListDescriptionTV_->setObjectName("observingListDescriptionTV");
    observingListDescriptionTV_->setReadOnly(true);
    observingListDescriptionTV_->setMaximumHeight(72);
    observingListDescriptionTV_->setFrameShape(QFrame::NoFrame);
    // QPlainTextEdit has no editingFinished signal, so eventFilter watches for its loss of focus
    // instead.
    observingListDescriptionTV_->installEventFilter(this);
    headerLayout->addWidget(observingListDescriptionTV_);
    auto* switchRow = new QHBoxLayout;
    auto* switchLabel = new QLabel(tr("Highlight Objects In SkyChart"), header);
    switchLabel->setObjectName("highlightObjectsSwitchLabel");
    highlightObjectsSwitch_->setObjectName("highlightObjectsSwitch");
    switchRow->addWidget(switchLabel, 1);
    switchRow->addWidget(highlightObjectsSwitch_);
    headerLayout->addLayout(switchRow);
    auto* hint = new QLabel(tr("(Tap and Hold an Object For More Options)"), header);
    hint->setObjectName("tapAndHoldDescriptionLabel");
    headerLayout->addWidget(hint);
    filterTypeLabel_->setObjectName("filterTypeLabel");
    headerLayout->addWidget(filterTypeLabel_);
    layout->addWidget(header);
    // clicked is sent for a press by the user and, unlike toggled, not when code changes the
    // checked state. So bringing the switch in line with the chart does not start another
    // highlight.
    connect(highlightObjectsSwitch_, &QAbstractButton::clicked, this, [this](bool on) { highlightSwitchChanged(on); });

    mainTable_->setObjectName("mainTable");
    SkyObjectResultDelegate::setUpListView(mainTable_, rows_);
    mainTable_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mainTable_, &QListView::clicked, this,
            [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    connect(mainTable_, &QListView::activated, this,
            [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    connect(mainTable_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = mainTable_->indexAt(at);
        if (QMenu* menu = index.isValid() ? rowMenu(index.row()) : nullptr) {
            // rowMenu leaves the menu to its caller, and popup returns while the menu is still
            // open, so the menu has to delete itself when it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(mainTable_->viewport()->mapToGlobal(at));
        }
    });
    // In edit mode Delete removes the current row.
    auto* deleteRow = new QAction(tr("Delete"), mainTable_);
    deleteRow->setShortcut(QKeySequence::Delete);
    // Limits the key to the table having the focus, so Delete in the name or notes field still
    // erases text. The action must also be added to the table, below, for the shortcut to work.
    deleteRow->setShortcutContext(Qt::WidgetShortcut);
    connect(deleteRow, &QAction::triggered, this, [this] {
        if (editing_ && mainTable_->currentIndex().isValid())
            tableView_commitEditingStyle_forRowAtIndexPath(mainTable_->currentIndex().row());
    });
    mainTable_->addAction(deleteRow);
    layout->addWidget(mainTable_, 1);

    emptyFooterView_->setObjectName("emptyFooterView");
    emptyFooterView_->setWordWrap(true);
    emptyFooterView_->setMargin(24);
    emptyFooterView_->hide();
    // Has the same stretch as the table. reloadRows shows just one of the two, which then takes
    // the whole middle of the screen.
    layout->addWidget(emptyFooterView_, 1);

    addObjectButton_->setObjectName("addObjectButton");
    connect(addObjectButton_, &QPushButton::clicked, this, [this] { addObjectTouched(); });
    layout->addWidget(addObjectButton_);

    // The bar: Edit, and the filter and sort screen.
    editButton_ = new QAction(tr("Edit"), this);
    editButton_->setObjectName("editButton");
    connect(editButton_, &QAction::triggered, this, [this] { setEditing(!editing_); });
    // The doubled ampersand is shown as one; a single one would be read as the mark of a keyboard
    // mnemonic.
    filterButton_ = new QAction(tr("Filter && Sort"), this);
    filterButton_->setObjectName("filterButton");
    connect(filterButton_, &QAction::triggered, this, [this] { showFiltersView(); });
    // Only made here: showEvent registers it with the profile and hideEvent takes it off, so a
    // hidden screen is not updated.
    listener_ = std::make_shared<ScreenDataListener<ObservingListViewController>>(this);
}

// When a visible widget is destroyed, the base destructor no longer reaches this class's
// hideEvent, so the listener is taken off here as well.
ObservingListViewController::~ObservingListViewController()
{
    context_.profile.removeFetchedDataListener_forKeys(listener_.get(), {"observingListsComplete"});
}

// Deletions and moves still pending belong to the former list and are dropped with the flag. A
// hidden screen waits for showEvent, which reads the new list because the flag is clear.
void ObservingListViewController::setObservingList(std::shared_ptr<app::ObservingList> list)
{
    observingList_ = std::move(list);
    listChanged_ = false;
    if (isVisible()) refreshObjects();
}

// The Done action is made on the first call with true and then kept, so repeated calls add no
// second one. showEvent puts it on the bar.
void ObservingListViewController::setNeedsDone(bool on)
{
    needsDone_ = on;
    if (on && !doneAction_) doneAction_ = AddDoneAction(this, [this] { doneTouched(); });
}

// Replaces sortedSkyObjects_ with a fresh reading, which would lose deletions and moves not yet
// written back, so callers first test listChanged_ or have cleared it. The observations are read
// before reloadRows, which needs them for the check marks. Without a list both are empty.
void ObservingListViewController::refreshObjects()
{
    sortedSkyObjects_ =
        observingList_ ? observingList_->sortedAndFilteredObjects(context_.profile) : app::ObservingListBase::Entries{};
    observations_ = observingList_ ? observingList_->getObservations(context_.profile) : app::ZNPFObjectClass::List{};
    reloadRows();
}

// Builds the rows from the entries already held and does not read the list again, so it can also
// run while changes wait to be written back. It then brings the header, the footer and the switch
// up to date.
void ObservingListViewController::reloadRows()
{
    CSkyChart* chart = ChartOf(context_.model);
    const SkyObjectID* selected = chart ? &chart->selectedObjectID() : nullptr;
    std::vector<Rows::Row> rows;
    rows.reserve(sortedSkyObjects_.size());
    for (const app::SkyObjectDictionary::Ptr& entry : sortedSkyObjects_) {
        Rows::Row row;
        const bool observed =
            entry && app::ObservingListBase::findObservationFor_inObservations(entry.get(), observations_);
        // A starting value: when the object is also the chart's selection, the selection mark set
        // further down replaces the check mark.
        row.accessory = observed ? SkyObjectResultDelegate::kCheckmark : SkyObjectResultDelegate::kDisclosure;
        SkyObjectID id{};
        bool written = false;
        // Taken before validation, because revalidateFull, which runs only for an entry not valid
        // as it stands, can give the entry a new place. Comparing afterwards shows whether it did.
        const std::string placeBefore = entry ? entry->placeKey() : std::string();
        const bool valid = entry && (entry->isValid() || entry->revalidateFull(&written)) && entry->getSkyObjectID(&id);
        // An entry found again elsewhere must reach the stored list.
        if (entry && entry->placeKey() != placeBefore) listChanged_ = true;
        if (valid) {
            row.name = QString::fromStdString(kit::Utility::nameForObject_style(id, 1));
            // An object known by neither a name nor a number here keeps the entry's stored name.
            if (row.name.isEmpty()) row.name = QString::fromStdString(entry->getNameForInvalidObject());
            if (chart) {
                // Zeroed, so the detail stays empty when no summary is written. A result of 1
                // means the object is above the horizon, and only the first line of the text is
                // shown. Without a chart the row keeps its default and is not dimmed.
                char summary[256] = {};
                row.aboveHorizon =
                    chart->objectInfo().getObjectSummaryForID(&id, summary, sizeof summary, false, true, false) == 1;
                row.detail = QString::fromUtf8(summary).section('\n', 0, 0);
                row.icon = SkyObjectResultsModel::iconFor(chart, &id);
            }
            // All four numbers must agree for the entry to be the chart's selection; the horizon
            // then decides between the two selection marks.
            if (selected && id.file == selected->file && id.region == selected->region && id.index == selected->index &&
                id.catalogNumber == selected->catalogNumber)
                row.accessory = row.aboveHorizon ? SkyObjectResultDelegate::kSelectedVisible
                                                 : SkyObjectResultDelegate::kSelectedNotVisible;
        } else if (entry) {
            // An entry that could not be found again still shows its stored name and place, set
            // apart by colour. In night vision the theme's tint takes the place of orange.
            row.name = tr("[Unrecognized] %1").arg(QString::fromStdString(entry->getNameForInvalidObject()));
            row.colour = kit::AppTheme::isNightVision() ? kit::AppTheme::defaultTintColor() : QColor(255, 165, 0);
            row.detail = SkyObjectResultsModel::storedPlaceText(chart, entry->parseDict());
        }
        // Even a null entry adds its blank row. Leaving it out would shift the later rows against
        // sortedSkyObjects_, and a tap would act on the wrong object.
        rows.push_back(std::move(row));
    }
    rows_->reset(std::move(rows));

    const std::string title = observingList_ ? observingList_->title() : std::string();
    observingListNameLabel_->setText(QString::fromStdString(title).toUpper());
    // A reload can come in the middle of editing, as when the last row is deleted, and must not
    // overwrite a name being typed.
    if (!editing_) observingListNameTF_->setText(QString::fromStdString(title));
    const std::string notes = observingList_ ? observingList_->listDescription() : std::string();
    // Text being typed is left alone. Once the focus has gone, textViewDidEndEditing has stored
    // the edited notes, so setting the stored text loses nothing.
    if (!observingListDescriptionTV_->hasFocus())
        observingListDescriptionTV_->setPlainText(QString::fromStdString(notes));
    const int filter = observingList_ ? observingList_->filterType(context_.defaults) : 0;
    filterTypeLabel_->setText(QString("( %1 )").arg(FilterText(filter)));
    QPalette palette = filterTypeLabel_->palette();
    palette.setColor(QPalette::WindowText, kit::AppTheme::themeHighlightColor());
    filterTypeLabel_->setPalette(palette);
    // An empty list shows how to fill it; an empty result of a filter shows a blank space.
    const bool empty = sortedSkyObjects_.empty();
    mainTable_->setVisible(!empty);
    emptyFooterView_->setVisible(empty);
    emptyFooterView_->setText(filter == 0 ? EmptyListInstructions() : QString());
    // Must follow the setting of the notes, because it decides from the text in the view whether
    // the notes are shown.
    updateEditControls();
    updateHighlightSwitchState();
}

void ObservingListViewController::updateEditControls()
{
    // Not editing, the notes show only when there are some.
    const bool hasNotes = !observingListDescriptionTV_->toPlainText().isEmpty();
    descriptionNotesLabel_->setVisible(editing_);
    observingListDescriptionTV_->setVisible(editing_ || hasNotes);
    observingListDescriptionTV_->setReadOnly(!editing_);
    observingListNameTF_->setVisible(editing_);
    observingListNameLabel_->setVisible(!editing_);
    moreButton_->setEnabled(!editing_);
    addObjectButton_->setVisible(!editing_);
    editButton_->setText(editing_ ? tr("End Edit") : tr("Edit"));
}

// The state is asked of the chart by the list's name and not kept here, so the switch follows
// highlights set elsewhere whenever the rows are reloaded. Without a chart or a list it is off.
void ObservingListViewController::updateHighlightSwitchState()
{
    app::ChartViewController* controller = context_.model.controller();
    highlightObjectsSwitch_->setOn(observingList_ && controller &&
                                   controller->isListHighlighted(observingList_->listName()));
}

void ObservingListViewController::highlightSwitchChanged(bool on) { highlightList(on); }

void ObservingListViewController::highlightList(bool on)
{
    app::ChartViewController* controller = context_.model.controller();
    if (!controller || !observingList_) return;
    // An empty name takes the highlight off.
    controller->highlightList(on ? observingList_->listName() : std::string());
    // A highlight the chart did not take puts the switch back.
    updateHighlightSwitchState();
}

// Saves the sort type only when it differs, so a call with the present type is a plain refresh.
// dataUpdatedWithEventKey uses it that way.
void ObservingListViewController::sortBy(int sortType)
{
    if (observingList_ && observingList_->sortType() != sortType) {
        observingList_->setSortType(sortType);
        observingList_->persistForUserProfile_withBlock(context_.profile, nullptr);
    }
    // Rows changed in edit mode stay as they are until they are written back.
    if (!listChanged_) refreshObjects();
}

void ObservingListViewController::showEditAlert()
{
    kit::Utility::showAlertWithTitle_message(tr("Edit List"),
                                             tr("Please switch to showing all objects before editing this list."));
}

// Starting is refused under a filter: the rows are then only part of the list, and
// writeBackChanges would pass that part on as the whole.
void ObservingListViewController::setEditing(bool editing)
{
    if (editing && observingList_ && observingList_->filterType(context_.defaults) != 0) {
        showEditAlert();
        return;
    }
    // showEvent and hideEvent call this with false whatever the state; when nothing changes,
    // nothing is saved or redrawn.
    if (editing == editing_) return;
    // Leaving edit mode ends the editing of the name and the notes first.
    if (!editing) {
        // Both return early once editing_ is false, so they have to run before it is cleared.
        // Hiding the name field afterwards may send editingFinished once more, which then does
        // nothing.
        textFieldDidEndEditing();
        textViewDidEndEditing();
    }
    editing_ = editing;
    updateEditControls();
    if (editing) observingListNameTF_->setFocus();
    // A data update that came while editing runs now.
    if (!editing && updateWaiting_) {
        // Cleared first, so the update runs once. If deletions or moves are still to be written
        // back, the call below returns at its own listChanged_ test and the rows stay.
        updateWaiting_ = false;
        dataUpdatedWithEventKey("observingListsComplete");
    }
}

// The title is saved as soon as the field is left; it does not wait for writeBackChanges and does
// not touch listChanged_, which concerns the rows. The label shows capitals while the title is
// stored as typed: "Spring tour" appears as "SPRING TOUR".
void ObservingListViewController::textFieldDidEndEditing()
{
    if (!observingList_ || !editing_) return;
    const std::string typed = observingListNameTF_->text().toStdString();
    observingListNameLabel_->setText(observingListNameTF_->text().toUpper());
    if (typed == observingList_->title()) return;
    observingList_->setTitle(typed);
    observingList_->persistForUserProfile_withBlock(context_.profile, nullptr);
}

// Reached from eventFilter when the notes lose the focus and again from setEditing. The comparison
// with the stored notes keeps the second call from saving once more.
void ObservingListViewController::textViewDidEndEditing()
{
    if (!observingList_ || !editing_) return;
    const std::string notes = observingListDescriptionTV_->toPlainText().toStdString();
    if (notes == observingList_->listDescription()) return;
    observingList_->setListDescription(notes);
    observingList_->persistForUserProfile_withBlock(context_.profile, nullptr);
}

bool ObservingListViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == observingListDescriptionTV_ && event->type() == QEvent::FocusOut) textViewDidEndEditing();
    // The event is only watched, not consumed: the notes view still has to handle its own loss of
    // focus.
    return KVViewController::eventFilter(watched, event);
}

// The Delete key and the row menu both end here. The entry and its display row are removed
// together to keep the numbering equal, while the list itself keeps the object until
// writeBackChanges.
void ObservingListViewController::tableView_commitEditingStyle_forRowAtIndexPath(int row)
{
    if (observingList_ && observingList_->filterType(context_.defaults) != 0) {
        showEditAlert();
        return;
    }
    if (row < 0 || row >= int(sortedSkyObjects_.size())) return;
    sortedSkyObjects_.erase(sortedSkyObjects_.begin() + row);
    rows_->removeRowAt(row);
    listChanged_ = true;
    // With the last row gone the table has to give way to the instructions, which reloadRows takes
    // care of. Before that, removing the one row is enough.
    if (sortedSkyObjects_.empty()) reloadRows();
    if (app::ChartViewController* controller = context_.model.controller()) controller->refreshHighlightedList();
}

void ObservingListViewController::tableView_moveRowAtIndexPath_toIndexPath(int from, int to)
{
    const int n = int(sortedSkyObjects_.size());
    // Equal indexes stop here because moveRowTo cannot take them.
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    // A move gives the list its own order: the one shown now.
    if (observingList_ && observingList_->sortType() != 0) observingList_->setSortType(0);
    // The entries and the display rows get the same pair of indexes and must end in the same
    // order, or a tap would open another object than the one shown.
    app::UserProfile::moveOrderedObjectFromIndex_toIndex_inArray(from, to, &sortedSkyObjects_);
    rows_->moveRowTo(from, to);
    listChanged_ = true;
}

// Passes sortedSkyObjects_ on as the whole list, so it does nothing under a filter. That test is
// needed although editing is refused there, because reloadRows also sets listChanged_ when it
// finds an entry at a new place. In that case the flag stays set.
void ObservingListViewController::writeBackChanges()
{
    if (!observingList_ || !listChanged_ || observingList_->filterType(context_.defaults) != 0) return;
    observingList_->repopulateObservingListWithOrderedArray(sortedSkyObjects_);
    listChanged_ = false;
    observations_ = observingList_->getObservations(context_.profile);
    // The chart's highlight is drawn again from the stored entries.
    app::ChartViewController* controller = context_.model.controller();
    if (controller && controller->isListHighlighted(observingList_->listName()))
        controller->highlightList(observingList_->listName());
}

// The test in front of the row actions: false for a row out of range, a null entry or an
// unrecognized object, and id must not be used then. Unlike reloadRows it does not try to validate
// the entry again.
bool ObservingListViewController::entryID(int row, SkyObjectID* id) const
{
    if (row < 0 || row >= int(sortedSkyObjects_.size())) return false;
    const app::SkyObjectDictionary::Ptr& entry = sortedSkyObjects_[size_t(row)];
    return entry && entry->isValid() && entry->getSkyObjectID(id);
}

// In edit mode a tap does nothing. An unrecognized object has no information screen to open, so
// the user gets an alert instead.
void ObservingListViewController::tableView_didSelectRowAtIndexPath(int row)
{
    if (row < 0 || row >= int(sortedSkyObjects_.size()) || editing_) return;
    mainTable_->clearSelection();
    SkyObjectID id{};
    if (!entryID(row, &id)) {
        kit::Utility::showUnrecognizedAlert();
        return;
    }
    showInfoForObjectAtIndexPath(row);
}

void ObservingListViewController::selectObjectForIndexPath(int row)
{
    SkyObjectID id{};
    app::ChartViewController* controller = context_.model.controller();
    if (!entryID(row, &id) || !controller || !controller->pSkyChart()) return;
    controller->pSkyChart()->setSelectedObject(&id);
}

void ObservingListViewController::showInfoForObjectAtIndexPath(int row)
{
    SkyObjectID id{};
    if (!entryID(row, &id)) return;
    // The information screen selects the object on the chart and tells the chart screen.
    PushObjectInfo(context_, this, id, nullptr, false);
}

void ObservingListViewController::centerObjectAtIndexPath(int row)
{
    SkyObjectID id{};
    app::ChartViewController* controller = context_.model.controller();
    if (!entryID(row, &id) || !controller) return;
    controller->centerObject_withAnimation(id, true);
    // Closes the screen so that the chart and the centred object come into view.
    doneTouched();
}

// True also implies that there is a chart, which rowMenu relies on when it reads the telescope's
// state without a null test.
bool ObservingListViewController::wantsGoToItem() const
{
    CSkyChart* chart = ChartOf(context_.model);
    return chart && chart->telescopeIsOpen() && chart->telescopeProtocol() != ChartTelescope::kPhoneDock;
}

void ObservingListViewController::goToObjectAtIndexPath(int row)
{
    SkyObjectID id{};
    if (!wantsGoToItem() || !entryID(row, &id)) return;
    selectObjectForIndexPath(row);
    // The object is taken now: a second later the telescope goes to it, even when the selection
    // has moved on in the meantime.
    fnd::RunLoop::main().performAfter(kGoToDelay, nullptr, "observingListGoTo", [id, model = &context_.model] {
        // The screen is being closed while the delay runs, so the lambda holds the id by value and
        // the model's address, not this. The controller is asked for again here, because the chart
        // may have gone in the meantime.
        app::ChartViewController* controller = model->controller();
        CSkyChart* chart = controller ? controller->pSkyChart() : nullptr;
        if (!chart) return;
        chart->setSelectedObject(&id);
        controller->slewScope();
    });
    doneTouched();
}

// Makes a record for the object, saves it and opens it only after the save has succeeded. Nothing
// is started without an open action, since the new record could not be shown.
void ObservingListViewController::createObservationForObjectAtIndexPath(int row)
{
    app::ChartViewController* controller = context_.model.controller();
    SkyObjectID id{};
    if (!controller || !entryID(row, &id) || !CurrentObservationActions().open) return;
    const std::shared_ptr<app::SkyObjectObservation> observation =
        controller->createNewObservationFor_observingList(sortedSkyObjects_[size_t(row)], observingList_);
    if (!observation) return;
    const std::string name = kit::Utility::nameForObject_style(id, 4);
    app::ZenitharaAppDelegate* delegate = context_.delegate;
    if (delegate) delegate->showActivity(true);
    // Weak, because the save may end after the screen is gone. The chart's highlight is still
    // refreshed then; only the opening of the record is left out.
    QPointer<ObservingListViewController> self(this);
    app::records::AddRecord(
        context_.profile, observation,
        [self, observation, name, delegate, model = &context_.model](bool ok, const fnd::Error* error) {
            // Ends the activity display begun before the save, on success and on failure alike, so
            // it is not left running.
            if (delegate) delegate->showActivity(false);
            if (ok) {
                if (app::ChartViewController* chart = model->controller()) chart->refreshHighlightedList();
                if (self && CurrentObservationActions().open) CurrentObservationActions().open(self, observation);
            } else if (error) {
                kit::Utility::showAlertWithTitle_message(
                    tr("Could Not Create Observation For %1").arg(QString::fromStdString(name)),
                    QString::fromStdString(error->message));
            }
        });
}

// A single observation opens directly and several open as a list; with none, nothing happens. The
// observations are those read by the last refreshObjects or writeBackChanges.
void ObservingListViewController::editObservationForObjectAtIndexPath(int row)
{
    if (row < 0 || row >= int(sortedSkyObjects_.size())) return;
    const app::ZNPFObjectClass::List found =
        app::ObservingListBase::findObservationsFor_inObservations(sortedSkyObjects_[size_t(row)].get(), observations_);
    const ObservationActions& observing = CurrentObservationActions();
    if (found.size() == 1 && observing.open)
        observing.open(this, found.front());
    else if (found.size() > 1 && observing.showList)
        observing.showList(this, found);
}

// Gives null for a row without a usable object, so such rows have no menu. The caller must delete
// the menu. Its actions keep the row number and not the object, so the menu is of no use once the
// rows have changed.
QMenu* ObservingListViewController::rowMenu(int row)
{
    SkyObjectID id{};
    if (!entryID(row, &id)) return nullptr;
    auto* menu = new QMenu(this);
    menu->addAction(tr("Show Object Info"), this, [this, row] { showInfoForObjectAtIndexPath(row); });
    // Observations open the sessions folder's screens; without them the entries are disabled.
    const ObservationActions& observing = CurrentObservationActions();
    QAction* create =
        menu->addAction(tr("Create Observation"), this, [this, row] { createObservationForObjectAtIndexPath(row); });
    create->setEnabled(bool(observing.open));
    if (!observing.open) create->setToolTip(ObservationsUnavailable());
    const app::SkyObjectDictionary* entry = sortedSkyObjects_[size_t(row)].get();
    // The count picks both the wording and the action that must be present: one observation needs
    // open, two or more need showList.
    const size_t observed = app::ObservingListBase::findObservationsFor_inObservations(entry, observations_).size();
    if (observed > 0) {
        QAction* view = menu->addAction(observed > 1 ? tr("View/Edit Observations") : tr("View/Edit Observation"), this,
                                        [this, row] { editObservationForObjectAtIndexPath(row); });
        view->setEnabled(observed > 1 ? bool(observing.showList) : bool(observing.open));
        if (!view->isEnabled()) view->setToolTip(ObservationsUnavailable());
    }
    // QMenu does not show its actions' tooltips unless told to; without this the reason for a
    // disabled entry would stay unseen.
    menu->setToolTipsVisible(true);
    app::ChartViewController* controller = context_.model.controller();
    // Changes only the wording, "Locate Object" or "Center Object"; the same method runs for both.
    const bool pointing =
        app::ChartViewController::compassOrGyroOn() || (controller && controller->isLumisightModeActive());
    menu->addAction(pointing ? tr("Locate Object") : tr("Center Object"), this,
                    [this, row] { centerObjectAtIndexPath(row); });
    if (wantsGoToItem()) {
        CTelescope* scope = ChartOf(context_.model)->telescopeState().device;
        // Without a device the entry reads "GoTo Object".
        const bool pushTo = scope && IsPushToMountObservingListViewController(scope->mountType);
        menu->addAction(pushTo ? tr("Push To Object") : tr("GoTo Object"), this,
                        [this, row] { goToObjectAtIndexPath(row); });
    }
    if (editing_) {
        menu->addSeparator();
        const int n = int(sortedSkyObjects_.size());
        // A row gets only the moves it has room for: with three rows, row 0 offers Move Down, row
        // 1 both and row 2 Move Up. A single row can only be deleted.
        if (row > 0)
            menu->addAction(tr("Move Up"), this,
                            [this, row] { tableView_moveRowAtIndexPath_toIndexPath(row, row - 1); });
        if (row + 1 < n)
            menu->addAction(tr("Move Down"), this,
                            [this, row] { tableView_moveRowAtIndexPath_toIndexPath(row, row + 1); });
        menu->addAction(tr("Delete"), this, [this, row] { tableView_commitEditingStyle_forRowAtIndexPath(row); });
    }
    return menu;
}

// Builds the real menu and throws it away, so the titles follow the same conditions as the menu
// the user sees. A row without a menu gives an empty list.
QStringList ObservingListViewController::rowMenuTitles(int row)
{
    QStringList titles;
    if (QMenu* menu = rowMenu(row)) {
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) titles << action->text();
        // This menu is never shown, so it would not delete itself on closing.
        delete menu;
    }
    return titles;
}

kit::KVAlertController* ObservingListViewController::moreTapped()
{
    const QString title = observingList_ ? QString::fromStdString(observingList_->title()) : QString();
    kit::KVAlertController* sheet = kit::Utility::makeActionSheetWithTitle_message(title, QString());
    kit::Utility::addCancelAlertAction_toAlert_handler(tr("Cancel"), sheet, nullptr);
    // The handlers run when the user picks an entry, by which time the screen may be gone, so they
    // hold it weakly.
    QPointer<ObservingListViewController> self(this);
    QAbstractButton* download =
        sheet->addAction(tr("Download DSS Images"), kit::KVAlertController::ActionStyle::Default, [self] {
            if (self) self->downloadDSSImages();
        });
    // A running download keeps the entry disabled; downloadDSSImages makes the same test for calls
    // that come another way.
    download->setEnabled(!downloading_);
    kit::Utility::addAlertAction_toAlert_handler(tr("Email List"), sheet, [self] {
        if (self) self->emailActionButtonTouched();
    });
    kit::Utility::addAlertAction_toAlert_handler(tr("Save List…"), sheet, [self] {
        if (self) self->saveListTouched();
    });
    kit::Utility::addDestructiveAlertAction_toAlert_handler(tr("Delete List"), sheet, [self] {
        if (self) self->deleteListTouched();
    });
    kit::Utility::showAlert(sheet);
    return sheet;
}

void ObservingListViewController::setSkySurveySession(net::URLSession* session) { SurveySession() = session; }

// Gathers the requests first and then passes them on as one batch. Rows without a usable object
// and objects for which there is no request are left out, so the total can be smaller than the
// number of rows.
void ObservingListViewController::downloadDSSImages()
{
    if (downloading_) return;
    // Square fields: the viewer shows a cached photograph of an object whatever its shape.
    constexpr double kFieldView = 400;
    std::vector<SkySurveyRequest> requests;
    for (int row = 0; row < int(sortedSkyObjects_.size()); ++row) {
        SkyObjectID id{};
        if (!entryID(row, &id)) continue;
        if (auto request = DSSViewerViewController::getInfoForDSSDownload(context_.defaults, ChartOf(context_.model),
                                                                          id, QSizeF(kFieldView, kFieldView)))
            requests.push_back(std::move(*request));
    }
    // Built at the first download and kept, only hidden on Close; later downloads set its texts
    // anew.
    if (!downloadPanel_) {
        downloadPanel_ = new QWidget(this);
        downloadPanel_->setObjectName("downloadPanel");
        auto* panelLayout = new QHBoxLayout(downloadPanel_);
        panelLayout->setContentsMargins(16, 8, 16, 8);
        auto* titles = new QVBoxLayout;
        auto* title = new QLabel(tr("Downloading DSS Images"), downloadPanel_);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        titles->addWidget(title);
        downloadProgressLabel_ = new QLabel(downloadPanel_);
        downloadProgressLabel_->setObjectName("downloadProgressLabel");
        titles->addWidget(downloadProgressLabel_);
        panelLayout->addLayout(titles, 1);
        downloadActionButton_ = new QPushButton(downloadPanel_);
        downloadActionButton_->setObjectName("downloadActionButton");
        connect(downloadActionButton_, &QPushButton::clicked, this, [this] { downloadActionButtonTouched(); });
        panelLayout->addWidget(downloadActionButton_);
        if (auto* box = qobject_cast<QBoxLayout*>(layout())) box->addWidget(downloadPanel_);
    }
    // The flags and texts are set before the batch is made, so a callback that came at once would
    // find the panel ready and its text would not be overwritten.
    downloading_ = true;
    downloadCancelled_ = false;
    downloadOverflowed_ = false;
    const int total = int(requests.size());
    downloadProgressLabel_->setText(tr("%1 of %2").arg(0).arg(total));
    downloadActionButton_->setText(tr("Cancel"));
    downloadPanel_->show();
    net::URLSession& session = SurveySession() ? *SurveySession() : net::URLSession::shared();
    batchDownload_ = std::make_unique<SkySurveyBatchDownload>(
        session, context_.defaults, std::move(requests),
        [this](const SkySurveyBatchDownload::Status& status) {
            // After Cancel downloading_ is already false, and a late progress report must not
            // replace "Cancelling...".
            if (downloading_) downloadProgressLabel_->setText(tr("%1 of %2").arg(status.done).arg(status.total));
        },
        [this](const SkySurveyBatchDownload::Status& status) {
            // Turns the panel's button from Cancel into Close, since downloadActionButtonTouched
            // goes by this flag.
            downloading_ = false;
            downloadOverflowed_ = status.overflowed;
            QString text;
            // A cancelled batch says so even when the cache was also full. With 12 fetched and 2
            // failed in a batch that ran to its end, the untranslated text is "12 image(s)
            // downloaded, 2 could not be downloaded".
            if (status.cancelled)
                text = tr("Cancelled: %n image(s) downloaded", nullptr, status.fetched);
            else if (status.overflowed)
                text = tr("The image cache is full: %n image(s) downloaded", nullptr, status.fetched);
            else
                text = tr("%n image(s) downloaded", nullptr, status.fetched);
            if (status.failed > 0) text += tr(", %n could not be downloaded", nullptr, status.failed);
            downloadProgressLabel_->setText(text);
            downloadActionButton_->setText(tr("Close"));
        });
}

// The one button has two meanings. While a download runs, a press asks the batch to stop and
// leaves the panel open for the closing report; otherwise it drops the batch and hides the panel.
void ObservingListViewController::downloadActionButtonTouched()
{
    if (downloading_) {
        downloading_ = false;
        downloadCancelled_ = true;
        downloadProgressLabel_->setText(tr("Cancelling..."));
        if (batchDownload_) batchDownload_->cancel();
        return;
    }
    batchDownload_.reset();
    if (downloadPanel_) downloadPanel_->hide();
}

void ObservingListViewController::setMailServices(MailServices services) { Mail() = std::move(services); }

std::string ObservingListViewController::attachmentName(const std::string& title)
{
    // The extension is added first, so safeFileName works on the whole file name and not on the
    // title alone.
    return app::MailComposer::safeFileName(title + ".skylist");
}

std::string ObservingListViewController::mailBody(const std::string& portalURL, const fnd::UserDefaults& defaults)
{
    const QString portal = QString::fromStdString(portalURL);
    QString host = QUrl(portal).host();
    // QUrl finds no host in an address without a scheme or in an empty one; the account's web host
    // is then shown as the text of the link.
    if (host.isEmpty()) host = QString::fromStdString(app::URLCommands::accountWebHost(defaults));
    // The address and host are escaped because they go into HTML, one of them inside a quoted
    // attribute. They are filled in by the two-argument arg, which works in one pass, so a "%20"
    // in the address is not taken for the place %2.
    return tr("Tap the .skylist item below to import it into Zenithara and be sure to visit %1 for more import, "
              "export and sharing options.")
        .arg(QString("<a href=\"%1\">%2</a>").arg(portal.toHtmlEscaped(), host.toHtmlEscaped()))
        .toStdString();
}

// The connection is tested before the mail program, so an offline user is not offered the file,
// which needs the server as well. A service that is not set counts as a no.
void ObservingListViewController::emailActionButtonTouched()
{
    const MailServices& mail = Mail();
    if (!mail.internetConnected || !mail.internetConnected()) {
        kit::Utility::showAlertWithTitle_message(tr("Email Observing List"),
                                                 tr("You must be connected to the internet to use this function."));
        return;
    }
    if (!mail.canSendMail || !mail.canSendMail()) {
        // No mail program: the list can still leave as a file.
        QPointer<ObservingListViewController> self(this);
        kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
            tr("This Device Cannot Send Email"), tr("You can save the list as a .skylist file instead."));
        kit::Utility::addAlertAction_toAlert_handler(tr("Save List…"), alert, [self] {
            if (self) self->saveListTouched();
        });
        kit::Utility::addCancelAlertAction_toAlert_handler(tr("OK"), alert, nullptr);
        kit::Utility::showAlert(alert);
        return;
    }
    // The services are fetched again inside the callback, which runs after the server has
    // answered, so it uses those set at that moment.
    exportList(tr("Can Not Email List Named %1"), [](const MailMessage& message) {
        const MailServices& services = Mail();
        if (services.compose) services.compose(message);
    });
}

// Differs from mailing only in the title of a failure and in the last step; the server's export
// comes first here too. There is no connection test here, and an error the call reports is shown
// by exportList.
void ObservingListViewController::saveListTouched()
{
    exportList(tr("Could Not Save List Named %1"), [](const MailMessage& message) {
        const MailServices& services = Mail();
        if (services.save) services.save(message);
    });
}

// Has the server export the list and calls then with the finished message, only on success; other
// outcomes end in an alert or, without a list, in nothing. failureTitle must contain %1, the place
// of the list's title.
void ObservingListViewController::exportList(const QString& failureTitle, std::function<void(const MailMessage&)> then)
{
    if (!observingList_) return;
    const QString title = QString::fromStdString(observingList_->title());
    // The server finds the list by its id, and an empty one means it has not been stored there
    // yet, so the call could not succeed.
    if (observingList_->objectId().empty()) {
        kit::Utility::showAlertWithTitle_message(failureTitle.arg(title),
                                                 tr("The list does not yet exist on the server."));
        return;
    }
    const std::string listTitle = observingList_->title();
    // The callback uses copies of the title and the texts and the address of the defaults, and
    // nothing of the screen, which may be closed before the answer comes.
    cloud::CloudFunction::callFunctionInBackground(
        "exportObservingList", {{"observingListID", observingList_->objectId()}},
        [listTitle, failureTitle, then, defaults = &context_.defaults](const nlohmann::json& result,
                                                                       const fnd::Error* error) {
            const QString title = QString::fromStdString(listTitle);
            // An answer without an error can still be unusable; a result that is not a string gets
            // a text of its own, as there is no error message to show.
            if (error || !result.is_string()) {
                kit::Utility::showAlertWithTitle_message(
                    failureTitle.arg(title),
                    QString::fromStdString(error ? error->message : std::string("The server gave no list.")));
                return;
            }
            MailMessage message;
            message.subject = tr("Zenithara Observing List: %1").arg(title).toStdString();
            message.htmlBody =
                mailBody(app::RemoteConfig::getWebPortalURLwithCurrentUsername(*defaults, false), *defaults);
            // The exported text goes in as the server gave it; the name and type around it are set
            // here.
            message.attachment = result.get<std::string>();
            message.mimeType = "application/x-zenithara_list";
            message.fileName = attachmentName(listTitle);
            then(message);
        });
}

void ObservingListViewController::deleteListTouched()
{
    if (!observingList_) return;
    // Kept alive by the callback, which needs the list for AnswerListRemoval even when the screen
    // has let go of it.
    std::shared_ptr<app::ObservingList> list = observingList_;
    QPointer<ObservingListViewController> self(this);
    app::records::removeObservingList_withBlock(
        context_.profile, list, [self, list, model = &context_.model](bool ok, const fnd::Error* error) {
            // Runs whatever the outcome and whether or not the screen still exists; only the
            // closing below depends on both.
            AnswerListRemoval(*model, list, ok, error);
            if (ok && self) {
                // Nothing is left to write back.
                self->listChanged_ = false;
                // The flag has to be cleared before this, because closing hides the screen and
                // hideEvent would otherwise write the rows back into the deleted list.
                self->doneTouched();
            }
        });
}

void ObservingListViewController::showFiltersView()
{
    if (!observingList_) return;
    ui::NavigationController* stack = NavigationControllerOf(this);
    if (!stack) return;
    // The screen passes itself as the delegate, so a choice made there comes back through methods
    // such as sortBy while this screen is hidden. showEvent then decides whether the rows are read
    // again.
    auto* settings = new ListSettingsViewController(context_.model, context_.defaults, this, observingList_->sortType(),
                                                    false, false);
    settings->setWindowTitle(QString::fromStdString(observingList_->title()));
    stack->pushViewController(settings);
}

void ObservingListViewController::addObjectTouched()
{
    ui::NavigationController* stack = NavigationControllerOf(this);
    if (!stack || !observingList_) return;
    auto* search = new SearchViewController(context_);
    search->setWindowTitle(tr("Search"));
    // Gives the search the same list object that is shown here, so objects added to it are there
    // when showEvent reads the list on return.
    search->setObservingListToEdit(observingList_);
    stack->pushViewController(search);
}

void ObservingListViewController::doneTouched() { DismissScreen(this); }

bool ObservingListViewController::refreshData()
{
    return app::UserProfile::loadCurrentUserDataForcingFullRefresh(true);
}

void ObservingListViewController::dataUpdatedWithEventKey(const std::string& key)
{
    // Other keys are ignored, and without a list there is nothing to read.
    if (key != "observingListsComplete" || !observingList_) return;
    // Never under an edit: the update runs when edit mode ends.
    if (editing_) {
        updateWaiting_ = true;
        return;
    }
    // Deletions and moves waiting to be written back stay: the rows are not read again.
    if (listChanged_) return;
    // The entry itself is remembered and not its row number, because the new order may differ and
    // the reset of the rows clears the current index.
    const QModelIndex current = mainTable_->currentIndex();
    const app::SkyObjectDictionary::Ptr remembered = current.isValid() && current.row() < int(sortedSkyObjects_.size())
                                                         ? sortedSkyObjects_[size_t(current.row())]
                                                         : nullptr;
    // Called with the present type, so nothing is saved and the list is simply read and sorted
    // again.
    sortBy(observingList_->sortType());
    if (!remembered) return;
    // Compared by object, not by pointer, as the reading may have brought new entries for the same
    // objects. If the object is no longer in the list, no row becomes current.
    for (size_t row = 0; row < sortedSkyObjects_.size(); ++row)
        if (sortedSkyObjects_[row]->isEqualToSkyObject(remembered.get())) {
            mainTable_->setCurrentIndex(rows_->index(int(row)));
            break;
        }
}

void ObservingListViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    ShowBarAction(this, doneAction_, true);
    ShowBarAction(this, editButton_, true);
    ShowBarAction(this, filterButton_, true);
    // The screen starts out of edit mode each time it shows, and this has to come before the rows
    // are built, because reloadRows leaves the name field alone while editing_ is set.
    setEditing(false);
    // Back from the filter screen or the search with rows still to write, the rows stay.
    if (!listChanged_)
        refreshObjects();
    else
        reloadRows();
    // Registered only after the rows have been read, so an update does not arrive ahead of the
    // first reading.
    context_.profile.addFetchedDataListener_forKeys(listener_, {"observingListsComplete"});
}

void ObservingListViewController::hideEvent(QHideEvent* event)
{
    // Saves the name and notes first. An update that waited for the end of editing runs within
    // this call, but it leaves the rows alone when listChanged_ is set, so they are still there to
    // be written back.
    setEditing(false);
    // The last chance to store deletions and moves, as nothing else calls this here. A pushed
    // filter or search screen hides this one too, so it also runs before those are used.
    writeBackChanges();
    context_.profile.removeFetchedDataListener_forKeys(listener_.get(), {"observingListsComplete"});
    // The actions leave the bar with the screen, so another screen shown after it does not carry
    // its buttons.
    ShowBarAction(this, doneAction_, false);
    ShowBarAction(this, editButton_, false);
    ShowBarAction(this, filterButton_, false);
    KVViewController::hideEvent(event);
}

}  // namespace info
