// Civil calendars to Julian dates and back, the local clock reading and daylight-saving rules.
//
// The calendar formulas are the published integer algorithms (Fliegel and Van Flandern, Meeus,
// the Explanatory Supplement and the arithmetic Hebrew and Persian rules). Their integer
// divisions truncate toward zero exactly as C++ integer division does, so they are written with
// 64-bit integers; "floor" is rounding toward minus infinity of a double.
#include "Calendars.h"

#include <cmath>
#include <ctime>

namespace {

using Int = long long;

// Julian dates beyond this distance from the epoch (some 2.7 million years) cannot be broken into
// 32-bit calendar fields, so they and non-finite dates give empty fields.
constexpr double kLargestCalendarJD = 1e9;

// Start of the Gregorian reform in the mixed calendar: 1582 October 15, 0h.
constexpr double kGregorianReformJD = 2299161.0;

Int Floor(double x) { return static_cast<Int>(floor(x)); }

// Non-negative remainder.
Int Modulo(Int a, Int b)
{
    Int r = a % b;
    return r < 0 ? r + b : r;
}

// Integer division rounding toward minus infinity, which the formulas need where a
// numerator can be negative (years before some -4800).
Int FloorDivide(Int a, Int b)
{
    Int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

double ModuloDouble(double a, double b)
{
    double r = fmod(a, b);
    return r < 0 ? r + b : r;
}

// ---- Julian calendar ----

double JulianToJD(Int y, Int m, double d)
{
    return static_cast<double>(367 * y - FloorDivide(7 * (y + 5001 + (m - 9) / 7), 4) + 275 * m / 9) + d + 1729776.5;
}

void JDToJulian(double x, Int* year, Int* month, double* day)
{
    Int j = Floor(x + 0.5);
    Int k = Floor((j + 1401) / 1461.0);
    Int l = j - 1461 * k;
    Int n = (l + 1401) / 365 - (l + 1402) / 1461;
    Int i = l - 365 * n + 1432;
    Int p = 80 * i / 2447;
    Int q = p / 11;
    *day = static_cast<double>(i - 2447 * p / 80) + (x + 0.5 - static_cast<double>(j));
    *month = p + 2 - 12 * q;
    *year = 4 * k + n + q - 4716;
}

// ---- Gregorian calendar ----

// The first steps shared by the Gregorian and Indian algorithms: a shifted day number split into
// 400-year cycles n, years i of the cycle and the remaining days l.
void SplitGregorianCycles(Int dayNumber, Int* n, Int* i, Int* l)
{
    *n = Floor(4.0 * static_cast<double>(dayNumber) / 146097.0);
    Int rest = dayNumber - FloorDivide(146097 * *n + 3, 4);
    *i = 4000 * (rest + 1) / 1461001;
    *l = rest - 1461 * *i / 4;
}

double GregorianToJD(Int y, Int m, double d)
{
    Int a = y + (m - 14) / 12;
    Int days = FloorDivide(1461 * a + 7012800, 4) + (367 * ((m - 14) % 12) + 4404) / 12 -
               FloorDivide(3 * FloorDivide(a + 4900, 100), 4);
    return static_cast<double>(days) + d - 32075.5;
}

void JDToGregorian(double x, Int* year, Int* month, double* day)
{
    Int whole = Floor(x + 0.5);
    Int n, i, l;
    SplitGregorianCycles(whole + 68569, &n, &i, &l);
    l += 31;
    Int j = 80 * l / 2447;
    Int q = j / 11;
    *day = static_cast<double>(l - 2447 * j / 80) + (x + 0.5 - static_cast<double>(whole));
    *month = j + 2 - 12 * q;
    *year = 100 * (n - 49) + i + q;
}

// ---- Mixed calendar (Julian before the reform, Gregorian after) ----

double MixedToJD(Int y, Int m, double d)
{
    if (m < 3) {
        y -= 1;
        m += 12;
    }
    // Dates from October 5 on count as Gregorian; October 5 to 14 exist in neither calendar.
    Int b = 0;
    if (y > 1582 || (y == 1582 && m > 10) || (y == 1582 && m == 10 && d >= 5.0))
        b = Floor(y / 400.0) - Floor(y / 100.0) + 2;
    return floor(365.25 * static_cast<double>(y + 4716)) + floor(30.6001 * static_cast<double>(m + 1)) + d +
           static_cast<double>(b) - 1524.5;
}

void JDToMixed(double x, Int* year, Int* month, double* day)
{
    double b = x + 0.5;
    Int z = Floor(b);
    Int a = z;
    if (b >= kGregorianReformJD) {
        Int alpha = static_cast<Int>((static_cast<double>(z) - 1867216.25) / 36524.25);
        a = z + 1 + alpha - alpha / 4;
    }
    Int bb = a + 1524;
    Int c = Floor((static_cast<double>(bb) - 122.1) / 365.25);
    Int e = bb - Floor(365.25 * static_cast<double>(c));
    Int ee = static_cast<Int>(static_cast<double>(e) / 30.6001);
    *month = ee < 14 ? ee - 1 : ee - 13;
    *year = *month > 2 ? c - 4716 : c - 4715;
    *day = static_cast<double>(e - Floor(30.6001 * static_cast<double>(ee))) + (b - static_cast<double>(z));
}

// ---- Hebrew calendar ----

bool HebrewLeapYear(Int y) { return Modulo(7 * y + 1, 19) < 7; }
Int HebrewMonthsInYear(Int y) { return HebrewLeapYear(y) ? 13 : 12; }

// Days from the epoch to the new moon of Tishri of year y, with the first postponement.
Int HebrewElapsedDays(Int y)
{
    Int months = (235 * y - 234) / 19;
    Int days = 29 * months + Floor((12084.0 + 13753.0 * static_cast<double>(months)) / 25920.0);
    if (Modulo(3 * (days + 1), 7) < 3) days += 1;
    return days;
}

// The second postponement, which keeps every year's length within its legal range.
Int HebrewYearDelay(Int y)
{
    Int previous = HebrewElapsedDays(y - 1);
    Int present = HebrewElapsedDays(y);
    Int next = HebrewElapsedDays(y + 1);
    if (next - present == 356) return 2;
    if (present - previous == 382) return 1;
    return 0;
}

// Days from the epoch to 1 Tishri of year y, less one.
Int HebrewYearStart(Int y) { return HebrewElapsedDays(y) + HebrewYearDelay(y); }

Int HebrewYearLength(Int y) { return HebrewYearStart(y + 1) - HebrewYearStart(y); }

Int HebrewMonthLength(Int y, Int m)
{
    switch (m) {
    case 2:
    case 4:
    case 6:
    case 10:
    case 13: return 29;
    case 1:
    case 3:
    case 5:
    case 7:
    case 11: return 30;
    case 8: return HebrewYearLength(y) % 10 == 5 ? 30 : 29;
    case 9: return HebrewYearLength(y) % 10 == 3 ? 29 : 30;
    case 12: return HebrewLeapYear(y) ? 30 : 29;
    default: return 0;
    }
}

double HebrewToJD(Int y, Int m, double d)
{
    double jd = 347995.5 + static_cast<double>(HebrewYearStart(y)) + d + 1.0;
    Int last = HebrewMonthsInYear(y);
    Int days = 0;
    if (m < 7) {
        for (Int k = 7; k <= last; k++) days += HebrewMonthLength(y, k);
        for (Int k = 1; k < m; k++) days += HebrewMonthLength(y, k);
    } else {
        // Months past the thirteenth have no length; the bound keeps absurd input cheap.
        for (Int k = 7; k < m && k <= 13; k++) days += HebrewMonthLength(y, k);
    }
    return jd + static_cast<double>(days);
}

void JDToHebrew(double x, Int* year, Int* month, double* day)
{
    double a = floor(x - 0.5) + 0.5;
    Int y = Floor((a - 347995.5) * 98496.0 / 35975351.0) - 1;
    while (a >= HebrewToJD(y + 1, 7, 1)) y++;
    Int m = a < HebrewToJD(y, 1, 1) ? 7 : 1;
    while (m < 13 && a > HebrewToJD(y, m, static_cast<double>(HebrewMonthLength(y, m)))) m++;
    *year = y;
    *month = m;
    *day = x - HebrewToJD(y, m, 1) + 1.0;
}

// ---- Islamic (tabular) calendar ----

double IslamicToJD(Int y, Int m, double d)
{
    return static_cast<double>(Floor((11.0 * static_cast<double>(y) + 3.0) / 30.0) + 354 * y + 30 * m - (m - 1) / 2) +
           d + 1948054.5;
}

void JDToIslamic(double x, Int* year, Int* month, double* day)
{
    Int whole = Floor(x + 0.5);
    Int l = whole - 1937809;
    Int n = Floor(static_cast<double>(l) / 10631.0);
    l = l - 10631 * n;
    Int j = ((l + 355) / 5670) * (43 * (l + 355) / 15238) + ((10630 - l) / 5316) * (50 * (l + 355) / 17719);
    l = l - ((30 - j) / 15) * (17719 * j / 50) - (j / 16) * (15238 * j / 43) + 384;
    Int m = 24 * l / 709;
    *month = m;
    *day = static_cast<double>(l - 709 * m / 24) + (x + 0.5 - static_cast<double>(whole));
    *year = 30 * n + j - 30;
}

// ---- Persian calendar (2820-year cycle) ----

double PersianToJD(Int y, Int m, double d)
{
    Int e = y - 474;
    Int c = Modulo(e, 2820);
    Int monthDays = m <= 7 ? 31 * (m - 1) : 30 * (m - 1) + 6;
    return static_cast<double>(Floor(static_cast<double>(e) / 2820.0) * 1029983 + monthDays) + d +
           static_cast<double>(Floor((682.0 * static_cast<double>(c) + 323158.0) / 2816.0) + 365 * c + 172645) +
           1948319.5;
}

void JDToPersian(double x, Int* year, Int* month, double* day)
{
    double a = floor(x - 0.5) + 0.5;
    Int b = static_cast<Int>(a - 2121445.5);
    Int cycle = Floor(static_cast<double>(b) / 1029983.0);
    Int r = Modulo(b, 1029983);
    Int yearInCycle = 2820;
    if (r != 1029982) {
        Int r366 = r / 366;
        yearInCycle =
            Floor((2134.0 * static_cast<double>(r366) + 2816.0 * static_cast<double>(r % 366) + 2815.0) / 1028522.0) +
            r366 + 1;
    }
    Int y = yearInCycle + 2820 * cycle + 474;
    double t = a - PersianToJD(y, 1, 1) + 1.0;
    Int m = t <= 186.0 ? static_cast<Int>(ceil(t / 31.0)) : static_cast<Int>(ceil((t - 6.0) / 30.0));
    *year = y;
    *month = m;
    *day = x - PersianToJD(y, m, 1) + 1.0;
}

// ---- Indian national calendar ----

double IndianToJD(Int y, Int m, double d)
{
    Int c = y + 78 - (m == 1 ? 1 : 0);
    Int days = 365 * y + Floor(static_cast<double>(c) / 4.0) + 31 * m - (m + 9) / 11 - (m / 7) * (m - 7) -
               Floor(3.0 * static_cast<double>(Floor(static_cast<double>(c) / 100.0) + 1) / 4.0);
    return static_cast<double>(days) + d + 1749578.5;
}

void JDToIndian(double x, Int* year, Int* month, double* day)
{
    Int whole = Floor(x + 0.5);
    Int n, i, l;
    SplitGregorianCycles(whole + 68518, &n, &i, &l);
    l += 1;
    Int j = ((l - 1) / 31) * (1 - l / 185) + (l / 185) * ((l - 156) / 30 + 5) - l / 366;
    Int q = j / 11;
    *day = static_cast<double>(l - 31 * j + ((j + 2) / 8) * (j - 5)) + (x + 0.5 - static_cast<double>(whole));
    *month = j + 2 - 12 * q;
    *year = 100 * (n - 49) + i + q - 78;
}

// ---- Mayan: the long count as a day number, with the month and day of the 365-day year ----

constexpr double kMayanEpochJD = 584282.5;  // correlation constant 584283

// The day count gives the date; of the rest only the time of day and the zone offset count, with
// any whole day they carry into (a local time before midnight UT is the previous day count's).
double MayanToJD(Int dayCount, double day, double d)
{
    return static_cast<double>(dayCount) + kMayanEpochJD + (d - floor(day));
}

void JDToMayan(double x, Int* year, Int* month, double* day)
{
    double days = x - kMayanEpochJD;
    *year = Floor(days);
    double d = ModuloDouble(days + 348.0, 365.0);  // the epoch falls on day 8 of month 18
    *month = Floor(d / 20.0) + 1;
    *day = ModuloDouble(d, 20.0);
}

}  // namespace

double CalendarToJulianDate(int year, int month, double day, int hour, int minute, double second, int calendar,
                            double zoneOffset)
{
    double d = day + hour / 24.0 + minute / 1440.0 + second / kSecondsPerDay - zoneOffset;
    switch (calendar) {
    case kCalendarJulian: return JulianToJD(year, month, d);
    case kCalendarGregorian: return GregorianToJD(year, month, d);
    case kCalendarHebrew: return HebrewToJD(year, month, d);
    case kCalendarIslamic: return IslamicToJD(year, month, d);
    case kCalendarPersian: return PersianToJD(year, month, d);
    case kCalendarIndian: return IndianToJD(year, month, d);
    case kCalendarMayan: return MayanToJD(year, day, d);
    default: return MixedToJD(year, month, d);
    }
}

void JulianDateToCalendar(int32_t* year, int16_t* month, double* day, int16_t* hour, int16_t* minute, double* second,
                          int calendar, double jd, double zoneOffset)
{
    double x = jd + zoneOffset;
    Int y = 0, m = 0;
    double d = 0.0;
    if (std::isfinite(x) && fabs(x) <= kLargestCalendarJD) {
        switch (calendar) {
        case kCalendarJulian: JDToJulian(x, &y, &m, &d); break;
        case kCalendarGregorian: JDToGregorian(x, &y, &m, &d); break;
        case kCalendarHebrew: JDToHebrew(x, &y, &m, &d); break;
        case kCalendarIslamic: JDToIslamic(x, &y, &m, &d); break;
        case kCalendarPersian: JDToPersian(x, &y, &m, &d); break;
        case kCalendarIndian: JDToIndian(x, &y, &m, &d); break;
        case kCalendarMayan: JDToMayan(x, &y, &m, &d); break;
        default: JDToMixed(x, &y, &m, &d); break;
        }
    }
    double f = d - floor(d);
    Int h = static_cast<Int>(24.0 * f);
    Int mi = static_cast<Int>(1440.0 * f - 60.0 * static_cast<double>(h));
    double s = 86400.0 * f - 3600.0 * static_cast<double>(h) - 60.0 * static_cast<double>(mi);
    *year = static_cast<int32_t>(y);
    *month = static_cast<int16_t>(m);
    *day = d;
    *hour = static_cast<int16_t>(h);
    *minute = static_cast<int16_t>(mi);
    *second = s > 0.0 ? s : 0.0;
}

double CurrentLocalJulianDate()
{
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    return CalendarToJulianDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                local.tm_sec, kCalendarGregorian, 0.0);
}

