// Long press: one finger held within 10 points of where it began for 0.5 s (both adjustable);
// ends when lifted.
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
    void setMinimumPressDuration(double seconds) { duration_ = seconds; }
    void setAllowableMovement(double points) { tolerance_ = points; }
    double minimumPressDuration() const { return duration_; }
    double allowableMovement() const { return tolerance_; }

private:
    void cancelTimer();
    std::shared_ptr<fnd::Timer> timer_;
    double duration_ = kDuration;
    double tolerance_ = kTolerance;
};

}  // namespace ui
