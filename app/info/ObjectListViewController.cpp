/*
 * Shows an object list as a table that can be sorted, narrowed to tonight's objects, indexed by
 * letter and turned into an observing list. Objects are copied from the list into skyObjectIDs_,
 * sorted there, handed to the row model and seen through the filter proxy. Row numbers from the
 * table belong to the proxy and must be mapped back before the model is asked. refreshObjects runs
 * this chain for a new sort type, the tonight switch and each showing of the screen. Hiding the
 * screen empties the rows, so code that reads them needs them loaded.
 */
#include "ObjectListViewController.h"
#include "ChartModel.h"

#include "AppTheme.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "InfoScreens.h"
#include "KVTableViewCell.h"
#include "ListMgr.h"
#include "ObjectList.h"
#include "SkyObjectResultDelegate.h"
#include "SkyObjectResultsModel.h"
#include "Utility.h"

#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "KVAlertController.h"
#include "KVSwitch.h"
#include "NavigationController.h"
#include "ObjectSearch.h"
#include "ObserverState.h"
#include "ObservingList.h"
#include <ProfileCollections.h>
#include <UserProfile.h>
#include <ZenitharaAppDelegate.h>

#include <QPointer>

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <map>
#include <tuple>

namespace info {

namespace {}  // namespace

// Lets through, when on, only the objects observable tonight (reaching the horizon while the sky
// is dark), asked of the chart once per row each time the filter is switched or the rows change.
class ObjectListViewController::TonightFilter : public QSortFilterProxyModel {
public:
    TonightFilter(app::ChartModel& model, SkyObjectResultsModel* rows, QObject* parent)
        : QSortFilterProxyModel(parent), model_(model), rows_(rows)
    {
        setSourceModel(rows);
    }
    void setOn(bool on)
    {
        if (on == on_) return;
        on_ = on;
        invalidateRowsFilter();
    }

protected:
    // The row is a source row, so the model is asked directly without mapping. With the filter
    // off, top-level rows pass; with it on, a row without an object, or a missing chart, means the
    // row is hidden. Child rows never pass, as the table is flat.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        if (!on_ || parent.isValid()) return !parent.isValid();
        CSkyChart* chart = ChartOf(model_);
        const SkyObjectID* id = rows_->objectIDAt(row);
        return chart && id && chart->objectInfo().isObservableID(id, 0);
    }

private:
    app::ChartModel& model_;
    SkyObjectResultsModel* rows_;
    bool on_ = false;
};

