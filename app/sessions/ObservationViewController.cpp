/*
 * Builds and runs the table-based editor for one sky observation. The constructor lays out the
 * fixed rows once and notes where they end; the equipment rows and the command row below that
 * point are thrown away and rebuilt whenever the equipment changes. A tap on a row opens a picker,
 * the picker's answer is written into the shared observation record, and the row is then redrawn
 * from the record rather than from the answer. Edits made this way raise needsSave_, which
 * viewWillDisappear turns into one save, while equipment changes are saved by the calls that make
 * them. Answers that arrive later go through a QPointer, so they are dropped once the editor is
 * gone.
 */
#include "ObservationViewController.h"
#include "ChartModel.h"

#include "ChartViewController.h"
#include "InfoScreens.h"
#include "KVAlertController.h"
#include "KVButton.h"
#include "KVRoundedButton.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "KVTextView.h"
#include "ListRows.h"
#include "NavigationController.h"
#include "ObjectInfoViewController.h"
#include "ObservingSessionsViewController.h"
#include "ObservingSessionViewController.h"
#include "SearchableRows.h"
#include "SessionRows.h"
#include "SessionTimePicker.h"
#include "Settings.h"
#include "SettingsPages.h"

#include <CloudLog.h>
#include <ObservingList.h>
#include <PFObjectUpdateListener.h>
#include <ProfileCollections.h>
#include <RunLoop.h>
#include <UserProfile.h>

#include <QAction>
#include <QDoubleValidator>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sessions {

namespace {

using settings::L;

// Indexed by section number, so the order has to match the cases in equipmentOfSection: 0 is
// telescopes and 4 is cameras. The texts are kept untranslated here and go through L when
// reloadEquipment adds the headers.
const char* const kEquipmentHeaders[ObservationViewController::kEquipmentSectionCount] = {
    "Telescopes", "Eyepieces", "Barlows & Reducers", "Binoculars & Finder Scopes", "Cameras"};

// The list the observation's "observingList" names: the profile's record, or the record the
// pointer names when the profile does not hold it; none without a list.
std::shared_ptr<app::ObservingListBase> ListOf(app::UserProfile& profile, const app::SkyObjectObservation& observation)
{
    const nlohmann::json pointer = observation.objectForKey("observingList");
    if (pointer.is_null()) return nullptr;
    if (app::UserProfile::List* lists = profile.existingCollectionForKey(app::UserProfile::kObservingListsKey))
        for (const app::ZNPFObject::Ptr& record : *lists)
            if (record && app::records::PointsTo(pointer, *record))
                return std::dynamic_pointer_cast<app::ObservingListBase>(record);
    // Reached when no record in the profile matches. The cast gives null if the pointer names
    // something that is not a list, and callers treat that the same as having no list.
    return std::dynamic_pointer_cast<app::ObservingListBase>(
        app::ZNPFObject::cast(cloud::Object::objectFromPointer(pointer)));
}

// The object name is set along with the title so that a cell can be found by a name that does not
// change with the translation.
kit::KVTableViewCell* DetailCellObservationViewController(
    const QString& title, const char* name,
    kit::KVTableViewCell::CellStyle style = kit::KVTableViewCell::CellStyle::Value1)
{
    auto* cell = new kit::KVTableViewCell(style);
    cell->setObjectName(name);
    cell->textLabel()->setText(title);
    return cell;
}

// A condition's number field: centred, 128 x 26 points, empty with the placeholder "Undefined".
kit::KVTableViewCell* NumberFieldCell(const QString& title, const char* name, kit::KVTextField** field)
{
    auto* cell = DetailCellObservationViewController(title, name, kit::KVTableViewCell::CellStyle::Default);
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    *field = new kit::KVTextField;
    (*field)->setObjectName(QString(name).replace("Cell", "TF"));
    (*field)->setFixedSize(128, 26);
    (*field)->setAlignment(Qt::AlignCenter);
    (*field)->setPlaceholder(L("Undefined"));
    (*field)->setClearButtonEnabled(true);
    (*field)->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoAutoUppercase);
    // The cell takes the field as its accessory, and the caller keeps the plain pointer written
    // through the field argument to read and refill it later.
    cell->setAccessoryView(*field);
    return cell;
}

// Zero stands for "not recorded" and gives an empty text, which lets the field's placeholder show.
// With one decimal 6.5 becomes "6.5"; with two, 21.456 becomes "21.46". A decimals value other
// than 1 is treated as 2.
QString FormatCondition(float value, int decimals)
{
    if (value == 0) return {};
    // C's formatting, as the stored texts were always made.
    char text[32];
    std::snprintf(text, sizeof text, decimals == 1 ? "%0.1f" : "%0.2f", double(value));
    return QString::fromLatin1(text);
}

}  // namespace