// ---- Daylight-saving rules ----

namespace {

constexpr int kSunday = 0;
constexpr int kFriday = 5;
constexpr int kSaturday = 6;
constexpr int kAnyWeekday = -1;  // the date itself

// One end of a daylight-saving period: the first given weekday on or after a date, or with
// lastOfMonth the last one on or before it; then a clock time in standard local time or in UT.
struct DSTBoundary {
    int month;
    int day;
    int weekday;
    bool lastOfMonth;
    int hours;
    bool universal;
};

struct DSTRule {
    int code;
    int firstYear;
    int lastYear;
    DSTBoundary start;
    DSTBoundary end;
};

constexpr int kAllYears = 1 << 30;

// Years without an entry have no daylight saving. Hours are on the local standard clock: in
// North America (rules 1 and 2) the clocks go back at 02:00 daylight time, which is 01:00 standard.
constexpr DSTRule kDSTRules[] = {
    {1, 2007, kAllYears, {3, 8, kSunday, false, 2, false}, {11, 1, kSunday, false, 1, false}},
    {1, -kAllYears, 2006, {4, 1, kSunday, false, 2, false}, {10, 31, kSunday, true, 1, false}},
    {2, -kAllYears, kAllYears, {4, 1, kSunday, false, 2, false}, {10, 31, kSunday, true, 1, false}},
    {10, -kAllYears, 2018, {10, 1, kSunday, false, 0, false}, {2, 15, kSunday, false, 2, false}},
    {11, -kAllYears, 2021, {10, 8, kSaturday, false, 0, false}, {3, 8, kSaturday, false, 2, false}},
    {11, 2022, kAllYears, {9, 1, kSaturday, false, 0, false}, {4, 1, kSaturday, false, 2, false}},
    {12, -kAllYears, kAllYears, {10, 1, kSunday, false, 0, false}, {3, 31, kSunday, true, 0, false}},
    {20, -kAllYears, kAllYears, {3, 31, kSunday, true, 1, true}, {10, 31, kSunday, true, 1, true}},
    {21, -kAllYears, 2010, {3, 31, kSunday, true, 2, false}, {10, 31, kSunday, true, 2, false}},
    {22, -kAllYears, kAllYears, {3, 22, kAnyWeekday, false, 0, false}, {9, 22, kAnyWeekday, false, 0, false}},
    {23, -kAllYears, kAllYears, {3, 31, kFriday, true, 0, true}, {10, 31, kFriday, true, 0, true}},
    {30, 2008, kAllYears, {10, 1, kSunday, false, 2, false}, {4, 1, kSunday, false, 2, false}},
    {30, -kAllYears, 2007, {10, 1, kSunday, false, 2, false}, {3, 31, kSunday, true, 2, false}},
    {31, -kAllYears, kAllYears, {9, 30, kSunday, true, 2, false}, {4, 1, kSunday, false, 2, false}},
    {32, -kAllYears, kAllYears, {10, 31, kSunday, true, 2, false}, {1, 15, kSunday, false, 2, false}},
    {40, -kAllYears, kAllYears, {3, 31, kSunday, true, 2, false}, {10, 31, kSunday, true, 2, false}},
    {41, -kAllYears, kAllYears, {9, 1, kSunday, false, 2, false}, {4, 1, kSunday, false, 2, false}},
};

// The instant (JD, UT) of one end of the period in the given year.
double DSTBoundaryInstant(const DSTBoundary& b, int year, double zoneOffset)
{
    // JD of 0h of the civil date, read on the clock the boundary is stated in.
    double date = CalendarToJulianDate(year, b.month, b.day, 0, 0, 0.0, kCalendarGregorian, 0.0);
    if (b.weekday != kAnyWeekday) {
        int weekday = WeekdayOfJulianDate(date, 0.0);
        date += b.lastOfMonth ? -((weekday - b.weekday + 7) % 7) : (b.weekday - weekday + 7) % 7;
    }
    double instant = date + b.hours / 24.0;
    return b.universal ? instant : instant - zoneOffset;
}

}  // namespace

bool DSTInterval(int rule, double* start, double* end, double jd, double zoneOffset)
{
    double startJD = 0.0, endJD = 0.0;
    bool inEffect = false;
    if (rule == -1) {
        startJD = -INFINITY;
        endJD = INFINITY;
        inEffect = true;
    } else if (rule != 0 && std::isfinite(jd + zoneOffset)) {
        int32_t year;
        int16_t month, hour, minute;
        double day, second;
        JulianDateToCalendar(&year, &month, &day, &hour, &minute, &second, kCalendarGregorian, jd, zoneOffset);
        for (const DSTRule& r : kDSTRules) {
            if (r.code != rule || year < r.firstYear || year > r.lastYear) continue;
            startJD = DSTBoundaryInstant(r.start, year, zoneOffset);
            endJD = DSTBoundaryInstant(r.end, year, zoneOffset);
            // A period across the new year (southern hemisphere) ends early in the year and
            // starts again late in it.
            inEffect = startJD < endJD ? (startJD < jd && jd < endJD) : (jd < endJD || jd > startJD);
            break;
        }
    }
    if (start) *start = startJD;
    if (end) *end = endJD;
    return inEffect;
}