// Only builds the widgets and connections. The rows stay empty until showEvent or another caller
// runs refreshObjects.
ObjectListViewController::ObjectListViewController(const InfoContext& context, std::shared_ptr<ObjectList> objectList,
                                                   QWidget* parent)
    : KVViewController(parent),
      context_(context),
      objectListObj_(std::move(objectList)),
      headerCellDetails_(new QLabel(this)),
      mainTable_(new QListView(this)),
      sectionIndex_(new QListView(this)),
      model_(new SkyObjectResultsModel(context.model, this)),
      shown_(new TonightFilter(context.model, model_, this))
{
    setObjectName("ObjectListViewController");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    headerCellDetails_->setObjectName("headerCellDetails");
    headerCellDetails_->setContentsMargins(16, 10, 16, 10);
    headerCellDetails_->setAutoFillBackground(true);
    layout->addWidget(headerCellDetails_);
    mainTable_->setObjectName("mainTable");
    SkyObjectResultDelegate::setUpListView(mainTable_, shown_);
    model_->setAccessory(SkyObjectResultDelegate::kDisclosure);
    connect(mainTable_, &QListView::clicked, this,
            [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    connect(mainTable_, &QListView::activated, this,
            [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    // The index letters at the table's right edge; a letter scrolls to its first row.
    auto* tableRow = new QHBoxLayout;
    tableRow->setSpacing(0);
    tableRow->addWidget(mainTable_, 1);
    sectionIndex_->setObjectName("sectionIndex");
    sectionIndex_->setModel(new QStringListModel(sectionIndex_));
    sectionIndex_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sectionIndex_->setFixedWidth(28);
    sectionIndex_->setFrameShape(QFrame::NoFrame);
    sectionIndex_->hide();
    connect(sectionIndex_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const int section = index.row();
        // names_ holds one list of proxy rows for each letter, in the order of the letters shown,
        // so the clicked position selects the list and its front is the first row to show.
        if (section >= 0 && section < int(names_.size()) && !names_[size_t(section)].empty())
            mainTable_->scrollTo(shown_->index(names_[size_t(section)].front(), 0), QAbstractItemView::PositionAtTop);
    });
    tableRow->addWidget(sectionIndex_);
    layout->addLayout(tableRow, 1);
    setWindowTitle(objectListObj_ ? QString::fromStdString(objectListObj_->title()) : QString());
    // The highlight switch's container stays hidden; the switch follows the chart's highlight.
    headerCellHighlightSwitch_ = new kit::KVSwitch(this);
    headerCellHighlightSwitch_->setObjectName("headerCellHighlightSwitch");
    headerCellHighlightSwitch_->hide();
    // Qt emits clicked when the button is pressed and not on setChecked, unlike toggled, so the
    // handler answers the user and not a programmatic change of the checked state.
    connect(headerCellHighlightSwitch_, &QAbstractButton::clicked, this,
            [this](bool on) { highlightListSwitched(on); });
    // The doubled ampersand makes Qt show a literal one instead of marking a shortcut letter.
    filterButton_ = new QAction(tr("Filter && Sort"), this);
    filterButton_->setObjectName("filterButton");
    connect(filterButton_, &QAction::triggered, this, [this] { showFiltersView(); });
    makeIntoListButton_ = new QAction(tr("Make Into List"), this);
    makeIntoListButton_->setObjectName("makeIntoListButton");
    connect(makeIntoListButton_, &QAction::triggered, this, [this] { makeIntoListTapped(); });
}

// The model is a child object, deleted by the base class after this class's members are gone. It
// was handed a pointer into skyObjectIDs_, so it is emptied while that vector still exists.
ObjectListViewController::~ObjectListViewController() { model_->setObjectIDs(nullptr, 0); }

void ObjectListViewController::setNeedsDone(bool on)
{
    needsDone_ = on;
    if (on && !doneAction_) doneAction_ = AddDoneAction(this, [this] { doneTouched(); });
}

// The model goes first because it was given a pointer into the vector. clear() alone keeps the
// capacity, so shrink_to_fit asks for the memory back.
void ObjectListViewController::emptySkyObjectIDs()
{
    model_->setObjectIDs(nullptr, 0);
    skyObjectIDs_.clear();
    skyObjectIDs_.shrink_to_fit();
}

// Works on a copy, so sorting on this screen does not reorder the list's own array. A missing or
// empty list leaves the table empty.
void ObjectListViewController::loadObjects()
{
    emptySkyObjectIDs();
    if (!objectListObj_ || !objectListObj_->list() || objectListObj_->count() <= 0) return;
    const SkyObjectID* ids = objectListObj_->list();
    skyObjectIDs_.assign(ids, ids + objectListObj_->count());
}

QSortFilterProxyModel* ObjectListViewController::shownRows() const { return shown_; }

// Walks the proxy and not the skyObjectIDs_ member, so the result has the filter and sort order
// applied. indexIfNeeded uses positions in it as proxy rows. The returned copies stay valid after
// the screen lets go of its own.
std::vector<SkyObjectID> ObjectListViewController::skyObjectIDs() const
{
    std::vector<SkyObjectID> shown;
    shown.reserve(size_t(shown_->rowCount()));
    for (int row = 0; row < shown_->rowCount(); ++row)
        if (const SkyObjectID* id = model_->objectIDAt(shown_->mapToSource(shown_->index(row, 0)).row()))
            shown.push_back(*id);
    return shown;
}

void ObjectListViewController::wantsTonightOnly(bool on)
{
    tonightOnly_ = on;
    refreshObjects();
    setHeaderStateLabel();
}

// Sorts skyObjectIDs_ in place, so it must run after loadObjects and before the model gets the
// pointer. Without a chart or a list, the loaded order stays.
void ObjectListViewController::sortObjects()
{
    CSkyChart* chart = ChartOf(context_.model);
    if (!chart || !objectListObj_) return;
    int type = objectListObj_->sortType();
    double raZero = 0.0;
    if (type == 6 && objectListObj_->settingsSelector() == "setTonightsBestSort") {
        // Right ascension from the Sun eastward: the objects just east of the Sun come first.
        double lon = 0.0, lat = 0.0;
        CPlanet* sun = chart->mechanics().database() ? chart->mechanics().database()->getSun() : nullptr;
        // If the Sun or its coordinates cannot be had, the zero point stays at 0 and the sort runs
        // from right ascension 0.
        if (sun && chart->getObjectCoordinates(sun, 0, &lon, &lat)) raZero = lon;
    } else if (type == 0) {
        // "Default Order" shows the list's own default sort; a list whose default is 0 keeps its order.
        if (std::shared_ptr<ObjectList> fresh = ListMgr::getList(objectListObj_->title())) objectListObj_ = fresh;
        // The resolved type is stored in the list, so with a default of 1 the index and header
        // that follow see 1 and not 0, and the next refresh skips this branch. Replacing the list
        // object above does not disturb skyObjectIDs_, which is already a copy.
        type = ListMgr::defaultSortTypeForList(objectListObj_->title());
        objectListObj_->setSortType(type);
    }
    if (skyObjectIDs_.size() > 1 && chart->mechanics().database()) {
        const ObserverState observer(chart->mechanics());
        SortSkyObjectIDs(*chart->mechanics().database(), &observer, skyObjectIDs_.data(), skyObjectIDs_.size(),
                         SortOrder{type, raZero});
    }
}

// Returns the keys and, at the same positions, the rows under each key in ascending order. "Mars",
// "Ceres", "Moon" give the keys C and M with rows {1} and {0, 2}. An empty name falls under an
// empty key, which sorts first.
std::pair<QStringList, std::vector<std::vector<int>>> ObjectListViewController::indexByFirstCharacter(
    const std::vector<QString>& names)
{
    // The first character as it is: "a" and "A" are two keys, in code order (capitals first).
    std::map<QString, std::vector<int>> byCharacter;
    for (size_t i = 0; i < names.size(); ++i) byCharacter[names[i].left(1)].push_back(int(i));
    std::pair<QStringList, std::vector<std::vector<int>>> index;
    for (auto& [character, rows] : byCharacter) {
        index.first << character;
        index.second.push_back(std::move(rows));
    }
    return index;
}

// Starts from no index and builds one only for sort type 1 with at least kIndexMinimumCount
// visible rows. The count is taken after filtering, so switching to tonight's objects can make the
// index disappear. It must run after the model is filled and the sort type is settled.
void ObjectListViewController::indexIfNeeded()
{
    indexed_ = false;
    keys_.clear();
    names_.clear();
    const std::vector<SkyObjectID> shown = skyObjectIDs();
    if (objectListObj_ && objectListObj_->sortType() == 1 && int(shown.size()) >= kIndexMinimumCount) {
        const int style = objectListObj_->showCommonName() ? 2 : 1;
        std::vector<QString> names;
        names.reserve(shown.size());
        for (const SkyObjectID& id : shown)
            names.push_back(QString::fromStdString(kit::Utility::nameForObject_style(id, style)));
        std::tie(keys_, names_) = indexByFirstCharacter(names);
        indexed_ = true;
    }
    // The cast holds because the constructor installs a QStringListModel; another model type there
    // would break it.
    static_cast<QStringListModel*>(sectionIndex_->model())->setStringList(keys_);
    sectionIndex_->setVisible(indexed_);
    // The index takes the right edge: no disclosure marks then.
    model_->setAccessory(indexed_ ? SkyObjectResultDelegate::kNoAccessory : SkyObjectResultDelegate::kDisclosure);
}

// The order matters: the sort needs the loaded copy and may change the list's sort type, the model
// needs the sorted copy, and the index reads the finished proxy rows.
void ObjectListViewController::refreshObjects()
{
    loadObjects();
    sortObjects();
    // loadObjects has just emptied the model, so switching the filter here costs no chart queries.
    // The rows are tested once they arrive, already under the new setting.
    shown_->setOn(tonightOnly_);
    model_->setObjectIDs(skyObjectIDs_.data(), int(skyObjectIDs_.size()));
    indexIfNeeded();
}

// Refreshes even when the type is unchanged. A type of 0 is resolved to the list's default in
// sortObjects, so the header is written only after the refresh.
void ObjectListViewController::sortBy(int sortType)
{
    if (objectListObj_ && objectListObj_->sortType() != sortType) objectListObj_->setSortType(sortType);
    refreshObjects();
    setHeaderStateLabel();
}

// Builds one line in brackets: with a sort type, the tonight filter and the highlight all on, it
// reads "(Sorted by ..., Visible Tonight, Highlighted)". The hiding depends on a weak reference,
// so the row returns on the next call after the edited list is released.
void ObjectListViewController::setHeaderStateLabel()
{
    // While a user's list is being filled the header row is not shown.
    headerCellDetails_->setVisible(observingListToEdit_.expired());
    if (!observingListToEdit_.expired()) return;
    const int type = objectListObj_ ? objectListObj_->sortType() : 0;
    QString state = type == 0
                        ? tr("Default Sort")
                        : tr("Sorted by %1").arg(QString::fromStdString(ListMgr::localizedStringForSortType(type)));
    if (tonightOnly_) state += ", " + tr("Visible Tonight");
    app::ChartViewController* controller = context_.model.controller();
    if (objectListObj_ && controller && controller->isListHighlighted(objectListObj_->title()))
        state += ", " + tr("Highlighted");
    headerCellDetails_->setText(QString("(%1)").arg(state));
    // The colours are read again on each call, so a changed theme takes effect with the next
    // header update. The Window colour is painted because the constructor turned on
    // autoFillBackground.
    QPalette palette = headerCellDetails_->palette();
    palette.setColor(QPalette::Window, kit::KVTableViewCell::backgroundColor());
    palette.setColor(QPalette::WindowText, kit::AppTheme::themeHighlightColor());
    headerCellDetails_->setPalette(palette);
}

// The row counts visible rows, so it is mapped to the model's row before the object is fetched.
// When no list is being filled, lock() passes a null pointer on.
void ObjectListViewController::tableView_didSelectRowAtIndexPath(int row)
{
    if (row < 0 || row >= shown_->rowCount()) return;
    const SkyObjectID* id = model_->objectIDAt(shown_->mapToSource(shown_->index(row, 0)).row());
    if (!id) return;
    // The information screen selects the object on the chart and tells the chart screen (the
    // list lets go of its copy when it hides, so the object is copied first).
    const SkyObjectID chosen = *id;
    PushObjectInfo(context_, this, chosen, observingListToEdit_.lock(), choosingObjectForNewObservation_);
}

void ObjectListViewController::doneTouched() { DismissScreen(this); }

// Reloads on each showing because hideEvent dropped the rows. The header comes after
// refreshObjects, which may have replaced a default sort type with the resolved one.
void ObjectListViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    if (objectListObj_) setWindowTitle(QString::fromStdString(objectListObj_->title()));
    ShowBarAction(this, doneAction_, true);
    ShowBarAction(this, filterButton_, true);
    ShowBarAction(this, makeIntoListButton_, true);
    refreshObjects();
    setHeaderStateLabel();
    updateHighlightSwitchState();
}

void ObjectListViewController::hideEvent(QHideEvent* event)
{
    // The copied objects live only while the screen shows.
    emptySkyObjectIDs();
    ShowBarAction(this, doneAction_, false);
    ShowBarAction(this, filterButton_, false);
    ShowBarAction(this, makeIntoListButton_, false);
    KVViewController::hideEvent(event);
}

bool ObjectListViewController::isMeteorShowerList() const
{
    return objectListObj_ && objectListObj_->settingsSelector() == "setMeteorShowersSort";
}

// The controller gets the title to switch on and an empty string to switch off. The switch and
// header are then read back from the controller, so they show its state and not merely the
// request.
void ObjectListViewController::highlightList(bool on)
{
    app::ChartViewController* controller = context_.model.controller();
    if (controller && objectListObj_) controller->highlightList(on ? objectListObj_->title() : std::string());
    updateHighlightSwitchState();
    setHeaderStateLabel();
}

void ObjectListViewController::updateHighlightSwitchState()
{
    app::ChartViewController* controller = context_.model.controller();
    headerCellHighlightSwitch_->setOn(objectListObj_ && controller &&
                                      controller->isListHighlighted(objectListObj_->title()));
}

// Returns null, and opens nothing, outside a navigation stack or without a list. The settings
// screen starts with the current sort type and tonight flag.
ListSettingsViewController* ObjectListViewController::showFiltersView()
{
    ui::NavigationController* stack = NavigationControllerOf(this);
    if (!stack || !objectListObj_) return nullptr;
    auto* settings = new ListSettingsViewController(context_.model, context_.defaults, this, objectListObj_->sortType(),
                                                    isMeteorShowerList(), tonightOnly_);
    stack->pushViewController(settings);
    return settings;
}

// Needs the rows loaded: after hideEvent, skyObjectIDs() is empty and the new list would have no
// entries.
void ObjectListViewController::makeIntoObservingList()
{
    if (!objectListObj_) return;
    const std::string title = objectListObj_->title();
    // What is shown, filtered and sorted, is what is stored.
    const std::vector<SkyObjectID> shown = skyObjectIDs();
    const std::shared_ptr<app::ObservingList> list = app::ObservingList::create();
    list->setTitle(title);
    // The entries go in unsaved: the one save is the profile's, which makes the record the
    // user's (a save before it would store a record without owner, and a second one beside it).
    for (const SkyObjectID& id : shown) list->addSkyObjectID_saveImmediately(&id, false);
    app::ZenitharaAppDelegate* delegate = context_.delegate;
    if (delegate) delegate->showActivity(true);
    // The callback captures the title and delegate by value and not this screen, so it may run
    // after the screen is gone. The delegate is a plain pointer and must still exist then.
    app::records::AddObservingList(context_.profile, list, [title, delegate](bool ok, const fnd::Error* error) {
        // Ends the activity started before the save, ahead of the branches, so success and both
        // kinds of failure all clear it.
        if (delegate) delegate->showActivity(false);
        const QString name = QString::fromStdString(title);
        if (ok) {
            kit::Utility::showAlertWithTitle_message(tr("Observing List Created"),
                                                     tr("The observing list \"%1\" has been successfully created. "
                                                        "You can find it in \"Observing Lists\" "
                                                        "under the Observe button.")
                                                         .arg(name));
        } else if (error) {
            // The two-argument form of arg fills both places in one pass, so a "%2" inside a
            // list's name is not mistaken for a placeholder.
            kit::Utility::showAlertWithTitle_message(tr("Error Creating Observing List Named %1").arg(name),
                                                     tr("The observing list \"%1\" could not be created with error %2")
                                                         .arg(name, QString::fromStdString(error->message)));
        } else {
            kit::Utility::showAlertWithTitle_message(tr("Error Creating Observing List Named %1").arg(name),
                                                     tr("The observing list \"%1\" could not be created.").arg(name));
        }
    });
}

}  // namespace info