// Held by the list picker weakly: the editor's answer, as long as the editor lives.
class ObservationViewController::ListPickerDelegate : public info::ObservingListPickerDelegate {
public:
    explicit ListPickerDelegate(ObservationViewController* editor) : editor_(editor) {}
    void observingListPicked(const std::shared_ptr<app::ObservingList>& list) override
    {
        if (editor_) editor_->observingListPicked(list);
    }

private:
    // Goes null by itself when the editor is destroyed, so a pick that comes in afterwards does
    // nothing.
    QPointer<ObservationViewController> editor_;
};

// The position in this list is the value stored in the record, and also the row number in the
// seeing picker. Reordering or inserting a text would change the meaning of observations already
// saved.
QStringList ObservationViewController::seeingTexts()
{
    return {L("Undefined"),
            L("I. Perfect seeing, without a quiver."),
            L("II. Slight quivering of the image with moments of calm lasting several seconds."),
            L("III. Moderate seeing with larger air tremors that blur the image."),
            L("IV. Poor seeing, constant troublesome undulations of the image."),
            L("V. Very bad seeing, hardly stable enough to allow a rough sketch to be made.")};
}

// Looks the value up with a range check: 3 gives the text starting "III.", while -1 or 6 falls
// back to entry 0, "Undefined".
QString ObservationViewController::seeingText(int value)
{
    const QStringList texts = seeingTexts();
    return value >= 0 && value < texts.size() ? texts[value] : texts[0];
}

// The order matters here: the fixed rows come first, then equipmentFirstRow_ is taken, and the
// fill calls at the end run last because they write into the cells and fields created above. The
// listener is made here but not registered until the editor appears.
ObservationViewController::ObservationViewController(const info::InfoContext& context, app::UserProfile& profile,
                                                     app::SkyObjectObservation::Ptr observation, QWidget* parent)
    : SettingsSubviewController(parent), context_(context), profile_(profile), observation_(std::move(observation))
{
    setObjectName("ObservationView");
    setModalDismiss(true);
    kit::KVTableView* table = tableView();

    table->addSectionHeader(L("Time, Location & List"));
    sessionCell_ =
        DetailCellObservationViewController(L("Session"), "sessionCell", kit::KVTableViewCell::CellStyle::Subtitle);
    startCell_ = DetailCellObservationViewController(L("Started At"), "startCell");
    endCell_ = DetailCellObservationViewController(L("Ended At"), "endCell");
    listCell_ = DetailCellObservationViewController(L("Observing List"), "listCell");
    for (kit::KVTableViewCell* cell : {sessionCell_, startCell_, endCell_, listCell_}) table->addCell(cell);

    table->addSectionHeader(L("Comments"));
    auto* commentsCell = new kit::KVTableViewCell;
    commentsCell->setObjectName("commentsCell");
    commentsCell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    commentsView_ = new kit::KVTextView(commentsCell->contentView());
    commentsView_->setObjectName("commentsTV");
    auto* commentsLayout = new QVBoxLayout(commentsCell->contentView());
    commentsLayout->setContentsMargins(16, 6, 16, 6);
    commentsLayout->addWidget(commentsView_);
    commentsCell->setMinimumHeight(110);
    table->setRowHeight(table->addCell(commentsCell), 110);
    // The comments are stored when the text view loses focus, which is seen through eventFilter
    // rather than through a signal.
    commentsView_->installEventFilter(this);

    table->addSectionHeader(L("Observing Conditions"));
    seeingCell_ =
        DetailCellObservationViewController(L("Seeing"), "seeingCell", kit::KVTableViewCell::CellStyle::Subtitle);
    table->addCell(seeingCell_);
    table->addCell(NumberFieldCell(L("Limiting Magnitude"), "faintestStarCell", &faintestStarTF_));
    table->addCell(NumberFieldCell(L("Sky Quality (Mpsa)"), "skyQualityCell", &skyQualityTF_));
    for (kit::KVTextField* field : {faintestStarTF_, skyQualityTF_}) {
        connect(field, &QLineEdit::returnPressed, field, [field] { field->clearFocus(); });
    }
    // QLineEdit reports editingFinished on Return as well as on loss of focus, so both ways of
    // leaving a field end in the same handler. The handler rewrites the field from the record,
    // which makes a second run harmless to what is shown.
    connect(faintestStarTF_, &QLineEdit::editingFinished, this, [this] { faintestStarDidEndEditing(); });
    connect(skyQualityTF_, &QLineEdit::editingFinished, this, [this] { skyQualityDidEndEditing(); });

    table->addSectionHeader(L("Equipment"));
    auto* footer = new kit::KVTableViewCell;
    footer->setObjectName("equipmentFooterView");
    footer->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* footerLayout = new QHBoxLayout(footer->contentView());
    footerLayout->setContentsMargins(16, 6, 16, 6);
    auto* add = new kit::KVRoundedButton(L("Choose Equipment..."), footer->contentView());
    add->setObjectName("addEquipmentBtn");
    add->styleAsRoundedButton();
    add->setMinimumSize(200, 32);
    addEquipmentBtn_ = add;
    editBtn_ = new kit::KVButton(L("Edit"), footer->contentView());
    editBtn_->setObjectName("editBtn");
    editBtn_->setMinimumSize(80, 32);
    footerLayout->addWidget(addEquipmentBtn_);
    footerLayout->addStretch();
    footerLayout->addWidget(editBtn_);
    table->setRowHeight(table->addCell(footer), 48);
    connect(addEquipmentBtn_, &QAbstractButton::clicked, this, [this] { addEquipment(); });
    connect(editBtn_, &QAbstractButton::clicked, this, [this] { editTouched(); });
    // Marks the border between the fixed rows and the rebuilt ones. It must be read after the last
    // fixed row is added and before the first reloadEquipment, which deletes everything from this
    // row on. A fixed row added below this line would vanish at the next rebuild.
    equipmentFirstRow_ = table->rowCount();
    ColorScrollBars(table);
    // One handler serves the whole table; it compares the tapped cell with the stored cell
    // pointers, so fixed rows can be moved without renumbering anything.
    table->setRowSelectedHandler([this](int row) { tableView_didSelectRow(row); });

    listener_ = std::make_shared<info::ScreenDataListener<ObservationViewController>>(this);
    listDelegate_ = std::make_shared<ListPickerDelegate>(this);
    updateFromCurrentObservation();
    updateConditionsTextFields();
    reloadEquipment();
}

