/*
 * Keeps one list of observation records in observations_ and shows it through a Qt list model that
 * reads the vector directly. Each rebuild runs gather, filter, sort, reload and footer in that
 * order, and is started by configuration, search text, stored choices, profile data events or the
 * end of an edit. Changes to the vector must therefore be followed by a call on the model. The
 * screen listens to the profile while it is shown and catches up with a full refresh on the next
 * show. Opening an observation goes through a replaceable function shared by all callers.
 */
#include "ObservationsViewController.h"
#include "ChartModel.h"

#include "SortFilterViewController.h"

#include "ChartViewController.h"
#include "InfoScreens.h"
#include "KVRoundedButton.h"
#include "KVTableViewCell.h"
#include "KVTableViewCellDelegate.h"
#include "KVTextField.h"
#include "ListRows.h"
#include "NavigationController.h"
#include "SearchableRows.h"
#include "SearchViewController.h"
#include "Utility.h"

#include <ObservingSession.h>
#include <PFObjectUpdateListener.h>
#include <ProfileCollections.h>
#include <SkyObjectDictionary.h>
#include <UserProfile.h>

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace sessions {

namespace {

ObservationsViewController::Opener& ObservationOpener()
{
    // Made on first use and shared by the whole program. It starts as an empty function, which
    // openObservation has to test before calling.
    static ObservationsViewController::Opener opener;
    return opener;
}

app::SkyObjectObservation* AsObservation(const app::ZNPFObject::Ptr& record)
{
    // Gives null both for a null record and for a record of another type, so callers need a single
    // check.
    return dynamic_cast<app::SkyObjectObservation*>(record.get());
}

}  // namespace

// Works through the record's states in order: null gives an empty value for every role, then not
// fetched, fetched but unresolved, and valid. The session summary's rows use it too, so a change
// here shows on both screens.
QVariant ObservationRowData(app::UserProfile& profile, app::SkyObjectObservation* observation, int role)
{
    if (!observation) return {};
    const bool fetched = observation->isDataAvailable();
    // The dictionary is not consulted until the data has arrived, so an unfetched record counts as
    // neither valid nor unrecognized.
    const bool valid = fetched && observation->isSkyObjectDictionaryValid();
    switch (role) {
    case Qt::DisplayRole:
        // The name stays blank while the data is on the way; the detail role carries the
        // "Fetching..." text for the same row.
        if (!fetched) return QString();
        if (valid) return QString::fromStdString(ObservationNameForDisplay(observation));
        return QObject::tr("[Unrecognized] %1")
            .arg(QString::fromStdString(observation->skyObjectDictionary()
                                            ? observation->skyObjectDictionary()->getNameForInvalidObject()
                                            : std::string()));
    case Qt::ForegroundRole:
        // Needs both conditions: testing !valid alone would also turn rows orange that are merely
        // waiting for their data.
        if (fetched && !valid) return kUnrecognizedColor;
        return {};
    case kit::KVTableViewCellDelegate::kDetailRole:
        if (!fetched) return QObject::tr("Fetching...");
        return QString::fromStdString(ObservationDateText(profile, *observation));
    case kit::KVTableViewCellDelegate::kAccessoryRole: return int(kit::KVTableViewCell::kDisclosureIndicator);
    default: return {};
    }
}

// One row per listed observation: the object's name (orange when it no longer resolves) and the
// start at the session's site; "Fetching..." while the data is on the way.
class ObservationsViewController::Rows : public info::ScreenRows {
public:
    explicit Rows(ObservationsViewController* screen) : ScreenRows(screen), screen_(screen) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The list is flat, so a valid parent has no children. The count is read live from the
        // screen and no copy is kept here.
        return parent.isValid() ? 0 : int(screen_->observations().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The row is checked against the present count because the vector can be shorter than when
        // the view got its index. With 3 observations, row 3 gives an empty value instead of a
        // read past the end.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        return ObservationRowData(screen_->profile(), AsObservation(screen_->observations()[size_t(index.row())]),
                                  role);
    }

private:
    ObservationsViewController* screen_;
};

// Replaces the opener for every screen at once. Passing an empty function makes openObservation
// return null from then on.
void ObservationsViewController::setObservationOpener(Opener opener) { ObservationOpener() = std::move(opener); }

QWidget* ObservationsViewController::openObservation(QWidget* from, const app::ZNPFObject::Ptr& observation)
{
    // Null means nothing was opened, either because no opener is set or because the record is
    // null. Calling an empty std::function would throw, hence the test first.
    return ObservationOpener() && observation ? ObservationOpener()(from, observation) : nullptr;
}

