#include "AngleFormats.h"

#include "EngineBridge.h"
#include "EngineStrings.h"
#include "NumericLocale.h"
#include "SkyConstants.h"
#include "SkyMath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kCompassLong[8] = {"north", "northeast", "east", "southeast",
                                     "south", "southwest", "west", "northwest"};
const char* const kCompassShort[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};

enum { kNorth = 0, kEast = 2, kSouth = 4, kWest = 6 };

// When rounding would print 60 seconds (or minutes), the value moves on by one step (in units)
// before it is split again, so the field reads 0 of the next minute (or unit).
struct CarryRule {
    double secondsThreshold, secondsStep;
    double minutesThreshold, minutesStep;
};
constexpr CarryRule kHoursCarry = {59.995, 1.388888888888889e-06, 59.95, 0.0008333333333333334};
constexpr CarryRule kDegreesCarry = {59.95, 1.388888888888889e-05, 59.5, 0.008333333333333333};

// The patterns of one formatter. Each row holds the forms with a direction, with a sign and
// plain; the direction is always printed with %s.
struct AngleStyle {
    const char* sexagesimal[3];  // units, minutes, seconds (and direction, or sign first)
    const char* unitsMinutes[3];  // units, decimal minutes
    const char* decimal[3];  // decimal units
    const CarryRule& carry;
    double period;  // of a circular quantity; 0 for one that is always signed
    bool compass;  // directions are translated compass names, not the letters E and W
    int positiveDirection, negativeDirection;  // compass points of the two directions
};

constexpr AngleStyle kHoursStyle = {
    {"%02hdh %02hdm %05.2lfs %s", "%c%02hdh %02hdm %05.2lf\"", "%02hdh %02hdm %05.2lfs"},
    {"%02hdh %04.1fm %s", "%c%02hdh %04.1fm", "%02hdh %04.1lfm"},
    {"%09.6lfh %s", "%+09.6lfh", "%09.6lfh"},
    kHoursCarry,
    24.0,
    false,
    kEast,
    kWest,
};

constexpr AngleStyle kDegrees3Style = {
    {"%03hd° %02hd' %04.1lf\" %s", "%c%03hd° %02hd' %04.1lf\"", "%03hd° %02hd' %04.1lf\""},
    {"%03hd° %02.0f' %s", "%c%03hd° %02.0f'", "%03hd° %02.0lf'"},
    {"%010.6lf° %s", "%+010.6lf°", "%010.6lf°"},
    kDegreesCarry,
    360.0,
    true,
    kEast,
    kWest,
};

constexpr AngleStyle kDegrees2Style = {
    {"%02hd° %02hd' %04.1lf\" %s", "%c%02hd° %02hd' %04.1lf\"", "%02hd° %02hd' %04.1lf\""},
    {"%02hd° %02.0f' %s", "%c%02hd° %02.0f'", "%02hd° %02.0lf'"},
    {"%09.6lf° %s", "%+09.6lf°", "%09.6lf°"},
    kDegreesCarry,
    0.0,
    true,
    kNorth,
    kSouth,
};

constexpr double kLargestFormattedAngle = 32767.0;

double Wrap(double value, double period)
{
    return period == 24.0 ? NormalizeHours24(value) : NormalizeDegrees360(value);
}

// Moves the value one carry step away from zero (signed) or forward around the circle.
double Nudge(double value, double step, double period)
{
    if (period == 0.0) return value + (value > 0.0 ? step : -step);
    return Wrap(value + step, period);
}

