// A check box button: the kit's checked or unchecked box (28 points, tinted with the theme
// highlight colour, dim red in night vision); a click flips it before any action a screen adds
// runs, so those actions read the new state. All check boxes share one pair of images.
#pragma once

#include "KVButton.h"

namespace kit {

class KVCheckbox : public KVButton {
public:
    explicit KVCheckbox(QWidget* parent = nullptr);

    bool checked() const { return checked_; }
    void setChecked(bool checked);
    void toggleCheck() { setChecked(!checked_); }
    // The shared pair, made on first use (checked, unchecked).
    static const QImage& checkedImage();
    static const QImage& uncheckedImage();
    QSize sizeHint() const override { return {34, 34}; }
    // The box takes the new theme's highlight colour.
    void setColorsForAppTheme(int theme) override;

private:
    bool checked_ = false;
};

}  // namespace kit
