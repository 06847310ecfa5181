/*
 * Checks conversions between Julian dates and civil dates in eight calendars, then the
 * daylight-saving intervals and the local clock. Most tests convert a date through ToJD or
 * ToCalendar and compare the result with an independent reckoning: known dates, ERFA, plain day
 * counting, Meeus's formulas or the calendar's definition. Round trips then feed the fields of one
 * direction back into the other. Offsets are fractions of a day, positive east of Greenwich, added
 * to get civil time and subtracted to get back to UT. Exact comparison is used where the dates are
 * multiples of a quarter day, which a double holds without rounding; other dates get a tolerance.
 */
#include "Calendars.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The fields one conversion fills. The time of day is in them twice, as the fraction of day and as
// hour, minute and second, so converting back must use one or the other.
struct CivilDate {
    int32_t year;
    int16_t month;
    // Day of the month plus the elapsed part of the day: 18:00 on the 5th is 5.75.
    double day;
    int16_t hour;
    int16_t minute;
    double second;
};

// The calendar is a plain int so that tests can also pass codes outside the named constants.
CivilDate ToCalendar(int calendar, double jd, double offset = 0.0)
{
    CivilDate c;
    JulianDateToCalendar(&c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second, calendar, jd, offset);
    return c;
}

// Leaves the clock fields at zero, so a time of day has to come in as a fraction of day.
double ToJD(int calendar, int year, int month, double day, double offset = 0.0)
{
    return CalendarToJulianDate(year, month, day, 0, 0, 0.0, calendar, offset);
}

// Proleptic Julian calendar by plain day counting: 1 January of year 1 is JD 1721423.5.
double JulianCalendarByCounting(int year, int month, int day)
{
    static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    long y = year - 1;
    // Floor of y / 4. C++ division truncates towards zero, so negative years are rounded away from
    // it by hand: year 0 has y = -1 and gives -((1 + 3) / 4) = -1, which takes off the leap day of
    // year 0 itself.
    long leapDays = y >= 0 ? y / 4 : -((-y + 3) / 4);
    // Years are astronomical, with a year 0 that is a leap year. The test holds for negative years
    // because a zero remainder has no sign.
    bool leap = year % 4 == 0;
    // The constant is the day before 1 January of year 1, because day counts from 1: year 1, month
    // 1, day 1 gives 1721422.5 + 1 = 1721423.5.
    return 1721422.5 + 365.0 * y + leapDays + kBefore[month - 1] + (leap && month > 2 ? 1 : 0) + day;
}

TEST(Calendars, OneDateInEveryCalendar)
{
    // 2000 January 1, 0h UT; the Maya day is long count 12.19.6.15.2, 10 K'ank'in (month 14).
    struct Case {
        int calendar;
        // For the Maya calendar year holds the whole long count in days: 12 * 144000 + 19 * 7200 +
        // 6 * 360 + 15 * 20 + 2 = 1867262. Month and day hold the K'ank'in date.
        int year, month, day;
    } cases[] = {
        {kCalendarGregorian, 2000, 1, 1}, {kCalendarMixed, 2000, 1, 1},      {kCalendarJulian, 1999, 12, 19},
        {kCalendarIslamic, 1420, 9, 24},  {kCalendarPersian, 1378, 10, 11},  {kCalendarIndian, 1921, 10, 11},
        {kCalendarHebrew, 5760, 10, 23},  {kCalendarMayan, 1867262, 14, 10},
    };
    for (const Case& c : cases) {
        CivilDate d = ToCalendar(c.calendar, 2451544.5);
        EXPECT_EQ(d.year, c.year) << c.calendar;
        EXPECT_EQ(d.month, c.month) << c.calendar;
        EXPECT_EQ(d.day, c.day) << c.calendar;
        EXPECT_EQ(ToJD(c.calendar, c.year, c.month, c.day), 2451544.5) << c.calendar;
    }
}

