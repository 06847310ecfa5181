// Calendars, time scales and sidereal time. Julian dates are days on the Universal Time scale;
// dynamical time is JD + DeltaT/86400. Zone offsets are days, positive east (local = UT + offset).
#pragma once

#include <cstdint>

#include "SkyConstants.h"
// Calendar codes; any other code is read as the mixed calendar.
enum CalendarCode {
    kCalendarJulian = 0,
    kCalendarGregorian = 1,
    kCalendarMixed = 2,
    kCalendarHebrew = 3,
    kCalendarIslamic = 4,
    kCalendarPersian = 5,
    kCalendarIndian = 6,
    kCalendarMayan = 8,
};

double CurrentJulianDate();
double CurrentLocalJulianDate();

double CalendarToJulianDate(int year, int month, double day, int hour, int minute, double second, int calendar,
                            double zoneOffset);
void JulianDateToCalendar(int32_t* year, int16_t* month, double* day, int16_t* hour, int16_t* minute, double* second,
                          int calendar, double jd, double zoneOffset);

// 0 (Sunday) to 6 (Saturday) of the local date.
int WeekdayOfJulianDate(double jd, double zoneOffset);

double JulianYearToJD(double year);
double BesselianYearToJD(double year);
double JulianDateToYear(double jd);

// TT - UT in seconds; the engine always passes formula code 0.
double DeltaT(int formula, double jd);

// Daylight-saving rule codes: 0 none, -1 always; see DSTInterval for the rest.
bool DSTInterval(int rule, double* start, double* end, double jd, double zoneOffset);

// Greenwich mean sidereal time (IAU 1982), radians in [0, 2 pi).
double GreenwichSiderealTime(double jdUT);
double LocalSiderealTime(double jdUT, double eastLongitude);