// viewWillDisappear also takes the listener off; doing it here covers an editor destroyed without
// having gone through that call. The profile is held by reference and so has to outlive the
// editor.
ObservationViewController::~ObservationViewController()
{
    profile_.removeFetchedDataListener_forKeys(listener_.get(), {app::UserProfile::kObservingSessionsKey});
}

// The result is a reference, so the static empty list gives it something lasting to refer to when
// there is no observation or the section is out of range. The case numbers must stay in step with
// kEquipmentHeaders.
const app::SkyObjectObservation::Items& ObservationViewController::equipmentOfSection(int section) const
{
    static const app::SkyObjectObservation::Items none;
    if (!observation_) return none;
    switch (section) {
    case 0: return observation_->scopes();
    case 1: return observation_->eyepieces();
    case 2: return observation_->barlowsReducers();
    case 3: return observation_->binoculars();
    case 4: return observation_->cameras();
    default: return none;
    }
}

// Gives the cells from the last rebuild, or an empty list for a section outside 0 to 4. The
// pointers go stale at the next reloadEquipment, which removes those rows together with their
// cells.
QList<kit::KVTableViewCell*> ObservationViewController::equipmentCells(int section) const
{
    return section >= 0 && section < kEquipmentSectionCount ? equipmentCells_[section] : QList<kit::KVTableViewCell*>();
}

// Refills the title, comments, seeing and the session, list and time rows from the record. It runs
// in the constructor and again each time the editor appears. The two number fields are not
// included; updateConditionsTextFields fills those.
void ObservationViewController::updateFromCurrentObservation()
{
    if (!observation_) return;
    const nlohmann::json comments = observation_->objectForKey("comments");
    // This replaces whatever the text view holds, so typed text has to reach the record through
    // commentsDidEndEditing first or it is lost. A missing or non-text value shows as empty.
    commentsView_->setPlainText(QString::fromStdString(comments.is_string() ? comments.get<std::string>() : ""));
    SkyObjectID id{};
    const auto& object = observation_->skyObjectDictionary();
    if (object && object->getSkyObjectIDWithoutValidating(&id))
        setWindowTitle(QString::fromStdString(kit::Utility::nameForObject_style(id, 1)));
    app::UserProfile& profile = profile_;
    // A session or list whose data has not arrived is read from the local store first.
    QPointer<ObservationViewController> self(this);
    const app::ZNPFObject::Ptr session = SessionOf(profile, *observation_);
    if (session && !session->isDataAvailable()) {
        // The answer may come after the editor has closed, hence the check of self. If nothing was
        // fetched the failure is logged and the row is left as it was, showing "Fetching...".
        session->fetchFromLocalDatastoreInBackground(
            [self](const cloud::Object::Ptr& fetched, const fnd::Error* error) {
                if (!fetched) {
                    app::CloudLog("Could not get currentObservation.session from cloud. Error was: " +
                                  (error ? error->message : std::string()));
                    return;
                }
                if (self) self->updateSessionCell();
            });
    }
    const std::shared_ptr<app::ObservingListBase> list = ListOf(profile, *observation_);
    if (list && !list->isDataAvailable()) {
        list->fetchFromLocalDatastoreInBackground([self](const cloud::Object::Ptr& fetched, const fnd::Error* error) {
            if (!fetched) {
                app::CloudLog("Could not get currentObservation.observingList from cloud. Error was: " +
                              (error ? error->message : std::string()));
                return;
            }
            if (self) self->updateListCell();
        });
    }
    // The rows are drawn now without waiting for the reads started above; a session or list still
    // on its way shows as "Fetching..." and is drawn again by its callback.
    updateSessionCell();
    updateListCell();
    updateTimeCells();
    seeingCell_->detailTextLabel()->setText(seeingText(observation_->seeing()));
}

