// The chart buttons' press: one finger held for 0.1 s within 20 points of where it landed.
#pragma once

#include "LongPressGestureRecognizer.h"

namespace kit {

class ChartButtonGestureRecognizer : public ui::LongPressGestureRecognizer {
public:
    static constexpr double kMinimumPressDuration = 0.1;
    static constexpr double kAllowableMovement = 20;
    explicit ChartButtonGestureRecognizer(Action action = nullptr);

private:
    void commonInit();
};

}  // namespace kit
