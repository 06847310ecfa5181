/*
 * Works out how a sky event looks from one chosen place and puts it into words.
 * locationRelativeSkyEvent repeats the event search for that place, and the event it returns is
 * what the other methods describe: as rows of titles and times, a line of details, a duration or
 * percentage, and a countdown label. hasTotalEclipseEventTimes chooses between a layout of five
 * rows and one of three. Nothing is stored between calls, so the caller passes the event, and
 * where needed the place, each time.
 */
#include "LocalEventCircumstances.h"

#include "CEventSearchContext.h"
#include "Eclipses.h"
#include "EventSearchConfiguration.h"
#include "Localized.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace events {

namespace {

// Bits of SkyEvent::subType for solar eclipses; the lunar kinds are the bits 4, 2 and 1 in
// eventDetailsForChosenLocation.
constexpr uint64_t kTotalSolar = 16, kAnnularSolar = 32, kHybridSolar = 64, kPartialSolar = 8;

std::string LocalizedText(const char* text) { return app::Localized(text).toStdString(); }

bool IsEclipse(const SkyEvent& e) { return (e.type & kEventEclipse) != 0; }

// Without any of the three solar bits the name is still "Total Eclipse", which suits a total lunar
// eclipse with its own total phase.
std::string PhaseName(const SkyEvent& e)
{
    if (e.subType & kTotalSolar) return LocalizedText("Total Eclipse");
    if (e.subType & kHybridSolar) return LocalizedText("Hybrid Eclipse");
    if (e.subType & kAnnularSolar) return LocalizedText("Annular Eclipse");
    return LocalizedText("Total Eclipse");
}

// Only the first "%@" is replaced, wherever a translation puts it; a pattern without one comes
// back unchanged.
std::string Fill(const std::string& pattern, const std::string& a)
{
    std::string out = pattern;
    const size_t at = out.find("%@");
    if (at != std::string::npos) out.replace(at, 2, a);
    return out;
}

}  // namespace

// A default SkyEvent stands for nothing to see at the place: no usable record, no event found, or
// the Sun down at the greatest phase.
SkyEvent LocalEventCircumstances::locationRelativeSkyEvent(const SkyEvent& geocentric, double recordStart,
                                                           double recordEnd, const ObserverState& place)
{
    // A record without a start and an end has no window to search in (its raw times would make
    // one of millions of days).
    if (!(recordStart > 0) || !(recordEnd > 0) || !std::isfinite(recordStart) || !std::isfinite(recordEnd))
        return SkyEvent{};
    const EventSearchRequest request = MakeEventSearchRequest(geocentric);
    std::vector<SkyEvent> found;
    // Times are in days, so the window grows by twelve hours on each side: a record from 2460000.5
    // to 2460000.7 is searched from 2460000.0 to 2460001.2.
    EventSearchConfiguration::findEvents_forStart_end_config(&found, recordStart - 0.5, recordEnd + 0.5, &request,
                                                             place);
    if (found.empty()) return SkyEvent{};
    // A solar eclipse whose greatest phase comes with the Sun below the horizon is not seen there.
    const SkyEvent& first = found.front();
    if ((first.type & kEventEclipse) && (first.subType & kSolarEclipseKinds) && std::isfinite(first.jdMax)) {
        CEventSearchContext context(place);
        // An altitude of exactly 0 counts as down. Without a Sun object in the context the test is
        // skipped and the event stands.
        if (context.sun && context.altitudeAt(context.sun, nullptr, first.jdMax) <= 0) return SkyEvent{};
    }
    return first;
}

bool LocalEventCircumstances::hasTotalEclipseEventTimes(const SkyEvent& e)
{
    // Both zero and a value that is not finite mean that a time is missing, and both times are
    // needed for the five rows.
    return std::isfinite(e.jdStartTotal) && std::isfinite(e.jdEndTotal) && e.jdStartTotal != 0 && e.jdEndTotal != 0;
}

int LocalEventCircumstances::numberOfEventTimes(const SkyEvent& e) { return hasTotalEclipseEventTimes(e) ? 5 : 3; }

// A row out of range gives the maximum, whereas eventTimeTitleForRow gives no title for it.
double LocalEventCircumstances::eventJulianDateForRow(const SkyEvent& e, int row)
{
    if (hasTotalEclipseEventTimes(e)) {
        switch (row) {
        case 0: return e.jdStart;
        case 1: return e.jdStartTotal;
        case 2: return e.jdMax;
        case 3: return e.jdEndTotal;
        case 4: return e.jdEnd;
        default: return e.jdMax;
        }
    }
    switch (row) {
    case 0: return e.jdStart;
    case 1: return e.jdMax;
    case 2: return e.jdEnd;
    default: return e.jdMax;
    }
}