// Also called when fetched session data arrives and after a session is picked or cleared. The
// record's own "no session" mark is tested before any lookup.
void ObservationViewController::updateSessionCell()
{
    const app::ZNPFObject::Ptr session =
        observation_ && !observation_->hasNoSession() ? SessionOf(profile_, *observation_) : nullptr;
    if (!session) {
        // Removing the accessory along with the text matters: showValue adds a clear button only
        // to a cell that has none, and a row without a session has nothing to clear.
        sessionCell_->detailTextLabel()->setText(L("No Session"));
        sessionCell_->setAccessoryView(nullptr);
        return;
    }
    const nlohmann::json name = session->objectForKey("name");
    showValue(sessionCell_, session->isDataAvailable(), name.is_string() ? name.get<std::string>() : "",
              "clearSessionBtn", &ObservationViewController::clearSession);
}

// The clear argument is the member function the button will call, which lets the session and list
// rows share this code.
void ObservationViewController::showValue(kit::KVTableViewCell* cell, bool available, const std::string& text,
                                          const char* clearName, void (ObservationViewController::*clear)())
{
    cell->detailTextLabel()->setText(available ? QString::fromStdString(text) : tr("Fetching..."));
    // A button from an earlier call is kept, so repeated updates do not pile up buttons or
    // connections. This works because each cell is passed the same clear function every time.
    if (cell->accessoryView()) return;
    QToolButton* button = MakeClearButton(nullptr, 20);
    button->setObjectName(clearName);
    connect(button, &QToolButton::clicked, this, [this, clear] { (this->*clear)(); });
    cell->setAccessoryView(button);
}

void ObservationViewController::updateListCell()
{
    const std::shared_ptr<app::ObservingListBase> list = observation_ ? ListOf(profile_, *observation_) : nullptr;
    if (!list) {
        listCell_->detailTextLabel()->setText(L("None"));
        listCell_->setAccessoryView(nullptr);
        return;
    }
    showValue(listCell_, list->isDataAvailable(), list->title(), "clearListBtn", &ObservationViewController::clearList);
}

// The record holds Julian Dates, and the local text depends on the clock SessionClock derives from
// the session. That is why picking or clearing a session calls this too, although the dates
// themselves have not changed.
void ObservationViewController::updateTimeCells()
{
    if (!observation_) return;
    app::UserProfile& profile = profile_;
    const auto clock = SessionClock(profile, SessionOf(profile, *observation_).get());
    startCell_->detailTextLabel()->setText(
        QString::fromStdString(kit::Utility::formatLocalDateTime_forSite(observation_->beginJD(), clock)));
    endCell_->detailTextLabel()->setText(
        QString::fromStdString(kit::Utility::formatLocalDateTime_forSite(observation_->endJD(), clock)));
}

// Besides the first fill, this is what puts the recorded value back after a refused entry, since
// it overwrites the field without looking at its text.
void ObservationViewController::updateConditionsTextFields()
{
    if (!observation_) return;
    faintestStarTF_->setText(FormatCondition(observation_->faintestStar(), 1));
    skyQualityTF_->setText(FormatCondition(observation_->skyQuality(), 2));
}

