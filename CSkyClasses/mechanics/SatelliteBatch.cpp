/*
 * Sorts a catalogue into near-Earth and deep-space members when it is assigned, then walks each
 * array with its own model's function at every propagation. A member keeps the slot of its set, so
 * the two passes together fill the caller's arrays in the order the sets were given. The states
 * are filled in assign, which therefore has to run first.
 */
#include "SatelliteBatch.h"

namespace {

template <typename Member,
          void (*Propagate)(const SatelliteElements*, double*, double*, decltype(Member::state)*, double)>
void PropagateAll(std::vector<Member>& members, double jdUT, double* positions, double* velocities)
{
    for (Member& m : members) {
        // Slot 4 writes elements 12 to 14 of both arrays.
        const size_t at = 3 * static_cast<size_t>(m.slot);
        Propagate(&m.elements, positions + at, velocities + at, &m.state, (jdUT - m.epoch) * 1440.0);
    }
}

}  // namespace

void SatelliteBatch::assign(const SatelliteElements* sets, size_t count)
{
    nearEarth_.clear();
    deepSpace_.clear();
    double r[3], v[3];
    for (size_t i = 0; i < count; i++) {
        const SatelliteElements& el = sets[i];
        const double epoch = SatelliteEpochJulianDate(el.epoch);
        const uint32_t slot = static_cast<uint32_t>(i);
        // A propagation to the epoch fills the model's state; the later ones only read it (the
        // deep-space integrator's last point aside, which changes no result).
        if (SGP4IsDeepSpace(&el)) {
            deepSpace_.push_back({el, epoch, slot, SDP4State{}});
            // The pointer into back() is used at once, before another push_back can move the
            // members.
            SDP4Propagate(&el, r, v, &deepSpace_.back().state, 0.0);
        } else {
            nearEarth_.push_back({el, epoch, slot, SGP4State{}});
            SGP4Propagate(&el, r, v, &nearEarth_.back().state, 0.0);
        }
    }
}

void SatelliteBatch::propagate(double jdUT, double* positions, double* velocities)
{
    PropagateAll<Member<SGP4State>, SGP4Propagate>(nearEarth_, jdUT, positions, velocities);
    PropagateAll<Member<SDP4State>, SDP4Propagate>(deepSpace_, jdUT, positions, velocities);
}
