// The eclipses the chart shows near its time: the solar eclipse seen from the chart's place (with
// its totality there) and the lunar eclipse seen from the Earth or the Moon, and how much of the
// Sun the Moon hides from the observer.
#include "CEventSearchContext.h"
#include "CSkyChart.h"
#include "Eclipses.h"

#include <cmath>

int CSkyChart::findEclipses(int kind, double from, double to, int maximum, std::vector<ChartEclipse>* out)
{
    if (!out || maximum < 1) return 0;
    const bool solar = kind == ChartEclipse::kSolar;
    std::vector<SkyEvent> events;
    FindEclipses(&mechanics_, solar ? kSolarEclipseKinds : kLunarEclipseKinds, false, &events, maximum, solar, from,
                 to);
    for (const SkyEvent& event : events) {
        ChartEclipse eclipse = {kind, event.jdMax};
        eclipse.type = static_cast<int>(event.subType);
        if (event.subType == ChartEclipse::kTotalSolar && std::isfinite(event.jdStartTotal) &&
            std::isfinite(event.jdEndTotal)) {
            eclipse.totalityStart = event.jdStartTotal;
            eclipse.totalityEnd = event.jdEndTotal;
        }
        out->push_back(eclipse);
    }
    return static_cast<int>(events.size());
}

double CSkyChart::eclipseObscurationAt(double jdDynamical)
{
    CEventSearchContext context(&mechanics_);
    return EclipseObscuration(&context, jdDynamical - mechanics_.deltaT());
}
