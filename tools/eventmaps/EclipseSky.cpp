/*
 * Readies a database and a chart for the event tools, then picks the first total eclipse in a
 * window of dates. OpenSolarSystem has to come first, because FirstTotalEclipse searches from an
 * observer state built on that chart.
 */
#include "EclipseSky.h"

#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "Eclipses.h"
#include "ObserverState.h"

#include <cstdio>
#include <vector>

bool OpenSolarSystem(const std::string& folder, CSkyDatabase& database, CSkyMechanics& chart, double start,
                     const char* tool)
{
    // The folder is not passed here, so the database must already be made for it. Failure returns
    // before the chart is changed.
    if (!database.openSolarSystemFile("SolarSystem.skydat", true)) {
        std::fprintf(stderr, "%s: no solar system catalogue in %s\n", tool, folder.c_str());
        return false;
    }
    chart.setSPKFolder((folder + "/DE408/").c_str());
    chart.setJPLFolder((folder + "/JPLEph/").c_str());
    chart.setLocation(0, 0, 0);
    chart.setJulianDate(start);
    return true;
}

std::optional<SkyEvent> FirstTotalEclipse(const CSkyMechanics& chart, double start, double end, const char* tool)
{
    std::vector<SkyEvent> found;
    FindEclipses(ObserverState(chart), 16 | 64, true, &found, 4, true, start, end);
    if (found.empty()) {
        std::fprintf(stderr, "%s: no total eclipse between %f and %f\n", tool, start, end);
        return std::nullopt;
    }
    return found.front();
}
