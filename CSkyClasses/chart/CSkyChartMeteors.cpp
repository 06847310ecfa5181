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

double CSkyChart::previousMeteorFrameMs_ = 0.0;

double CSkyChart::wallClockMs() const
{
    using namespace std::chrono;
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

void CSkyChart::seedMeteors(uint32_t seed)
{
    meteors_.random = seed % kModulus;
    if (meteors_.random == 0) meteors_.random = 1;
}

double CSkyChart::nextUniform()
{
    meteors_.random = uint32_t(meteors_.random * kMultiplier % kModulus);
    return double(meteors_.random) / kModulus;
}

void CSkyChart::freeMeteors() { clearMeteors(); }

void CSkyChart::clearMeteors()
{
    memset(meteors_.list, 0, sizeof meteors_.list);
    meteors_.count = 0;
}

void CSkyChart::removeMeteor(int slot)
{
    if (slot < 0 || slot >= kMeteorCapacity || slot >= meteors_.count) return;
    memmove(&meteors_.list[slot], &meteors_.list[slot + 1], sizeof(Meteor) * (meteors_.count - slot - 1));
    meteors_.count--;
    meteors_.list[meteors_.count] = {};
}

CSkyChart::Meteor* CSkyChart::spawnMeteor(CSkyObject* shower, double timeMs)
{
    CMeteorShower* source = AsMeteorShower(shower);
    if (!source || meteors_.count >= kMeteorCapacity) return nullptr;
    Vector3 r;
    shower->getPosition(&r.x);
    VectorNormalize(&r);
    const double v = source->getEntryVelocity();
    Meteor& m = meteors_.list[meteors_.count];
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
    meteors_.count++;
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
    updateMeteors(shower);
    drawMeteorStreaks(shower);
}

void CSkyChart::updateMeteors(CSkyObject* shower)
{
    CMeteorShower* source = AsMeteorShower(shower);
    if (!source) return;
    const double now = wallClockMs();
    const double dt = (now - previousMeteorFrameMs_) / 1000.0;
    const double peak = source->getPeakRate();
    const double rate = std::isfinite(peak) && peak >= kMinimumRate ? peak : kMinimumRate;
    double expected = std::min(dt, 1.0) * rate;
    do {
        if (expected > nextUniform()) spawnMeteor(shower, now);
        expected -= 1;
    } while (expected > 0);

    for (int i = 0; i < meteors_.count;) {
        const double age = (now - meteors_.list[i].spawnTime) / 1000.0;
        if (age > meteors_.list[i].lifetime + 0.5)
            removeMeteor(i);
        else
            i++;
    }

    Vector3 radiant;
    shower->getPosition(&radiant.x);
    meteors_.radiantShown = project(&radiant, &meteors_.radiant[0], &meteors_.radiant[1]) &&
                            isOnScreen(meteors_.radiant[0], meteors_.radiant[1]);
    meteors_.frameMs = now;
    previousMeteorFrameMs_ = now;
}

void CSkyChart::drawMeteorStreaks(CSkyObject* shower)
{
    if (!AsMeteorShower(shower)) return;
    setLineWidth(1);
    for (int i = 0; i < meteors_.count; i++) {
        const double age = (meteors_.frameMs - meteors_.list[i].spawnTime) / 1000.0;
        if (age > 0) drawMeteor(&meteors_.list[i], age);
    }
    if (meteors_.radiantShown) {
        float rgb[3];
        styleColor(style_.meteorColor, rgb);
        setColor(rgb[0], rgb[1], rgb[2], 1);
        drawLabel(shower->getNameText(), 0, true, meteors_.radiant[0], meteors_.radiant[1] + labels_.fontSize / 2);
    }
}
