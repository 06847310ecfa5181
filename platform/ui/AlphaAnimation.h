// A view's alpha moving linearly to a target over a duration, after an optional delay, stepped
// once per display refresh on the main run loop (so tests run it on the virtual clock). It
// starts from the alpha the view shows when it begins; replacing or cancelling it reports the
// completion as unfinished.
#pragma once

#include <functional>
#include <memory>

namespace fnd {
class Timer;
}

namespace ui {

class View;

class AlphaAnimation {
public:
    using Completion = std::function<void(bool finished)>;
    AlphaAnimation(View& view, double target, double duration, double delay, Completion completion);
    ~AlphaAnimation();
    AlphaAnimation(const AlphaAnimation&) = delete;
    AlphaAnimation& operator=(const AlphaAnimation&) = delete;

    double target() const { return target_; }
    // Stops the steps; the completion is called with false unless the animation ended.
    void cancel();

private:
    void step();
    void finish(bool finished);

    View& view_;
    double from_ = 0, target_ = 0, duration_ = 0, start_ = 0;
    bool started_ = false;
    Completion completion_;
    std::shared_ptr<fnd::Timer> timer_;
};

}  // namespace ui
