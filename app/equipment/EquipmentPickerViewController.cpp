/*
 * Lets the user fill one field-of-view indicator or one observation with items from the profile.
 * The chooser page holds its target weakly and mirrors it in arrays_, one list per section, from
 * which the rows are built; an indicator that is still alive takes precedence over an observation.
 * A tap opens a single-type list, whose pick returns through the delegate calls, changes the
 * target, refills arrays_ and then reloads the table. Changes stay in memory until the chooser
 * disappears, which is when it persists the target.
 */
#include "EquipmentPickerViewController.h"
#include <ChartModel.h>

#include "EquipmentCommon.h"

#include <AppTheme.h>
#include <ChartView.h>
#include <ChartViewController.h>
#include <KVColor.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <NavigationController.h>
#include <ProfileCollections.h>
#include <Settings.h>
#include <SkyObjectObservation.h>
#include <UserEquipment.h>

#include <CloudLog.h>

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

#include <algorithm>

namespace equipment {

namespace {

// One section of the chooser. The type alone does not identify a section, because cameras and
// guide chips are both "camera"; guideChip tells these two apart.
struct PickerSection {
    const char* title;
    const char* type;
    bool guideChip;
};
// The order is shared with arrays_ and with the slot list in buildEquipmentArrays(), so a change
// here must be made there too. Guide chips have to stay last, at kGuideChipSection: an observation
// gets five sections simply by leaving off the final one.
constexpr PickerSection kSections[6] = {{"Telescopes", "telescope", false},
                                        {"Eyepieces", "eyepiece", false},
                                        {"Binoculars & Finders", "binoculars", false},
                                        {"Barlows & Focal Reducers", "barlowReducer", false},
                                        {"Cameras", "camera", false},
                                        {"Guide Chips", "camera", true}};

std::vector<std::string> ListenedKeys()
{
    std::vector<std::string> keys = app::records::KeysForAllEquipmentTypes();
    keys.push_back(app::UserProfile::kFOVIndicatorsKey);
    return keys;
}

// Copies a list of pointers to a more specific equipment class into a list of base pointers, in
// the same order. The items themselves stay shared with the source.
template <class Items>
std::vector<app::Equipment::Ptr> AsEquipment(const Items& items)
{
    return std::vector<app::Equipment::Ptr>(items.begin(), items.end());
}

}  // namespace

ListRow EquipmentRow(const app::Equipment::Ptr& item, const QString& fetching)
{
    ListRow row;
    // A null item counts as not available, so it gets the fetching text instead of being
    // dereferenced. Callers also use this flag to decide whether a row may be edited.
    row.available = item && item->isDataAvailable();
    if (row.available) {
        const std::string make = item->make();
        row.text = make.empty() ? Q(item->name()) : Q(make + " " + item->name());
        row.detail = Q(item->detailTextLabel());
    } else {
        row.detail = fetching;
    }
    return row;
}

EquipmentPickerViewController::EquipmentPickerViewController(app::ChartModel& model, app::UserProfile& profile,
                                                             QWidget* parent)
    : SectionedListPage(model, profile, ListenedKeys(), parent)
{
    setWindowTitle(Tr("Choose Equipment"));
    setObjectName("EquipmentPickerViewController");
    // The warning box's row: drawn into the list's first row, inside small margins.
    warningRow_ = new QWidget(this);
    auto* box = new QHBoxLayout(warningRow_);
    box->setContentsMargins(12, 6, 12, 6);
    warning_ = new QFrame(warningRow_);
    box->addWidget(warning_);
    warning_->setObjectName("fovWarningView");
    auto* line = new QHBoxLayout(warning_);
    line->setContentsMargins(12, 8, 12, 8);
    warningImage_ = new QLabel(warning_);
    warningImage_->setFixedWidth(24);
    warningLabel_ = new QLabel(warning_);
    warningLabel_->setObjectName("fovWarningLabel");
    warningLabel_->setWordWrap(true);
    line->addWidget(warningImage_);
    line->addWidget(warningLabel_, 1);
    // The box stays hidden until rowsRebuilt() places it on a row, so an observation does not show
    // it.
    warningRow_->hide();
}

// The arrays are refilled before the reload because buildRows() reads them and not the indicator's
// slots.
void EquipmentPickerViewController::setFovIndicator(std::weak_ptr<app::FOVIndicator> indicator)
{
    indicator_ = std::move(indicator);
    buildEquipmentArrays();
    reloadTable();
}

// Has no visible effect while an indicator set earlier is still alive, since the indicator is
// looked up first everywhere.
void EquipmentPickerViewController::setObservation(std::weak_ptr<app::SkyObjectObservation> observation)
{
    observation_ = std::move(observation);
    buildEquipmentArrays();
    reloadTable();
}

// Counted afresh on each call: if the indicator is destroyed while the page is open, the count
// drops from 6 to 5 and the guide chips go.
int EquipmentPickerViewController::numberOfSections() const { return indicator_.lock() ? 6 : 5; }

// Checks against the whole table and not numberOfSections(), so section 5 gives "camera" even when
// an observation is shown.
const char* EquipmentPickerViewController::typeForSection(int section)
{
    return section >= 0 && section < 6 ? kSections[section].type : nullptr;
}

// Returns a reference into arrays_, whose contents change with the next buildEquipmentArrays(). A
// section out of range gets a shared empty list, so the reference is valid in that case too.
const std::vector<app::Equipment::Ptr>& EquipmentPickerViewController::itemsOfSection(int section) const
{
    static const std::vector<app::Equipment::Ptr> none;
    return section >= 0 && section < 6 ? arrays_[section] : none;
}

// Refills all sections from the target; with no living target they end up empty. An indicator
// gives each section at most one item: with only a telescope and a camera set, arrays_[0] and
// arrays_[4] hold one item each and the other four none. For an observation arrays_[5] stays
// empty.
void EquipmentPickerViewController::buildEquipmentArrays()
{
    for (auto& array : arrays_) array.clear();
    if (auto fov = indicator_.lock()) {
        const app::Equipment::Ptr chosen[6] = {fov->telescope(),     fov->eyepiece(), fov->binoculars(),
                                               fov->barlowReducer(), fov->camera(),   fov->guideChip()};
        for (int i = 0; i < 6; ++i)
            if (chosen[i]) arrays_[i].push_back(chosen[i]);
    } else if (auto observation = observation_.lock()) {
        arrays_[0] = AsEquipment(observation->scopes());
        arrays_[1] = AsEquipment(observation->eyepieces());
        arrays_[2] = AsEquipment(observation->binoculars());
        arrays_[3] = AsEquipment(observation->barlowsReducers());
        arrays_[4] = AsEquipment(observation->cameras());
    }
    updateFOVWarning();
}

// Without an indicator the box and warningValid_ keep their last state. In night vision border and
// fill are red for either result, so only the mark and the text tell a valid combination from an
// invalid one.
void EquipmentPickerViewController::updateFOVWarning()
{
    auto fov = indicator_.lock();
    if (!fov) return;
    const bool night = kit::AppTheme::isNightVision();
    warningValid_ = fov->validEquipmentCombination();
    const QColor border = warningValid_ && !night ? QColor(0, 200, 0) : QColor(255, 0, 0);
    const QColor fill = night ? QColor(40, 0, 0) : (warningValid_ ? kit::KVColor::green700() : kit::KVColor::red700());
    // The border rule names the frame's object name because QLabel is itself a QFrame; a plain
    // QFrame rule would draw the border around the image and the text as well. The name must match
    // the one set in the constructor.
    warning_->setStyleSheet(QStringLiteral("QFrame#fovWarningView{border:1px solid %1;border-radius:12px;"
                                           "background:%2} QLabel{color:%3;background:transparent}")
                                .arg(border.name(), fill.name(), night ? "#cc0000" : "white"));
    warningImage_->setText(warningValid_ ? QStringLiteral("✓") : QStringLiteral("⚠"));
    warningLabel_->setText(warningValid_ ? Q(fov->detailStr())
                                         : Tr("A valid FOV indicator needs at least a Telescope and Eyepiece/Camera, "
                                              "or a Binocular/Finderscope."));
}

// Lays the page out as the warning box, if there is an indicator, then a header, the items and a
// footer for each section. An indicator with only a telescope gives 1 + 6 + 1 + 6 = 14 rows; an
// empty observation gives 5 headers and 5 footers, 10 rows.
std::vector<ListRow> EquipmentPickerViewController::buildRows()
{
    std::vector<ListRow> rows;
    if (indicator_.lock()) {
        // The warning box's row.
        ListRow box;
        box.kind = ListRow::Kind::Footer;
        // Section -1 keeps the box outside the real sections: a tap that reaches addButtonTapped()
        // with it is refused.
        box.section = -1;
        box.height = 72;
        rows.push_back(box);
    }
    for (int s = 0; s < numberOfSections(); ++s) {
        ListRow header;
        header.kind = ListRow::Kind::Header;
        header.section = s;
        header.text = Tr(kSections[s].title);
        // The word goes while editing because headerPicked() then ignores the tap.
        header.detail = isEditing() ? QString() : Tr("Add");
        header.height = 40;
        rows.push_back(header);
        for (size_t i = 0; i < arrays_[s].size(); ++i) {
            ListRow row = EquipmentRow(arrays_[s][i], Tr("Fetching\u2026"));
            row.section = s;
            row.row = int(i);
            row.deletable = row.available;
            rows.push_back(row);
        }
        ListRow footer;
        footer.kind = ListRow::Kind::Footer;
        footer.section = s;
        // An empty section needs a footer tall enough for its text; otherwise the footer is only a
        // gap before the next header.
        footer.height = arrays_[s].empty() ? 40 : 16;
        if (arrays_[s].empty()) footer.text = Tr("[None Chosen]");
        rows.push_back(footer);
    }
    return rows;
}

void EquipmentPickerViewController::rowsRebuilt()
{
    // Row 0 is where buildRows() puts the box, so the two must change together; -1 stands for no
    // row.
    stampRow(indicator_.lock() && model()->rowCount() > 0 ? 0 : -1, warningRow_);
}

// A tap on a chosen item opens the same list as the header. For an indicator the pick then
// replaces that item, while for an observation it is added beside it.
void EquipmentPickerViewController::rowPicked(const ListRow& row)
{
    if (!isEditing()) addButtonTapped(row.section);
}

void EquipmentPickerViewController::headerPicked(const ListRow& row)
{
    if (!isEditing()) addButtonTapped(row.section);
}

void EquipmentPickerViewController::controlPressed(const ListRow& row, SectionedRowDelegate::Control control)
{
    if (control != SectionedRowDelegate::kDelete) return;
    // The row number was fixed when the rows were built, so it is checked against the section's
    // present list. The section also supplies the guide-chip flag, which the item's type cannot.
    const auto& items = itemsOfSection(row.section);
    if (row.row >= 0 && row.row < int(items.size()))
        equipmentRemoved(items[size_t(row.row)], row.section == kGuideChipSection);
}

void EquipmentPickerViewController::addButtonTapped(int section)
{
    // Tested against the sections now shown, so the guide-chip section is refused for an
    // observation.
    if (section < 0 || section >= numberOfSections()) return;
    showPickerForType(kSections[section].type, kSections[section].guideChip);
}

// The guide-chip flag does not change what the list shows; it comes back with the pick and decides
// which slot the camera fills. The list keeps a bare pointer to this page as its delegate, so this
// page must outlive its use.
void EquipmentPickerViewController::showPickerForType(const char* type, bool guideChips)
{
    if (!type) return;
    auto* list = new EquipmentPickerSingleTypeViewController(chartModel(), profile());
    list->setEquipmentType(type);
    list->setIsGuideChips(guideChips);
    list->setDelegate(this);
    showPage(list);
}

// A pick that arrives without the flag is an ordinary one, so a camera goes into the camera slot.
void EquipmentPickerViewController::equipmentPicked(const app::Equipment::Ptr& item)
{
    equipmentPicked_isGuideChip(item, false);
}

void EquipmentPickerViewController::equipmentPicked_isGuideChip(const app::Equipment::Ptr& item, bool guideChip)
{
    // The target is changed first, so the table and the outer delegate see the new state. The
    // outer delegate is told through the call that carries no guide-chip flag.
    equipmentAdded(item, guideChip);
    reloadTable();
    if (pickerDelegate_) pickerDelegate_->equipmentPicked(item);
}

// Puts the item (none: clears) into the indicator's slot of the type; false for no type.
static bool SetSlot(app::FOVIndicator& fov, const std::string& type, bool guideChip, const app::Equipment::Ptr& item)
{
    // The guide-chip test has to come before the plain camera test, or guide chips would land in
    // the camera slot. For the other types the flag is ignored.
    if (type == "telescope")
        fov.setTelescope(item);
    else if (type == "eyepiece")
        fov.setEyepiece(item);
    else if (type == "binoculars")
        fov.setBinoculars(item);
    else if (type == "camera" && guideChip)
        fov.setGuideChip(item);
    else if (type == "camera")
        fov.setCamera(item);
    else if (type == "barlowReducer")
        fov.setBarlowReducer(item);
    else
        return false;
    return true;
}

// For an indicator the item replaces whatever the slot held; a type without a slot changes nothing
// and leaves changed_ alone. An observation takes only user equipment of a valid type. Persisting
// is left to viewWillDisappear().
void EquipmentPickerViewController::equipmentAdded(const app::Equipment::Ptr& item, bool guideChip)
{
    if (!item) return;
    if (auto fov = indicator_.lock()) {
        if (!SetSlot(*fov, item->type(), guideChip, item)) return;
        changed_ = true;
    } else if (auto observation = observation_.lock()) {
        auto user = std::dynamic_pointer_cast<app::UserEquipment>(item);
        if (!user || !app::Equipment::isValidEquipmentType(item->type())) return;
        // The observation's own add keeps an item once.
        observation->addEquipment_saveImmediately(user, false);
        changed_ = true;
    }
    buildEquipmentArrays();
}

// The item may be a reference into arrays_, as it is when controlPressed() calls this, so it must
// not be used after buildEquipmentArrays() has cleared them.
void EquipmentPickerViewController::equipmentRemoved(const app::Equipment::Ptr& item, bool guideChip)
{
    if (!item) return;
    if (auto fov = indicator_.lock()) {
        // SetSlot() stands first on purpose: with changed_ in front, the || would skip the call
        // once something had changed, and a second removal would leave its slot filled.
        changed_ = SetSlot(*fov, item->type(), guideChip, nullptr) || changed_;
    } else if (auto observation = observation_.lock()) {
        if (auto user = std::dynamic_pointer_cast<app::UserEquipment>(item))
            observation->removeEquipment_saveImmediately(user, false);
        changed_ = true;
    }
    buildEquipmentArrays();
    reloadTable();
}

// Updates are ignored while editing, so the rows do not change under the user. A key that does not
// refill the arrays still redraws the rows; the arrays share the item objects, so EquipmentRow()
// reads their current state.
void EquipmentPickerViewController::dataUpdatedWithEventKey(const std::string& key)
{
    if (isEditing()) return;
    if (key == "cameras" || key == "eyepieces") buildEquipmentArrays();
    reloadTable();
}

void EquipmentPickerViewController::viewWillAppear()
{
    updateFOVWarning();
    // The target may have changed while another page was in front, so its contents are read again
    // before the page appears.
    buildEquipmentArrays();
    SectionedListPage::viewWillAppear();
}

void EquipmentPickerViewController::viewWillDisappear()
{
    if (isEditing()) setEditing(false);
    app::UserProfile& profile = this->profile();
    if (auto fov = indicator_.lock()) {
        // Only an indicator this screen changed, and only one in the user's list, is saved here (a
        // record whose last save did not reach the server stays dirty until synchronisation saves
        // it); a new one is saved when its editor adds it to the list.
        if (changed_ && fov->belongsToUserProfile(profile)) {
            fov->persistForUserProfile_withBlock(profile, nullptr);
            if (app::Settings* settings = chartModel().settings()) settings->applyFOVs();
        }
    } else if (auto observation = observation_.lock()) {
        observation->persistForUserProfile_withBlock(profile, nullptr);
    }
    // Cleared so that leaving again without a new change does not save the indicator a second
    // time.
    changed_ = false;
    SectionedListPage::viewWillDisappear();
}

EquipmentPickerSingleTypeViewController::EquipmentPickerSingleTypeViewController(app::ChartModel& model,
                                                                                 app::UserProfile& profile,
                                                                                 QWidget* parent)
    : SectionedListPage(model, profile, app::records::KeysForAllEquipmentTypes(), parent)
{
    setObjectName("EquipmentPickerSingleTypeViewController");
    addRefreshAction();
    // The page is left by picking an item, so it offers neither Done nor editing.
    setWantsDone(false);
    editButton()->setVisible(false);
}

// Has to be called before the list is of use: until then the type is empty, and title, rows and
// lookups all depend on it.
void EquipmentPickerSingleTypeViewController::setEquipmentType(std::string type)
{
    type_ = std::move(type);
    setWindowTitle(Q(app::Equipment::equipmentTypePluralLabelForType(type_)));
    reloadTable();
}

// The row is an index into the profile's array, not the table's row number, which is one higher
// because of the create row: the second item is index 1 but stands in table row 2. A type without
// an array or an index out of range is logged and gives null.
app::Equipment::Ptr EquipmentPickerSingleTypeViewController::equipmentForIndex(int row) const
{
    auto* array = app::records::ArrayForEquipmentType(profile(), type_);
    if (!array || row < 0 || row >= int(array->size())) {
        app::CloudLog("Could not get equipment for row " + std::to_string(row));
        return nullptr;
    }
    return std::dynamic_pointer_cast<app::Equipment>((*array)[size_t(row)]);
}

std::vector<ListRow> EquipmentPickerSingleTypeViewController::buildRows()
{
    std::vector<ListRow> rows;
    // First the row that makes a new item of the type ("Create Custom Telescope").
    ListRow create;
    create.kind = ListRow::Kind::Header;
    create.text = Q(app::Equipment::equipmentTypeCreateCustomLabelForType(type_));
    create.detail = Tr("Add");
    create.height = 40;
    rows.push_back(create);
    auto* array = app::records::ArrayForEquipmentType(profile(), type_);
    // A type for which the profile has no array is treated like an empty list and shows the same
    // notice.
    const size_t n = array ? array->size() : 0;
    for (size_t i = 0; i < n; ++i) {
        ListRow row = EquipmentRow(std::dynamic_pointer_cast<app::Equipment>((*array)[i]), Tr("Fetching..."));
        row.row = int(i);
        rows.push_back(row);
    }
    if (n == 0) {
        ListRow none;
        none.kind = ListRow::Kind::Footer;
        none.height = 100;
        none.text = QLocale().toUpper(Tr("NONE AVAILABLE"));
        // Quotes the label of the create row above, so both must take their text from the same
        // call.
        none.detail = Tr("(To add one, choose \u201c%1\u201d above)")
                          .arg(Q(app::Equipment::equipmentTypeCreateCustomLabelForType(type_)));
        rows.push_back(none);
    }
    return rows;
}

// The delegate gets the item before the list closes, so the page underneath already has the new
// choice when it shows again. The list closes even if no item was found.
void EquipmentPickerSingleTypeViewController::pickIndex(int row)
{
    const app::Equipment::Ptr item = equipmentForIndex(row);
    if (item && delegate_) delegate_->equipmentPicked_isGuideChip(item, guideChips_);
    // The list goes once the view is done with the tap.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The list is popped only while it is on top of its stack. With another page on top,
            // or outside a navigation stack, it closes itself as a widget. Having this object as
            // context means the queued call is dropped if the list is destroyed first.
            auto* stack = dynamic_cast<ui::NavigationController*>(navigationStack());
            if (stack && stack->topViewController() == this)
                stack->popViewController();
            else
                close();
        },
        Qt::QueuedConnection);
}

void EquipmentPickerSingleTypeViewController::rowPicked(const ListRow& row) { pickIndex(row.row); }

// The create row is the only header here, so the row itself need not be looked at.
void EquipmentPickerSingleTypeViewController::headerPicked(const ListRow&) { addNewItemOfType(type_); }

void EquipmentPickerSingleTypeViewController::viewWillAppear()
{
    setWindowTitle(Q(app::Equipment::equipmentTypePluralLabelForType(type_)));
    SectionedListPage::viewWillAppear();
}

}  // namespace equipment
