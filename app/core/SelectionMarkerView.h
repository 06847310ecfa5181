// The transparent overlay of the chart view on which the selection circle and label are
// repainted from the position the last GL frame saved, so that pulsing and showing the marker
// need no GL frame. It never takes touches. Its alpha is 0.6 while the marker pulses and 0 when
// the pulse stops.
#pragma once

#include "View.h"

namespace app {

class SelectionMarkerView : public ui::View {
public:
    SelectionMarkerView()
    {
        setUserInteractionEnabled(false);
        setHidden(true);
    }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha) { alpha_ = alpha; }
    // Asks for a repaint; the count tells how many were asked for.
    void setNeedsDisplay() { ++repaints_; }
    int repaints() const { return repaints_; }

private:
    double alpha_ = 0;
    int repaints_ = 0;
};

}  // namespace app
