// A count of outstanding work items; blocks given to notify() run once the count drops to zero.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace fnd {

class DispatchQueue;

class DispatchGroup {
public:
    DispatchGroup();

    void enter();
    void leave();
    // enter(), run work on queue, leave().
    void async(DispatchQueue& queue, std::function<void()> work);
    // Runs work on queue when the group is (or next becomes) empty.
    void notify(DispatchQueue& queue, std::function<void()> work);
    // Waits up to timeout seconds for the group to empty; true when it did.
    bool wait(double timeout);

private:
    struct State {
        std::mutex mutex;
        std::condition_variable emptied;
        long count = 0;
        std::vector<std::pair<DispatchQueue*, std::function<void()>>> waiters;
    };
    std::shared_ptr<State> state_;
};

}  // namespace fnd