// Everything from equipmentFirstRow_ down is made anew from the record, so this is the one call
// needed after an item is added or removed or edit mode is switched. Cell pointers held from
// before must not be used afterwards.
void ObservationViewController::reloadEquipment()
{
    kit::KVTableView* table = tableView();
    // The rows after the fixed sections go (with their cells) and are made again.
    if (QAbstractItemModel* rows = table->model(); rows && rows->rowCount() > equipmentFirstRow_)
        rows->removeRows(equipmentFirstRow_, rows->rowCount() - equipmentFirstRow_);
    for (int section = 0; section < kEquipmentSectionCount; ++section) {
        // The old pointers are dropped here because their cells went with the removed rows.
        equipmentCells_[section].clear();
        table->addSectionHeader(L(kEquipmentHeaders[section]));
        const app::SkyObjectObservation::Items& items = equipmentOfSection(section);
        for (int row = 0; row < int(items.size()); ++row) {
            const app::UserEquipment::Ptr& item = items[size_t(row)];
            auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Subtitle);
            cell->setObjectName("EquipmentCell");
            if (!item || !item->isDataAvailable()) {
                cell->textLabel()->setText(QString());
                cell->detailTextLabel()->setText(tr("Fetching..."));
            } else {
                const std::string make = item->make();
                // A maker's name is put before the item's name with a space; without one the name
                // stands alone, so there is no leading blank.
                cell->textLabel()->setText(
                    QString::fromStdString(make.empty() ? item->name() : make + " " + item->name()));
                cell->detailTextLabel()->setText(QString::fromStdString(item->detailTextLabel()));
            }
            // Edit mode shows each row's remove button (a desktop has no swipe).
            if (editingEquipment_) {
                QToolButton* remove = MakeClearButton(nullptr, 20);
                remove->setObjectName("removeEquipmentBtn");
                remove->setToolTip(L("Delete"));
                // The button remembers the item, not its row, and looks up the position when
                // clicked. Rows stay on screen for a moment after a removal: if the first of three
                // items has just gone, the third, built as row 2, is now at index 1 in the record.
                // An item no longer in the list is ignored.
                connect(remove, &QToolButton::clicked, this, [this, item, section] {
                    const auto& now = equipmentOfSection(section);
                    const auto at = std::find(now.begin(), now.end(), item);
                    if (at != now.end()) removeEquipmentRow(section, int(at - now.begin()));
                });
                cell->setAccessoryView(remove);
            }
            table->addCell(cell);
            equipmentCells_[section].append(cell);
        }
    }
    // The commands.
    auto* commands = new kit::KVTableViewCell;
    // The command row comes after the equipment, so it has to be rebuilt with it to stay at the
    // bottom.
    commands->setObjectName("commandButtonCell");
    commands->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* layout = new QHBoxLayout(commands->contentView());
    layout->setContentsMargins(16, 8, 16, 8);
    const std::pair<const char*, void (ObservationViewController::*)()> buttons[] = {
        {"Center", &ObservationViewController::centerObject},
        {"Info", &ObservationViewController::showInfo},
        {"Delete", &ObservationViewController::deleteObservation}};
    for (const auto& [title, action] : buttons) {
        auto* button = new kit::KVRoundedButton(L(title), commands->contentView());
        // The untranslated title also gives the object name, so "Center" becomes "centerBtn" in
        // any language.
        button->setObjectName(QString(title).toLower() + "Btn");
        button->styleAsRoundedButton();
        button->setMinimumSize(90, 32);
        // The action is copied into the lambda by name because a structured binding cannot be
        // captured directly before C++20.
        connect(button, &QAbstractButton::clicked, this, [this, action = action] { (this->*action)(); });
        layout->addWidget(button);
    }
    table->setRowHeight(table->addCell(commands), 52);
}

void ObservationViewController::tableView_didSelectRow(int row)
{
    // Equipment and command rows lie at or beyond equipmentFirstRow_ and do their work through
    // their own buttons. Fixed rows that match none of the cells below, such as the comments, do
    // nothing when tapped.
    if (row < 0 || row >= equipmentFirstRow_) return;
    kit::KVTableViewCell* cell = tableView()->cellAtRow(row);
    if (cell == sessionCell_)
        chooseSession();
    else if (cell == startCell_ || cell == endCell_)
        setTime(cell == startCell_);
    else if (cell == listCell_)
        chooseList();
    else if (cell == seeingCell_)
        setSeeing();
}

void ObservationViewController::chooseSession()
{
    auto* picker = new ObservingSessionsViewController(profile_, context_.defaults, context_.delegate);
    picker->setPickerMode(true);
    QPointer<ObservationViewController> self(this);
    // The picker gets a callback holding a QPointer, not the editor itself, so it may outlive the
    // editor.
    picker->setSessionPickerDelegate([self](const app::ZNPFObject::Ptr& session) {
        if (self) self->sessionPicked(session);
    });
    info::Present(this, picker);
}

// Stores a pointer to the session and marks the record for saving on the way out. The time rows
// are refreshed as well because their clock comes from the session.
void ObservationViewController::sessionPicked(const app::ZNPFObject::Ptr& session)
{
    if (!observation_ || !session) return;
    observation_->setPointer("session", session);
    needsSave_ = true;
    updateSessionCell();
    updateTimeCells();
}