std::optional<std::string> LocalEventCircumstances::eventTimeTitleForRow(const SkyEvent& e, int row)
{
    if (!IsEclipse(e)) return std::nullopt;
    const bool partialSolar = (e.subType & kPartialSolar) != 0;
    // A partial solar eclipse has its own wording for the maximum, so this is tested before the
    // layouts; its row 0 takes the common title below.
    if (partialSolar && row == 1) return LocalizedText("Eclipse Maximum");
    if (partialSolar && row == 2) return LocalizedText("End of Partial Eclipse");
    if (hasTotalEclipseEventTimes(e)) {
        switch (row) {
        case 0: return LocalizedText("Start of Partial Eclipse");
        case 1: return Fill(LocalizedText("Start of %@"), PhaseName(e));
        case 2: return LocalizedText("Maximum Eclipse");
        case 3: return Fill(LocalizedText("End of %@"), PhaseName(e));
        case 4: return LocalizedText("End of Partial Eclipse");
        default: return std::nullopt;
        }
    }
    switch (row) {
    case 0: return LocalizedText("Start of Partial Eclipse");
    case 1: return LocalizedText("Maximum Eclipse");
    case 2: return LocalizedText("End of Partial Eclipse");
    default: return std::nullopt;
    }
}

std::string LocalEventCircumstances::eventTimeStringForRow(const SkyEvent& e, int row, const ObserverState& place)
{
    const double jd = eventJulianDateForRow(e, row);
    // A time that is not finite gives an empty string instead of reaching the formatter.
    if (!std::isfinite(jd)) return std::string();
    const CSkyCoordinates& clock = place.coordinates();
    // Takes over only the choice of 12 or 24 hours from the place's own format; seconds are asked
    // for in both cases.
    const char* pattern = std::strncmp(clock.timeFormat(), "%H", 2) == 0 ? "%H:%M:%S" : "%I:%M:%S %p";
    char buffer[256] = {};
    clock.formatDateTime(buffer, sizeof buffer, pattern, jd);
    return buffer;
}

std::string LocalEventCircumstances::eventDetailsForChosenLocation(const SkyEvent& e)
{
    if (!IsEclipse(e)) return LocalizedText("No Event");
    // The first matching bit wins, so the order is a ranking: a subType of 24, which is 16 and 8,
    // is called total and not partial.
    const std::pair<uint64_t, const char*> kinds[] = {{16, "Total Solar Eclipse"},   {64, "Hybrid Solar Eclipse"},
                                                      {32, "Annular Solar Eclipse"}, {8, "Partial Solar Eclipse"},
                                                      {4, "Total Lunar Eclipse"},    {2, "Partial Lunar Eclipse"},
                                                      {1, "Penumbral Lunar Eclipse"}};
    std::string name = LocalizedText("No eclipse");
    for (auto [bit, text] : kinds)
        if (e.subType & bit) {
            name = LocalizedText(text);
            break;
        }
    // The second text begins with a space, which separates it from the name; a translation has to
    // keep it.
    return name + LocalizedText(" Visible From This Location");
}

std::string LocalEventCircumstances::durationText(double seconds)
{
    // Days turned into seconds can land just under a whole number: 119.9999999 would be cut to
    // 119, but the small addition makes it 120, shown as 2 minutes 0 seconds. Negative durations
    // count as 0.
    const long total = static_cast<long>(std::floor(std::max(0.0, seconds) + 1e-6));
    const long h = total / 3600, m = (total / 60) % 60, s = total % 60;
    char buffer[96];
    if (h < 1)
        std::snprintf(buffer, sizeof buffer, "%ld %s %ld %s", m, LocalizedText("minutes").c_str(), s,
                      LocalizedText("seconds").c_str());
    else
        std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", h, m, s);
    return buffer;
}

std::string LocalEventCircumstances::eventTimingForChosenLocation(const SkyEvent& e, const ObserverState& place)
{
    const std::string none = LocalizedText("Event Duration") + ": -";
    if (!IsEclipse(e)) return none;
    if (e.subType & (kTotalSolar | kAnnularSolar | kHybridSolar)) {
        if (!std::isfinite(e.jdStart) || !std::isfinite(e.jdEnd)) return none;
        // The length of the total phase if its times are known, otherwise of the whole eclipse. A
        // phase of 0.003 days is 259.2 seconds, shown as 4 minutes 19 seconds.
        const double days = hasTotalEclipseEventTimes(e) ? e.jdEndTotal - e.jdStartTotal : e.jdEnd - e.jdStart;
        return LocalizedText("Eclipse Duration") + ": " + durationText(days * 86400.0);
    }
    if (e.subType & kPartialSolar) {
        // The obscuration is taken at the maximum, or at the start when there is no maximum. A
        // fraction of 0.4567 is shown as 45.67%, and a dash stands for zero or no usable time.
        const double jd = e.jdMax != kInfinity ? e.jdMax : e.jdStart;
        double percent = 0;
        if (std::isfinite(jd)) {
            CEventSearchContext context(place);
            percent = EclipseObscuration(&context, jd) * 100.0;
        }
        char value[32];
        if (percent > 0)
            std::snprintf(value, sizeof value, "%0.2f%%", percent);
        else
            std::snprintf(value, sizeof value, " - ");
        return LocalizedText("Percent Eclipsed") + ": " + value;
    }
    return none;
}

std::string LocalEventCircumstances::eventCountdownDescriptionString(const SkyEvent& e)
{
    // Lunar eclipses have none of these bits and get the general wording, like events that are no
    // eclipse.
    if (IsEclipse(e) && (e.subType & (kTotalSolar | kHybridSolar | kAnnularSolar | kPartialSolar)))
        return LocalizedText("Until First Contact");
    return LocalizedText("Until Event Begins");
}

}  // namespace events
