#include "CSkyTime.h"

#include "Calendars.h"
#include "EngineStrings.h"
#include "LocationDatabase.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

namespace {

constexpr double kOneHour = 1.0 / 24.0;
constexpr double kHalfSecond = 0.5 / kSecondsPerDay;
constexpr double kSecondTolerance = 1e-4;

// Room for any expansion of a 255-character pattern by strftime; the result is then cut to the
// caller's buffer.
constexpr size_t kExpandedTextSize = 4096;

// Years the calendar conversions can hold (Julian dates up to some 1e9).
constexpr long long kLargestParsedYear = 2700000;

// strptime with "%m" and "%Y" read here. Its own "%m" stops at 12, and a Hebrew leap year has a
// thirteenth month: months are read up to lastMonth and the one read goes to *month (0 when none
// was). Its own "%Y" takes no sign, yet a year before 1 prints with one ("-10" is 11 BC): a
// leading minus is read too, with the same four digits at most.
const char* ParseFields(const char* text, const char* pattern, tm* fields, int* month, int lastMonth)
{
    const char* monthField = strstr(pattern, "%m");
    const char* yearField = strstr(pattern, "%Y");
    const char* field = !monthField ? yearField : !yearField || monthField < yearField ? monthField : yearField;
    if (!field) return strptime(text, pattern, fields);
    std::string head(pattern, static_cast<size_t>(field - pattern));
    if (!head.empty() && !(text = strptime(text, head.c_str(), fields))) return nullptr;
    while (*text == ' ') text++;
    const bool year = field == yearField;
    const bool negative = year && *text == '-';
    if (negative) text++;
    int value = 0, digits = 0;
    for (; digits < (year ? 4 : 2) && *text >= '0' && *text <= '9'; digits++, text++)
        value = value * 10 + (*text - '0');
    if (digits == 0) return nullptr;
    if (year) {
        fields->tm_year = (negative ? -value : value) - 1900;
    } else {
        if (value < 1 || value > lastMonth) return nullptr;
        *month = value;
        fields->tm_mon = value <= 12 ? value - 1 : 11;
    }
    return ParseFields(text, field + 2, fields, month, lastMonth);
}

// Removes the two characters at position.
void RemoveMarker(char* position) { memmove(position, position + 2, strlen(position + 2) + 1); }

}  // namespace

void StripEraMarkers(char* destination, const char* source, size_t size)
{
    SafeStrCopy(destination, source, size);
    for (const char* marker : {"BC", "AD"}) {
        if (char* found = strstr(destination, marker)) found[0] = found[1] = ' ';
    }
}

// ---- Construction and setters ----

CSkyTime::CSkyTime() : CSkyTime(kCalendarMixed, kJ2000, 0.0) {}

CSkyTime::CSkyTime(int calendar, double julianDate, double timeZone)
    : julianDate_(julianDate),
      dynamicalJulianDate_(julianDate),
      deltaT_(0.0),
      manualDeltaT_(0.0),
      autoDeltaT_(true),
      timeZone_(timeZone),
      year_(0),
      month_(0),
      day_(0.0),
      hour_(0),
      minute_(0),
      second_(0.0),
      weekday_(0),
      calendar_(static_cast<int16_t>(calendar)),
      dstRule_(1),
      dstInEffect_(false)
{
    SafeStrCopy(dateFormat_, "%Y/%m/%d", kFormatSize);
    SafeStrCopy(timeFormat_, "%H:%M:%S", kFormatSize);
    // This class's own setter: a derived object is not built yet.
    CSkyTime::setJulianDate(julianDate);
}

CSkyTime::~CSkyTime() = default;

double CSkyTime::civilOffset() const { return dstInEffect_ ? timeZone_ + kOneHour : timeZone_; }

void CSkyTime::updateCivilFields()
{
    JulianDateToCalendar(&year_, &month_, &day_, &hour_, &minute_, &second_, calendar_, julianDate_, civilOffset());
    weekday_ = static_cast<int16_t>(WeekdayOfJulianDate(julianDate_, timeZone_));
}

void CSkyTime::setJulianDate(double jd)
{
    julianDate_ = jd;
    setDSTRule(dstRule_);  // judges daylight saving at the new date and fills the civil fields
    setDeltaT(autoDeltaT_, manualDeltaT_);
}