void ObservationViewController::clearSession()
{
    if (!observation_) return;
    observation_->removeObjectForKey("session");
    needsSave_ = true;
    updateSessionCell();
    updateTimeCells();
}

void ObservationViewController::setTime(bool start)
{
    if (!observation_) return;
    app::UserProfile& profile = profile_;
    QPointer<ObservationViewController> self(this);
    // The picker opens on the time now in the record and with the same clock as the rows, so both
    // show the same local time. The start flag travels in the callback to tell timeDatePicked
    // which end was meant.
    OpenTimePicker(this, context_.model, start ? L("Time Observation Started") : L("Time Observation Ended"),
                   start ? observation_->beginJD() : observation_->endJD(),
                   SessionClock(profile, SessionOf(profile, *observation_).get()), [self, start](double jd) {
                       if (self) self->timeDatePicked(start, jd);
                   });
}

// Both ends are handed to PickSpanTime and both are written back, so the record takes whatever
// pair it leaves. Its result decides whether a save is needed, and the rows are redrawn from the
// record in either case.
void ObservationViewController::timeDatePicked(bool start, double julianDate)
{
    if (!observation_) return;
    double begin = observation_->beginJD();
    double end = observation_->endJD();
    if (PickSpanTime(begin, end, start, julianDate)) needsSave_ = true;
    observation_->setBeginJD(begin);
    observation_->setEndJD(end);
    updateTimeCells();
}

void ObservationViewController::chooseList()
{
    if (!observation_) return;
    info::Present(this, new info::ObservingListPickerViewController(profile_, listDelegate_, true, 0,
                                                                    observation_->skyObjectDictionary()));
}

void ObservationViewController::observingListPicked(const std::shared_ptr<app::ObservingList>& list)
{
    if (!observation_ || !list) return;
    const app::SkyObjectDictionary::Ptr& object = observation_->skyObjectDictionary();
    // A list that already holds the object is taken straight away; otherwise the user is asked
    // first, and cancelling leaves the observation's list as it was.
    if (list->contains(object.get())) {
        setList(list);
        return;
    }
    QPointer<ObservationViewController> self(this);
    // The question comes kAddToListAlertDelay, one second, later. The lambda keeps the list alive
    // until then, while the editor is held weakly and checked both when the alert is due and when
    // its button is pressed.
    fnd::RunLoop::main().performAfter(kAddToListAlertDelay, this, "addToListAlert", [self, list] {
        if (!self) return;
        auto* alert = new kit::KVAlertController(
            QString::fromStdString(list->title()),
            L("The object for this observation is not in the chosen list. Would you like to add it?"),
            kit::KVAlertController::Style::Alert, self);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->addAction(L("Add To List"), kit::KVAlertController::ActionStyle::Default, [self, list] {
            if (!self || !self->observation_) return;
            // The object goes into the list before the list goes into the observation, and the
            // list is saved by this call. The observation itself waits for the editor's own save.
            list->addSkyObject_saveImmediately(self->observation_->skyObjectDictionary(), true);
            self->setList(list);
        });
        alert->addAction(L("Cancel"), kit::KVAlertController::ActionStyle::Cancel, nullptr);
        kit::Utility::showAlert(alert);
    });
}

// Does not test observation_, so callers must have done so; both paths in observingListPicked do.
void ObservationViewController::setList(const std::shared_ptr<app::ObservingList>& list)
{
    observation_->setPointer("observingList", list);
    updateListCell();
    refreshChartList();
    needsSave_ = true;
}

void ObservationViewController::clearList()
{
    if (!observation_) return;
    observation_->removeObjectForKey("observingList");
    updateListCell();
    refreshChartList();
    needsSave_ = true;
}

// The chart is told after the record has changed, so that it does not refresh from the old list.
// Without a chart there is nothing to do.
void ObservationViewController::refreshChartList()
{
    if (app::ChartViewController* chart = context_.model.controller()) chart->refreshHighlightedList();
}

void ObservationViewController::setSeeing()
{
    if (!observation_) return;
    auto* picker = new kit::RadioButtonTableViewController;
    picker->setObjectName("CheckedTableView");
    picker->setWindowTitle(L("Seeing - Antoniadi"));
    picker->needsDone = false;
    picker->needsCancel = true;
    picker->rowHeight = 66;
    picker->setTableItems(seeingTexts());
    // The stored value is used directly as the row, which holds as long as seeingTexts keeps its
    // order: a stored 2 selects the text starting "II.".
    picker->setSelectedIndexPath(observation_->seeing());
    picker->setRadioButtonTableDelegate(this);
    // Kept so that itemPicked_fromTable can close the picker; it turns null if the picker is
    // destroyed first.
    seeingPicker_ = picker;
    info::Present(this, picker);
}

