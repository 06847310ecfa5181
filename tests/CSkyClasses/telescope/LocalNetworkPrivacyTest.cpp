// The local-network permission probe on the main run loop's virtual clock: the platform's own
// publisher grants at once; a fake publisher confirms late, early or never; ticks in the
// background ask nothing.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "LocalNetworkPrivacy.h"
#include "NetService.h"
#include "RunLoop.h"

namespace {

// Records every publication and confirms only when the test says so.
struct FakePublisher : fnd::NetServicePublisher {
    std::vector<fnd::NetService*> published;
    int stops = 0;
    void publish(fnd::NetService& service) override { published.push_back(&service); }
    void stop(fnd::NetService&) override { stops++; }
};

struct ProbeTest : ::testing::Test {
    fnd::RunLoop& loop = fnd::RunLoop::main();
    FakePublisher fake;
    std::vector<std::pair<double, bool>> answers;  // loop time, answer

    void SetUp() override { loop.useVirtualClock(); }
    void TearDown() override
    {
        fnd::SetNetServicePublisher(nullptr);
        loop.runUntilIdle();
    }
    std::function<void(bool)> record()
    {
        return [this](bool granted) { answers.emplace_back(loop.now(), granted); };
    }
};

}  // namespace

TEST_F(ProbeTest, TheDefaultPublisherGrantsAtTheFirstTick)
{
    LocalNetworkPrivacy probe;
    EXPECT_EQ(probe.service().domain(), "local.");
    EXPECT_EQ(probe.service().type(), "_lnp._tcp.");
    EXPECT_EQ(probe.service().name(), "LocalNetworkPrivacy");
    EXPECT_EQ(probe.service().port(), 1100);
    const size_t timersBefore = loop.scheduledTimerCount();
    probe.checkAccessStateWithCompletion(record());
    loop.runFor(1.9);
    EXPECT_TRUE(answers.empty());
    loop.runFor(10);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_DOUBLE_EQ(answers[0].first, 2.0);
    EXPECT_TRUE(answers[0].second);
    EXPECT_EQ(loop.scheduledTimerCount(), timersBefore);
}

TEST_F(ProbeTest, ConfirmationBeforeTheNextTickGrantsAndLateOrNoneRefuses)
{
    struct Case {
        std::optional<double> confirmAfter;  // seconds after the publication
        bool granted;
        double answeredAt;
    } cases[] = {
        {0.5, true, 2.5},
        {1.99, true, 3.99},
        {std::nullopt, false, 4.0},
        {3.0, false, 4.0},
    };
    for (const Case& c : cases) {
        fnd::SetNetServicePublisher(&fake);
        fake.published.clear();
        answers.clear();
        loop.useVirtualClock();
        {
            LocalNetworkPrivacy probe;
            probe.checkAccessStateWithCompletion(record());
            loop.runFor(2.0);
            ASSERT_EQ(fake.published.size(), 1u);
            if (c.confirmAfter) {
                fnd::NetService* service = fake.published[0];
                loop.performAfter(*c.confirmAfter, nullptr, "confirm", [service] { service->didPublish(); });
            }
            loop.runFor(20);
            // One answer, however late the confirmation; the service is published once.
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].second, c.granted);
            EXPECT_NEAR(answers[0].first, c.answeredAt, 1e-9);
            EXPECT_EQ(fake.published.size(), 1u);
        }
    }
}

// A second question to the same probe is answered on its own, not by the first one's state.
TEST_F(ProbeTest, AskingAgainPublishesAfresh)
{
    fnd::SetNetServicePublisher(&fake);
    LocalNetworkPrivacy probe;
    for (int question = 1; question <= 2; question++) {
        probe.checkAccessStateWithCompletion(record());
        loop.runFor(2.0);
        ASSERT_EQ(fake.published.size(), size_t(question));
        fake.published.back()->didPublish();
        ASSERT_EQ(answers.size(), size_t(question));
        EXPECT_TRUE(answers.back().second) << question;
    }
    EXPECT_EQ(fake.stops, 2) << "each answer withdraws the publication";
}

TEST_F(ProbeTest, NothingHappensInTheBackground)
{
    fnd::SetNetServicePublisher(&fake);
    bool active = false;
    const int stopsBefore = fake.stops;
    {
        LocalNetworkPrivacy probe;
        probe.isApplicationActive = [&active] { return active; };
        probe.checkAccessStateWithCompletion(record());
        loop.runFor(7);
        EXPECT_TRUE(fake.published.empty());
        EXPECT_TRUE(answers.empty());
        active = true;
        loop.runFor(1);  // the tick at 8 s publishes
        ASSERT_EQ(fake.published.size(), 1u);
        active = false;
        loop.runFor(4);  // the tick at 10 s is in the background again: still waiting
        EXPECT_TRUE(answers.empty());
        fake.published[0]->didPublish();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].second);
    }
    // Going away stops the service.
    EXPECT_EQ(fake.stops, stopsBefore + 1);
}