ObservationsViewController::ObservationsViewController(const info::InfoContext& context, app::UserProfile& profile,
                                                       QWidget* parent)
    : KVViewController(parent),
      context_(context),
      profile_(profile),
      searchField_(new kit::KVTextField(this)),
      mainTable_(new QListView(this)),
      model_(new Rows(this)),
      emptyFooter_(new QLabel(this)),
      createButton_(new kit::KVRoundedButton(tr("Create New Observation"), this)),
      editButton_(new QAction(tr("Edit"), this)),
      filterButton_(new QAction(tr("Filter && Sort"), this)),
      doneAction_(nullptr)
{
    setObjectName("ObservationsViewController");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The three callbacks lead typed text, a chosen row and a row to delete to this screen's
    // methods. The delegate has the table as its parent, because a Qt view does not take ownership
    // of its delegate.
    LayOutSearchableRows(
        layout, searchField_, tr("Filter by target name or date"), mainTable_, model_,
        new kit::KVTableViewCellDelegate(mainTable_), [this](const QString& text) { updateSearchResults(text); },
        [this](int row) { tableView_didSelectRowAtIndexPath(row); },
        [this](int row) { tableView_commitEditingStyle_forRowAtIndexPath(row); });
    emptyFooter_->setObjectName("emptyFooter");
    emptyFooter_->setAlignment(Qt::AlignCenter);
    emptyFooter_->setWordWrap(true);
    layout->addWidget(emptyFooter_);
    createButton_->styleAsRoundedButton();
    createButton_->setMinimumHeight(36);
    createButton_->setObjectName("createObservationButton");
    connect(createButton_, &QAbstractButton::clicked, this, [this] { createObservationTouched(); });
    layout->addWidget(createButton_);
    editButton_->setObjectName("editButton");
    // The doubled ampersand in this action's text shows as one; Qt would take a single one as a
    // shortcut mark.
    filterButton_->setObjectName("filterButton");
    connect(filterButton_, &QAction::triggered, this, [this] { showFiltersView(); });
    connect(editButton_, &QAction::triggered, this, [this] { setEditing(!editing_); });
    // The action is made in every case, and showEvent puts it on the bar if needsDone_ is set by
    // then.
    doneAction_ = info::AddDoneAction(this, [this] { doneTouched(); });
    listener_ = std::make_shared<info::ScreenDataListener<ObservationsViewController>>(this);
    // The stored choices must be read before the first refresh, which filters and sorts by them.
    // The title comes last because it counts the resulting rows.
    readStoredFilters(context_.defaults, sortType_, filters_);
    refreshObservations();
    updateTitle();
}

ObservationsViewController::~ObservationsViewController()
{
    // Needed besides hideEvent: when a visible screen is destroyed, the hide done by the QWidget
    // base no longer reaches this class's override.
    profile_.removeFetchedDataListener_forKeys(listener_.get(), {app::UserProfile::kObservationsKey});
}

// Replaces the whole configuration, then rebuilds list and title to match. The rule for a fixed
// list is worked out again in setEditing, so the two places have to change together.
void ObservationsViewController::setConfiguration(ObservationsConfiguration configuration)
{
    configuration_ = std::move(configuration);
    // One object's or one session's observations are not where new ones are made.
    const bool fixed = configuration_.skyObjectDict || configuration_.session;
    createButton_->setEnabled(!fixed);
    createButton_->setVisible(!fixed);
    refreshObservations();
    updateTitle();
}

// Changes this screen's value without storing it: the next showEvent reads the stored choice over
// it. An unchanged value returns early and saves a rebuild.
void ObservationsViewController::setObservationsSortType(int64_t sort)
{
    if (sort == sortType_) return;
    sortType_ = sort;
    refreshObservations();
}

void ObservationsViewController::setObservationsFilters(int64_t filters)
{
    if (filters == filters_) return;
    filters_ = filters;
    refreshObservations();
}

// Fills both references from the defaults under the observation keys. It is static, so the choices
// can be read without a screen.
void ObservationsViewController::readStoredFilters(fnd::UserDefaults& defaults, int64_t& sort, int64_t& filters)
{
    ReadStoredChoices(defaults, kObservationsSortKey, kObservationsFilterKey, kOnlyObservationsWithSession, sort,
                      filters);
}

// Writes under the same two keys that readStoredFilters reads. A screen that already exists picks
// the defaults up when it next shows.
void ObservationsViewController::setFiltersToDefaults(fnd::UserDefaults& defaults)
{
    StoreDefaultChoices(defaults, kObservationsSortKey, kObservationsFilterKey);
}