// The picked row is the new seeing value. The text is read back from the record, so a value that
// setSeeing did not take is not shown. Since the picker has no Done button, the pick itself closes
// it.
void ObservationViewController::itemPicked_fromTable(int row, kit::KVTableView*)
{
    if (observation_ && observation_->setSeeing(row)) needsSave_ = true;
    if (observation_) seeingCell_->detailTextLabel()->setText(seeingText(observation_->seeing()));
    if (seeingPicker_) seeingPicker_->cancel();
}

void ObservationViewController::addEquipment()
{
    if (!observation_) return;
    auto* picker = new equipment::EquipmentPickerViewController(context_.model, profile_);
    picker->setWindowTitle(L("Choose Equipment"));
    picker->setObservation(observation_);
    picker->setEquipmentPickerDelegate(this);
    // Goes onto the navigation stack if pushPage accepts it, and is otherwise presented as a
    // screen of its own.
    if (!pushPage(picker)) info::Present(this, picker);
}

// Items that are not the user's own equipment fail the cast and are ignored. The add call saves at
// once, so needsSave_ is left alone.
void ObservationViewController::equipmentPicked(const app::Equipment::Ptr& item)
{
    auto user = std::dynamic_pointer_cast<app::UserEquipment>(item);
    if (!observation_ || !user) return;
    observation_->addEquipment_saveImmediately(user, true);
    reloadEquipment();
}

void ObservationViewController::removeEquipmentRow(int section, int row)
{
    const app::SkyObjectObservation::Items& items = equipmentOfSection(section);
    if (!observation_ || row < 0 || row >= int(items.size())) return;
    // A copy of the shared pointer, not a reference into items: the removal below changes the
    // list, and a reference into it could be left dangling.
    const app::UserEquipment::Ptr item = items[size_t(row)];
    if (!item || item->isDeleted()) return;
    observation_->removeEquipment_saveImmediately(item, true);
    // The row fades out a moment later; the sections are rebuilt from the record then.
    if (row < equipmentCells_[section].size()) equipmentCells_[section][row]->setEnabled(false);
    // The record has already changed, but the table is rebuilt kRemoveRowDelay, a quarter of a
    // second, later. Until then the greyed row is still on screen, which is why the remove buttons
    // look their item up afresh.
    QPointer<ObservationViewController> self(this);
    fnd::RunLoop::main().performAfter(kRemoveRowDelay, this, "equipmentRemoved", [self] {
        if (self) self->reloadEquipment();
    });
}

// The rebuild is what puts the remove buttons on the rows or takes them off, since reloadEquipment
// reads the flag. Choosing more equipment is blocked while editing.
void ObservationViewController::editTouched()
{
    editingEquipment_ = !editingEquipment_;
    editBtn_->setText(editingEquipment_ ? L("End Edit") : L("Edit"));
    addEquipmentBtn_->setEnabled(!editingEquipment_);
    reloadEquipment();
}

void ObservationViewController::faintestStarDidEndEditing()
{
    if (!observation_) return;
    // Text that is no number is refused like a value out of range: the field shows the record.
    if (const auto value = ConditionFieldValue(faintestStarTF_->text().toStdString()))
        if (observation_->setFaintestStar(*value)) needsSave_ = true;
    // Runs whether or not the entry was accepted. With 6.5 on record, typing "abc" brings back
    // "6.5", and with 0 on record the field goes blank.
    updateConditionsTextFields();
}

// Same path as the limiting magnitude, but shown with two decimals.
void ObservationViewController::skyQualityDidEndEditing()
{
    if (!observation_) return;
    if (const auto value = ConditionFieldValue(skyQualityTF_->text().toStdString()))
        if (observation_->setSkyQuality(*value)) needsSave_ = true;
    updateConditionsTextFields();
}

// Called on loss of focus and again when the editor goes away, so it compares first: unchanged
// text does not cause a save. A missing comment counts as empty, so visiting an empty field adds
// no "comments" key.
void ObservationViewController::commentsDidEndEditing()
{
    if (!observation_) return;
    const std::string text = commentsView_->toPlainText().toStdString();
    const nlohmann::json stored = observation_->objectForKey("comments");
    if (text == (stored.is_string() ? stored.get<std::string>() : std::string())) return;
    observation_->setObject("comments", text);
    needsSave_ = true;
}

bool ObservationViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == commentsView_ && event->type() == QEvent::FocusOut) commentsDidEndEditing();
    // The event is passed on, not swallowed, so the text view still does its own handling of the
    // lost focus.
    return SettingsSubviewController::eventFilter(watched, event);
}

