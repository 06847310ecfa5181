// A pass of the loop that fires timers and display links allocates nothing once warmed up: the
// frame path runs every refresh.

#include <DisplayLink.h>
#include <gtest/gtest.h>
#include <RunLoop.h>
#include <Timer.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size)
{
    if (gCounting.load(std::memory_order_relaxed)) ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// These pair with the operator new above, which takes its memory from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

TEST(RunLoopAllocation, SteadyFramesAndTimersAllocateNothing)
{
    fnd::RunLoop loop;
    loop.useVirtualClock();
    long frames = 0, ticks = 0;
    auto link = fnd::DisplayLink::create([&](fnd::DisplayLink&) { ++frames; }, loop);
    auto flow = fnd::Timer::scheduledTimer(
        0.01, true, [&](fnd::Timer&) { ++ticks; }, loop);
    auto pulse = fnd::Timer::scheduledTimer(
        1.0 / 15, true, [&](fnd::Timer&) { ++ticks; }, loop);
    loop.runFor(1.0);  // the working lists grow to their size here

    gAllocations = 0;
    gCounting = true;
    loop.runFor(2.0);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(frames, 170);
    EXPECT_GT(ticks, 300);
}

}  // namespace
