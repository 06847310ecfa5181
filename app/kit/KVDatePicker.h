// A date and time picker (a date-time field with a calendar pop-up) in the kit's colours: black
// background, the theme highlight colour as tint, the system text colour; in night vision pure
// red text under a translucent dark red overlay that lets every click through. It takes the
// theme when made or when colorize runs.
#pragma once

#include <QColor>
#include <QDateTimeEdit>

#include <optional>

namespace kit {

class KVDatePicker : public QDateTimeEdit {
public:
    explicit KVDatePicker(QWidget* parent = nullptr);
    explicit KVDatePicker(const QDateTime& dateTime, QWidget* parent = nullptr);

    void colorize();
    // The overlay, present only while the picker was last coloured in night vision.
    QWidget* redOverlayView() const { return redOverlayView_; }
    const QColor& tintColor() const { return tint_; }
    // None: the system's text colour on a dark appearance (white).
    const std::optional<QColor>& textColor() const { return textColor_; }
    const QColor& backgroundColor() const { return background_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColors();

    QWidget* redOverlayView_ = nullptr;
    QColor tint_;
    std::optional<QColor> textColor_;
    QColor background_ = Qt::black;
};

}  // namespace kit