const char* DirectionText(const AngleStyle& style, bool negative)
{
    if (!style.compass) return negative ? "W" : "E";
    return LocalizeEngineString(kCompassShort[negative ? style.negativeDirection : style.positiveDirection]);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

int FormatAngle(const AngleStyle& style, int flags, char* buffer, size_t size, double value)
{
    bool direction = flags & kAngleDirection;
    bool sign = !direction && (flags & kAngleSign);
    bool circular = style.period != 0.0 && !(flags & (kAngleSign | kAngleDirection));
    int row = direction ? 0 : sign ? 1 : 2;
    double period = circular ? style.period : 0.0;
    // What is no number, or too large for the unit field, prints as dashes.
    if (!std::isfinite(value) || (!circular && fabs(value) >= kLargestFormattedAngle))
        return snprintf(buffer, size, "---");
    if (circular) value = Wrap(value, period);
    // Values so large that wrapping them loses every digit land anywhere.
    if (circular && !(fabs(value) <= period)) return snprintf(buffer, size, "---");

    ClassicNumericScope classic;
    short units;
    char signChar;
    if (flags & kAngleSexagesimal) {
        short minutes;
        double seconds;
        DecimalToSexagesimal(value, &units, &minutes, &seconds, &signChar);
        if (seconds > style.carry.secondsThreshold) {
            value = Nudge(value, style.carry.secondsStep, period);
            DecimalToSexagesimal(value, &units, &minutes, &seconds, &signChar);
        }
        const char* pattern = style.sexagesimal[row];
        if (direction)
            return snprintf(buffer, size, pattern, units, minutes, seconds, DirectionText(style, signChar == '-'));
        if (sign) return snprintf(buffer, size, pattern, signChar, units, minutes, seconds);
        return snprintf(buffer, size, pattern, units, minutes, seconds);
    }
    if (flags & kAngleDecimalMinutes) {
        double minutes;
        DecimalToUnitsMinutes(value, &units, &minutes, &signChar);
        if (minutes > style.carry.minutesThreshold) {
            value = Nudge(value, style.carry.minutesStep, period);
            DecimalToUnitsMinutes(value, &units, &minutes, &signChar);
        }
        const char* pattern = style.unitsMinutes[row];
        if (direction) return snprintf(buffer, size, pattern, units, minutes, DirectionText(style, signChar == '-'));
        if (sign) return snprintf(buffer, size, pattern, signChar, units, minutes);
        return snprintf(buffer, size, pattern, units, minutes);
    }
    // A circular value that rounds up to the full circle reads as zero.
    if (circular) {
        char rounded[32];
        snprintf(rounded, sizeof rounded, "%.6f", value);
        if (strtod(rounded, nullptr) >= period) value = 0.0;
    }
    const char* pattern = style.decimal[row];
    if (direction) return snprintf(buffer, size, pattern, fabs(value), DirectionText(style, value < 0.0));
    if (sign) return snprintf(buffer, size, pattern, value);
    return snprintf(buffer, size, pattern, fabs(value));
}

#pragma GCC diagnostic pop

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

int FormatHours(int flags, char* buffer, size_t size, double angle)
{
    return FormatAngle(kHoursStyle, flags, buffer, size, angle * kRadToHour);
}

int FormatDegrees3(int flags, char* buffer, size_t size, double angle)
{
    return FormatAngle(kDegrees3Style, flags, buffer, size, angle * kRadToDeg);
}

int FormatDegrees2(int flags, char* buffer, size_t size, double angle)
{
    return FormatAngle(kDegrees2Style, flags, buffer, size, angle * kRadToDeg);
}

char* CompassPointName(bool shortForm, double angle)
{
    // An angle that is not a number (an unknown direction) names no point: it would otherwise index
    // the names with whatever its conversion to an integer gave.
    const char* name = "";
    if (std::isfinite(angle)) {
        const double degrees = NormalizeDegrees360(angle * kRadToDeg);
        const int point = static_cast<int>((degrees + 22.5) / 45.0) % 8;
        name = LocalizeEngineString((shortForm ? kCompassShort : kCompassLong)[point]);
    }
    char* copy = static_cast<char*>(malloc(64));
    if (copy) SafeStrCopy(copy, name, 64);
    return copy;
}

double ParseSexagesimal(const char* text)
{
    if (!text) return 0.0;
    const char* begin = text;
    while (IsBlank(*begin)) ++begin;
    const char* end = begin + strlen(begin);
    while (end > begin && IsBlank(end[-1])) --end;
    if (begin == end) return 0.0;

    double parts[3] = {0.0, 0.0, 0.0};
    ClassicNumericScope classic;
    const char* at = begin;
    for (double& part : parts) {
        while (at < end && IsBlank(*at)) ++at;
        if (at == end) break;
        char token[32];
        size_t length = 0;
        for (; at < end && !IsBlank(*at); ++at)
            if (length < sizeof token - 1) token[length++] = *at;
        token[length] = '\0';
        part = strtod(token, nullptr);
    }
    double value = fabs(parts[0]) + parts[1] / 60.0 + parts[2] / 3600.0;
    if (*begin == '-') value = -value;
    if (end[-1] == 'S' || end[-1] == 'W') value = -value;
    return value;
}
