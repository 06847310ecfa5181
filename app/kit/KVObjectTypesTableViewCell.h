// The observing planner's block of object-type toggles: the label "Object Types Included", a
// button that reads "Select None" while any category is chosen (tapping it clears them all) and
// "Select All" otherwise, and one ObjectTypeCell tile per category in a left-aligned flow. A tap on
// a tile flips its category. The cell changes only the records it was given (shared with the
// owning screen, which reads their `selected` flags).
#pragma once

#include "CategoryInformation.h"
#include "KVTableViewCell.h"

#include <vector>

class QLabel;

namespace kit {

class KVButton;
class LeftAlignedFlowLayout;
class ObjectTypeCell;

class KVObjectTypesTableViewCell : public KVTableViewCell {
public:
    explicit KVObjectTypesTableViewCell(QWidget* parent = nullptr);

    const CategoryList& categoryInfo() const { return categoryInfo_; }
    // Keeps the records themselves (not copies); the tiles show them after the next reload.
    void setCategoryInfo(CategoryList categories);

    QLabel* objectTypesLabel() const { return objectTypesLabel_; }
    KVButton* objectTypesSelectAllNoneButton() const { return objectTypesSelectAllNoneButton_; }
    // The tiles' container; reloadData sets a tile up for every category.
    QWidget* objectTypesCollectionView() const { return objectTypesCollectionView_; }
    void reloadData();
    // The tile of the item (null past the end).
    ObjectTypeCell* cellForItemAtIndex(int index) const;

    void updateSelectAllNoneButton();
    void selectAllNoneButtonTapped();
    void selectAll();
    void selectNone();
    // A tap on the item's tile: flips its category.
    void didSelectItemAtIndex(int index);
    int numberOfItems() const { return int(categoryInfo_.size()); }

    void applyNightVisionColors(KVThemeColors& colors) override;
    void applyStandardColors(KVThemeColors& colors) override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void layoutSubviews() override;

private:
    void setAll(bool selected);
    void colorButton();
    void recolor();

    CategoryList categoryInfo_;
    QLabel* objectTypesLabel_;
    KVButton* objectTypesSelectAllNoneButton_;
    QWidget* objectTypesCollectionView_;
    LeftAlignedFlowLayout* flow_;
    std::vector<ObjectTypeCell*> tiles_;
};

}  // namespace kit
