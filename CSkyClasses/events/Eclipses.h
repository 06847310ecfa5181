// Solar and lunar eclipses: the search between two instants, the classification of solar
// eclipses as partial, annular or total for the place they are timed for, their contacts to the
// second, and the share of the Sun's disc that the Moon hides.
// Failure: nothing appended; a contact that cannot be bracketed stays -infinity.
#pragma once

#include <cstdint>
#include <vector>

#include "EventsFinder.h"

class CEventSearchContext;
class CSkyMechanics;

// Eclipses between start and end (UT) whose kind is in kinds (the EventSearchRequest
// eclipseKinds bits), solar ones with solar set, else lunar ones, appended while the list holds
// fewer than maximumSize events. geographic times each eclipse at the place where it is central
// and records that place; otherwise the chart's place is used. Returns the list's size.
int FindEclipses(CSkyMechanics* chart, uint64_t kinds, bool geographic, std::vector<SkyEvent>* events, int maximumSize,
                 bool solar, double start, double end);

// The fraction of the Sun's disc area that the Moon covers, seen from the chart's observer at jd
// (UT): 0 to 1; 0 when the context lacks the Sun, the Earth or the Moon.
double EclipseObscuration(CEventSearchContext* context, double jd);
