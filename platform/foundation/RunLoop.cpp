/*
 * Runs work in numbered passes: posted functions first, then due timers, then display links.
 * runPass gathers its work under mutex_ and calls it without the lock, so callbacks may post,
 * schedule, cancel or run the loop again. runOnce waits and then runs one pass, settle repeats
 * passes while something is due now, and run, runFor and runUntil are built on these two. Methods
 * ending in Locked expect the caller to hold mutex_, while wakeUp takes it and must be called
 * without it.
 */
#include "RunLoop.h"

#include "DisplayLink.h"
#include "Timer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace fnd {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
// Passes run at one instant before runUntilIdle/runFor give up on self-renewing work.
constexpr int kMaxPassesPerInstant = 100000;

// The first multiple of interval strictly after t (division alone can land on t itself).
double NextMultipleAfter(double t, double interval)
{
    // With an interval of 0.25, t = 0.6 gives (2 + 1) * 0.25 = 0.75, and t = 0.5, itself a
    // multiple, also gives 0.75. The loop below covers rounding that leaves the product at or
    // before t.
    double next = (std::floor(t / interval) + 1.0) * interval;
    while (next <= t) next += interval;
    return next;
}

double WallClockSeconds()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

RunLoop::RunLoop() : origin_(std::chrono::steady_clock::now()), thread_(std::this_thread::get_id()) {}

RunLoop::~RunLoop()
{
    std::lock_guard lock(mutex_);
    for (auto& timer : timers_) timer->valid_ = false;
    for (auto& link : links_) link->valid_ = false;
}

RunLoop& RunLoop::main()
{
    static RunLoop loop;
    return loop;
}

bool RunLoop::isMainThread()
{
    RunLoop& loop = main();
    std::lock_guard lock(loop.mutex_);
    return loop.thread_ == std::this_thread::get_id();
}

void RunLoop::post(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex_);
        posts_.push_back(std::move(work));
    }
    // The lock is released first because wakeUp locks the same mutex, which is not recursive.
    wakeUp();
}

void RunLoop::performAfter(double delay, const void* target, std::string selector, std::function<void()> work)
{
    auto timer =
        std::make_shared<Timer>(*this, std::max(0.0, delay), false, [work = std::move(work)](Timer&) { work(); });
    // These fields are set before addTimer makes the timer visible to the loop, so they need no
    // lock here.
    timer->target_ = target;
    timer->selector_ = std::move(selector);
    addTimer(timer);
}

void RunLoop::cancelPreviousPerformRequests(const void* target)
{
    std::lock_guard lock(mutex_);
    // Plain timers have an empty selector and are passed over; otherwise a null target would match
    // them all. Cancelled timers are only marked, because a running pass may hold them in its due
    // list; it checks valid_ before each call, and a later pass erases them.
    for (auto& timer : timers_)
        if (!timer->selector_.empty() && timer->target_ == target) timer->valid_ = false;
}

void RunLoop::cancelPreviousPerformRequests(const void* target, std::string_view selector)
{
    std::lock_guard lock(mutex_);
    for (auto& timer : timers_)
        if (!timer->selector_.empty() && timer->target_ == target && timer->selector_ == selector)
            timer->valid_ = false;
}

double RunLoop::nowLocked() const
{
    if (virtual_) return virtualNow_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
}

double RunLoop::now() const
{
    std::lock_guard lock(mutex_);
    return nowLocked();
}

double RunLoop::date() const
{
    std::lock_guard lock(mutex_);
    return virtual_ ? virtualStartDate_ + virtualNow_ : WallClockSeconds();
}

void RunLoop::useVirtualClock(double startDate)
{
    std::lock_guard lock(mutex_);
    // The clock restarts at 0: timers and the next display refresh keep their distance from now,
    // also when a virtual clock restarts (otherwise the refresh would wait for the old time).
    const double oldNow = nowLocked();
    // A timer due at 102.5 when the old clock reads 100 becomes due at 2.5 on the new one.
    for (auto& timer : timers_) timer->fireDate_ -= oldNow;
    nextRefresh_ = std::max(0.0, nextRefresh_ - oldNow);
    linksPassEnd_ -= oldNow;
    virtual_ = true;
    virtualNow_ = 0;
    virtualStartDate_ = startDate;
}

