/*
 * Counts outstanding work in a state block that copies of a group share, and hands the stored
 * blocks to their queues when the count reaches zero. One mutex guards the count and the waiters,
 * while queues are called after it is released.
 */
#include "DispatchGroup.h"

#include "DispatchQueue.h"

#include <chrono>

namespace fnd {

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter()
{
    std::lock_guard lock(state_->mutex);
    ++state_->count;
}

void DispatchGroup::leave()
{
    // A waiter woken here may destroy the group at once; the state lives on until this returns.
    const auto state = state_;
    std::vector<std::pair<DispatchQueue*, std::function<void()>>> ready;
    {
        std::lock_guard lock(state->mutex);
        if (state->count == 0) return;  // unbalanced leave: ignored rather than going negative
        if (--state->count > 0) return;
        ready.swap(state->waiters);
        state->emptied.notify_all();
    }
    // Done outside the lock, so a queue's own locking never nests inside the group's. The queues
    // are held as plain pointers and must live until this point.
    for (auto& [queue, work] : ready) queue->async(std::move(work));
}

void DispatchGroup::async(DispatchQueue& queue, std::function<void()> work)
{
    // Entered before queueing, so a notify() or wait() right after this call already sees the work
    // as outstanding.
    enter();
    queue.async([group = *this, work = std::move(work)]() mutable {
        work();
        group.leave();
    });
}

void DispatchGroup::notify(DispatchQueue& queue, std::function<void()> work)
{
    {
        // The test and the insertion share one lock; otherwise the last leave() could slip between
        // them and the block would never run.
        std::lock_guard lock(state_->mutex);
        if (state_->count > 0) {
            state_->waiters.emplace_back(&queue, std::move(work));
            return;
        }
    }
    queue.async(std::move(work));
}

bool DispatchGroup::wait(double timeout)
{
    std::unique_lock lock(state_->mutex);
    return state_->emptied.wait_for(lock, std::chrono::duration<double>(timeout),
                                    [this] { return state_->count == 0; });
}

}  // namespace fnd
