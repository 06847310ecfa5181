// A timer on a run loop: fires once or repeatedly at a fixed cadence. The loop keeps a
// scheduled timer alive until it is invalidated (a one-shot timer invalidates itself when it
// fires). A repeating timer that falls behind skips the missed fires and stays on its grid.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace fnd {

class RunLoop;

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    // Schedules a timer that first fires interval seconds from now (0: next pass), on the main
    // loop unless another loop is given.
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Callback callback);
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Callback callback, RunLoop& loop);

    // Stops the timer for good and lets the loop drop it; safe to call more than once, also
    // from inside its own callback.
    void invalidate();
    bool isValid() const;
    // Runs the callback now; a one-shot timer is then invalidated.
    void fire();

    double timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    // When it fires next, on the loop clock.
    double fireDate() const;
    void setFireDate(double loopTime);

    // Constructed through scheduledTimer or the run loop.
    Timer(RunLoop& loop, double interval, bool repeats, Callback callback);

private:
    friend class RunLoop;

    RunLoop* loop_;
    double interval_;
    bool repeats_;
    Callback callback_;
    // Guarded by the loop's mutex.
    bool valid_ = true;
    double fireDate_ = 0;
    uint64_t armedPass_ = 0;
    uint64_t sequence_ = 0;
    const void* target_ = nullptr;  // delayed calls only
    std::string selector_;
};

}  // namespace fnd