bool RunLoop::usesVirtualClock() const
{
    std::lock_guard lock(mutex_);
    return virtual_;
}

void RunLoop::setRefreshInterval(double seconds)
{
    std::lock_guard lock(mutex_);
    // Zero and negative values are ignored, since NextMultipleAfter divides by the interval and
    // steps forward by it.
    if (seconds > 0) refreshInterval_ = seconds;
}

double RunLoop::refreshInterval() const
{
    std::lock_guard lock(mutex_);
    return refreshInterval_;
}

void RunLoop::setWakeHandler(WakeHandler handler, void* context)
{
    std::lock_guard lock(mutex_);
    wakeHandler_ = handler;
    wakeContext_ = context;
}

void RunLoop::wakeUp()
{
    WakeHandler handler;
    void* context;
    {
        std::lock_guard lock(mutex_);
        // The handler and its context are copied as a pair under the lock but called after it is
        // released, so the handler can use locking methods such as secondsUntilDue.
        handler = wakeHandler_;
        context = wakeContext_;
    }
    wake_.notify_all();
    if (handler) handler(context);
}

double RunLoop::secondsUntilDue() const
{
    std::lock_guard lock(mutex_);
    const double t = nowLocked();
    if (hasImmediateWorkLocked(t)) return 0;
    return std::max(0.0, nextDeadlineLocked() - t);
}

size_t RunLoop::scheduledTimerCount() const
{
    std::lock_guard lock(mutex_);
    return std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->valid_; });
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer)
{
    {
        std::lock_guard lock(mutex_);
        timer->fireDate_ = nowLocked() + timer->interval_;
        // runPass fires a timer only in a pass numbered above armedPass_, so one added during pass
        // 7 fires in pass 8 at the earliest. The sequence number keeps timers with equal fire
        // dates in the order they were added.
        timer->armedPass_ = pass_;
        timer->sequence_ = ++timerSequence_;
        timers_.push_back(timer);
    }
    wakeUp();
}

void RunLoop::removeTimer(const Timer* timer)
{
    std::lock_guard lock(mutex_);
    for (auto& t : timers_)
        if (t.get() == timer) t->valid_ = false;
}

void RunLoop::addDisplayLink(const std::shared_ptr<DisplayLink>& link)
{
    {
        std::lock_guard lock(mutex_);
        links_.push_back(link);
    }
    displayLinkUnpaused();
}

void RunLoop::removeDisplayLink(const DisplayLink* link)
{
    std::lock_guard lock(mutex_);
    std::erase_if(links_, [link](const auto& l) { return l.get() == link; });
}

void RunLoop::displayLinkUnpaused()
{
    {
        std::lock_guard lock(mutex_);
        const double t = nowLocked();
        // A link unpaused during a refresh waits for the next. A request that comes less than an
        // interval after the links' last pass ended, when a refresh went by since (that pass drew
        // a frame that took longer than an interval, as a drag's frames may), is served in the
        // next pass instead of waiting for the next refresh, as a link left running is; after a
        // longer pause the link keeps to the refresh grid.
        if (nextRefresh_ <= t) {
            // Take an interval of 0.25, a refresh due at 1.0 and a request at 1.2. If the last
            // links' pass ended at 1.1, only 0.1 has gone by and the refresh is set to 1.2, due at
            // once. If it ended at 0.8, the gap is 0.4 and the refresh moves to 1.25.
            const bool missed = nextRefresh_ < t && t - linksPassEnd_ < refreshInterval_;
            nextRefresh_ = missed ? t : NextMultipleAfter(t, refreshInterval_);
        }
        for (auto& link : links_)
            if (!link->paused_) link->armedPass_ = std::max(link->armedPass_, pass_);
    }
    wakeUp();
}

// The tests here must match what runPass collects. Reporting work that a pass does not take would
// make settle spin until its bound.
bool RunLoop::hasImmediateWorkLocked(double t) const
{
    if (!posts_.empty()) return true;
    for (const auto& timer : timers_)
        if (timer->valid_ && timer->fireDate_ <= t) return true;
    if (nextRefresh_ <= t)
        for (const auto& link : links_)
            if (link->valid_ && !link->paused_) return true;
    return false;
}

