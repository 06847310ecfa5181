// Background queues: order and exclusion of serial queues, groups, and results handed back to
// the main loop's thread.

#include <DispatchGroup.h>
#include <DispatchQueue.h>
#include <gtest/gtest.h>
#include <RunLoop.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Checks that work put on serial and global queues keeps its promises of order, grouping and
// delay, and that blocks for the main queue run only while the test thread drives the main run
// loop. The blocks capture locals by reference, so a test waits for them before it reads the
// results.
TEST(DispatchQueue, SerialQueueRunsItsWorkInOrderOneAtATime)
{
    auto queue = fnd::DispatchQueue::serial("test.serial");
    std::vector<int> order;
    std::atomic<int> inside{0}, overlaps{0};
    for (int i = 0; i < 500; ++i)
        queue->async([&, i] {
            // The increment returns the new count, so anything above 1 means another block is
            // running at the same moment.
            if (++inside > 1) ++overlaps;
            order.push_back(i);  // unguarded on purpose: the queue must serialise it
            --inside;
        });
    // Queued behind the 500 blocks, so its return means they have all finished.
    queue->sync([] {});
    ASSERT_EQ(order.size(), 500u);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(overlaps, 0);
}

TEST(DispatchQueue, GroupOfConcurrentWorkNotifiesTheMainLoopWhenAllAreDone)
{
    fnd::DispatchGroup group;
    std::atomic<int> done{0};
    for (int i = 0; i < 8; ++i)
        group.async(fnd::DispatchQueue::global(), [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++done;
        });
    bool notified = false, onMainThread = false;
    int doneWhenNotified = -1;
    group.notify(fnd::DispatchQueue::main(), [&] {
        notified = true;
        onMainThread = fnd::RunLoop::isMainThread();
        // Read inside the notification: 8 shows that it came after the last block, and -1 would
        // mean it never ran.
        doneWhenNotified = done;
    });
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return notified; }, 10));
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(doneWhenNotified, 8);
    EXPECT_TRUE(group.wait(0));
}

TEST(DispatchQueue, BackgroundResultReachesTheMainLoopOnlyWhenItRuns)
{
    std::atomic<bool> computed{false};
    int result = 0;
    bool onMainThread = false;
    fnd::DispatchQueue::global().async([&] {
        const int value = 6 * 7;
        computed = true;
        // The value is captured by copy because the outer block may have ended by then.
        fnd::DispatchQueue::main().async([&, value] {
            result = value;
            onMainThread = fnd::RunLoop::isMainThread();
        });
    });
    while (!computed) std::this_thread::yield();
    // Gives the inner block time to be queued, and to show itself if it wrongly ran without the
    // loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(result, 0);  // waiting in the main queue
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return result == 42; }, 5));
    EXPECT_TRUE(onMainThread);
}

TEST(DispatchQueue, AfterOnABackgroundQueueWaitsAtLeastTheDelay)
{
    auto queue = fnd::DispatchQueue::serial("test.after");
    const auto start = std::chrono::steady_clock::now();
    fnd::DispatchGroup group;
    // Entered by hand, since the delayed block is not started through the group; its leave() ends
    // the wait.
    group.enter();
    std::chrono::steady_clock::time_point ran;
    queue->after(0.05, [&] {
        ran = std::chrono::steady_clock::now();
        group.leave();
    });
    ASSERT_TRUE(group.wait(5));
    EXPECT_GE(ran - start, std::chrono::milliseconds(50));
}

}  // namespace
