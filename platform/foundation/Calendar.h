// Civil dates and times of the Gregorian calendar in a time zone, to and from seconds since 1970.
#pragma once

#include "TimeZone.h"

#include <optional>

namespace fnd {

struct DateComponents {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;  // 1-31
    int hour = 0;
    int minute = 0;
    double second = 0;
    int weekday = 0;  // read only: 1 Sunday .. 7 Saturday
};

class Calendar {
public:
    // The moment the civil time names in zone; nothing for components out of range. A time
    // skipped by a daylight-saving change is taken with the offset before the change.
    static std::optional<double> dateFromComponents(const DateComponents& components, const TimeZone& zone);
    static DateComponents componentsFromDate(double date, const TimeZone& zone);
};

}  // namespace fnd
