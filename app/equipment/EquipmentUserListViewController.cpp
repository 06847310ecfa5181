/*
 * Shows the user's equipment by type and lets it be opened, added to, reordered and deleted.
 * Nothing is cached between calls: a section number is turned into a type, the type into the
 * profile's own array, and row numbers index that array directly. Moves and deletions therefore
 * act on the profile first and reload the table afterwards. Taps on rows and headers are ignored
 * while editing; the row controls reach the profile through controlPressed().
 */
#include "EquipmentUserListViewController.h"

#include "EquipmentCommon.h"

#include "EquipmentEditViewController.h"
#include "EquipmentPickerViewController.h"

#include <KVTableViewCell.h>
#include <ProfileCollections.h>
#include <Utility.h>

#include <CloudLog.h>

#include <QCoreApplication>

namespace equipment {

namespace {

// This order defines the section numbers. It differs from the chooser's, where Barlows come before
// cameras, so a section number from one page must not be used on the other.
constexpr const char* kSectionTypes[5] = {"telescope", "eyepiece", "binoculars", "camera", "barlowReducer"};

}  // namespace

EquipmentUserListViewController::EquipmentUserListViewController(app::ChartModel& model, app::UserProfile& profile,
                                                                 QWidget* parent)
    : SectionedListPage(model, profile, app::records::KeysForAllEquipmentTypes(), parent)
{
    setHelpFilename("Scope Equipment.html");
    setWindowTitle(Tr("My Equipment"));
    setObjectName("myEquipment");
    addRefreshAction();
    reloadTable();
}

const char* EquipmentUserListViewController::typeForSection(int section)
{
    return section >= 0 && section < 5 ? kSectionTypes[section] : nullptr;
}

// Null, with a log entry, for a section outside 0 to 4 or a row outside the array. Callers must
// test the result, since rows may be older than the array.
app::Equipment::Ptr EquipmentUserListViewController::equipmentForSection_andIndex(int section, int row) const
{
    const char* type = typeForSection(section);
    auto* array = type ? app::records::ArrayForEquipmentType(profile(), type) : nullptr;
    if (!array || row < 0 || row >= int(array->size())) {
        app::CloudLog("Could not get equipment for section " + std::to_string(section) + " and row " +
                      std::to_string(row));
        return nullptr;
    }
    return std::dynamic_pointer_cast<app::Equipment>((*array)[size_t(row)]);
}

int EquipmentUserListViewController::numberOfRowsForSection(int section) const
{
    const char* type = typeForSection(section);
    auto* array = type ? app::records::ArrayForEquipmentType(profile(), type) : nullptr;
    // A section without a type or an array counts as empty and is not logged.
    return array ? int(array->size()) : 0;
}

// A header comes first in each section, even an empty one, so that an item can be added there. Two
// telescopes and nothing else give 5 headers and 2 items, 7 rows.
std::vector<ListRow> EquipmentUserListViewController::buildRows()
{
    std::vector<ListRow> rows;
    for (int s = 0; s < 5; ++s) {
        ListRow header;
        header.kind = ListRow::Kind::Header;
        header.section = s;
        header.text = Q(app::Equipment::equipmentTypePluralLabelForType(kSectionTypes[s]));
        // The header adds an item of its type (not while the list is edited).
        header.detail = isEditing() ? QString() : Tr("Add");
        header.height = 40;
        rows.push_back(header);
        const int n = numberOfRowsForSection(s);
        for (int i = 0; i < n; ++i) {
            ListRow row = EquipmentRow(equipmentForSection_andIndex(s, i), Tr("Fetching\u2026"));
            row.section = s;
            row.row = i;
            row.accessory = kit::KVTableViewCell::kDisclosureIndicator;
            // Matches deleteItem() and moveItem(), which both refuse an item whose data is not at
            // hand.
            row.movable = row.deletable = row.available;
            rows.push_back(row);
        }
    }
    return rows;
}

void EquipmentUserListViewController::rowPicked(const ListRow& row)
{
    if (!isEditing()) openItem(row.section, row.row);
}

void EquipmentUserListViewController::headerPicked(const ListRow& row)
{
    if (!isEditing()) addItem(row.section);
}

void EquipmentUserListViewController::addItem(int section)
{
    if (const char* type = typeForSection(section)) addNewItemOfType(type);
}

void EquipmentUserListViewController::controlPressed(const ListRow& row, SectionedRowDelegate::Control control)
{
    switch (control) {
    case SectionedRowDelegate::kMoveUp: {
        // In row 0 the wanted place is in the section above, which targetForMove() turns back into
        // the row's own place, so nothing moves. From row 2 the target is row 1 of the same
        // section, and the item moves there.
        auto [section, to] = targetForMove(row.section, row.row, row.row == 0 ? row.section - 1 : row.section,
                                           row.row == 0 ? 0 : row.row - 1);
        if (section == row.section && to != row.row) moveItem(row.section, row.row, to);
        break;
    }
    // The last row needs no test here: with three items, row 2 asks for position 3, which
    // moveItem() refuses as out of range.
    case SectionedRowDelegate::kMoveDown: moveItem(row.section, row.row, row.row + 1); break;
    case SectionedRowDelegate::kDelete: deleteItem(row.section, row.row); break;
    case SectionedRowDelegate::kSwitch: break;
    }
}

void EquipmentUserListViewController::openItem(int section, int row)
{
    auto item = equipmentForSection_andIndex(section, row);
    showPage(EquipmentEditViewController::viewControllerForObject(chartModel(), profile(), item));
}

void EquipmentUserListViewController::deleteItem(int section, int row)
{
    auto item = equipmentForSection_andIndex(section, row);
    if (!item || !item->isDataAvailable()) return;
    const QString label =
        item->isDataAvailable() ? Q(app::Equipment::equipmentTypeLabelForType(item->type())) : Tr("Equipment");
    // The removal may report back after this page is gone. alive_ dies with the page, so a failed
    // lock means that this must not be touched; the alert uses only the captured label and can
    // still be shown.
    std::weak_ptr<bool> alive = alive_;
    app::records::RemoveEquipment(profile(), item, [this, alive, label](bool ok, const fnd::Error* error) {
        if (!ok && error)
            kit::Utility::showAlertWithTitle_message(Tr("Could Not Delete %1").arg(label), Q(error->message));
        // Reloads after failure as well as success, so the rows match what the profile now holds.
        if (alive.lock()) reloadTable();
    });
}

// A pure calculation: from section 1, row 2, a drop at section 2, row 0 gives back (1, 2), while a
// drop at section 1, row 0 gives (1, 0).
std::pair<int, int> EquipmentUserListViewController::targetForMove(int fromSection, int fromRow, int toSection,
                                                                   int toRow)
{
    if (toSection != fromSection) return {fromSection, fromRow};
    return {toSection, toRow};
}

// Both positions must exist and differ, and the item's data must be at hand; otherwise the result
// is false and nothing is touched. Once the profile has been asked, the table reloads whatever the
// answer, so it shows the order actually kept.
bool EquipmentUserListViewController::moveItem(int section, int from, int to)
{
    const char* type = typeForSection(section);
    auto* array = type ? app::records::ArrayForEquipmentType(profile(), type) : nullptr;
    if (!array || from == to || from < 0 || to < 0 || from >= int(array->size()) || to >= int(array->size()))
        return false;
    auto item = equipmentForSection_andIndex(section, from);
    if (!item || !item->isDataAvailable()) return false;
    const bool moved = profile().moveOrderedObjectFromIndex_toIndex_inArray(from, to, array);
    reloadTable();
    return moved;
}

}  // namespace equipment