// Posted work is not considered, so callers check hasImmediateWorkLocked or call settle before
// relying on this time.
double RunLoop::nextDeadlineLocked() const
{
    double next = kNever;
    for (const auto& timer : timers_)
        if (timer->valid_) next = std::min(next, timer->fireDate_);
    for (const auto& link : links_)
        if (link->valid_ && !link->paused_) next = std::min(next, nextRefresh_);
    return next;
}

bool RunLoop::runPass()
{
    Scratch* scratch;
    uint64_t pass;
    double t;
    double refreshTime = 0;
    {
        std::lock_guard lock(mutex_);
        // A callback that runs the loop again gets the next Scratch, leaving the outer pass's
        // lists alone. The unique_ptr keeps the outer pointer valid when the vector grows.
        if (scratch_.size() <= depth_) scratch_.push_back(std::make_unique<Scratch>());
        scratch = scratch_[depth_++].get();
        pass = ++pass_;
        thread_ = std::this_thread::get_id();
        t = nowLocked();
        // The swap leaves posts_ with the cleared list of an earlier pass, so work posted from now
        // on collects there for the next pass.
        scratch->posts.swap(posts_);
        std::erase_if(timers_, [](const auto& timer) { return !timer->valid_; });
        for (const auto& timer : timers_)
            if (timer->armedPass_ < pass && timer->fireDate_ <= t) scratch->due.push_back(timer);
        std::sort(scratch->due.begin(), scratch->due.end(), [](const auto& a, const auto& b) {
            return a->fireDate_ != b->fireDate_ ? a->fireDate_ < b->fireDate_ : a->sequence_ < b->sequence_;
        });
        if (nextRefresh_ <= t) {
            for (const auto& link : links_)
                if (link->valid_ && !link->paused_ && link->armedPass_ < pass) scratch->links.push_back(link);
            if (!scratch->links.empty()) {
                // Links are given the time the refresh was due, not the later time the pass got to
                // it. Several missed refreshes become one, because the next is placed after t.
                // With no link to fire, nextRefresh_ stays in the past until displayLinkUnpaused
                // moves it.
                refreshTime = nextRefresh_;
                nextRefresh_ = NextMultipleAfter(t, refreshInterval_);
            }
        }
    }
    // Clears the working lists (keeping their room) and leaves the nesting level, also when a
    // callback throws.
    struct Release {
        RunLoop* loop;
        Scratch* scratch;
        ~Release()
        {
            // Destroying the callbacks can run destructors of captured objects that call into the
            // loop. The lists are therefore cleared before the lock is taken, and while depth_
            // still reserves this Scratch.
            scratch->posts.clear();
            scratch->due.clear();
            scratch->links.clear();
            std::lock_guard lock(loop->mutex_);
            --loop->depth_;
        }
    } release{this, scratch};
    auto& posts = scratch->posts;
    auto& due = scratch->due;
    auto& links = scratch->links;

    bool ran = !posts.empty();
    for (auto& work : posts) work();

    for (auto& timer : due) {
        {
            // The lock covers one timer's check and rescheduling and is released before its
            // callback. The armedPass_ test also skips a repeating timer that a nested pass, run
            // by an earlier callback, has already fired.
            std::lock_guard lock(mutex_);
            // An earlier callback of this pass may have invalidated or moved it.
            if (!timer->valid_ || timer->fireDate_ > t || timer->armedPass_ >= pass) continue;
            if (timer->repeats_) {
                const double step = timer->interval_;
                double next = timer->fireDate_ + step;
                // Missed fires are skipped in one step. With a fire date of 1.0, a step of 0.5 and
                // t = 2.2, next starts at 1.5, ceil(0.7 / 0.5) is 2, and the result is 2.5.
                if (next <= t) next += std::ceil((t - next) / step) * step;
                // Needed when the jump lands exactly on t: in the same example with t = 2.5, next
                // becomes 2.5 and moves on to 3.0.
                if (next <= t) next += step;
                // The new date is stored before the callback runs, so a setFireDate call made
                // inside the callback has the last word.
                timer->fireDate_ = next;
                timer->armedPass_ = pass;
            } else {
                // Marked before the callback, so that a nested pass cannot fire the one-shot timer
                // a second time.
                timer->valid_ = false;
            }
        }
        ran = true;
        timer->callback_(*timer);
    }

    bool drew = false;
    for (auto& link : links) {
        // An earlier callback of this pass may have paused or invalidated the link after the list
        // was made.
        if (!link->valid_ || link->paused_) continue;
        link->timestamp_ = refreshTime;
        ran = drew = true;
        link->callback_(*link);
    }
    if (drew) {
        std::lock_guard lock(mutex_);
        // Taken after the callbacks, so that displayLinkUnpaused measures from the end of a slow
        // frame and not from its start.
        linksPassEnd_ = nowLocked();
    }
    return ran;
}