TEST(Calendars, NewYearsDays)
{
    // Hebrew months are numbered from Nisan, but the year number changes at Tishri, so the new
    // year is day 1 of month 7.
    EXPECT_EQ(ToJD(kCalendarHebrew, 5761, 7, 1), 2451817.5);  // 1 Tishri 5761
    EXPECT_EQ(ToJD(kCalendarIslamic, 1421, 1, 1), 2451640.5);  // 1 Muharram 1421
    EXPECT_EQ(ToJD(kCalendarPersian, 1379, 1, 1), 2451623.5);  // 1 Farvardin 1379
    EXPECT_EQ(ToJD(kCalendarIndian, 1922, 1, 1), 2451624.5);  // 1 Chaitra 1922
    // Hebrew years of 353 to 385 days, 13 months in years 3, 6, 8, 11, 14, 17 and 19 of the cycle.
    for (int year = 5700; year < 5800; year++) {
        // Measured from one 1 Tishri to the next, as month 1 lies in the middle of the year.
        double length = ToJD(kCalendarHebrew, year + 1, 7, 1) - ToJD(kCalendarHebrew, year, 7, 1);
        // Place in the 19-year cycle, 1 to 19: year 5700 gives 5699 % 19 + 1 = 19, a leap year,
        // and 5701 starts the next cycle at 1.
        int cycleYear = (year - 1) % 19 + 1;
        bool leap = cycleYear == 3 || cycleYear == 6 || cycleYear == 8 || cycleYear == 11 || cycleYear == 14 ||
                    cycleYear == 17 || cycleYear == 19;
        // The thirteenth month adds 30 days to each of the three possible lengths, 353 to 355.
        EXPECT_TRUE(leap ? (length >= 383 && length <= 385) : (length >= 353 && length <= 355)) << year;
    }
}

TEST(Calendars, MixedCalendarSkipsTheTenDaysOf1582)
{
    // 4 October in the Julian calendar and 15 October in the Gregorian are consecutive days, so
    // their Julian dates differ by exactly 1.
    CivilDate last = ToCalendar(kCalendarMixed, 2299159.5);
    EXPECT_EQ(last.year, 1582);
    EXPECT_EQ(last.month, 10);
    EXPECT_EQ(last.day, 4.0);
    CivilDate first = ToCalendar(kCalendarMixed, 2299160.5);
    EXPECT_EQ(first.month, 10);
    EXPECT_EQ(first.day, 15.0);
    EXPECT_EQ(ToJD(kCalendarMixed, 1582, 10, 4), 2299159.5);
    EXPECT_EQ(ToJD(kCalendarMixed, 1582, 10, 15), 2299160.5);
    // The days in the gap are read as Gregorian.
    EXPECT_EQ(ToJD(kCalendarMixed, 1582, 10, 10), 2299155.5);
    // Before the reform the mixed calendar is the Julian one, after it the Gregorian one.
    for (double jd : {1000000.5, 1721423.5, 2299159.75}) {
        // The last of these dates is 06:00 on 4 October, which ties the change to the following
        // midnight.
        CivilDate mixed = ToCalendar(kCalendarMixed, jd), julian = ToCalendar(kCalendarJulian, jd);
        EXPECT_EQ(mixed.year, julian.year);
        EXPECT_EQ(mixed.month, julian.month);
        EXPECT_EQ(mixed.day, julian.day);
    }
}

TEST(Calendars, GregorianAgreesWithErfa)
{
    std::mt19937 random(7);
    // Days stop at 28 so that each drawn date exists in its month. The years stay above -4799, the
    // earliest that eraCal2jd accepts.
    std::uniform_int_distribution<int> years(-4700, 9999), months(1, 12), days(1, 28);
    for (int n = 0; n < 20000; n++) {
        int y = years(random), m = months(random), d = days(random);
        double mjd0, mjd;
        ASSERT_EQ(eraCal2jd(y, m, d, &mjd0, &mjd), 0);
        // ERFA returns the date in two parts, 2400000.5 and the modified Julian date; their sum is
        // the Julian date of midnight.
        double jd = mjd0 + mjd;
        EXPECT_EQ(ToJD(kCalendarGregorian, y, m, d), jd) << y << "-" << m << "-" << d;
        // Earlier dates are left out because the mixed calendar reads them as Julian.
        if (jd >= 2299160.5) {
            EXPECT_EQ(ToJD(kCalendarMixed, y, m, d), jd) << y << "-" << m << "-" << d;
        }
    }
    // The lower end stays above -68569.5, the earliest date eraJd2cal accepts.
    std::uniform_real_distribution<double> dates(-60000.0, 5000000.0);
    for (int n = 0; n < 20000; n++) {
        double jd = dates(random);
        int y, m, d;
        double fraction;
        ASSERT_EQ(eraJd2cal(jd, 0.0, &y, &m, &d, &fraction), 0);
        CivilDate c = ToCalendar(kCalendarGregorian, jd);
        EXPECT_EQ(c.year, y) << jd;
        EXPECT_EQ(c.month, m) << jd;
        // The tolerance of 1e-8 day is a little under a millisecond; the two sides split off the
        // fraction by different arithmetic.
        EXPECT_NEAR(c.day, d + fraction, 1e-8) << jd;
        if (jd >= 2299160.5) {
            EXPECT_EQ(ToCalendar(kCalendarMixed, jd).month, m) << jd;
        }
    }
}

