// The run loop of a thread: work posted from any thread, timers, delayed calls that can be
// cancelled by target, and display links fired once per display refresh.
//
// A pass of the loop runs the work posted before the pass began, then the timers that were due
// when it began, then the display links when a refresh is due. Work posted, timers scheduled and
// links unpaused during a pass wait for the next pass, so a zero delay means "next pass".
//
// The loop keeps its own clock: real (monotonic seconds) or, for tests, virtual. On a virtual
// clock runFor() jumps from one due time to the next, so timer, animation, retry and debounce
// behaviour runs without sleeping.
//
// A host event loop (the window toolkit's) can run the loop instead of run(): it is woken
// through a handler whenever new work may have become due earlier, asks how long it may wait,
// and runs passes with runOnce(0) on the loop's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fnd {

class Timer;
class DisplayLink;

class RunLoop {
public:
    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The application's main loop, made on first use; its thread is the one that first asks
    // for it or later runs it.
    static RunLoop& main();
    // True on the thread that runs (or made) the main loop.
    static bool isMainThread();

    // Queues work for the next pass; any thread.
    void post(std::function<void()> work);

    // Calls work after delay seconds (0: next pass). Requests carry a target and a selector
    // name so that earlier requests can be cancelled; target may be null. Loop thread.
    void performAfter(double delay, const void* target, std::string selector, std::function<void()> work);
    // Cancels every pending delayed call of target, or only those with the selector.
    void cancelPreviousPerformRequests(const void* target);
    void cancelPreviousPerformRequests(const void* target, std::string_view selector);

    // The loop clock in seconds (monotonic; virtual when the loop runs on a virtual clock).
    double now() const;
    // Wall-clock time in seconds since 1970 (follows the virtual clock when it is on).
    double date() const;
    // Switches to a virtual clock that starts at 0 s with the wall date startDate; pending
    // timers keep their delays. For tests.
    void useVirtualClock(double startDate = 1.7e9);
    bool usesVirtualClock() const;

    // Seconds between display refreshes (default 1/60 s); display links fire on multiples, but a
    // link unpaused within an interval after a pass of links that ran past a refresh fires in the
    // next pass.
    void setRefreshInterval(double seconds);
    double refreshInterval() const;

    // Runs passes until stop() is called, sleeping while nothing is due. On a virtual clock,
    // run() and runOnce() never move the clock; runFor() does.
    void run();
    // Makes run() return after the current pass; any thread.
    void stop();
    // Runs one pass, first waiting up to maxWait seconds (real time) for something to be due.
    // Returns whether the pass ran any work. For hosts that interleave their own event polling.
    bool runOnce(double maxWait = 0);
    // Runs everything due during the next seconds of loop time. On a virtual clock the clock
    // jumps from one due time to the next; on a real clock this waits.
    void runFor(double seconds);
    // Runs passes at the current time until no posted work and no due timer remains. Returns
    // false when work kept re-arming itself past a generous bound.
    bool runUntilIdle();
    // Runs passes until condition() holds or timeout seconds of real time have passed, waiting
    // for work posted from other threads (network replies, background results). On a virtual
    // clock the clock does not move. Returns the condition's last value.
    bool runUntil(const std::function<bool()>& condition, double timeout);

    // Number of timers and delayed calls that are scheduled (for tests and leak checks).
    size_t scheduledTimerCount() const;

    // For a host event loop: called, from whichever thread changed the loop and with no lock
    // held, when work was posted, a timer scheduled or moved, a display link unpaused or stop()
    // requested. Null clears it. The handler must not run the loop itself.
    using WakeHandler = void (*)(void* context);
    void setWakeHandler(WakeHandler handler, void* context);
    // Seconds of loop time until something is due: 0 when a pass has work now, infinity when
    // nothing is scheduled.
    double secondsUntilDue() const;

private:
    friend class Timer;
    friend class DisplayLink;

    void addTimer(const std::shared_ptr<Timer>& timer);
    void removeTimer(const Timer* timer);
    void addDisplayLink(const std::shared_ptr<DisplayLink>& link);
    void removeDisplayLink(const DisplayLink* link);
    void displayLinkUnpaused();

    bool runPass();
    bool hasImmediateWorkLocked(double t) const;
    double nextDeadlineLocked() const;  // infinity when nothing is scheduled
    double nowLocked() const;
    bool settle();
    // Wakes a waiting run() or runOnce() and the host's wake handler.
    void wakeUp();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::function<void()>> posts_;
    // Working lists of a pass, kept between passes so that a pass allocates nothing once they
    // have grown; one set per nesting level (a callback may run the loop itself).
    struct Scratch {
        std::vector<std::function<void()>> posts;
        std::vector<std::shared_ptr<Timer>> due;
        std::vector<std::shared_ptr<DisplayLink>> links;
    };
    std::vector<std::unique_ptr<Scratch>> scratch_;
    size_t depth_ = 0;
    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<std::shared_ptr<DisplayLink>> links_;
    uint64_t pass_ = 0;
    uint64_t timerSequence_ = 0;
    bool stopRequested_ = false;
    bool virtual_ = false;
    double virtualNow_ = 0;
    double virtualStartDate_ = 0;
    std::chrono::steady_clock::time_point origin_;
    double refreshInterval_ = 1.0 / 60.0;
    double nextRefresh_ = 0;
    double linksPassEnd_ = -1e300;  // when the last pass that fired display links ended
    std::thread::id thread_;
    WakeHandler wakeHandler_ = nullptr;
    void* wakeContext_ = nullptr;
};

}  // namespace fnd
