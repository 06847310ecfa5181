// The stick figures generated from open data (tools/skydata/make_constellation_figures.py), one
// row per constellation in table order, in the form of the figure table of Constellations.h.
#pragma once

#include <cstdint>

#include "Constellations.h"

extern const int16_t kGeneratedConstellationFigures[kConstellationCount][kConstellationFigureLength];