TEST(Calendars, JulianAgreesWithDayCounting)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> years(-4000, 9999), months(1, 12), days(1, 28);
    for (int n = 0; n < 20000; n++) {
        int y = years(random), m = months(random), d = days(random);
        double jd = JulianCalendarByCounting(y, m, d);
        EXPECT_EQ(ToJD(kCalendarJulian, y, m, d), jd) << y << "-" << m << "-" << d;
        // Three quarters of a day is exact in binary, so the day can be compared without a
        // tolerance even with a time of day in it.
        CivilDate c = ToCalendar(kCalendarJulian, jd + 0.75);
        EXPECT_EQ(c.year, y);
        EXPECT_EQ(c.month, m);
        EXPECT_EQ(c.day, d + 0.75);
        if (jd < 2299160.5) {
            EXPECT_EQ(ToJD(kCalendarMixed, y, m, d), jd) << y << "-" << m << "-" << d;
        }
    }
}

// Meeus's algorithm (Astronomical Algorithms, ch. 7) with INT taken as the floor, which holds
// for negative years too.
double MeeusJD(long long y, int m, double d, bool gregorian)
{
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    double b = 0;
    if (gregorian) {
        double a = floor(static_cast<double>(y) / 100.0);
        // Gregorian correction for the century years that are not leap years. For January 2000 the
        // counted year is 1999, so a = 19 and b = 2 - 19 + 4 = -13, the 13 days between the
        // calendars.
        b = 2 - a + floor(a / 4);
    }
    // For 2000 January 1: 2452653 + 428 + 1 - 13 - 1524.5 = 2451544.5. The factor 30.6001 in place
    // of 30.6 keeps a product that should be whole, such as 30.6 * 5 = 153, from falling just
    // below it and losing a day in the floor.
    return floor(365.25 * static_cast<double>(y + 4716)) + floor(30.6001 * (m + 1)) + d + b - 1524.5;
}

// The Indian national calendar from its definition: year Y begins on Gregorian March 22 of
// Y + 78 (March 21 in leap years); its first month has 30 days (31 in leap years), the next
// five 31 and the last six 30.
double IndianByDefinition(long long y, int m, double d)
{
    long long g = y + 78;
    bool leap = (g % 4 == 0 && g % 100 != 0) || g % 400 == 0;
    double jd = MeeusJD(g, 3, leap ? 21 : 22, true);
    // Adds the lengths of the months before m. For 1921 month 10 day 11 that is 30 + 5 * 31 + 3 *
    // 30 = 275 days, and 10 more from March 22 of 1999 reach 2000 January 1.
    for (int k = 1; k < m; k++) jd += k == 1 ? (leap ? 31 : 30) : k <= 6 ? 31 : 30;
    return jd + d - 1;
}

