// Pinch: two touches; scale is the distance between them over the distance when the second
// finger came down.
#pragma once

#include "GestureRecognizer.h"

namespace ui {

class PinchGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double scale() const { return scale_; }
    void touchesBegan(const TouchEvent& event) override;
    void touchesMoved(const TouchEvent& event) override;
    void touchesEnded(const TouchEvent& event) override;

private:
    static double Spread(const TouchEvent& event);
    double startSpread_ = 0;
    double scale_ = 1;
};

}  // namespace ui
