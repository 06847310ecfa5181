// What the event tools start from: the build folder's solar system catalogue under a chart set to
// the start of a window of dates, and the window's first total solar eclipse.
#pragma once

#include "EventsFinder.h"

#include <optional>
#include <string>

class CSkyDatabase;
class CSkyMechanics;

// Opens SolarSystem.skydat of the folder and points the chart at the folder's ephemerides, at
// (0, 0) on the start date. False, with a line on standard error naming the tool, when the
// catalogue cannot be opened.
bool OpenSolarSystem(const std::string& folder, CSkyDatabase& database, CSkyMechanics& chart, double start,
                     const char* tool);
// The first total (or hybrid) solar eclipse from start to end with its place of greatest eclipse;
// nothing, with a line on standard error, when there is none.
std::optional<SkyEvent> FirstTotalEclipse(const CSkyMechanics& chart, double start, double end, const char* tool);
