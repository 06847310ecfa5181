// Long press: one finger held within 10 points of where it began for 0.5 s; ends when lifted.
#pragma once

#include "GestureRecognizer.h"

#include <memory>

namespace fnd {
class Timer;
}

namespace ui {

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kDuration = 0.5;
    static constexpr double kTolerance = 10;
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    void touchesBegan(const TouchEvent& event) override;
    void touchesMoved(const TouchEvent& event) override;
    void touchesEnded(const TouchEvent& event) override;

private:
    void cancelTimer();
    std::shared_ptr<fnd::Timer> timer_;
};

}  // namespace ui
