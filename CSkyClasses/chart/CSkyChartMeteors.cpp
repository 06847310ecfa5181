// Meteors streaking away from the radiant of the selected meteor shower. They run on wall-clock
// time, independent of the chart's time, at a rate taken from the shower's peak rate; each one
// lives in a fixed slot of the meteor layer, so a frame allocates nothing. The chart's meteor
// members hand over to the layer.
#include "ChartLayers.h"
#include "ChartPainter.h"
#include "CSkyChart.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "CMeteorShower.h"
#include "CSkyObject.h"
#include "SkyObjects.h"

namespace {

// Draws the meteors of the selected shower in two steps that share the layer's state. advance
// reads the wall clock, spawns new meteors, drops those that have run out and notes the frame time
// and the radiant's screen position; drawStreaks then draws from that state without changing it,
// so it has to come second. The live meteors fill slots 0 to count - 1 without gaps. The time of
// the previous frame is a static of CSkyChart and thus common to all charts. This constant is the
// distance from the observer at which meteors start.
constexpr double kSkyRadius = 100.0;
// Stands in for a peak rate that is lower, infinite or NaN, so a selected shower still shows a
// meteor now and then.
constexpr double kMinimumRate = 3.0;
// The Park-Miller generator: its states are 1 .. 2^31 - 2.
constexpr uint32_t kModulus = 2147483647u;
// 64 bits wide so that the product with a 31-bit state is formed without overflow before the
// modulus is taken.
constexpr uint64_t kMultiplier = 48271u;

}  // namespace

using Meteor = CSkyChart::Meteor;

// Zero until the first frame, which makes the first interval enormous; the one-second cap in
// advance absorbs it.
double CSkyChart::previousMeteorFrameMs_ = 0.0;