void CSkyTime::setDeltaT(bool automatic, double deltaTDays)
{
    autoDeltaT_ = automatic;
    manualDeltaT_ = deltaTDays;
    deltaT_ = automatic ? DeltaT(0, julianDate_) / kSecondsPerDay : deltaTDays;
    dynamicalJulianDate_ = julianDate_ + deltaT_;
}

void CSkyTime::setCivilDateTime(int year, int month, double day, int hour, int minute, double second)
{
    // The wall-clock reading, taken first as standard time and then as daylight time. A reading
    // that is daylight time at the instant it names is daylight time; any other reading, the
    // hour skipped in spring included, is standard time (02:30 then shows as 03:30 daylight).
    double wallClock = CalendarToJulianDate(year, month, day, hour, minute, second, calendar_, 0.0);
    double standard = wallClock - timeZone_;
    double daylight = standard - kOneHour;
    bool isDaylight = dstRule_ != 0 && DSTInterval(dstRule_, nullptr, nullptr, daylight, timeZone_);
    setJulianDate(isDaylight ? daylight : standard);
}

void CSkyTime::setTimeZone(double offsetDays)
{
    timeZone_ = offsetDays;
    updateCivilFields();
}

void CSkyTime::setDSTRule(int rule)
{
    dstRule_ = static_cast<int16_t>(rule);
    dstInEffect_ = rule != 0 && DSTInterval(rule, nullptr, nullptr, julianDate_, timeZone_);
    updateCivilFields();
}

void CSkyTime::setCalendar(int calendar)
{
    calendar_ = static_cast<int16_t>(calendar);
    updateCivilFields();
}

void CSkyTime::setDateFormat(const char* pattern) { SafeStrCopy(dateFormat_, pattern ? pattern : "", kFormatSize); }
void CSkyTime::setTimeFormat(const char* pattern) { SafeStrCopy(timeFormat_, pattern ? pattern : "", kFormatSize); }

// ---- Formatting ----

void CSkyTime::formatWithOffset(char* buffer, size_t size, const char* pattern, double jd, double offset, int calendar,
                                bool universal) const
{
    if (!std::isfinite(jd) || !buffer || size == 0) return;
    if (!pattern) pattern = "";

    int32_t year;
    int16_t month, hour, minute;
    double day, second;
    JulianDateToCalendar(&year, &month, &day, &hour, &minute, &second, calendar, jd, offset);
    // Round to the nearest whole second only where it carries into the next minute; other
    // seconds are cut, so 12:00:30.7 prints as 12:00:30.
    if (second > 59.5)
        JulianDateToCalendar(&year, &month, &day, &hour, &minute, &second, calendar, jd + kHalfSecond, offset);

    bool patternHasEra = strstr(pattern, "AD") || strstr(pattern, "BC");
    bool beforeChrist = false;
    if (patternHasEra && calendar >= kCalendarJulian && calendar <= kCalendarMixed && year <= 0) {
        year = 1 - year;  // year 0 is 1 BC, year -43 is 44 BC
        beforeChrist = true;
    }

    tm fields{};
    // A double JD resolves some 40 microseconds, so a whole second can come out a hair short.
    fields.tm_sec = static_cast<int>(second + kSecondTolerance);
    fields.tm_min = minute;
    fields.tm_hour = hour;
    fields.tm_mday = static_cast<int>(day);
    fields.tm_mon = month - 1;
    fields.tm_year = year - 1900;
    fields.tm_wday = WeekdayOfJulianDate(jd, offset);

    char text[kExpandedTextSize];
    if (strftime(text, sizeof text, pattern, &fields) == 0) text[0] = '\0';

    // The UT texts look for the markers in the pattern, the local ones in the text written.
    const char* markers = universal ? pattern : text;
    char* ad = strstr(text, "AD");
    char* bc = strstr(text, "BC");
    if (beforeChrist && ad && strstr(markers, "AD")) {
        ad[0] = 'B';
        ad[1] = 'C';
    } else if (!universal && ad && calendar >= kCalendarHebrew) {
        RemoveMarker(ad);  // the era of the other calendars is not AD
    } else if (!beforeChrist && bc && strstr(markers, "BC")) {
        RemoveMarker(bc);
    }
    SafeStrCopy(buffer, text, size);
}

