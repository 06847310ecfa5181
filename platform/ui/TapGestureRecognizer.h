// Tap: one finger down and up again within 6 points of where it began.
#pragma once

#include "GestureRecognizer.h"

namespace ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kTolerance = 6;
    using GestureRecognizer::GestureRecognizer;
    void touchesBegan(const TouchEvent& event) override;
    void touchesMoved(const TouchEvent& event) override;
    void touchesEnded(const TouchEvent& event) override;

private:
    bool possible_ = false;
};

}  // namespace ui
