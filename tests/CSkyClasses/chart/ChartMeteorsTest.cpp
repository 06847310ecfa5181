// Meteors of a selected shower: spawn rates over many frames against the expected rate, the
// floor of the rate, the life of one meteor and the slot bookkeeping.
#include "CMeteorShower.h"
#include "CSkyChart.h"
#include "DrawingFixture.h"
#include "TestChart.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A shower with a chosen peak rate and velocity, its radiant in the middle of the view.
class Shower : public CMeteorShower {
public:
    Shower(float rate, float velocity) : CMeteorShower(kTypeMeteorShower), rate_(rate), velocity_(velocity)
    {
        setName("Test Shower");
        const double radiant[3] = {1, 0, 0};
        setPosition(radiant);
    }
    float getPeakRate() override { return rate_; }
    float getEntryVelocity() override { return velocity_; }

private:
    float rate_, velocity_;
};

// The chart on a clock the test moves.
struct MeteorChart : drawing::ExposedChart {
    using drawing::ExposedChart::ExposedChart;
    using TestChart::drawMeteors;
    double clockMs = 1e6;
    double wallClockMs() const override { return clockMs; }
};

class Meteors : public drawing::ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        meteors = new MeteorChart(sky.database(), "");
        chart.reset(meteors);
        setViewport(chartgl::kSurfaceSize, chartgl::kSurfaceSize);
        chart->setDisplayCoordSystem(kCoordEquatorial);
        chart->setDisplayCenter(kCoordEquatorial, 0, 0, 0);
        chart->setFieldOfView(90 * 0.01745329251993889);
        meteors->seedMeteors(12345);
        TestChart::setPreviousMeteorFrameMs(meteors->clockMs);
    }
    // Runs frames dtMs apart and returns how many meteors each spawned in all.
    long run(Shower& shower, int frames, double dtMs)
    {
        long spawned = 0;
        for (int f = 0; f < frames; f++) {
            meteors->clockMs += dtMs;
            meteors->drawMeteors(&shower);
            for (int i = 0; i < meteors->meteorCount(); i++)
                if (meteors->meteor(i).spawnTime == meteors->clockMs) spawned++;
        }
        return spawned;
    }
    MeteorChart* meteors = nullptr;
};

TEST_F(Meteors, RatesMatchThePeakRateWithinSamplingError)
{
    struct Case {
        float rate;
        double dtMs;
        double perFrame;  // expected meteors per frame
    } cases[] = {
        {20, 100, 2.0},  // whole meteors: exactly two a frame
        {25, 100, 2.5},  // two, and a third half the time
        {5, 50, 0.25},  // one a quarter of the time
        {0, 100, 0.3},  // no rate, a negative one or none at all counts as 3
        {2, 100, 0.3},   {-4, 100, 0.3},   {INFINITY, 100, 0.3},
        {NAN, 100, 0.3}, {40, 2000, 40.0},  // a long pause counts as one second
    };
    for (const Case& c : cases) {
        Shower shower(c.rate, 59);
        meteors->clearMeteors();
        const int frames = c.perFrame > 10 ? 4 : 2000;
        const long n = run(shower, frames, c.dtMs);
        // The fractional part is a Bernoulli draw per frame.
        const double fraction = c.perFrame - std::floor(c.perFrame);
        const double sigma = std::sqrt(frames * fraction * (1 - fraction));
        EXPECT_NEAR(double(n), c.perFrame * frames, 4 * sigma + 1e-9) << "rate " << c.rate;
    }
}

TEST_F(Meteors, AMeteorLivesHalfASecondPastItsEnd)
{
    // Velocity 45: from 100 units out to 10 units takes about 2 seconds.
    Shower shower(3, 45);
    meteors->clearMeteors();
    TestChart::Meteor* m = meteors->spawnMeteor(&shower, meteors->clockMs);
    ASSERT_NE(m, nullptr);
    const double born = m->spawnTime, life = m->lifetime;
    EXPECT_NEAR(life, 2.0, 0.3);
    EXPECT_GE(m->alpha, 0.0f);
    EXPECT_LE(m->alpha, 1.0f);
    auto alive = [&] {
        for (int i = 0; i < meteors->meteorCount(); i++)
            if (meteors->meteor(i).spawnTime == born) return true;
        return false;
    };
    const double start = meteors->clockMs;
    meteors->clockMs = start + (life + 0.45) * 1000 - 100;
    run(shower, 1, 100);
    EXPECT_TRUE(alive());
    run(shower, 1, 100);  // age life + 0.55
    EXPECT_FALSE(alive());
}

TEST_F(Meteors, SlotsStayPackedAndFull)
{
    Shower shower(3, 1);  // slow meteors: none expires during the test
    meteors->clearMeteors();
    for (int i = 0; i < TestChart::kMeteorCapacity; i++) ASSERT_NE(meteors->spawnMeteor(&shower, i), nullptr);
    EXPECT_EQ(meteors->spawnMeteor(&shower, 999), nullptr);
    EXPECT_EQ(meteors->meteorCount(), TestChart::kMeteorCapacity);
    meteors->removeMeteor(5);
    meteors->removeMeteor(TestChart::kMeteorCapacity);  // ignored
    ASSERT_EQ(meteors->meteorCount(), TestChart::kMeteorCapacity - 1);
    EXPECT_EQ(meteors->meteor(5).spawnTime, 6);
    EXPECT_EQ(meteors->meteor(TestChart::kMeteorCapacity - 2).spawnTime, TestChart::kMeteorCapacity - 1);
    meteors->clearMeteors();
    EXPECT_EQ(meteors->meteorCount(), 0);
}

TEST(MeteorGenerator, SeededAndUniform)
{
    chartfixtures::SkyFolder sky;
    struct Probe : TestChart {
        using TestChart::nextUniform;
        using TestChart::TestChart;
    };
    Probe a(sky.database(), ""), b(sky.database(), "");
    a.seedMeteors(7);
    b.seedMeteors(7);
    double sum = 0, below = 0;
    const int n = 100000;
    for (int i = 0; i < n; i++) {
        const double u = a.nextUniform();
        ASSERT_EQ(u, b.nextUniform());
        ASSERT_GT(u, 0);
        ASSERT_LT(u, 1);
        sum += u;
        below += u < 0.25;
    }
    // Mean 1/2 (sigma 0.29 / sqrt(n)) and a quarter below 0.25 (sigma 0.43 / sqrt(n)).
    EXPECT_NEAR(sum / n, 0.5, 4 * 0.2887 / std::sqrt(n));
    EXPECT_NEAR(below / n, 0.25, 4 * 0.433 / std::sqrt(n));
}

}  // namespace
