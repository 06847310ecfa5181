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
    // Half the height: widgets get their size from layouts after they are made, so the pill
    // follows the height.
    double cornerRadius() const override { return height() / 2.0; }
};

}  // namespace kit
