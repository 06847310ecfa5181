// The "My Equipment" screen: the user's items in five sections by type (telescopes, eyepieces,
// binoculars and finders, cameras, Barlows and reducers), each in the user's order. A tap opens
// the item's editor and a section header's Add the editor of a new item; while edited, items move within their own section (the order is renumbered
// and saved) and go when nothing refers to them.
#pragma once

#include "SectionedListPage.h"

#include <Equipment.h>

namespace equipment {

class EquipmentUserListViewController : public SectionedListPage {
public:
    EquipmentUserListViewController(app::ChartModel& model, app::UserProfile& profile, QWidget* parent = nullptr);

    // The type of a section (0 telescope, 1 eyepiece, 2 binoculars, 3 camera, 4 Barlow or
    // reducer); none above 4.
    static const char* typeForSection(int section);
    app::Equipment::Ptr equipmentForSection_andIndex(int section, int row) const;
    int numberOfRowsForSection(int section) const;

    // Pushes the item's editor (nothing while its data has not arrived).
    void openItem(int section, int row);
    // Pushes the editor of a new item of the section's type (a section header's Add).
    void addItem(int section);
    void deleteItem(int section, int row);
    // Where a row dragged to (toSection, toRow) lands: there within its own section, else back.
    static std::pair<int, int> targetForMove(int fromSection, int fromRow, int toSection, int toRow);
    bool moveItem(int section, int from, int to);

protected:
    std::vector<ListRow> buildRows() override;
    void rowPicked(const ListRow& row) override;
    void headerPicked(const ListRow& row) override;
    void controlPressed(const ListRow& row, SectionedRowDelegate::Control control) override;

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace equipment