// Starts again from the profile each time, so rows dropped by an earlier search or filter come
// back when it is loosened. The title is left alone; callers follow with updateTitle where the
// count should appear there.
void ObservationsViewController::refreshObservations()
{
    app::UserProfile& profile = profile_;
    observations_ = GatherObservations(profile, configuration_);
    FilterObservations(profile, observations_, filters_, Lowered(filteringText_));
    // Sorting uses the same name function as the rows, so the order by name agrees with the text
    // on screen.
    SortObservations(observations_, sortType_,
                     [](app::SkyObjectObservation& o) { return ObservationNameForDisplay(&o); });
    // The delegate gets the search text before the reload, so the rows are redrawn with the
    // current text and not the previous one.
    if (auto* delegate = dynamic_cast<kit::KVTableViewCellDelegate*>(mainTable_->itemDelegate()))
        delegate->setSearchText(QString::fromStdString(filteringText_));
    model_->reload();
    updateFooter();
}

// The text is worked out just for an empty list. The object is tested before the session, so a
// configuration holding both gets the object's sentence.
void ObservationsViewController::updateFooter()
{
    emptyFooter_->setVisible(observations_.empty());
    if (!observations_.empty()) return;
    if (const auto& object = configuration_.skyObjectDict) {
        SkyObjectID id{};
        // An object without a resolvable ID still gets a name, from its dictionary's fallback for
        // invalid objects.
        const std::string name =
            object->getSkyObjectID(&id) ? kit::Utility::nameForObject_style(id, 1) : object->getNameForInvalidObject();
        emptyFooter_->setText(tr("There are no observations of \"%1\".").arg(QString::fromStdString(name)));
    } else if (const auto& session = configuration_.session) {
        // The stored name may be absent or not a string; the sentence then shows a pair of empty
        // quotes, as get<std::string>() on such a value would throw.
        const nlohmann::json name = session->objectForKey("name");
        emptyFooter_->setText(tr("There are no observations in session \"%1\"")
                                  .arg(QString::fromStdString(name.is_string() ? name.get<std::string>() : "")));
    } else {
        emptyFooter_->setText(tr("There are no observations"));
    }
}

void ObservationsViewController::updateTitle()
{
    setWindowTitle(
        info::CountedText(static_cast<long long>(observations_.size()), "%@ Observation", "%@ Observations"));
    // The surrounding window takes the title just while this screen is on top of the stack.
    // Otherwise a data event on a covered screen would overwrite the title of the one above it.
    if (ui::NavigationController* stack = info::NavigationControllerOf(this))
        if (stack->topViewController() == this) stack->window()->setWindowTitle(windowTitle());
}

void ObservationsViewController::updateSearchResults(const QString& text)
{
    TakeSearchText(filteringText_, text);
    refreshObservations();
}

void ObservationsViewController::createObservationTouched()
{
    ui::NavigationController* stack = info::NavigationControllerOf(this);
    // Tested before the search screen is made, because without a stack nothing would show it or
    // own it.
    if (!stack) return;
    auto* search = new info::SearchViewController(context_);
    search->setWindowTitle(tr("Search"));
    search->setChoosingObjectForNewObservation(true);
    stack->pushViewController(search);
}

void ObservationsViewController::tableView_didSelectRowAtIndexPath(int row)
{
    if (editing_ || row < 0 || row >= int(observations_.size())) return;
    // The copied pointer keeps the record alive while it is being opened, even if observations_ is
    // rebuilt meanwhile.
    const app::ZNPFObject::Ptr record = observations_[size_t(row)];
    app::SkyObjectObservation* observation = AsObservation(record);
    // A record still being fetched gets the same alert as an unresolved one. The null test must
    // come first, since the other two call into the record.
    if (!observation || !observation->isDataAvailable() || !observation->isSkyObjectDictionaryValid()) {
        kit::Utility::showUnrecognizedAlert();
        return;
    }
    openObservation(this, record);
}

bool ObservationsViewController::refreshData()
{
    // The flag keeps the load call's answer until the next data event clears it.
    refreshing_ = app::UserProfile::loadCurrentUserDataForcingFullRefresh(true);
    return refreshing_;
}

// The key is ignored because showEvent registers for the observations key alone. The refreshing
// flag is cleared before the editing test, so an update during an edit still ends it.
void ObservationsViewController::dataUpdatedWithEventKey(const std::string&)
{
    refreshing_ = false;
    // Rows are never rebuilt under an edit: the table and its rows stay one.
    if (editing_) return;
    refreshObservations();
    updateTitle();
}

void ObservationsViewController::doneTouched() { info::DismissScreen(this); }

