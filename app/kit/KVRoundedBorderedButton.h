// A rounded button with a thin light border (corner radius a third of its height).
#pragma once

#include "KVRoundedButton.h"

namespace kit {

class KVRoundedBorderedButton : public KVRoundedButton {
public:
    explicit KVRoundedBorderedButton(const QString& title = {}, QWidget* parent = nullptr);
    // Border white8, 1 point, corner radius height / 3.
    void addBorder();
    double cornerRadius() const override { return height() / 3.0; }
};

}  // namespace kit
