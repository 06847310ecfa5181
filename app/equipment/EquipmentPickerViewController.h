// The equipment pickers. "Choose Equipment" shows what one field-of-view indicator (six slots:
// telescope, eyepiece, binoculars, Barlow or reducer, camera, guide chip) or one observation
// (lists of items of five types) holds, section by section; a section's header or row opens the
// single-type list of the user's items of its type, and a pick there fills the slot or adds the
// item once. For an indicator a box above the sections says whether the combination is valid.
// Leaving saves an observation always and an indicator only when it changed (and only once it is
// in the user's list: a new one is saved when its editor adds it).
#pragma once

#include "SectionedListPage.h"

#include <Equipment.h>
#include <FOVIndicator.h>

#include <memory>

class QLabel;
class QFrame;

namespace app {
class SkyObjectObservation;
}  // namespace app

namespace equipment {

class EquipmentPickerDelegate {
public:
    virtual ~EquipmentPickerDelegate() = default;
    virtual void equipmentPicked(const app::Equipment::Ptr& item) = 0;
    virtual void equipmentPicked_isGuideChip(const app::Equipment::Ptr& item, bool /*guideChip*/)
    {
        equipmentPicked(item);
    }
};

class EquipmentPickerViewController : public SectionedListPage, public EquipmentPickerDelegate {
public:
    // Section 5 (guide chips) only for an indicator.
    static constexpr int kGuideChipSection = 5;

    EquipmentPickerViewController(app::ChartModel& model, app::UserProfile& profile, QWidget* parent = nullptr);

    void setFovIndicator(std::weak_ptr<app::FOVIndicator> indicator);
    void setObservation(std::weak_ptr<app::SkyObjectObservation> observation);
    void setEquipmentPickerDelegate(EquipmentPickerDelegate* delegate) { pickerDelegate_ = delegate; }

    int numberOfSections() const;
    // The type (and guide-chip flag) a section's button opens; none above 5.
    static const char* typeForSection(int section);
    // The items shown in a section.
    const std::vector<app::Equipment::Ptr>& itemsOfSection(int section) const;
    void buildEquipmentArrays();
    void updateFOVWarning();
    QFrame* fovWarningView() const { return warning_; }
    QLabel* fovWarningLabel() const { return warningLabel_; }
    bool fovWarningValid() const { return warningValid_; }

    // Opens the single-type list of the section's type.
    void addButtonTapped(int section);
    void showPickerForType(const char* type, bool guideChips);
    void equipmentPicked(const app::Equipment::Ptr& item) override;
    void equipmentPicked_isGuideChip(const app::Equipment::Ptr& item, bool guideChip) override;
    void equipmentAdded(const app::Equipment::Ptr& item, bool guideChip);
    void equipmentRemoved(const app::Equipment::Ptr& item, bool guideChip);
    void dataUpdatedWithEventKey(const std::string& key) override;

protected:
    std::vector<ListRow> buildRows() override;
    void rowPicked(const ListRow& row) override;
    void headerPicked(const ListRow& row) override;
    void controlPressed(const ListRow& row, SectionedRowDelegate::Control control) override;
    void rowsRebuilt() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    std::weak_ptr<app::FOVIndicator> indicator_;
    std::weak_ptr<app::SkyObjectObservation> observation_;
    EquipmentPickerDelegate* pickerDelegate_ = nullptr;
    std::vector<app::Equipment::Ptr> arrays_[6];
    QWidget* warningRow_;
    QFrame* warning_;
    QLabel* warningLabel_;
    QLabel* warningImage_;
    bool warningValid_ = false;
    bool changed_ = false;
};

// The user's items of one type; a tap hands the item back and closes the list.
class EquipmentPickerSingleTypeViewController : public SectionedListPage {
public:
    EquipmentPickerSingleTypeViewController(app::ChartModel& model, app::UserProfile& profile,
                                            QWidget* parent = nullptr);

    const std::string& equipmentType() const { return type_; }
    void setEquipmentType(std::string type);
    bool isGuideChips() const { return guideChips_; }
    void setIsGuideChips(bool guideChips) { guideChips_ = guideChips; }
    void setDelegate(EquipmentPickerDelegate* delegate) { delegate_ = delegate; }
    app::Equipment::Ptr equipmentForIndex(int row) const;
    // The tap of a row: the pick, then the list closes.
    void pickIndex(int row);

protected:
    std::vector<ListRow> buildRows() override;
    void rowPicked(const ListRow& row) override;
    // The first row: the editor of a new item of the type.
    void headerPicked(const ListRow& row) override;
    void viewWillAppear() override;

private:
    std::string type_;
    bool guideChips_ = false;
    EquipmentPickerDelegate* delegate_ = nullptr;
};

// The row of an item as the equipment lists show it: "make name" (the name alone without a make)
// and the item's summary, or the fetching text while its data is not at hand.
ListRow EquipmentRow(const app::Equipment::Ptr& item, const QString& fetching);

}  // namespace equipment