void ObservationsViewController::setEditing(bool editing)
{
    if (editing == editing_) return;
    editing_ = editing;
    editButton_->setText(editing ? tr("End Edit") : tr("Edit"));
    // Row 0 exists just in a list that is not empty, so the current row is set under that
    // condition.
    if (editing && !observations_.empty()) {
        mainTable_->scrollToTop();
        mainTable_->setCurrentIndex(model_->index(0));
    }
    const bool fixed = configuration_.skyObjectDict || configuration_.session;
    createButton_->setEnabled(!editing && !fixed);
    createButton_->setVisible(!editing && !fixed);
    // Catches up with the data events that dataUpdatedWithEventKey passed over during the edit.
    if (!editing) {
        refreshObservations();
        updateTitle();
    }
}

bool ObservationsViewController::tableView_canEditRowAtIndexPath(int row) const
{
    // The range tests come before the access. With 3 rows, -1 and 3 are refused, and so is a row
    // whose data has not arrived.
    return row >= 0 && row < int(observations_.size()) && observations_[size_t(row)]->isDataAvailable();
}

void ObservationsViewController::tableView_commitEditingStyle_forRowAtIndexPath(int row)
{
    if (!tableView_canEditRowAtIndexPath(row)) return;
    const app::ZNPFObject::Ptr observation = observations_[size_t(row)];
    // Keeps a second delete of the same row from sending another request for a record already
    // marked deleted.
    if (observation->isDeleted()) return;
    // The completion may run after the screen is gone. The guarded pointer then reads null, while
    // the captured record pointer keeps the observation alive.
    QPointer<ObservationsViewController> self(this);
    profile_.removeSkyObjectObservation_withBlock(
        observation, [self, observation, model = &context_.model](bool ok, const fnd::Error* error) {
            // Failure is handled before the test of self, so the user hears of it even after
            // leaving the screen.
            if (!ok) {
                // A failure without an error object still tells the user that nothing was deleted.
                kit::Utility::showAlertWithTitle_message(
                    tr("Could Not Delete %1").arg(tr("Observation")),
                    error ? QString::fromStdString(error->message) : tr("The observation could not be deleted."));
                return;
            }
            if (!self) return;
            // The row goes by the observation, not by its old place: a reload in between moved it.
            for (size_t i = 0; i < self->observations_.size(); ++i)
                if (self->observations_[i] == observation) {
                    // The vector shrinks first and the model is told afterwards with the same
                    // index, since the model's row count comes from the vector. If a reload has
                    // already dropped the record, the loop finds nothing and no row is removed.
                    self->observations_.erase(self->observations_.begin() + long(i));
                    self->model_->removed(int(i));
                    break;
                }
            self->updateFooter();
            self->updateTitle();
            if (app::ChartViewController* chart = model->controller()) chart->refreshHighlightedList();
        });
}

QWidget* ObservationsViewController::showFiltersView()
{
    // The filter screen gets the same defaults that showEvent reads again, and that is how its
    // choices come back here.
    auto* filters = new SortFilterViewController(SortFilterViewController::observationKeys(), context_.defaults);
    PushOrPresent(this, filters);
    return filters;
}

void ObservationsViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    info::ShowBarAction(this, editButton_, true);
    info::ShowBarAction(this, filterButton_, true);
    if (needsDone_) info::ShowBarAction(this, doneAction_, true);
    // Read again on each show because the filter screen may have changed the choices while it
    // covered this one.
    readStoredFilters(context_.defaults, sortType_, filters_);
    refreshObservations();
    updateTitle();
    profile_.addFetchedDataListener_forKeys(listener_, {app::UserProfile::kObservationsKey});
    if (const app::ZNPFObject::Ptr interest = observationOfInterest_.lock()) {
        // Cleared at once, so the jump happens one time and later shows keep the user's position.
        // A record that no longer exists fails the lock and is skipped.
        observationOfInterest_.reset();
        const auto found = std::find(observations_.begin(), observations_.end(), interest);
        const int row = found == observations_.end() ? 0 : int(found - observations_.begin());
        // Covers the empty list. With 5 rows, a record at index 3 selects row 3 and an unlisted
        // one row 0; with no rows, 0 < 0 fails and nothing is selected.
        if (row < int(observations_.size())) {
            const QModelIndex index = model_->index(row);
            mainTable_->setCurrentIndex(index);
            mainTable_->scrollTo(index, QAbstractItemView::PositionAtTop);
        }
    }
}

void ObservationsViewController::hideEvent(QHideEvent* event)
{
    // Undoes the registration from showEvent, so a hidden screen does no rebuilding.
    profile_.removeFetchedDataListener_forKeys(listener_.get(), {app::UserProfile::kObservationsKey});
    info::ShowBarAction(this, editButton_, false);
    info::ShowBarAction(this, filterButton_, false);
    // Taken off whatever needsDone_ says now, so a flag changed while the screen was up leaves no
    // button behind.
    info::ShowBarAction(this, doneAction_, false);
    KVViewController::hideEvent(event);
}

}  // namespace sessions