TEST(Calendars, FarPastAndFutureAgreeWithMeeus)
{
    // Near year 2700000 the day number is about 988 million, so four times it no longer fits in 32
    // bits. The negative years make a division that truncates instead of flooring show up.
    for (int year : {-2700000, -1000003, -10000, -5002, -5001, -5000, -4979, -4978, -4801, -4800, -4799, -1, 0, 1, 2026,
                     1000000, 2700000}) {
        for (int month = 1; month <= 12; month++) {
            for (int day : {1, 28}) {
                struct {
                    int calendar;
                    double expected;
                } cases[] = {{kCalendarJulian, MeeusJD(year, month, day, false)},
                             {kCalendarGregorian, MeeusJD(year, month, day, true)},
                             {kCalendarIndian, IndianByDefinition(year, month, day)}};
                for (const auto& c : cases) {
                    // Stops at the first mismatch, since one wrong year would otherwise repeat
                    // through its months and days.
                    ASSERT_EQ(ToJD(c.calendar, year, month, day), c.expected)
                        << "calendar " << c.calendar << ": " << year << "-" << month << "-" << day;
                    // Six hours into the day, so the conversion has to keep the date and return
                    // the exact quarter as well.
                    CivilDate back = ToCalendar(c.calendar, c.expected + 0.25);
                    ASSERT_EQ(back.year, year) << "calendar " << c.calendar;
                    ASSERT_EQ(back.month, month) << "calendar " << c.calendar << " year " << year;
                    ASSERT_EQ(back.day, day + 0.25) << "calendar " << c.calendar << " year " << year;
                }
            }
        }
    }
}

TEST(Calendars, EveryCalendarRoundTrips)
{
    // Codes 7 and -3 are read as the mixed calendar.
    std::mt19937 random(3);
    // The range begins before the Islamic and Persian epochs, near JD 1948440 and 1948321, so
    // dates before year 1 of those calendars are covered too.
    std::uniform_real_distribution<double> dates(1800000.0, 2800000.0);
    for (int calendar : {0, 1, 2, 3, 4, 5, 6, 7, 8, -3}) {
        for (double offset : {0.0, 5.5 / 24, -10.0 / 24}) {
            for (int n = 0; n < 3000; n++) {
                double jd = dates(random);
                CivilDate c = ToCalendar(calendar, jd, offset);
                ASSERT_GE(c.second, 0.0);
                // Seconds must stay below 60 after rounding; a full minute has to carry into the
                // minute field.
                ASSERT_LT(c.second, 60.0);
                // The day is floored because hour, minute and second already hold its fraction;
                // passing c.day whole would count the time of day twice.
                double back =
                    CalendarToJulianDate(c.year, c.month, floor(c.day), c.hour, c.minute, c.second, calendar, offset);
                ASSERT_NEAR(back, jd, 1e-8) << "calendar " << calendar << " jd " << jd;
                // Whole civil days come back exactly.
                double midnight = floor(jd + offset - 0.5) + 0.5;
                // Converted without an offset, since midnight is already the start of the civil
                // day: 2451545.0, a noon, gives 2451544.5.
                c = ToCalendar(calendar, midnight);
                ASSERT_EQ(ToJD(calendar, c.year, c.month, c.day), midnight) << "calendar " << calendar;
            }
        }
    }
}

TEST(Calendars, TimeOfDayFieldsAndOffsets)
{
    // 2000 January 1, 18:07:30.5 UT, shown in a zone 5 h 30 min east of Greenwich.
    double jd = 2451545.0 + (6 * 3600 + 7 * 60 + 30.5) / 86400.0;
    // Adding 5 h 30 min to 18:07:30.5 gives 23:37:30.5, still on 1 January. The Julian date above
    // counts from noon, hence its 6 hours.
    CivilDate c = ToCalendar(kCalendarGregorian, jd, 5.5 / 24);
    EXPECT_NEAR(c.day, 1.0 + (23 * 3600 + 37 * 60 + 30.5) / 86400.0, 1e-9);
    EXPECT_EQ(c.hour, 23);
    EXPECT_EQ(c.minute, 37);
    EXPECT_NEAR(c.second, 30.5, 1e-4);  // a double JD resolves some 40 microseconds
    EXPECT_NEAR(CalendarToJulianDate(2000, 1, 1, 23, 37, 30.5, kCalendarGregorian, 5.5 / 24), jd, 1e-9);
    // A Maya day count read in a zone east of Greenwich begins before its midnight UT.
    EXPECT_NEAR(CalendarToJulianDate(1867262, 14, 10, 1, 0, 0, kCalendarMayan, 2.0 / 24), 2451544.5 - 1.0 / 24, 1e-9);
    // Days and months past their end run on.
    EXPECT_EQ(ToJD(kCalendarGregorian, 2023, 13, 1), ToJD(kCalendarGregorian, 2024, 1, 1));
    EXPECT_EQ(ToJD(kCalendarGregorian, 2024, 1, 32), ToJD(kCalendarGregorian, 2024, 2, 1));
    // 36 hours after the start of 28 February is noon on the 29th, so hours past 24 carry into the
    // day.
    EXPECT_EQ(CalendarToJulianDate(2024, 2, 28, 36, 0, 0, kCalendarMixed, 0), ToJD(kCalendarMixed, 2024, 2, 29.5));
}

