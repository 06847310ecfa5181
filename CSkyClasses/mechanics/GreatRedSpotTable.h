// Observed System II longitudes of Jupiter's Great Red Spot, newest first, in runs of
// consecutive observations. Longitudes are unwrapped (continuous across 360 degrees).
#pragma once

struct GreatRedSpotObservation {
    double year;  // decimal year
    double longitude;  // System II, degrees
};

struct GreatRedSpotSegment {
    const GreatRedSpotObservation* rows;
    int count;
};

// Newest and oldest years of the record: after the first the spot drifts at a fixed rate, before
// the second it is extrapolated backwards.
constexpr double kGreatRedSpotTableStart = 2024.75;
constexpr double kGreatRedSpotTableEnd = 1831.63172043;

extern const GreatRedSpotSegment kGreatRedSpotSegments[];
extern const int kGreatRedSpotSegmentCount;