void CSkyTime::formatDateTime(char* buffer, size_t size, const char* pattern, double jd) const
{
    if (!std::isfinite(jd)) return;
    bool daylight = dstRule_ != 0 && DSTInterval(dstRule_, nullptr, nullptr, jd, timeZone_);
    formatWithOffset(buffer, size, pattern, jd, daylight ? timeZone_ + kOneHour : timeZone_, calendar_, false);
}

void CSkyTime::formatCurrentDateTime(char* buffer, size_t size, const char* pattern) const
{
    formatDateTime(buffer, size, pattern, julianDate_);
}

void CSkyTime::formatDate(char* buffer, size_t size, double jd) const { formatDateTime(buffer, size, dateFormat_, jd); }
void CSkyTime::formatTime(char* buffer, size_t size, double jd) const { formatDateTime(buffer, size, timeFormat_, jd); }
void CSkyTime::formatCurrentDate(char* buffer, size_t size) const { formatDate(buffer, size, julianDate_); }
void CSkyTime::formatCurrentTime(char* buffer, size_t size) const { formatTime(buffer, size, julianDate_); }

void CSkyTime::joinDateAndTimeFormats(char* pattern) const
{
    SafeStrCopy(pattern, dateFormat_, kFormatSize);
    SafeStrCat(pattern, " ", kFormatSize);
    SafeStrCat(pattern, timeFormat_, kFormatSize);
}

void CSkyTime::formatDateAndTime(char* buffer, size_t size, double jd) const
{
    char pattern[kFormatSize];
    joinDateAndTimeFormats(pattern);
    formatDateTime(buffer, size, pattern, jd);
}

void CSkyTime::formatCurrentDateAndTime(char* buffer, size_t size) const
{
    formatDateAndTime(buffer, size, julianDate_);
}

void CSkyTime::formatDateAndTimeAt(char* buffer, size_t size, double jd, double longitude, double latitude,
                                   double timeZone)
{
    // Only the two fields the formatter reads change, and only for this call.
    int16_t savedRule = dstRule_;
    double savedZone = timeZone_;
    dstRule_ = static_cast<int16_t>(DSTRuleForLocation(longitude, latitude));
    timeZone_ = timeZone;
    formatDateAndTime(buffer, size, jd);
    dstRule_ = savedRule;
    timeZone_ = savedZone;
}

void CSkyTime::formatUTDateTime(char* buffer, size_t size, const char* pattern, double jd) const
{
    formatWithOffset(buffer, size, pattern, jd, 0.0, kCalendarMixed, true);
}

void CSkyTime::formatCurrentUTDateTime(char* buffer, size_t size, const char* pattern) const
{
    formatUTDateTime(buffer, size, pattern, julianDate_);
}

void CSkyTime::formatUTDateAndTime(char* buffer, size_t size, double jd) const
{
    char pattern[kFormatSize];
    joinDateAndTimeFormats(pattern);
    formatUTDateTime(buffer, size, pattern, jd);
}

void CSkyTime::formatCurrentUTDateAndTime(char* buffer, size_t size) const
{
    formatUTDateAndTime(buffer, size, julianDate_);
}

// ---- Parsing ----

double CSkyTime::parseDateTime(const char* text, const char* pattern) const
{
    if (!text || !pattern) return INFINITY;
    bool beforeChrist = strstr(text, "BC") != nullptr;
    char plainText[kFormatSize], plainPattern[kFormatSize];
    StripEraMarkers(plainText, text, kFormatSize);
    StripEraMarkers(plainPattern, pattern, kFormatSize);

    tm fields{};
    fields.tm_mday = 1;  // a text without a day names the first of the month
    int month = 0;
    if (!ParseFields(plainText, plainPattern, &fields, &month, calendar_ == kCalendarHebrew ? 13 : 12)) return INFINITY;
    if (month == 0) month = fields.tm_mon + 1;
    // "44 BC" is year -43. Seconds since 1970 can name years far beyond any calendar's.
    long long year =
        beforeChrist ? -static_cast<long long>(fields.tm_year) - 1899 : static_cast<long long>(fields.tm_year) + 1900;
    if (year < -kLargestParsedYear || year > kLargestParsedYear) return INFINITY;
    // The Hebrew calendar counts from its epoch, year 1; its arithmetic names no earlier year.
    if (calendar_ == kCalendarHebrew && year < 1) return INFINITY;
    return CalendarToJulianDate(static_cast<int>(year), month, fields.tm_mday, fields.tm_hour, fields.tm_min,
                                fields.tm_sec, calendar_, 0.0);
}