TEST(Calendars, NonFiniteDatesGiveEmptyFields)
{
    // 1e300 is finite but far beyond the range of an integer day number, so a test for infinity or
    // NaN alone would let it through.
    for (double jd : {HUGE_VAL, -HUGE_VAL, std::nan(""), 1e300}) {
        CivilDate c = ToCalendar(kCalendarHebrew, jd);
        EXPECT_EQ(c.year, 0);
        EXPECT_EQ(c.month, 0);
        EXPECT_EQ(c.second, 0.0);
    }
}

TEST(Calendars, CurrentLocalJulianDateIsTheWallClock)
{
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    double utc = CurrentJulianDate();
    // tm_gmtoff is in seconds east of UT and includes daylight saving. The three seconds allow for
    // the clock moving on between the two readings.
    EXPECT_NEAR(CurrentLocalJulianDate() - utc, local.tm_gmtoff / 86400.0, 3.0 / 86400.0);
}

// One boundary of a daylight-saving period: a Gregorian date and hour, in local standard time
// unless universal.
struct Boundary {
    int year, month, day, hour;
    // True for rules whose changes happen at one moment of UT, whatever the zone.
    bool universal;
};

// Turns a boundary into a UT Julian date by taking the offset off local standard time: 02:00 in
// New York, at -5 h, becomes 07:00 UT.
double Instant(const Boundary& b, double offset)
{
    double mjd0, mjd;
    eraCal2jd(b.year, b.month, b.day, &mjd0, &mjd);
    return mjd0 + mjd + b.hour / 24.0 - (b.universal ? 0.0 : offset);
}