void ObservationViewController::centerObject()
{
    SkyObjectID id{};
    const auto& object = observation_ ? observation_->skyObjectDictionary() : nullptr;
    app::ChartViewController* chart = context_.model.controller();
    // Needs a chart and an object that yields an ID; without either the chart is left untouched,
    // but the editor still closes.
    if (chart && object && object->getSkyObjectIDWithoutValidating(&id)) {
        // Uses the start of the observation, not its end. Real time is turned off so that the
        // chart stays at that moment, and the time is set before centring because an object's
        // place in the sky depends on it.
        chart->setJulianDate(observation_->beginJD());
        if (app::Settings* settings = chart->settings()) settings->setRealTime(false);
        chart->centerObject_withAnimation(id, true);
    }
    closeEditor();
}

// Opens on top of the editor, which stays open. The ID is set before the screen is presented, and
// without a valid ID no screen is made.
void ObservationViewController::showInfo()
{
    SkyObjectID id{};
    const auto& object = observation_ ? observation_->skyObjectDictionary() : nullptr;
    if (!object || !object->getSkyObjectIDWithoutValidating(&id)) return;
    info::ObjectInfoViewController* screen = info::ObjectInfoViewController::create(context_);
    screen->setObjectID(id);
    info::Present(this, screen);
}

// Only asks; nothing is deleted until the alert's Delete action calls removeObservation.
void ObservationViewController::deleteObservation()
{
    auto* alert =
        new kit::KVAlertController(L("Delete Observation"), L("Are you sure you want to delete this observation?"),
                                   kit::KVAlertController::Style::Alert, this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->addAction(L("Cancel"), kit::KVAlertController::ActionStyle::Cancel, nullptr);
    QPointer<ObservationViewController> self(this);
    alert->addAction(L("Delete"), kit::KVAlertController::ActionStyle::Destructive, [self] {
        if (self) self->removeObservation();
    });
    kit::Utility::showAlert(alert);
}

void ObservationViewController::removeObservation()
{
    if (!observation_) return;
    QPointer<ObservationViewController> self(this);
    // The editor stays open until the answer arrives. A failure is reported before self is
    // checked, so the user hears of it even if the editor has been closed meanwhile.
    profile_.removeSkyObjectObservation_withBlock(observation_, [self](bool ok, const fnd::Error* error) {
        if (!ok) {
            // A failure without an error object still tells the user that nothing was deleted.
            kit::Utility::showAlertWithTitle_message(
                L("Could Not Delete Observation"),
                error ? QString::fromStdString(error->message) : tr("The observation could not be deleted."));
            return;
        }
        if (!self) return;
        // Must come before closing: closing leads to viewWillDisappear, which would otherwise save
        // the observation that has just been deleted.
        self->needsSave_ = false;
        self->closeEditor();
    });
}

// Pops the editor if it is the top page with another page beneath it. In other cases, or if the
// pop is refused, it is dismissed as a presented screen.
void ObservationViewController::closeEditor()
{
    ui::NavigationController* stack = info::NavigationControllerOf(this);
    if (stack && stack->depth() > 1 && stack->topViewController() == this && stack->popViewController()) return;
    info::DismissScreen(this);
}

// The key is ignored and the three rows that depend on the session or list are redrawn. Comments
// and number fields are left out, so arriving data does not overwrite what the user is typing.
void ObservationViewController::dataUpdatedWithEventKey(const std::string&)
{
    updateSessionCell();
    updateListCell();
    updateTimeCells();
}

void ObservationViewController::viewWillAppear()
{
    // The one Done: the base's, on the bar while the editor shows.
    if (needsDone()) info::ShowBarAction(this, findChild<QAction*>("doneButton"), true);
    // Registered while the editor shows and taken off in viewWillDisappear. The refresh that
    // follows picks up changes made while it was hidden and not listening.
    profile_.addFetchedDataListener_forKeys(listener_, {app::UserProfile::kObservingSessionsKey});
    updateFromCurrentObservation();
    reloadEquipment();
}

void ObservationViewController::viewWillDisappear()
{
    info::ShowBarAction(this, findChild<QAction*>("doneButton"), false);
    profile_.removeFetchedDataListener_forKeys(listener_.get(), {app::UserProfile::kObservingSessionsKey});
    // Has to come before the needsSave_ test: text still being typed may not have lost focus yet,
    // and storing it here can be what raises the flag.
    commentsDidEndEditing();
    if (!needsSave_ || !observation_) return;
    // Lowered before the save starts, so appearing and disappearing again without a new edit does
    // not save twice. No callback is passed, so the editor does not learn how the save went.
    needsSave_ = false;
    observation_->persistForUserProfile_withBlock(profile_, nullptr);
}

}  // namespace sessions
