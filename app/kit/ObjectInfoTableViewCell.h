// A label / value row of object information: the label right-aligned in a 160-point column, the
// value to its right, both wrapping over as many lines as they need.
#pragma once

#include "KVTableViewCell.h"

namespace kit {

class ObjectInfoTableViewCell : public KVTableViewCell {
public:
    static constexpr int kLabelTag = 100;
    static constexpr int kMainTag = 101;

    explicit ObjectInfoTableViewCell(QWidget* parent = nullptr);

    static QColor backgroundColor();
    static double fontSize() { return 14; }

    void setLabelText(const QString& text);
    void setMainText(const QString& text);
    QLabel* labelTextLabel() const { return label_; }
    QLabel* mainTextLabel() const { return main_; }
    // Empties both texts and removes the accessory.
    void prepareForReuse();
    QSize sizeHint() const override;

protected:
    void layoutSubviews() override;

private:
    QLabel* label_ = nullptr;
    QLabel* main_ = nullptr;
};

}  // namespace kit
