// A text button that can underline itself: a 2-point bar of the default tint colour 5 points
// above its bottom edge, inset 30 points from either side (as under the chosen tab of a header).
#pragma once

#include "KVButton.h"

namespace kit {

class UnderlinedButton : public KVButton {
public:
    explicit UnderlinedButton(const QString& title = {}, QWidget* parent = nullptr);

    bool drawUnderline() const { return drawUnderline_; }
    void setDrawUnderline(bool draw);
    // Where the underline is drawn for the current size.
    QRectF underlineRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool drawUnderline_ = false;
};

}  // namespace kit
