// Meteors streaking away from the radiant of the selected meteor shower. They run on wall-clock
// time, independent of the chart's time, at a rate taken from the shower's peak rate; each one
// lives in a fixed slot, so a frame allocates nothing.
#include "CSkyChart.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "CMeteorShower.h"
#include "CSkyObject.h"
#include "SkyObjects.h"

namespace {

constexpr double kSkyRadius = 100.0;
constexpr double kMinimumRate = 3.0;
// The Park-Miller generator: its states are 1 .. 2^31 - 2.
constexpr uint32_t kModulus = 2147483647u;
constexpr uint64_t kMultiplier = 48271u;

}  // namespace

double CSkyChart::previousMeteorFrameMs = 0.0;

double CSkyChart::wallClockMs() const
{
    using namespace std::chrono;
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

void CSkyChart::seedMeteors(uint32_t seed)
{
    meteorRandom_ = seed % kModulus;
    if (meteorRandom_ == 0) meteorRandom_ = 1;
}

double CSkyChart::nextUniform()
{
    meteorRandom_ = uint32_t(meteorRandom_ * kMultiplier % kModulus);
    return double(meteorRandom_) / kModulus;
}

void CSkyChart::freeMeteors() { clearMeteors(); }

void CSkyChart::clearMeteors()
{
    memset(meteors_, 0, sizeof meteors_);
    meteorCount_ = 0;
}

void CSkyChart::removeMeteor(int slot)
{
    if (slot < 0 || slot >= kMeteorCapacity || slot >= meteorCount_) return;
    memmove(&meteors_[slot], &meteors_[slot + 1], sizeof(Meteor) * (meteorCount_ - slot - 1));
    meteorCount_--;
    meteors_[meteorCount_] = {};
}

CSkyChart::Meteor* CSkyChart::spawnMeteor(CSkyObject* shower, double timeMs)
{
    CMeteorShower* source = AsMeteorShower(shower);
    if (!source || meteorCount_ >= kMeteorCapacity) return nullptr;
    Vector3 r;
    shower->getPosition(&r.x);
    VectorNormalize(&r);
    const double v = source->getEntryVelocity();
    Meteor& m = meteors_[meteorCount_];
    const double radiant[3] = {r.x, r.y, r.z};
    for (int k = 0; k < 3; k++) {
        const double u1 = nextUniform(), u2 = nextUniform();
        m.position[k] = kSkyRadius * radiant[k] + (u1 - 0.5) * 50 * (u2 - 0.5);
        m.velocity[k] = -radiant[k] * v;
    }
    m.spawnTime = timeMs;
    const double length =
        std::sqrt(m.position[0] * m.position[0] + m.position[1] * m.position[1] + m.position[2] * m.position[2]);
    // The time it takes to come within 10 units of the observer.
    m.lifetime = (length - 10) / v;
    const double u3 = nextUniform(), u4 = nextUniform();
    m.alpha = float(u3 * u4);
    meteorCount_++;
    return &m;
}

void CSkyChart::drawMeteor(const Meteor* m, double age)
{
    float rgb[3];
    styleColor(style_.meteorColor, rgb);
    setColor(rgb[0], rgb[1], rgb[2], m->alpha);
    // The streak is the last half second of travel.
    const double headTime = std::min(age, m->lifetime), tailTime = std::max(age - 0.5, 0.0);
    Vector3 head = {m->position[0] + m->velocity[0] * headTime, m->position[1] + m->velocity[1] * headTime,
                    m->position[2] + m->velocity[2] * headTime};
    Vector3 tail = {m->position[0] + m->velocity[0] * tailTime, m->position[1] + m->velocity[1] * tailTime,
                    m->position[2] + m->velocity[2] * tailTime};
    VectorNormalize(&head);
    VectorNormalize(&tail);
    drawGreatCircle(&head, &tail);
    strokePath();
}

void CSkyChart::drawMeteors(CSkyObject* shower)
{
    CMeteorShower* source = AsMeteorShower(shower);
    if (!source) return;
    const double now = wallClockMs();
    const double dt = (now - previousMeteorFrameMs) / 1000.0;
    const double peak = source->getPeakRate();
    const double rate = std::isfinite(peak) && peak >= kMinimumRate ? peak : kMinimumRate;
    double expected = std::min(dt, 1.0) * rate;
    do {
        if (expected > nextUniform()) spawnMeteor(shower, now);
        expected -= 1;
    } while (expected > 0);

    setLineWidth(1);
    for (int i = 0; i < meteorCount_;) {
        const double age = (now - meteors_[i].spawnTime) / 1000.0;
        if (age > meteors_[i].lifetime + 0.5) {
            removeMeteor(i);
            continue;
        }
        if (age > 0) drawMeteor(&meteors_[i], age);
        i++;
    }

    Vector3 radiant;
    shower->getPosition(&radiant.x);
    float x, y;
    if (project(&radiant, &x, &y) && isOnScreen(x, y)) {
        float rgb[3];
        styleColor(style_.meteorColor, rgb);
        setColor(rgb[0], rgb[1], rgb[2], 1);
        drawLabel(shower->getNameText(), 0, true, x, y + labelFontSize / 2);
    }
    previousMeteorFrameMs = now;
}
