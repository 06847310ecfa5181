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

protected:
    // Widgets get their size from layouts after they are made: the pill follows the height.
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace kit
