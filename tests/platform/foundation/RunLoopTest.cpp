// The run loop on a virtual clock: what runs in which pass, delayed calls and their
// cancellation, repeating cadence, display links; and posts and unpausing from other threads.

#include <DisplayLink.h>
#include <gtest/gtest.h>
#include <RunLoop.h>
#include <Timer.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class VirtualLoop : public ::testing::Test {
protected:
    VirtualLoop() { loop.useVirtualClock(); }
    // A link refreshing every 20 ms that pauses itself at each refresh, noting its time.
    std::shared_ptr<fnd::DisplayLink> onDemandLink(std::vector<double>& frames)
    {
        loop.setRefreshInterval(0.02);
        return fnd::DisplayLink::create(
            [&frames](fnd::DisplayLink& l) {
                l.setPaused(true);
                frames.push_back(l.timestamp());
            },
            loop);
    }
    fnd::RunLoop loop;
};

TEST_F(VirtualLoop, ZeroDelayWorkRunsInTheNextPassNotTheCurrentOne)
{
    std::vector<std::string> log;
    loop.post([&] {
        log.push_back("post");
        fnd::Timer::scheduledTimer(
            0, false, [&](fnd::Timer&) { log.push_back("timer0"); }, loop);
        loop.performAfter(0, this, "later", [&] { log.push_back("perform0"); });
        loop.post([&] { log.push_back("nested post"); });
        log.push_back("end of post");
    });
    loop.runOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"post", "end of post"}));
    loop.runOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"post", "end of post", "nested post", "timer0", "perform0"}));
    EXPECT_EQ(loop.now(), 0.0);  // none of it needed the clock to move
}

TEST_F(VirtualLoop, CancellingEarlierRequestsDebouncesToOneCallAfterTheLastRequest)
{
    int target = 0, other = 0;
    std::vector<double> scans, otherCalls;
    auto request = [&] {
        loop.cancelPreviousPerformRequests(&target, "directoryChanged");
        loop.performAfter(2.0, &target, "directoryChanged", [&] { scans.push_back(loop.now()); });
    };
    loop.performAfter(2.5, &other, "directoryChanged", [&] { otherCalls.push_back(loop.now()); });
    loop.performAfter(2.5, &target, "somethingElse", [&] { otherCalls.push_back(loop.now()); });
    request();
    loop.runFor(0.5);
    request();
    loop.runFor(0.5);
    request();
    loop.runFor(5);
    EXPECT_EQ(scans, std::vector<double>{3.0});
    // Another target's request, and the same target's other selector, were left alone.
    EXPECT_EQ(otherCalls, (std::vector<double>{2.5, 2.5}));

    // Cancelling by target alone drops every selector.
    loop.performAfter(1, &target, "a", [&] { scans.push_back(-1); });
    loop.performAfter(1, &target, "b", [&] { scans.push_back(-1); });
    loop.cancelPreviousPerformRequests(&target);
    loop.runFor(2);
    EXPECT_EQ(scans.size(), 1u);
    EXPECT_EQ(loop.scheduledTimerCount(), 0u);
}

