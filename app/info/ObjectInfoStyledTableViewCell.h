// The picture of one label and value pair on the object information screen: the label as a
// small grey caption on the left, the value in white beside it, and a clock at the right end of a
// value that refers to an instant. ObjectInfoRowDelegate draws every pair row with one such cell
// and answers the clock and the long press on the value. The class also gives the two fonts the
// screen measures its rows with and styles its header with.
#pragma once

#include "KVTableViewCell.h"

class QLabel;
class QToolButton;

namespace info {

class ObjectInfoStyledTableViewCell : public kit::KVTableViewCell {
public:
    // Width of the caption column, the gaps beside the value and the clock button's room.
    static constexpr int kLabelColumnWidth = 170;
    static constexpr int kValueMargin = 16;
    static constexpr int kTimeButtonRoom = 19;
    static constexpr int kTimeButtonSize = 17;
    explicit ObjectInfoStyledTableViewCell(QWidget* parent = nullptr);

    // 12-point semibold: values and the measure of every row; 14-point: captions.
    static QFont mainTextFont();
    static QFont labelTextFont();

    void setLabelText(const QString& text);
    void setMainText(const QString& text);
    QLabel* labelTextLabel() const { return labelTextLabel_; }
    QLabel* mainTextLabel() const { return mainTextLabel_; }

    // Shows the clock (a value that refers to an instant) or hides it.
    void setShowsClock(bool shows);
    QToolButton* accessoryButton() const { return accessoryButton_; }

protected:
    void layoutSubviews() override;

private:
    QLabel* labelTextLabel_ = nullptr;
    QLabel* mainTextLabel_ = nullptr;
    QToolButton* accessoryButton_ = nullptr;
};

}  // namespace info
