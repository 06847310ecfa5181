// A pill-shaped button (corner radius half its height), optionally in the theme tint colour with
// the kit's "add" sign before its title.
#pragma once

#include "KVButton.h"

namespace kit {

class KVRoundedButton : public KVButton {
public:
    explicit KVRoundedButton(const QString& title = {}, QWidget* parent = nullptr);

    void styleAsRoundedButton();
    void styleAsAddButton();
    // A button styled as rounded takes the new theme's tint colour.
    void setColorsForAppTheme(int theme) override;
    // Half the height: widgets get their size from layouts after they are made, so the pill
    // follows the height.
    double cornerRadius() const override { return height() / 2.0; }

private:
    bool styledAsRounded_ = false;
};

}  // namespace kit
