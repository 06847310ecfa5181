/*
 * Converts between civil time and seconds since 1970 by loading one side into an ICU Gregorian
 * calendar and reading the other side back. Both directions build a fresh calendar for the zone
 * through the same helper, so no state is shared between calls. ICU works in whole milliseconds
 * here, so finer fractions are split off before the conversion and added back afterwards.
 */
#include "Calendar.h"

#include "TimeZoneImpl.h"

#include <unicode/gregocal.h>

#include <cmath>
#include <memory>

namespace fnd {

namespace {

std::unique_ptr<icu::GregorianCalendar> MakeCalendar(const TimeZone& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(*zone.impl().zone, icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) return nullptr;
    // With a change from 02:00 to 03:00, the skipped 02:30 becomes 03:30 of the same day, so the
    // day check in dateFromComponents still passes.
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);  // the offset before the change
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);  // the first of the two moments
    return calendar;
}

}  // namespace

std::optional<double> Calendar::dateFromComponents(const DateComponents& c, const TimeZone& zone)
{
    auto calendar = MakeCalendar(zone);
    if (!calendar || c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 || c.hour < 0 || c.hour > 23 ||
        c.minute < 0 || c.minute > 59 || !(c.second >= 0 && c.second < 60))
        return std::nullopt;
    const double whole = std::floor(c.second);
    // A new calendar holds the current moment; without the clear its milliseconds would leak into
    // the result.
    calendar->clear();
    calendar->set(c.year, c.month - 1, c.day, c.hour, c.minute, static_cast<int>(whole));
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar->getTime(status);
    // The calendar is lenient (for skipped wall times); a day past the month's end rolls over.
    if (U_FAILURE(status) || calendar->get(UCAL_DATE, status) != c.day) return std::nullopt;
    // For 59.25 seconds the calendar was given 59, and 0.25 is added here.
    return millis / 1000.0 + (c.second - whole);
}

DateComponents Calendar::componentsFromDate(double date, const TimeZone& zone)
{
    DateComponents c;
    auto calendar = MakeCalendar(zone);
    if (!calendar) return c;
    UErrorCode status = U_ZERO_ERROR;
    // Rounding down keeps the remainder non-negative before 1970 too: -0.0005 s gives -1 ms and a
    // remainder of 0.5 ms, so the seconds read 59.9995.
    const double wholeMillis = std::floor(date * 1000.0);
    calendar->setTime(wholeMillis, status);
    c.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    c.month = calendar->get(UCAL_MONTH, status) + 1;
    c.day = calendar->get(UCAL_DATE, status);
    c.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    c.minute = calendar->get(UCAL_MINUTE, status);
    c.second = calendar->get(UCAL_SECOND, status) + calendar->get(UCAL_MILLISECOND, status) / 1000.0 +
               (date * 1000.0 - wholeMillis) / 1000.0;
    c.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    return c;
}

}  // namespace fnd