TEST_F(VirtualLoop, RepeatingTimerKeepsItsCadenceAndStopsWhenInvalidated)
{
    std::vector<double> fires;
    auto timer = fnd::Timer::scheduledTimer(
        0.25, true,
        [&](fnd::Timer& t) {
            fires.push_back(loop.now());
            if (fires.size() == 6) t.invalidate();
        },
        loop);
    loop.runFor(1.0);
    EXPECT_EQ(fires, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    // Another timer's work in between does not shift the grid.
    fnd::Timer::scheduledTimer(
        0.1, false, [&](fnd::Timer&) {}, loop);
    loop.runFor(10);
    EXPECT_EQ(fires, (std::vector<double>{0.25, 0.5, 0.75, 1.0, 1.25, 1.5}));
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(loop.scheduledTimerCount(), 0u);
}

TEST_F(VirtualLoop, OneShotTimerFiresOnceAndCanBeInvalidatedBeforeItFires)
{
    int fired = 0, cancelled = 0;
    auto once = fnd::Timer::scheduledTimer(
        1.0, false, [&](fnd::Timer&) { ++fired; }, loop);
    auto never = fnd::Timer::scheduledTimer(
        1.0, false, [&](fnd::Timer&) { ++cancelled; }, loop);
    loop.runFor(0.5);
    never->invalidate();
    loop.runFor(5);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_FALSE(once->isValid());
}

TEST_F(VirtualLoop, DisplayLinkDrawsOneFramePerRequestAndNothingWhilePaused)
{
    std::vector<double> frames;
    // Like an on-demand renderer: each refresh pauses the link again and draws one frame.
    auto link = onDemandLink(frames);
    link->setPaused(true);
    loop.runFor(1.0);
    EXPECT_TRUE(frames.empty());

    // Many requests between two refreshes give one frame at the next refresh.
    for (int i = 0; i < 5; ++i) link->setPaused(false);
    loop.runFor(0.1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NEAR(frames[0], 1.02, 1e-9);

    // A link left running fires once per refresh, on the refresh grid.
    frames.clear();
    auto running = fnd::DisplayLink::create([&](fnd::DisplayLink& l) { frames.push_back(l.timestamp()); }, loop);
    loop.runFor(0.1);
    ASSERT_EQ(frames.size(), 5u);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_NEAR(frames[i] - frames[i - 1], 0.02, 1e-9);
    running->invalidate();
    frames.clear();
    loop.runFor(0.1);
    EXPECT_TRUE(frames.empty());
}

TEST_F(VirtualLoop, AFrameThatRanPastARefreshIsFollowedAtOnceNotAnIntervalLater)
{
    loop.setRefreshInterval(0.02);
    std::vector<double> frames;
    double frameSeconds = 0.03;
    // Each frame takes frameSeconds of the loop's clock to draw and show.
    auto link = fnd::DisplayLink::create(
        [&](fnd::DisplayLink& l) {
            l.setPaused(true);
            frames.push_back(l.timestamp());
            loop.runFor(frameSeconds);
        },
        loop);
    loop.runFor(0.02);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NEAR(frames[0], 0.02, 1e-9);
    // The frame ended at 0.05, past the refresh at 0.04: the drag's next request, at 0.051, is
    // drawn at once rather than at 0.06.
    loop.runFor(0.001);
    link->setPaused(false);
    loop.runFor(0.001);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NEAR(frames[1], 0.051, 1e-9);
    // A request long after the last frame, and one after a quick frame, keep to the grid.
    frameSeconds = 0;
    loop.runFor(0.05);
    link->setPaused(false);
    loop.runFor(0.02);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_NEAR(frames[2], 0.14, 1e-9);
    link->setPaused(false);
    loop.runFor(0.02);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_NEAR(frames[3], 0.16, 1e-9);
}

TEST_F(VirtualLoop, RestartingTheVirtualClockKeepsRefreshesAndTimersInStep)
{
    std::vector<double> frames;
    auto link = onDemandLink(frames);
    loop.runFor(5.0);  // a test that ran for a while, its link firing until paused
    frames.clear();
    bool fired = false;
    fnd::Timer::scheduledTimer(
        0.5, false, [&](fnd::Timer&) { fired = true; }, loop);
    loop.useVirtualClock();  // the next test starts the clock again at 0
    link->setPaused(false);
    loop.runFor(0.02);
    EXPECT_EQ(frames.size(), 1u) << "the next refresh is one interval away, not five seconds";
    loop.runFor(0.49);
    EXPECT_TRUE(fired);
}

TEST_F(VirtualLoop, RunUntilIdleGivesUpOnWorkThatKeepsRenewingItself)
{
    std::function<void()> again = [&] { loop.post(again); };
    loop.post(again);
    EXPECT_FALSE(loop.runUntilIdle());
}

TEST_F(VirtualLoop, WallDateFollowsTheVirtualClock)
{
    fnd::RunLoop other;
    other.useVirtualClock(1000.0);
    other.runFor(90);
    EXPECT_DOUBLE_EQ(other.date(), 1090.0);
}

TEST(RunLoopThreads, PostsFromManyThreadsAllRunOnTheLoopThread)
{
    fnd::RunLoop loop;
    std::atomic<int> count{0};
    std::atomic<bool> offThread{false};
    const auto self = std::this_thread::get_id();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                loop.post([&] {
                    if (std::this_thread::get_id() != self) offThread = true;
                    ++count;
                });
        });
    EXPECT_TRUE(loop.runUntil([&] { return count == 4000; }, 10));
    for (auto& thread : threads) thread.join();
    loop.runUntilIdle();
    EXPECT_EQ(count, 4000);
    EXPECT_FALSE(offThread);
}

TEST(RunLoopThreads, UnpausingADisplayLinkFromAnotherThreadWakesASleepingLoop)
{
    fnd::RunLoop loop;
    int frames = 0;
    auto link = fnd::DisplayLink::create(
        [&](fnd::DisplayLink& l) {
            l.setPaused(true);
            ++frames;
            loop.stop();
        },
        loop);
    link->setPaused(true);
    bool gaveUp = false;
    auto safetyNet = fnd::Timer::scheduledTimer(
        10.0, false,
        [&](fnd::Timer&) {
            gaveUp = true;
            loop.stop();
        },
        loop);
    std::thread loader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        link->setPaused(false);
    });
    loop.run();  // sleeps until the loader asks for a frame
    loader.join();
    EXPECT_FALSE(gaveUp);
    EXPECT_EQ(frames, 1);
}

}  // namespace
