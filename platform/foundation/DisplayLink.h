// A callback once per display refresh of a run loop, while not paused. setPaused may be called
// from any thread (a loader thread asks for a frame by unpausing the link).
#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace fnd {

class RunLoop;

class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
    using Callback = std::function<void(DisplayLink&)>;

    // Adds a running (unpaused) link to the loop; the loop keeps it until it is invalidated.
    static std::shared_ptr<DisplayLink> create(Callback callback);
    static std::shared_ptr<DisplayLink> create(Callback callback, RunLoop& loop);

    void setPaused(bool paused);
    bool isPaused() const { return paused_.load(); }
    void invalidate();
    bool isValid() const { return valid_.load(); }

    // Loop time of the refresh being drawn, and the refresh interval.
    double timestamp() const { return timestamp_; }
    double duration() const;

    DisplayLink(RunLoop& loop, Callback callback);

private:
    friend class RunLoop;

    RunLoop* loop_;
    Callback callback_;
    std::atomic<bool> paused_{false};
    std::atomic<bool> valid_{true};
    uint64_t armedPass_ = 0;  // guarded by the loop's mutex
    double timestamp_ = 0;
};

}  // namespace fnd
