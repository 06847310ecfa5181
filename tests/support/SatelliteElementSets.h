// Element sets for tests and benchmarks, converted from two-line-element units (degrees,
// revolutions per day) the way element sets are read: with 0.0174532925 rad per degree and
// 2 pi = 6.2831853.
#pragma once

#include "SGP4.h"

inline SatelliteElements MakeSatelliteElements(double epoch, double inclinationDeg, double nodeDeg, double eccentricity,
                                               double perigeeDeg, double meanAnomalyDeg, double revPerDay, double bstar)
{
    constexpr double kDegree = 0.0174532925;
    SatelliteElements el{};
    el.epoch = epoch;
    el.inclination = inclinationDeg * kDegree;
    el.ascendingNode = nodeDeg * kDegree;
    el.eccentricity = eccentricity;
    el.argumentOfPerigee = perigeeDeg * kDegree;
    el.meanAnomaly = meanAnomalyDeg * kDegree;
    el.meanMotion = revPerDay * 6.2831853 / 1440.0;
    el.bstar = bstar;
    return el;
}
