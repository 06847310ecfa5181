// Pan: touches that move 10 points or more, or a wheel scroll (no touches), which ends once the
// wheel has been still for 0.2 s.
#pragma once

#include "GestureRecognizer.h"

#include <memory>

namespace fnd {
class Timer;
}

namespace ui {

class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kMinimumDistance = 10;
    static constexpr double kScrollEndDelay = 0.2;

    using GestureRecognizer::GestureRecognizer;
    ~PanGestureRecognizer() override;

    Point translation() const { return translation_; }
    void touchesBegan(const TouchEvent& event) override;
    void touchesMoved(const TouchEvent& event) override;
    void touchesEnded(const TouchEvent& event) override;
    bool scrollWheel(double dy, double timestamp) override;

private:
    Point start_;
    Point translation_;
    std::shared_ptr<fnd::Timer> scrollEnd_;
};

}  // namespace ui
