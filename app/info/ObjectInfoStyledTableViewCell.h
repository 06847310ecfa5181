// The row of one label and value pair on the object information screen: the label as a small
// grey caption on the left, the value in white beside it. A value that refers to an instant gets
// a clock button that moves the chart to that instant and centres the object; a long press on
// the value copies its text to the clipboard. The class also gives the two fonts the screen
// measures its rows with and styles its header with.
#pragma once

#include "KVTableViewCell.h"

#include <QPointer>

class QLabel;
class QToolButton;

namespace info {

class ObjectInfoViewController;

class ObjectInfoStyledTableViewCell : public kit::KVTableViewCell {
public:
    // Width of the caption column, the gaps beside the value and the clock button's room.
    static constexpr int kLabelColumnWidth = 170;
    static constexpr int kValueMargin = 16;
    static constexpr int kTimeButtonRoom = 19;
    static constexpr int kTimeButtonSize = 17;
    // How long the value must be held down before it is copied (seconds).
    static constexpr double kLongPressSeconds = 0.5;

    explicit ObjectInfoStyledTableViewCell(QWidget* parent = nullptr);

    // 12-point semibold: values and the measure of every row; 14-point: captions.
    static QFont mainTextFont();
    static QFont labelTextFont();

    void setLabelText(const QString& text);
    void setMainText(const QString& text);
    QLabel* labelTextLabel() const { return labelTextLabel_; }
    QLabel* mainTextLabel() const { return mainTextLabel_; }

    // Replaces any earlier clock button by a new one for this instant and screen.
    void addTimeButtonWithJD_forObjectInfoController(double jd, ObjectInfoViewController* controller);
    QToolButton* accessoryButton() const { return accessoryButton_; }
    double infoJulianDate() const { return infoJulianDate_; }
    // The clock button's action: the screen (when it still exists) moves the chart to the instant.
    void accessoryButtonTapped();
    // The long press on the value ended over the label: its text goes to the clipboard and the
    // application says so. A press that did not end (cancelled) copies nothing.
    void textPressed(QWidget* pressed, bool ended);

protected:
    void layoutSubviews() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* labelTextLabel_ = nullptr;
    QLabel* mainTextLabel_ = nullptr;
    QToolButton* accessoryButton_ = nullptr;
    QPointer<ObjectInfoViewController> objectInfoViewController_;
    double infoJulianDate_ = 0;
    double pressStarted_ = -1;
};

}  // namespace info