TEST(Calendars, DaylightSavingRules)
{
    struct Case {
        int rule;
        int year;
        double offsetHours;
        // Both boundaries lie in the calendar year of the date. In the southern cases the start
        // comes after the end, and the period is then the two outer parts of the year: under rule
        // 30 in 2024 it runs until 7 April and again from 6 October.
        Boundary start, end;
        bool inJuly, inJanuary;
    } cases[] = {
        // North America ends daylight saving at 02:00 daylight time, 01:00 standard: New York
        // went back at 2024-11-03 06:00 UT and 2006-10-29 06:00 UT, Mexico City at 2015-10-25
        // 07:00 UT (the time zone database).
        {1, 2024, -5, {2024, 3, 10, 2, false}, {2024, 11, 3, 1, false}, true, false},
        {1, 2006, -5, {2006, 4, 2, 2, false}, {2006, 10, 29, 1, false}, true, false},
        {2, 2015, -6, {2015, 4, 5, 2, false}, {2015, 10, 25, 1, false}, true, false},
        {10, 2018, -3, {2018, 10, 7, 0, false}, {2018, 2, 18, 2, false}, false, true},
        {11, 2021, -4, {2021, 10, 9, 0, false}, {2021, 3, 13, 2, false}, false, true},
        {11, 2022, -4, {2022, 9, 3, 0, false}, {2022, 4, 2, 2, false}, false, true},
        {12, 2024, -4, {2024, 10, 6, 0, false}, {2024, 3, 31, 0, false}, false, true},
        {20, 2024, 1, {2024, 3, 31, 1, true}, {2024, 10, 27, 1, true}, true, false},
        {21, 2010, 3, {2010, 3, 28, 2, false}, {2010, 10, 31, 2, false}, true, false},
        {22, 2024, 3.5, {2024, 3, 22, 0, false}, {2024, 9, 22, 0, false}, true, false},
        {23, 2024, 2, {2024, 3, 29, 0, true}, {2024, 10, 25, 0, true}, true, false},
        {30, 2024, 10, {2024, 10, 6, 2, false}, {2024, 4, 7, 2, false}, false, true},
        {30, 2007, 10, {2007, 10, 7, 2, false}, {2007, 3, 25, 2, false}, false, true},
        {31, 2024, 12, {2024, 9, 29, 2, false}, {2024, 4, 7, 2, false}, false, true},
        {32, 2024, 12, {2024, 10, 27, 2, false}, {2024, 1, 21, 2, false}, false, true},
        {40, 2024, 0, {2024, 3, 31, 2, false}, {2024, 10, 27, 2, false}, true, false},
        {41, 2024, 1, {2024, 9, 1, 2, false}, {2024, 4, 7, 2, false}, false, true},
    };
    for (const Case& c : cases) {
        double offset = c.offsetHours / 24.0;
        double start, end;
        // Local midnight, hence the offset; July and January fall on opposite sides of the changes
        // in both hemispheres.
        double july = ToJD(kCalendarGregorian, c.year, 7, 1, offset);
        double january = ToJD(kCalendarGregorian, c.year, 1, 1, offset);
        EXPECT_EQ(DSTInterval(c.rule, &start, &end, july, offset), c.inJuly) << "rule " << c.rule;
        EXPECT_EQ(DSTInterval(c.rule, &start, &end, january, offset), c.inJanuary) << "rule " << c.rule;
        EXPECT_NEAR(start, Instant(c.start, offset), 1e-9) << "rule " << c.rule << " " << c.year;
        EXPECT_NEAR(end, Instant(c.end, offset), 1e-9) << "rule " << c.rule << " " << c.year;
        // The changes themselves are outside the period on one side and inside on the other.
        double second = 1.0 / 86400.0;
        // A second to either side is well clear of the rounding of a double Julian date. Null
        // pointers ask for the answer without the interval.
        EXPECT_NE(DSTInterval(c.rule, nullptr, nullptr, start - second, offset),
                  DSTInterval(c.rule, nullptr, nullptr, start + second, offset))
            << "rule " << c.rule;
        EXPECT_TRUE(DSTInterval(c.rule, nullptr, nullptr, end - second, offset)) << "rule " << c.rule;
        EXPECT_FALSE(DSTInterval(c.rule, nullptr, nullptr, end + second, offset)) << "rule " << c.rule;
    }
    // Australia (rule 30, +10 h) in 2024: winter is standard time, summer daylight time.
    EXPECT_FALSE(DSTInterval(30, nullptr, nullptr, ToJD(kCalendarGregorian, 2024, 7, 1), 10.0 / 24));
    EXPECT_TRUE(DSTInterval(30, nullptr, nullptr, ToJD(kCalendarGregorian, 2024, 12, 1), 10.0 / 24));
}

TEST(Calendars, RulesWithoutDaylightSaving)
{
    // Nonzero at first, so the zeros expected below show that the first call writes both values
    // even when it returns false.
    double july2024 = ToJD(kCalendarGregorian, 2024, 7, 1), start = 1, end = 1;
    struct Case {
        int rule;
        double jd;
    } none[] = {{0, july2024},
                {99, july2024},
                {3, july2024},
                {10, ToJD(kCalendarGregorian, 2019, 1, 1)},
                {21, ToJD(kCalendarGregorian, 2011, 7, 1)},
                {20, INFINITY}};
    // Rules 10 and 21 do have a period in 2018 and 2010 in the test above; the years used here
    // have none, so the result depends on the year as well as on the rule.
    for (const Case& c : none) {
        EXPECT_FALSE(DSTInterval(c.rule, &start, &end, c.jd, 0)) << c.rule;
        EXPECT_EQ(start, 0.0);
        EXPECT_EQ(end, 0.0);
    }
    // Rule -1 is daylight time without a break, so its interval has no finite boundary.
    EXPECT_TRUE(DSTInterval(-1, &start, &end, july2024, 0));
    EXPECT_EQ(start, -INFINITY);
    EXPECT_EQ(end, INFINITY);
}

}  // namespace