double CSkyChart::wallClockMs() const
{
    using namespace std::chrono;
    // Counted in microseconds and then divided, so the milliseconds keep their fraction and short
    // frame intervals stay accurate.
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

// ---- The layer.

bool ChartLayers::Meteors::shown(CSkyChart& c, const Frame&) const
{
    return CSkyObject::getType(c.frameInputs().selectedObject) == kTypeMeteorShower;
}

void ChartLayers::Meteors::record(CSkyChart& c, ChartPainter& p, const Frame&)
{
    c.noteFrameStep("drawMeteors");
    advance(c, c.frameInputs().selectedObject);
    drawStreaks(c, p, c.frameInputs().selectedObject);
}

void ChartLayers::Meteors::seed(uint32_t seed)
{
    // The state must not be 0, since 0 times the multiplier stays 0 and the sequence would stand
    // still. A seed of 0 or 2147483647 therefore becomes 1.
    state.random = seed % kModulus;
    if (state.random == 0) state.random = 1;
}

// Steps the state first and then scales it, so the result lies strictly between 0 and 1. After a
// seed of 1 the state is 48271 and the result about 0.0000225.
double ChartLayers::Meteors::nextUniform()
{
    state.random = uint32_t(state.random * kMultiplier % kModulus);
    return double(state.random) / kModulus;
}

void ChartLayers::Meteors::clear()
{
    memset(state.list, 0, sizeof state.list);
    state.count = 0;
}

// Closes the gap by moving the later meteors down one slot: with 5 meteors, removing slot 1 moves
// 3 entries and clears slot 4. Pointers and slot numbers for later meteors no longer fit
// afterwards. A slot outside the live range is ignored.
void ChartLayers::Meteors::remove(int slot)
{
    if (slot < 0 || slot >= CSkyChart::kMeteorCapacity || slot >= state.count) return;
    memmove(&state.list[slot], &state.list[slot + 1], sizeof(Meteor) * (state.count - slot - 1));
    state.count--;
    state.list[state.count] = {};
}

// Returns null, without drawing random numbers, if the object is no meteor shower or the slots are
// full. Otherwise it uses eight numbers in a fixed order, so a given seed yields the same meteors.
// The pointer refers to a slot and holds only until a removal shifts the list.
Meteor* ChartLayers::Meteors::spawn(CSkyObject* shower, double timeMs)
{
    CMeteorShower* source = AsMeteorShower(shower);
    if (!source || state.count >= CSkyChart::kMeteorCapacity) return nullptr;
    Vector3 r;
    shower->getPosition(&r.x);
    VectorNormalize(&r);
    const double v = source->getEntryVelocity();
    Meteor& m = state.list[state.count];
    const double radiant[3] = {r.x, r.y, r.z};
    for (int k = 0; k < 3; k++) {
        const double u1 = nextUniform(), u2 = nextUniform();
        // Scatters the start by less than 12.5 units on each axis, and the product of two centred
        // numbers favours small offsets: 0.9 and 0.7 give 0.4 * 50 * 0.2 = 4.
        m.position[k] = kSkyRadius * radiant[k] + (u1 - 0.5) * 50 * (u2 - 0.5);
        // The velocity is the same for all of a shower's meteors, straight back from the radiant.
        // Parallel paths seen from the origin are what makes the streaks appear to spread out from
        // it.
        m.velocity[k] = -radiant[k] * v;
    }
    m.spawnTime = timeMs;
    const double length =
        std::sqrt(m.position[0] * m.position[0] + m.position[1] * m.position[1] + m.position[2] * m.position[2]);
    // The time it takes to come within 10 units of the observer.
    m.lifetime = (length - 10) / v;
    const double u3 = nextUniform(), u4 = nextUniform();
    // A product of two uniform numbers averages 0.25, so faint meteors are common and bright ones
    // rare.
    m.alpha = float(u3 * u4);
    state.count++;
    return &m;
}

void ChartLayers::Meteors::drawMeteor(const CSkyChart& c, ChartPainter& p, const Meteor* m, double age)
{
    float rgb[3];
    p.styleColor(c.frameInputs().style.meteorColor, rgb);
    p.setColor(rgb[0], rgb[1], rgb[2], m->alpha);
    // The streak is the last half second of travel.
    const double headTime = std::min(age, m->lifetime), tailTime = std::max(age - 0.5, 0.0);
    // The head stops at the end of the lifetime while the tail runs on. With a lifetime of 3 s and
    // an age of 3.2 s they stand at 3 and 2.7, and they meet at 3.5, when advance removes the
    // meteor.
    Vector3 head = {m->position[0] + m->velocity[0] * headTime, m->position[1] + m->velocity[1] * headTime,
                    m->position[2] + m->velocity[2] * headTime};
    Vector3 tail = {m->position[0] + m->velocity[0] * tailTime, m->position[1] + m->velocity[1] * tailTime,
                    m->position[2] + m->velocity[2] * tailTime};
    // Reduces both points to directions from the observer, the ends of the arc drawn across the
    // sky.
    VectorNormalize(&head);
    VectorNormalize(&tail);
    p.drawGreatCircle(&head, &tail);
    p.strokePath();
}

void ChartLayers::Meteors::advance(CSkyChart& c, CSkyObject* shower)
{
    CMeteorShower* source = AsMeteorShower(shower);
    if (!source) return;
    const double now = c.wallClockMs();
    const double dt = (now - CSkyChart::previousMeteorFrameMs()) / 1000.0;
    const double peak = source->getPeakRate();
    const double rate = std::isfinite(peak) && peak >= kMinimumRate ? peak : kMinimumRate;
    // After a pause, at most one second's worth of meteors is made up for.
    double expected = std::min(dt, 1.0) * rate;
    do {
        // The whole part of the expected number spawns for certain and the remainder by chance:
        // 2.3 gives two meteors and a third with a probability of 0.3. If the clock was set back,
        // the loop runs once and spawns nothing.
        if (expected > nextUniform()) spawn(shower, now);
        expected -= 1;
    } while (expected > 0);

    // After a removal the index stays, because the next meteor has moved into this slot.
    for (int i = 0; i < state.count;) {
        const double age = (now - state.list[i].spawnTime) / 1000.0;
        if (age > state.list[i].lifetime + 0.5)
            remove(i);
        else
            i++;
    }

    Vector3 radiant;
    shower->getPosition(&radiant.x);
    state.radiantShown = c.mechanics_.project(&radiant, &state.radiant[0], &state.radiant[1]) &&
                         c.mechanics_.isOnScreen(state.radiant[0], state.radiant[1]);
    // Kept so that drawStreaks measures ages against the same moment as the spawning and removal
    // above.
    state.frameMs = now;
    CSkyChart::setPreviousMeteorFrameMs(now);
}

void ChartLayers::Meteors::drawStreaks(const CSkyChart& c, ChartPainter& p, CSkyObject* shower)
{
    if (!AsMeteorShower(shower)) return;
    p.setLineWidth(1);
    for (int i = 0; i < state.count; i++) {
        const double age = (state.frameMs - state.list[i].spawnTime) / 1000.0;
        // Meteors spawned in this frame have age 0 and first appear in the next one.
        if (age > 0) drawMeteor(c, p, &state.list[i], age);
    }
    if (state.radiantShown) {
        float rgb[3];
        p.styleColor(c.frameInputs().style.meteorColor, rgb);
        p.setColor(rgb[0], rgb[1], rgb[2], 1);
        p.drawLabel(shower->getNameText(), 0, true, state.radiant[0], state.radiant[1] + p.labels.fontSize / 2,
                    c.frameInputs().document.showStarBayerLetters);
    }
}

// ---- The chart's meteor members.

void CSkyChart::seedMeteors(uint32_t seed) { layers_->meteors.seed(seed); }
double CSkyChart::nextUniform() { return layers_->meteors.nextUniform(); }
void CSkyChart::freeMeteors() { clearMeteors(); }
void CSkyChart::clearMeteors() { layers_->meteors.clear(); }
void CSkyChart::removeMeteor(int slot) { layers_->meteors.remove(slot); }
Meteor* CSkyChart::spawnMeteor(CSkyObject* shower, double timeMs) { return layers_->meteors.spawn(shower, timeMs); }
void CSkyChart::drawMeteor(const Meteor* meteor, double age)
{
    layers_->meteors.drawMeteor(*this, painter_, meteor, age);
}
void CSkyChart::updateMeteors(CSkyObject* shower) { layers_->meteors.advance(*this, shower); }
void CSkyChart::drawMeteorStreaks(CSkyObject* shower) { layers_->meteors.drawStreaks(*this, painter_, shower); }

// The same two steps as the layer's record, for a shower passed in by the caller.
void CSkyChart::drawMeteors(CSkyObject* shower)
{
    updateMeteors(shower);
    drawMeteorStreaks(shower);
}

int CSkyChart::meteorCount() const { return layers_->meteors.state.count; }
// The slot is not checked; it has to be below meteorCount().
const Meteor& CSkyChart::meteor(int slot) const { return layers_->meteors.state.list[slot]; }
