// A value split into the fields that mount commands print: sign, whole units, whole minutes and
// seconds of its magnitude.
#pragma once

#include <cmath>
#include <cstdint>

#include "Calendars.h"
#include "SkyMath.h"

struct Sexagesimal {
    char sign;
    short units, minutes;
    double seconds;
};

inline Sexagesimal SplitSexagesimal(double value)
{
    Sexagesimal s{};
    DecimalToSexagesimal(value, &s.units, &s.minutes, &s.seconds, &s.sign);
    return s;
}

// The local civil date and time of a Julian date in a zone (days east of UT), as mount clocks
// take them: seconds from 59.5 up carry into the next minute, and the day is whole.
struct CivilTime {
    int32_t year;
    int16_t month, hour, minute;
    double day, second;
};

inline CivilTime SplitCivilTime(double jd, double zoneDays)
{
    CivilTime c{};
    JulianDateToCalendar(&c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second, 2, jd, zoneDays);
    if (c.second >= 59.5)
        JulianDateToCalendar(&c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second, 2, jd + 0.5 / 86400, zoneDays);
    c.day = std::floor(c.day);
    return c;
}
