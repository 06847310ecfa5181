/*
 * Checks the civil clock of CSkyTime: calendar fields, daylight saving, Delta T, and the turning
 * of Julian dates into text and back. Expected instants mostly come from ERFA through a small
 * helper, so the calendar code under test is not its own judge. Formatting goes from a UT Julian
 * date through zone, daylight hour and calendar to text, while parsing returns the wall-clock
 * reading with no zone removed. Later tests cover the daylight rule chosen from a country, state
 * or position, and how an observer's automatic flag applies it. Engine language is shared state,
 * so the tests that change it use a fixture that puts it back.
 */
#include "Calendars.h"
#include "CSkyCoordinates.h"
#include "CSkyTime.h"
#include "EngineStrings.h"
#include "LocationDatabase.h"
#include "SkyMath.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kHour = 1.0 / 24.0;

// ERFA returns the date in two parts, 2400000.5 and the modified Julian date, which are added to
// the fraction of the day. For 2000 January 1 at 12h that is 2400000.5 + 51544 + 0.5 = 2451545.0.
// A date ERFA rejects fails the calling test.
double Gregorian(int year, int month, int day, int hour = 0, int minute = 0, double second = 0)
{
    double mjd0, mjd;
    EXPECT_EQ(eraCal2jd(year, month, day, &mjd0, &mjd), 0);
    return mjd0 + mjd + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// The buffer starts empty because a date that is not finite leaves it untouched; such a call then
// yields an empty string instead of stray bytes.
std::string Format(const CSkyTime& time, const char* pattern, double jd)
{
    char text[256] = "";
    time.formatDateTime(text, sizeof text, pattern, jd);
    return text;
}

std::string FormatUT(const CSkyTime& time, const char* pattern, double jd)
{
    char text[256] = "";
    time.formatUTDateTime(text, sizeof text, pattern, jd);
    return text;
}

TEST(CSkyTime, DefaultsAndInvariants)
{
    CSkyTime time;
    EXPECT_EQ(time.julianDate(), kJ2000);
    EXPECT_EQ(time.calendar(), kCalendarMixed);
    EXPECT_EQ(time.dstRule(), 1);
    EXPECT_FALSE(time.dstInEffect());
    EXPECT_TRUE(time.autoDeltaT());
    EXPECT_STREQ(time.dateFormat(), "%Y/%m/%d");
    EXPECT_STREQ(time.timeFormat(), "%H:%M:%S");
    EXPECT_EQ(time.year(), 2000);
    EXPECT_EQ(time.month(), 1);
    // The day carries the time as a fraction, so noon on the 1st is 1.5. Code that wants the day
    // of the month has to truncate it.
    EXPECT_EQ(time.day(), 1.5);
    EXPECT_EQ(time.hour(), 12);
    // Weekdays are numbers: this Saturday is 6, and the Monday tested further down is 1.
    EXPECT_EQ(time.weekday(), 6);
    // Delta T is held in days, hence the factor 86400 to compare it in seconds. The free function
    // DeltaT used below already answers in seconds.
    EXPECT_NEAR(time.deltaT() * 86400, 63.83, 1e-4);
    EXPECT_EQ(time.dynamicalJulianDate(), time.julianDate() + time.deltaT());

    // Delta T follows the date while automatic, and stays put once given by hand.
    time.setJulianDate(JulianYearToJD(1900.0));
    EXPECT_NEAR(time.deltaT() * 86400, DeltaT(0, JulianYearToJD(1900.0)), 1e-9);
    // Passing false turns the automatic value off and stores the given one, again in days. The
    // date change that follows must not recompute it.
    time.setDeltaT(false, 70.0 / 86400);
    time.setJulianDate(kJ2000 + 1);
    EXPECT_EQ(time.deltaT(), 70.0 / 86400);
    EXPECT_EQ(time.dynamicalJulianDate(), kJ2000 + 1 + 70.0 / 86400);

    // 2451544.5 is 2000 January 1, 0h UT in the Gregorian calendar. The Julian calendar runs 13
    // days behind, so with the two-hour zone the clock reads 1999 December 19, 02:00.
    CSkyTime other(kCalendarJulian, 2451544.5, 2 * kHour);
    EXPECT_EQ(other.year(), 1999);
    EXPECT_EQ(other.month(), 12);
    EXPECT_EQ(other.hour(), 2);
}

TEST(CSkyTime, DaylightSavingMovesTheCivilClock)
{
    CSkyTime time(kCalendarMixed, Gregorian(2024, 3, 31, 2, 24), kHour);
    time.setDSTRule(20);
    EXPECT_TRUE(time.dstInEffect());
    // 02:24 UT plus one hour of zone plus one of daylight time gives 04:24. Two hours of UT
    // earlier, at 00:24, the change has not happened and the clock reads 01:24.
    EXPECT_EQ(time.hour(), 4);
    EXPECT_EQ(time.minute(), 24);
    time.setJulianDate(Gregorian(2024, 3, 31, 0, 24));
    EXPECT_FALSE(time.dstInEffect());
    EXPECT_EQ(time.hour(), 1);
    // The chart itself stands in standard time here, so daylight time has to be decided for the
    // date passed in, not taken from the chart's current state.
    EXPECT_EQ(Format(time, "%H:%M", Gregorian(2024, 3, 31, 2, 24)), "04:24");

    // A new zone or calendar keeps the daylight state and the daylight hour.
    time.setJulianDate(Gregorian(2024, 7, 1, 10));
    time.setTimeZone(2 * kHour);
    EXPECT_TRUE(time.dstInEffect());
    // 10h UT plus two hours of zone plus the daylight hour is 13h; losing the daylight state on a
    // zone change would give 12h.
    EXPECT_NEAR(time.day(), 1 + 13 / 24.0, 1e-9);
    EXPECT_EQ(time.weekday(), 1);
    time.setCalendar(kCalendarJulian);
    EXPECT_EQ(time.month(), 6);
    EXPECT_NEAR(time.day(), 18 + 13 / 24.0, 1e-9);
    EXPECT_EQ(Format(time, "%m/%d %H:%M", time.julianDate()), "06/18 13:00");

    // Changing the rule must refresh the stored calendar fields at once: the same instant drops
    // from 13h to 12h without a new date being set.
    time.setDSTRule(0);
    EXPECT_FALSE(time.dstInEffect());
    EXPECT_NEAR(time.day(), 18 + 12 / 24.0, 1e-9);
}

TEST(CSkyTime, CivilDateTimeNamesTheInstantOnTheLocalClock)
{
    // The hour skipped in spring (rule 1, UT-5h, 2024 March 10 02:30) is read as standard time.
    CSkyTime time(kCalendarMixed, kJ2000, -5 * kHour);
    time.setCivilDateTime(2024, 3, 10, 2, 30, 0);
    EXPECT_TRUE(time.dstInEffect());
    EXPECT_EQ(time.hour(), 3);
    EXPECT_EQ(time.minute(), 30);
    // 02:30 read as UT-5h is 07:30 UT, which the daylight clock shows as 03:30. A double near 2.46
    // million steps by about 4.7e-10 day, so the 1e-9 tolerance allows roughly two steps of
    // rounding.
    EXPECT_NEAR(time.julianDate(), Gregorian(2024, 3, 10, 7, 30), 1e-9);

    // Every other reading, on the change days too, comes back as set.
    struct Case {
        int rule;
        double zoneHours;
        int year, month, day;
        // Local hour that does not exist on that day, or -1 if none is missing. Rule 20 changes at
        // one UT instant, 01:00, so the gap is hour 2 at UT+1h but hour 3 at UT+2h.
        int skippedHour;
    } cases[] = {{1, -5, 2024, 3, 10, 2},   {1, -5, 2024, 11, 3, -1}, {20, 1, 2024, 3, 31, 2},
                 {20, 1, 2024, 10, 27, -1}, {20, 2, 2024, 3, 31, 3},  {30, 10, 2024, 10, 6, 2},
                 {30, 10, 2024, 4, 7, -1},  {0, 5.5, 2024, 3, 31, -1}};
    for (const Case& c : cases) {
        CSkyTime clock(kCalendarMixed, kJ2000, c.zoneHours * kHour);
        clock.setDSTRule(c.rule);
        for (int hour = 0; hour < 24; hour++) {
            if (hour == c.skippedHour) continue;
            clock.setCivilDateTime(c.year, c.month, c.day, hour, 30, 15.0);
            EXPECT_EQ(clock.hour(), hour) << "rule " << c.rule << " day " << c.month << "/" << c.day;
            EXPECT_EQ(clock.minute(), 30);
            EXPECT_NEAR(clock.second(), 15.0, 1e-3);
            EXPECT_EQ(static_cast<int>(clock.day()), c.day);
            // In autumn one hour occurs twice and both readings are valid. Taking the offset from
            // the clock's own daylight state accepts either, as long as state and instant agree.
            double offset = c.zoneHours * kHour + (clock.dstInEffect() ? kHour : 0.0);
            EXPECT_NEAR(clock.julianDate(), Gregorian(c.year, c.month, c.day, hour, 30, 15.0) - offset, 1e-9);
        }
    }
}

TEST(CSkyTime, EraMarkers)
{
    CSkyTime time;
    time.setDSTRule(0);
    struct Case {
        int calendar;
        int year;
        // An era marker in the pattern changes how the year prints: astronomical year -43 becomes
        // 44 BC, since year 0 is 1 BC. A BC marker on a later year vanishes but leaves its space,
        // and a second BC stays as plain text.
        const char* pattern;
        const char* expected;
    } cases[] = {
        {kCalendarMixed, -43, "%Y AD", "44 BC"},  {kCalendarMixed, 2000, "%Y AD", "2000 AD"},
        {kCalendarMixed, 2000, "%Y BC", "2000 "}, {kCalendarMixed, -43, "%Y BC", "44 BC"},
        {kCalendarJulian, 0, "%Y AD", "1 BC"},    {kCalendarGregorian, 1, "%Y AD", "1 AD"},
        {kCalendarMixed, -43, "%Y", "-43"},       {kCalendarMixed, 2000, "BC %Y BC", " 2000 BC"},
    };
    for (const Case& c : cases) {
        time.setCalendar(c.calendar);
        double jd = CalendarToJulianDate(c.year, 6, 1, 12, 0, 0, c.calendar, 0);
        EXPECT_EQ(Format(time, c.pattern, jd), c.expected) << c.pattern << " " << c.year;
    }
    // Other calendars have no AD; their years print as they are.
    time.setCalendar(kCalendarIslamic);
    EXPECT_EQ(Format(time, "%Y/%m/%d AD", 2451544.5), "1420/09/24 ");
    EXPECT_EQ(Format(time, "%Y BC", 2451544.5), "1420 ");
    // Universal Time is always in the mixed calendar.
    EXPECT_EQ(FormatUT(time, "%d %b %Y AD", CalendarToJulianDate(-43, 3, 15, 0, 0, 0, kCalendarMixed, 0)),
              "15 Mar 44 BC");
    // The chart is still set to the Islamic calendar here, which shows that the UT text ignores
    // that setting.
    EXPECT_EQ(FormatUT(time, "%Y BC", 2451544.5), "2000 ");
}

TEST(CSkyTime, SecondsCarryOnlyIntoTheNextMinute)
{
    CSkyTime time(kCalendarMixed, kJ2000, 0);
    time.setDSTRule(0);
    struct Case {
        // Seconds are cut, not rounded, unless rounding would reach 60. So 12:00:30.7 prints 30,
        // while 12:00:59.51 becomes 12:01:00 and 23:59:59.6 carries through to the next day.
        double secondsOfDay;
        const char* expected;
    } cases[] = {{86399.6, "2000-01-02 00:00:00"},
                 {86399.4, "2000-01-01 23:59:59"},
                 {43230.7, "2000-01-01 12:00:30"},
                 {43259.51, "2000-01-01 12:01:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(Format(time, "%Y-%m-%d %H:%M:%S", 2451544.5 + c.secondsOfDay / 86400), c.expected);
}

TEST(CSkyTime, FormattingBuffersAndPatterns)
{
    CSkyTime time(kCalendarMixed, Gregorian(2024, 7, 14, 18, 5, 9), -5 * kHour);
    // The known text makes any write visible: for an infinite or NaN date the formatters must
    // leave the caller's buffer as it was.
    char text[64] = "untouched";
    time.formatDateTime(text, sizeof text, "%Y", INFINITY);
    time.formatUTDateTime(text, sizeof text, "%Y", -INFINITY);
    time.formatDateTime(text, sizeof text, "%Y", NAN);
    EXPECT_STREQ(text, "untouched");

    time.formatCurrentDateAndTime(text, sizeof text);
    EXPECT_STREQ(text, "2024/07/14 14:05:09");  // daylight time, UT-4h
    time.formatCurrentUTDateAndTime(text, sizeof text);
    EXPECT_STREQ(text, "2024/07/14 18:05:09");
    time.formatCurrentDate(text, sizeof text);
    EXPECT_STREQ(text, "2024/07/14");
    time.formatCurrentTime(text, sizeof text);
    EXPECT_STREQ(text, "14:05:09");
    time.formatCurrentUTDateTime(text, sizeof text, "%a %H");
    EXPECT_STREQ(text, "Sun 18");

    // Eight bytes hold seven characters and the terminator, so the text ends after "2024/07". An
    // empty pattern, in contrast to a bad date, does clear the buffer.
    char small[8];
    time.formatCurrentDateAndTime(small, sizeof small);
    EXPECT_STREQ(small, "2024/07");
    time.formatCurrentDateTime(small, sizeof small, "");
    EXPECT_STREQ(small, "");

    // Patterns are bounded: a long one is cut, and a date-and-time join stays within 255 characters.
    std::string longPattern(400, 'x');
    time.setDateFormat(longPattern.c_str());
    EXPECT_EQ(strlen(time.dateFormat()), 255u);
    char wide[1024];
    time.formatCurrentDateAndTime(wide, sizeof wide);
    // The date alone uses up the 255 characters, so nothing of the time follows it.
    EXPECT_EQ(std::string(wide), std::string(255, 'x'));
    // Expansions longer than the caller's buffer are cut, never overrun.
    time.setDateFormat(std::string(120, 'A').insert(0, "%c%c%c%c%c%c").c_str());
    time.formatCurrentDate(wide, 40);
    EXPECT_EQ(strlen(wide), 39u);
}

TEST(CSkyTime, FormattingForAnotherPlaceRestoresTheChart)
{
    CSkyTime time(kCalendarMixed, Gregorian(2024, 7, 14, 18), -5 * kHour);
    char text[64];
    // Far from every listed city: no daylight saving there.
    time.formatDateAndTimeAt(text, sizeof text, time.julianDate(), 0.1, -1.2, 9 * kHour);
    // 18h UT plus nine hours is 03:00 the next day, with no daylight hour added. The chart's own
    // rule and zone must survive the call, so its clock still reads 14:00 afterwards.
    EXPECT_STREQ(text, "2024/07/15 03:00:00");
    EXPECT_EQ(time.dstRule(), 1);
    EXPECT_EQ(time.timeZone(), -5 * kHour);
    time.formatCurrentTime(text, sizeof text);
    EXPECT_STREQ(text, "14:00:00");
}

TEST(CSkyTime, ParsingReadsTheWallClock)
{
    CSkyTime time;
    // This time falls in the hour skipped under the default rule, yet it comes back as 02:30:
    // parsing applies neither zone nor daylight time. Callers must subtract both to get UT.
    EXPECT_NEAR(time.parseDateTime("2024/03/10 02:30:00", "%Y/%m/%d %H:%M:%S"), Gregorian(2024, 3, 10, 2, 30), 1e-9);
    // Fields the pattern does not name default to January 1, 0h, as the checks below confirm.
    double bc = time.parseDateTime("44 BC", "%Y BC");
    int32_t year;
    int16_t month, hour, minute;
    double day, second;
    JulianDateToCalendar(&year, &month, &day, &hour, &minute, &second, kCalendarMixed, bc, 0);
    EXPECT_EQ(year, -43);
    EXPECT_EQ(month, 1);
    EXPECT_EQ(day, 1.0);
    EXPECT_EQ(time.parseDateTime("15 Mar 44 AD", "%d %b %Y AD"),
              CalendarToJulianDate(44, 3, 15, 0, 0, 0, kCalendarMixed, 0));
    // Infinity is the failure value, for unreadable text and for a null pointer alike, so callers
    // should test for a finite result before using it.
    EXPECT_EQ(time.parseDateTime("tomorrow", "%Y/%m/%d"), INFINITY);
    EXPECT_EQ(time.parseDateTime(nullptr, "%Y"), INFINITY);
    // The chart's calendar reads the date.
    time.setCalendar(kCalendarIslamic);
    EXPECT_EQ(time.parseDateTime("1420/09/24", "%Y/%m/%d"), 2451544.5);

    // Adar II, the thirteenth month of a Hebrew leap year, reads back as it prints; elsewhere
    // there is no thirteenth month.
    time.setCalendar(kCalendarHebrew);
    double adar2 = CalendarToJulianDate(5784, 13, 10, 0, 0, 0, kCalendarHebrew, 0);
    char printed[64];
    time.formatDateTime(printed, sizeof printed, "%Y/%m/%d", adar2);
    EXPECT_STREQ(printed, "5784/13/10");
    EXPECT_EQ(time.parseDateTime(printed, "%Y/%m/%d"), adar2);
    EXPECT_EQ(time.parseDateTime("5784/14/10", "%Y/%m/%d"), INFINITY);
    time.setCalendar(kCalendarGregorian);
    EXPECT_EQ(time.parseDateTime("2024/13/10", "%Y/%m/%d"), INFINITY);
    // Seconds since 1970 that name a year no calendar holds are refused, not wrapped.
    EXPECT_EQ(time.parseDateTime("67767976233316800", "%s"), INFINITY);
    EXPECT_EQ(time.parseDateTime("-67767976233316800", "%s"), INFINITY);
    // An ordinary count of seconds is still accepted, so the two refusals above are due to their
    // size, about 2.1 billion years either way, and not to the %s field.
    EXPECT_TRUE(std::isfinite(time.parseDateTime("1700000000", "%s")));

    // A year before 1 read through a pattern without an era marker prints with a minus sign
    // (11 BC is -10) and that text reads back to the same day, in every calendar.
    for (int calendar : {kCalendarJulian, kCalendarMixed, kCalendarIslamic, kCalendarIndian}) {
        time.setCalendar(calendar);
        double bcDay = time.parseDateTime("2.3.11 BC", "%d.%m.%Y");
        // Stopping here matters, because formatting an infinite date would leave the previous text
        // in the buffer and the next checks would compare against that.
        ASSERT_TRUE(std::isfinite(bcDay)) << calendar;
        time.formatDateTime(printed, sizeof printed, "%d.%m.%Y", bcDay);
        EXPECT_STREQ(printed, "02.03.-10") << calendar;
        EXPECT_EQ(time.parseDateTime(printed, "%d.%m.%Y"), bcDay) << calendar;
    }
    // The Hebrew calendar has no year before its first.
    time.setCalendar(kCalendarHebrew);
    EXPECT_EQ(time.parseDateTime("-10/6/30 5:0:0", "%Y/%m/%d %H:%M:%S"), INFINITY);
    EXPECT_EQ(time.parseDateTime("2.3.11 BC", "%d.%m.%Y"), INFINITY);
    // Year 1 is the lowest the Hebrew calendar accepts; the two refusals above lie just on the
    // other side of that limit.
    EXPECT_TRUE(std::isfinite(time.parseDateTime("1/1/1", "%Y/%m/%d")));
    time.setCalendar(kCalendarMixed);
    EXPECT_EQ(time.parseDateTime("-43/03/15", "%Y/%m/%d"),
              CalendarToJulianDate(-43, 3, 15, 0, 0, 0, kCalendarMixed, 0));
    // A minus sign without digits is not a year.
    EXPECT_EQ(time.parseDateTime("-/03/15", "%Y/%m/%d"), INFINITY);

    char stripped[16];
    // The first BC and the first AD are each overwritten with two blanks, so the positions of the
    // remaining characters do not shift; later markers stay.
    StripEraMarkers(stripped, "BC AD BC AD", sizeof stripped);
    EXPECT_STREQ(stripped, "      BC AD");
    // The size counts the terminator, leaving three characters, and a marker is blanked even
    // inside a word.
    StripEraMarkers(stripped, "ADVERB", 4);
    EXPECT_STREQ(stripped, "  V");
}

class CSkyTimeLanguages : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so language 0 is back before tests that expect English
    // names such as "Sun".
    void TearDown() override { SetEngineLanguage(0); }
};

TEST_F(CSkyTimeLanguages, TextsInEveryEngineLanguageParseBackToTheInstant)
{
    // A summer evening in central Europe: daylight time, UT+2h.
    double instant = Gregorian(2024, 7, 14, 19, 45, 30);
    CSkyTime time(kCalendarMixed, instant, kHour);
    time.setDSTRule(20);
    const char* pattern = "%A %d %B %Y %H:%M:%S";
    for (int language = 0; language < kEngineLanguageCount; language++) {
        SetEngineLanguage(language);
        std::string local = Format(time, pattern, instant);
        std::string universal = FormatUT(time, pattern, instant);
        ASSERT_FALSE(local.empty()) << language;
        // Local text reads 21:45:30 and UT text 19:45:30, so equal strings would mean the zone or
        // daylight hour was dropped.
        EXPECT_NE(local, universal) << language;
        double wallClock = time.parseDateTime(local.c_str(), pattern);
        // The parsed reading is local, so the zone and the daylight hour are taken off by hand to
        // return to the instant.
        EXPECT_NEAR(wallClock - time.timeZone() - kHour, instant, 1e-9) << language << ": " << local;
        EXPECT_NEAR(time.parseDateTime(universal.c_str(), pattern), instant, 1e-9) << language << ": " << universal;
    }
    SetEngineLanguage(2);
    EXPECT_EQ(Format(time, "%A %d %B", instant), "dimanche 14 juillet");
    SetEngineLanguage(3);
    // Day and month names follow the engine language, but the era marker stays BC.
    EXPECT_EQ(FormatUT(time, "%a %d. %B %Y AD", CalendarToJulianDate(-43, 3, 15, 0, 0, 0, kCalendarMixed, 0)),
              "Mi 15. März 44 BC");
}

// Pairs within one country show that the state can override the national rule: AZ gives 0 and CO
// gives 1, QLD gives 0 and NSW gives 30. Rule 0 means no daylight time.
TEST(DaylightSavingByPlace, CountriesAndStates)
{
    struct Case {
        const char* country;
        const char* state;
        double latitudeDegrees;
        int rule;
    } cases[] = {
        {"US", "AZ", 33.4, 0},    {"US", "HI", 21.3, 0},   {"US", "CO", 39.7, 1},   {"CA", "SK", 50.4, 0},
        {"CA", "ON", 43.7, 1},    {"MX", "PUE", 19.0, 2},  {"AU", "WA", -31.9, 0},  {"AU", "NSW", -33.9, 30},
        {"AU", "TAS", -42.9, 30}, {"AU", "SA", -34.9, 30}, {"AU", "QLD", -27.5, 0}, {"BR", "CE", -3.0, 0},
        {"BR", "SP", -23.0, 10},  {"CL", "RM", -33.4, 11}, {"DE", "BE", 52.5, 20},  {"XK", "", 42.7, 20},
        {"GB", "LND", 51.5, 20},  {"RU", "MOW", 55.8, 21}, {"IR", "23", 35.7, 22},  {"SY", "DI", 33.5, 23},
        {"NZ", "AUK", -36.8, 31}, {"WS", "TU", -13.8, 31}, {"FJ", "C", -18.1, 32},  {"EH", "", 27.2, 40},
        {"NA", "KH", -22.6, 41},  {"JP", "13", 35.7, 0},
    };
    for (const Case& c : cases) {
        Location city{};
        city.name = "";
        city.state = c.state;
        city.country = CountryCode(c.country);
        city.latitude = static_cast<float>(c.latitudeDegrees);
        EXPECT_EQ(DSTRuleForCity(city, c.latitudeDegrees * kDegToRad), c.rule) << c.country << " " << c.state;
    }
    // A city without state text is no exception.
    Location unknownState{"Somewhere", CountryCode("US"), 0, 40, 0, 0, 0, nullptr};
    EXPECT_EQ(DSTRuleForCity(unknownState, 40 * kDegToRad), 1);
    // Point Nemo, the ocean point farthest from land: no listed city within 1000 km.
    ASSERT_TRUE(InitLocationDatabase(false));
    // Position is given in radians, longitude first. With no city near enough the answer is rule 0
    // and not the rule of the nearest city, however distant.
    EXPECT_EQ(DSTRuleForLocation(-123.3933 * kDegToRad, -48.8767 * kDegToRad), 0);
}

TEST(CSkyCoordinatesAutoDST, FlagChoosesTheRuleOfThePlace)
{
    // A summer instant under the default rule 1 shows daylight time.
    CSkyCoordinates observer(Gregorian(2024, 7, 1, 18), -5 * kHour, -1.9, 0.59, 300);
    EXPECT_FALSE(observer.autoDST());
    EXPECT_TRUE(observer.dstInEffect());
    EXPECT_EQ(Format(observer, "%H:%M", observer.julianDate()), "14:00");
    observer.setAutoDST(true);
    EXPECT_TRUE(observer.autoDST());
    // Compared with the lookup itself, not with a fixed number, so the check holds whatever city
    // list is loaded.
    EXPECT_EQ(observer.dstRule(), DSTRuleForLocation(-1.9, 0.59));
    // Turning the flag off sets rule 0; it does not bring back rule 1, which the observer started
    // with. The same instant therefore moves from 14:00 to 13:00.
    observer.setAutoDST(false);
    EXPECT_FALSE(observer.autoDST());
    EXPECT_EQ(observer.dstRule(), 0);
    EXPECT_FALSE(observer.dstInEffect());
    EXPECT_EQ(Format(observer, "%H:%M", observer.julianDate()), "13:00");
    EXPECT_NEAR(observer.day(), 1 + 13 / 24.0, 1e-9);
    EXPECT_EQ(observer.longitude(), -1.9);
    EXPECT_EQ(observer.latitude(), 0.59);
}

}  // namespace
