// A whole catalogue of Earth satellites propagated to one time in one pass, as the chart does every
// frame: the element sets and their model states lie in two arrays, one per model (SGP4 near the
// Earth, SDP4 in deep space), walked in order with plain calls; there is no object per satellite
// and no virtual call. Each result is the one SGP4Propagate or SDP4Propagate gives for the set.
//
// Units: those of SGP4.h (Earth radii, Earth radii per minute, the frame of the elements).
// Failure: NaN for a set whose model breaks down at that time, as SGP4.h says.
#pragma once

#include "SGP4.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class SatelliteBatch {
public:
    // Copies the sets, sorts them by model and prepares each model's state (allocates).
    void assign(const SatelliteElements* sets, size_t count);
    size_t size() const { return nearEarth_.size() + deepSpace_.size(); }

    // Every set at the Julian date (UT): three position and three velocity values per set, in the
    // order of the sets given to assign. Allocates nothing.
    void propagate(double jdUT, double* positions, double* velocities);

private:
    template <typename State>
    struct Member {
        SatelliteElements elements;
        double epoch;  // Julian date (UT) of the elements
        uint32_t slot;  // the set's place among those given to assign
        State state;
    };
    std::vector<Member<SGP4State>> nearEarth_;
    std::vector<Member<SDP4State>> deepSpace_;
};
