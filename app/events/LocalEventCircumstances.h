// A published sky event as seen from one place: the engine's search for an event of the same
// kind, run on an observer snapshot put at that place (the live chart's site, zone and time never
// move), and the texts the saved sky event screen shows of it: the kind, the duration or the
// share of the Sun hidden, the rows of contact times in the place's local time, and the
// countdown's caption.
#pragma once

#include "EventsFinder.h"
#include "ObserverState.h"

#include <optional>
#include <string>

namespace events {

class LocalEventCircumstances {
public:
    // The first event of the geocentric event's kind found from recordStart - 0.5 to
    // recordEnd + 0.5 (the record's own "jdStart" and "jdEnd", 0 when unset) by the observer at
    // the place; an empty event when none is found or, for a solar eclipse, when the Sun is below
    // the horizon at its greatest phase there, and without searching when the record has no start
    // (0 or not finite) or no end.
    static SkyEvent locationRelativeSkyEvent(const SkyEvent& geocentric, double recordStart, double recordEnd,
                                             const ObserverState& place);

    // Timings table: 5 rows with a total, annular or hybrid phase here, else 3.
    static bool hasTotalEclipseEventTimes(const SkyEvent& local);
    static int numberOfEventTimes(const SkyEvent& local);
    static double eventJulianDateForRow(const SkyEvent& local, int row);
    // None for events other than eclipses.
    static std::optional<std::string> eventTimeTitleForRow(const SkyEvent& local, int row);
    // The row's time in the place's local civil time: "%H:%M:%S" when the chart's time pattern
    // begins with "%H", else "%I:%M:%S %p"; empty for a time that is not finite.
    static std::string eventTimeStringForRow(const SkyEvent& local, int row, const ObserverState& place);

    // "Total Solar Eclipse Visible From This Location" and the like; "No Event" for anything
    // but an eclipse.
    static std::string eventDetailsForChosenLocation(const SkyEvent& local);
    // "Eclipse Duration: ..." for central solar eclipses, "Percent Eclipsed: ..." for partial
    // ones, "Event Duration: -" otherwise.
    static std::string eventTimingForChosenLocation(const SkyEvent& local, const ObserverState& place);
    // "Until First Contact" for solar eclipses, "Until Event Begins" otherwise.
    static std::string eventCountdownDescriptionString(const SkyEvent& local);
    // A duration in seconds as the timing shows it: "4 minutes 27 seconds" under an hour, else
    // "01:02:03".
    static std::string durationText(double seconds);
};

}  // namespace events