bool RunLoop::settle()
{
    // The bound ends the loop when callbacks keep posting new work at the same instant.
    for (int i = 0; i < kMaxPassesPerInstant; ++i) {
        {
            std::lock_guard lock(mutex_);
            if (!hasImmediateWorkLocked(nowLocked())) return true;
        }
        runPass();
    }
    return false;
}

void RunLoop::run()
{
    {
        std::lock_guard lock(mutex_);
        // A stop request left from before this call is dropped; only one made after this point
        // ends the run.
        stopRequested_ = false;
    }
    for (;;) {
        runOnce(kNever);
        std::lock_guard lock(mutex_);
        if (stopRequested_) {
            // Cleared on the way out, because runOnce does not wait while the flag is set.
            stopRequested_ = false;
            return;
        }
    }
}

void RunLoop::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wakeUp();
}

bool RunLoop::runOnce(double maxWait)
{
    {
        std::unique_lock lock(mutex_);
        const auto start = std::chrono::steady_clock::now();
        // The check and the wait share one lock, so work posted in between cannot be missed. After
        // a wake-up, both the work and the remaining time are evaluated again.
        while (!stopRequested_ && !hasImmediateWorkLocked(nowLocked())) {
            double wait = maxWait - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // A virtual clock stands still while the thread sleeps, so timer dates say nothing
            // about how long to wait; only maxWait or a wake-up ends the sleep.
            if (!virtual_) wait = std::min(wait, nextDeadlineLocked() - nowLocked());
            if (wait <= 0) break;
            // An infinite duration cannot be converted for a timed wait, so it uses the untimed
            // one.
            if (std::isinf(wait))
                wake_.wait(lock);
            else
                wake_.wait_for(lock, std::chrono::duration<double>(wait));
        }
    }
    return runPass();
}

void RunLoop::runFor(double seconds)
{
    bool isVirtual;
    double end;
    {
        std::lock_guard lock(mutex_);
        isVirtual = virtual_;
        end = nowLocked() + seconds;
    }
    if (!isVirtual) {
        for (;;) {
            const double left = end - now();
            if (left <= 0) break;
            runOnce(left);
        }
        // Work that came due just as the time ran out still runs before returning.
        settle();
        return;
    }
    for (;;) {
        if (!settle()) return;  // work that renews itself without end at one instant
        std::lock_guard lock(mutex_);
        const double next = nextDeadlineLocked();
        // With timers due at 1 and 4, runFor(3) from 0 moves the clock to 1, settles, moves it to
        // 3, settles again and leaves. The timer at 4 stays scheduled.
        if (next > end) {
            if (virtualNow_ >= end) break;
            virtualNow_ = end;
        } else {
            // The maximum keeps the clock from going back if another thread moved a timer to an
            // earlier date after settle returned.
            virtualNow_ = std::max(virtualNow_, next);
        }
    }
}

bool RunLoop::runUntilIdle() { return settle(); }

bool RunLoop::runUntil(const std::function<bool()>& condition, double timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
        settle();
        if (condition()) return true;
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        // The condition is tested once more at the deadline, so even a zero timeout runs the due
        // work and checks the result.
        if (left <= 0) return condition();
        // The cap of 0.05 s lets the condition be polled, since it may depend on state whose
        // change does not wake the loop.
        runOnce(std::min(left, 0.05));
    }
}

}  // namespace fnd
